// SPDX-License-Identifier: GPL-3.0-or-later
// boxes/boxes.cpp — the box lists, the order list and their layout.
#include "boxes/boxes.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/input.h"
#include "shell/screen.h"
#include "table/state.h"

// The order list's layout for pieces of the fixed spacing: first centre, the gap after a
// piece, the row height, and the margins at the right and bottom edges of the screen. The
// list starts below the box strip, whose area ends at ORD_TOP.
static const int32_t ORD_TOP = 77, ORD_X0 = 29, ORD_GAP = 2, ORD_ROW = 58, ORD_RIGHT = 10, ORD_BOTTOM = 29;

// Border pieces are never offered for a box; joined and boxed pieces are not loose.
int32_t ord(int32_t k) {
    const piece_type& c = gpuzzle.gpiece[k];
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

// The layout of the puzzle on the table. Pieces of the fixed spacing go as they always
// have: each next centre the piece's width and a gap further, rows 58 apart. Larger pieces
// each take a square cell of one step, so no two overlap and every one stays on the screen.
namespace {
struct ord_grid {
    int32_t step;      // 0: the fixed spacing
    int32_t lo, hi;    // a piece's (or cell's) reach before and after its centre, for the margins
    int32_t x0, y0, row;
};
}  // namespace

static ord_grid ord_grid_now() {
    int32_t step = large_piece_step();
    if (step == 0) return {0, ORD_X0, ORD_BOTTOM, ORD_X0, ORD_TOP + ORD_X0, ORD_ROW};
    return {step, step / 2, step - step / 2, step / 2, ORD_TOP + step / 2, step};
}

void ord_corner(int32_t* x, int32_t* y) {
    ord_grid g = ord_grid_now();
    *x = screen_width() - g.hi;
    *y = screen_height() - g.hi;
}

// The position after the piece p at (x, y): along the row, or the start of the next row
// when the row would run past the right margin.
static void next_in_row(const ord_grid& g, int32_t p, int32_t* x, int32_t* y) {
    if (g.step == 0) *x += gpuzzle.gpiece[p].wd + ORD_GAP;
    else *x += g.step;
    bool full = g.step == 0 ? *x > screen_width() - ORD_RIGHT : *x + g.hi > screen_width();
    if (full) {
        *x = g.x0;
        *y += g.row;
    }
}

// With a stack in the corner, the pieces of the last row that would lie under it go on
// it as well, so the stack never hides a piece that can still be clicked.
// Entries 1..laid are the ones laid out in rows.
static void clear_the_corner(const ord_grid& g, int32_t laid, int32_t cx, int32_t cy, int32_t* count) {
    for (int32_t i = 1; i <= laid; i++) {
        pce_type& e = gboxes.gord_pce[i];
        if (e.n <= 0) continue;
        const piece_type& c = gpuzzle.gpiece[e.n];
        int32_t reach = g.step == 0 ? (std::max(c.wd, c.ht) + 1) / 2 : g.hi;
        if (std::abs(e.x - cx) < reach + g.hi && std::abs(e.y - cy) < reach + g.hi) {
            e.x = cx;
            e.y = cy;
            (*count)++;
        }
    }
}

// Lays out entries 1..gord_pce_n in their order. Pieces that no longer fit all go on one
// stack in the bottom-right corner, counted in gord_k for the number drawn there; emptied
// slots keep their old places and take no room.
static void ord_layout() {
    ord_grid g = ord_grid_now();
    int32_t cx, cy;
    ord_corner(&cx, &cy);
    int32_t x = g.x0, y = g.y0, count = 0, laid = 0;
    bool overflow = false;
    for (int32_t i = 1; i <= gboxes.gord_pce_n; i++) {
        pce_type& e = gboxes.gord_pce[i];
        if (e.n <= 0) continue;
        e.x = x;
        e.y = y;
        if (overflow) {
            count++;
            continue;
        }
        laid = i;
        next_in_row(g, e.n, &x, &y);
        if (y > screen_height() - g.hi) {
            x = cx;
            y = cy;
            overflow = true;
        }
    }
    if (count > 0) clear_the_corner(g, laid, cx, cy, &count);
    gboxes.gord_k = count;
}

// Called when the box screen opens, by B on it, after the size switch and after a box
// is filled by colour or emptied.
void ord_init() {
    static int32_t work[MAX_PIECES + 1];
    int32_t c = 0;
    for (int32_t k = 1; k <= gpuzzle.gtot && c < MAX_PIECES; k++)
        if (ord(k) != 0) work[++c] = k;
    rearrange(work, c);
    gboxes.gord_pce_n = c;
    for (int32_t i = 1; i <= c; i++) gboxes.gord_pce[i].n = work[i];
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
        gpuzzle.gbox_vis[k] = 0;
        int32_t count = 0;
        for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
            if (gpuzzle.gpiece[p].gp != 0 || gpuzzle.gpiece[p].box != k) continue;
            gboxes.gbox_pce[k][++count].n = p;
            if (gpuzzle.gpiece[p].visible != 0) gpuzzle.gbox_vis[k] = 1;
        }
        gboxes.gbox_pce_n[k] = count;
    }
}

// The entries after i move up one; the piece's own box field is the caller's to change.
void box_remove(int32_t i) {
    pce_type* list = gboxes.gbox_pce[gboxes.gbox];
    int32_t c = gboxes.gbox_pce_n[gboxes.gbox];
    if (i < 1 || i > c) return;
    for (int32_t j = i; j < c; j++) list[j] = list[j + 1];
    list[c].n = 0;
    gboxes.gbox_pce_n[gboxes.gbox] = c - 1;
}

// A piece joined while in a box goes with its group from then on, not with the box; it
// keeps its box number all the same.
void box_remove_gps() {
    for (int32_t i = 1; i <= gboxes.gbox_pce_n[gboxes.gbox];) {
        if (gpuzzle.gpiece[gboxes.gbox_pce[gboxes.gbox][i].n].gp > 0)
            box_remove(i);
        else
            i++;
    }
}

void box_inc() {
    gboxes.gbox = gboxes.gbox % NUM_BOXES + 1;
    box_remove_gps();
}

void box_dec() {
    gboxes.gbox = gboxes.gbox == 1 ? NUM_BOXES : gboxes.gbox - 1;
    box_remove_gps();
}

// Leaving the box screen shows the box just worked on.
void box_visible() {
    for (int32_t p = 1; p <= gpuzzle.gtot; p++)
        if (gpuzzle.gpiece[p].gp == 0 && gpuzzle.gpiece[p].box == gboxes.gbox) gpuzzle.gpiece[p].visible = 1;
    gpuzzle.gbox_vis[gboxes.gbox] = 1;
}

// The table keys 1 to 5 flip one box's flag and call this. A carried piece stays in
// sight even when its box is hidden.
void boxes_visible() {
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        int32_t k = gpuzzle.gpiece[p].box;
        if (gpuzzle.gpiece[p].gp == 0 && k >= 1 && k <= NUM_BOXES) gpuzzle.gpiece[p].visible = gpuzzle.gbox_vis[k];
    }
    if (gtable.gmov > 0) gpuzzle.gpiece[gtable.gmov].visible = 1;
}
