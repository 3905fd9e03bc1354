// boxes/boxes.cpp — the box lists, the order list and their layout.
#include "boxes/boxes.h"

#include <vector>

#include "app/app.h"
#include "app/screen.h"
#include "platform/input.h"

pce_type gbox_pce[NUM_BOXES + 1][MAX_PIECES + 1];
int32_t gbox_pce_n[NUM_BOXES + 1] = {};
int32_t gbox_vis[NUM_BOXES + 1] = {};
pce_type gord_pce[MAX_PIECES + 1];
int32_t gord_pce_n = 0;
int32_t gord_k = 0;

// The order list's layout: first centre, the gap after a piece, the row height, and the
// margins at the right and bottom edges of the screen.
static const int32_t ORD_X0 = 29, ORD_Y0 = 106, ORD_GAP = 2, ORD_ROW = 58, ORD_RIGHT = 10, ORD_BOTTOM = 29;

// Fresh records in every box entry and order-list slot; init() and the tests call it.
void boxes_reset() {
    for (auto& box : gbox_pce)
        for (pce_type& e : box) e = pce_type();
    for (pce_type& e : gord_pce) e = pce_type();
    for (int32_t& n : gbox_pce_n) n = 0;
    for (int32_t& v : gbox_vis) v = 0;
    gord_pce_n = 0;
    gord_k = 0;
}

// Border pieces are never offered for a box; joined and boxed pieces are not loose.
int32_t ord(int32_t k) {
    const piece_type& c = gpiece[k];
    return (c.gp <= 0 && c.box <= 0 && c.edge == 0) ? 1 : 0;
}

// The swaps of rearrange draw from a small generator of their own, seeded from the
// game's, because a full list needs 60,000 draws each time the box screen opens and the
// game's draw divides every time. The game's seed still decides the order.
namespace {
struct swap_rng {
    uint64_t state;
    uint32_t next() {   // PCG32 (XSH RR)
        uint64_t old = state;
        state = old * 6364136223846793005ULL + 1442695040888963407ULL;
        uint32_t xorshifted = (uint32_t)(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = (uint32_t)(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    // Uniform in 1..n without bias: multiply and shift, rejecting the few low products
    // that would favour some values.
    int32_t one_to(uint32_t n) {
        uint64_t m = (uint64_t)next() * n;
        if ((uint32_t)m < n) {
            uint32_t threshold = (uint32_t)(-n) % n;
            while ((uint32_t)m < threshold) m = (uint64_t)next() * n;
        }
        return (int32_t)(m >> 32) + 1;
    }
};
}  // namespace

// count x 100 random swaps; an entry may be swapped with itself.
void rearrange(int32_t* list, int32_t count) {
    if (count <= 0) return;
    swap_rng rng{((uint64_t)(uint32_t)rnd_int(0, 0x7FFFFFFF) << 32) ^ (uint32_t)rnd_int(0, 0x7FFFFFFF)};
    rng.next();
    for (int32_t t = 0; t < count * 100; t++) {
        int32_t i = rng.one_to((uint32_t)count), j = rng.one_to((uint32_t)count);
        int32_t s = list[i];
        list[i] = list[j];
        list[j] = s;
    }
}

// The position after a piece of width wd at (x, y): along the row, or the start of the
// next row when the row would run past the right margin.
static void next_in_row(int32_t wd, int32_t* x, int32_t* y) {
    *x += wd + ORD_GAP;
    if (*x > screen_width() - ORD_RIGHT) {
        *x = ORD_X0;
        *y += ORD_ROW;
    }
}

// Lays out entries 1..gord_pce_n in their order. Pieces that no longer fit all go on one
// stack in the bottom-right corner, counted in gord_k for the number drawn there; emptied
// slots keep their old places and take no room.
static void ord_layout() {
    int32_t w = screen_width(), h = screen_height();
    int32_t x = ORD_X0, y = ORD_Y0, count = 0;
    bool overflow = false;
    for (int32_t i = 1; i <= gord_pce_n; i++) {
        pce_type& e = gord_pce[i];
        if (e.n <= 0) continue;
        e.x = x;
        e.y = y;
        if (overflow) {
            count++;
            continue;
        }
        next_in_row(gpiece[e.n].wd, &x, &y);
        if (y > h - ORD_BOTTOM) {
            x = w - ORD_BOTTOM;
            y = h - ORD_BOTTOM;
            overflow = true;
        }
    }
    gord_k = count;
}

// Called when the box screen opens, by B on it, after the size switch and after a box
// is filled by colour or emptied.
void ord_init() {
    static int32_t work[MAX_PIECES + 1];
    int32_t c = 0;
    for (int32_t k = 1; k <= gtot && c < MAX_PIECES; k++)
        if (ord(k) != 0) work[++c] = k;
    rearrange(work, c);
    gord_pce_n = c;
    for (int32_t i = 1; i <= c; i++) gord_pce[i].n = work[i];
    ord_layout();
}

// Called when a piece taken out of a box is appended, and after a saved game is loaded.
// The pieces that do not fit go on the corner stack as in ord_init and are counted
// there, so none is laid out below the screen, out of sight and reach.
void ord_xy() { ord_layout(); }

// After a saved game is loaded: a box is shown when one of its loose pieces is visible.
// Joined pieces that still carry a box number are not listed.
void boxes_init() {
    for (int32_t k = 1; k <= NUM_BOXES; k++) {
        gbox_vis[k] = 0;
        int32_t count = 0;
        for (int32_t p = 1; p <= gtot; p++) {
            if (gpiece[p].gp != 0 || gpiece[p].box != k) continue;
            gbox_pce[k][++count].n = p;
            if (gpiece[p].visible != 0) gbox_vis[k] = 1;
        }
        gbox_pce_n[k] = count;
    }
}

// The entries after i move up one; the piece's own box field is the caller's to change.
void box_remove(int32_t i) {
    pce_type* list = gbox_pce[gbox];
    int32_t c = gbox_pce_n[gbox];
    if (i < 1 || i > c) return;
    for (int32_t j = i; j < c; j++) list[j] = list[j + 1];
    list[c].n = 0;
    gbox_pce_n[gbox] = c - 1;
}

// A piece joined while in a box goes with its group from then on, not with the box; it
// keeps its box number all the same.
void box_remove_gps() {
    for (int32_t i = 1; i <= gbox_pce_n[gbox];) {
        if (gpiece[gbox_pce[gbox][i].n].gp > 0)
            box_remove(i);
        else
            i++;
    }
}

void box_inc() {
    gbox = gbox % NUM_BOXES + 1;
    box_remove_gps();
}

void box_dec() {
    gbox = gbox == 1 ? NUM_BOXES : gbox - 1;
    box_remove_gps();
}

// Leaving the box screen shows the box just worked on.
void box_visible() {
    for (int32_t p = 1; p <= gtot; p++)
        if (gpiece[p].gp == 0 && gpiece[p].box == gbox) gpiece[p].visible = 1;
    gbox_vis[gbox] = 1;
}

// The table keys 1 to 5 flip one box's flag and call this. A carried piece stays in
// sight even when its box is hidden.
void boxes_visible() {
    for (int32_t p = 1; p <= gtot; p++) {
        int32_t k = gpiece[p].box;
        if (gpiece[p].gp == 0 && k >= 1 && k <= NUM_BOXES) gpiece[p].visible = gbox_vis[k];
    }
    if (gmov > 0) gpiece[gmov].visible = 1;
}
