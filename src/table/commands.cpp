// SPDX-License-Identifier: GPL-3.0-or-later
// table/commands.cpp — the table's single-key commands.
//
// Sections: the random order of a list; tidy (zones, layout, the overflow pile); just;
// very; move; the four visibility commands.
//
// The loop's key table calls these (T, J, V, M, Z, E, G, O); the help pages call tidy
// with the pointer position saved when help opened.
#include "table/commands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "shell/flow.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/join.h"
#include "table/table.h"

// ---- random order -------------------------------------------------------------------

// n x 100 swaps of two positions drawn independently; a list of 0 or 1 entries is left
// as it is. tidy and very share it so that a seeded run always deals the same order.
static void random_order(std::vector<int32_t>& list) {
    int32_t n = (int32_t)list.size();
    if (n == 0) return;
    for (int32_t k = 0; k < n * 100; k++) {
        int32_t i = rnd_int(1, n) - 1;
        int32_t j = rnd_int(1, n) - 1;
        std::swap(list[i], list[j]);
    }
}

// ---- tidy ---------------------------------------------------------------------------

// How a zone's pieces are laid out and where the pieces that do not fit go.
enum pile_rule : int32_t {
    PILE_BESIDE_LAST,   // 10 pixels right of and below the last piece placed
    PILE_CORNER,        // the zone's bottom-right corner, 29 pixels in
    PILE_RIGHT_OF_LAST, // 29 pixels in from the zone's right side, level with the last piece
};

// One zone: the pointer test, the target area (all bounds included), and the layout.
// Lines run across (rows) or down (columns); the first line lies at the zone's near side
// (top or left) and the next ones further in, or at the far side working back.
struct tidy_zone {
    int32_t x1, y1, x2, y2;            // the pointer test
    int32_t left, top, right, bottom;  // the target area
    bool columns;                      // lines run down the screen
    bool from_far_side;                // the first line lies at the bottom or right
    pile_rule pile;
};

// The five zones in the order they are tested: centre, top, bottom, left, right. The
// top and bottom bands cover the corners, so they win over the side zones there.
static void tidy_zones(int32_t w, int32_t h, tidy_zone out[5]) {
    int32_t w4 = w / 4, w34 = 3 * w / 4, h4 = h / 4, h34 = 3 * h / 4;
    out[0] = {w4, h4, w34, h34, w4, h4, w34, h34, false, false, PILE_BESIDE_LAST};
    out[1] = {0, 0, w, h4, 0, 0, w, h / 2, false, false, PILE_BESIDE_LAST};
    out[2] = {0, h34, w, h, 0, h / 2, w, h, false, true, PILE_CORNER};
    out[3] = {0, h4, w4, h34, 0, 0, w / 2, h, true, false, PILE_RIGHT_OF_LAST};
    out[4] = {w34, h4, w, h34, w / 2, 0, w, h, true, true, PILE_CORNER};
}

// The zone under (px, py), nullptr when the point lies off the screen.
static const tidy_zone* zone_at(const tidy_zone zones[5], int32_t px, int32_t py) {
    for (int32_t i = 0; i < 5; i++) {
        const tidy_zone& z = zones[i];
        if (px >= z.x1 && px <= z.x2 && py >= z.y1 && py <= z.y2) return &z;
    }
    return nullptr;
}

// Loose, shown pieces in number order: what T tidies. Boxed pieces lying on the table
// count as loose.
static std::vector<int32_t> loose_shown_pieces() {
    std::vector<int32_t> list;
    list.reserve((size_t)gpuzzle.gtot);
    for (int32_t p = 1; p <= gpuzzle.gtot; p++)
        if (gpuzzle.gpiece[p].gp == 0 && gpuzzle.gpiece[p].visible != 0) list.push_back(p);
    return list;
}

// Lays the listed pieces out in z, line by line; what does not fit goes on one pile,
// whose size and place are left in gtidy. Only x and y change.
static void lay_out(const tidy_zone& z, const std::vector<int32_t>& list) {
    // "along" runs within a line, "across" from line to line.
    int32_t along0 = (z.columns ? z.top : z.left) + 29;
    int32_t along_end = (z.columns ? z.bottom : z.right) - 10;
    int32_t near_side = z.columns ? z.left : z.top, far_side = z.columns ? z.right : z.bottom;
    int32_t along = along0, across = z.from_far_side ? far_side - 29 : near_side + 29;

    bool piling = false;
    int32_t pile_x = 0, pile_y = 0;
    for (int32_t p : list) {
        const piece_type& c = gpuzzle.gpiece[p];
        if (piling) {
            place_piece(p, pile_x, pile_y);
            gtable.gtidy.k++;
            continue;
        }
        place_piece(p, z.columns ? across : along, z.columns ? along : across);
        along += (z.columns ? c.ht : c.wd) + 2;
        if (along <= along_end) continue;

        // The line is full: the next line if one fits, else the pile from here on.
        bool more = z.from_far_side ? across > near_side + 29 : across < far_side - 58;
        if (more) {
            across += z.from_far_side ? -58 : 58;
            along = along0;
            continue;
        }
        piling = true;
        switch (z.pile) {
            case PILE_BESIDE_LAST: pile_x = c.x + 10; pile_y = c.y + 10; break;
            case PILE_CORNER: pile_x = z.right - 29; pile_y = z.bottom - 29; break;
            case PILE_RIGHT_OF_LAST: pile_x = z.right - 29; pile_y = c.y; break;
        }
    }
    if (gtable.gtidy.k > 0) {
        gtable.gtidy.x = std::min(pile_x, screen_width() - 29);
        gtable.gtidy.y = pile_y;
    }
}

// Pieces larger than the fixed spacing: each in a square cell of side `step`, lines one
// step apart, every cell inside the target area, so no piece laid out overlaps another or
// leaves the screen. When no line is left the pile takes the cell of the last piece laid
// out, which goes on it too, so the pile covers no piece but its own.
static void lay_out_large(const tidy_zone& z, const std::vector<int32_t>& list, int32_t step) {
    int32_t lo = step / 2, hi = step - step / 2;   // a cell's reach before and after its centre
    int32_t along0 = (z.columns ? z.top : z.left) + lo, along_end = (z.columns ? z.bottom : z.right) - hi;
    int32_t near_line = (z.columns ? z.left : z.top) + lo, far_line = (z.columns ? z.right : z.bottom) - hi;
    int32_t along = along0, across = z.from_far_side ? far_line : near_line;
    size_t placed = 0;
    for (; placed < list.size(); placed++) {
        if (along > along_end) {   // the line is full: the next one
            across += z.from_far_side ? -step : step;
            along = along0;
        }
        if (across < near_line || across > far_line || along > along_end) break;
        place_piece(list[placed], z.columns ? across : along, z.columns ? along : across);
        along += step;
    }
    if (placed == list.size()) return;

    int32_t pile_x, pile_y;
    if (placed > 0) {
        placed--;
        pile_x = gpuzzle.gpiece[list[placed]].x;
        pile_y = gpuzzle.gpiece[list[placed]].y;
    } else {   // not one cell fits: the middle of the area, kept on the screen
        pile_x = std::clamp((z.left + z.right) / 2, lo, std::max(lo, screen_width() - hi));
        pile_y = std::clamp((z.top + z.bottom) / 2, lo, std::max(lo, screen_height() - hi));
    }
    for (size_t i = placed; i < list.size(); i++) {
        place_piece(list[i], pile_x, pile_y);
    }
    gtable.gtidy.k = (int32_t)(list.size() - placed);
    gtable.gtidy.x = pile_x;
    gtable.gtidy.y = pile_y;
}

// The key T sets gmx = -1 and the pointer counts where it is now; the help page's
// entry passes the position saved when help opened.
void tidy() {
    int32_t px = gloop.gmx == -1 ? mouse_x() : gloop.gmx;
    int32_t py = gloop.gmx == -1 ? mouse_y() : gloop.gmy;
    tidy_zone zones[5];
    tidy_zones(screen_width(), screen_height(), zones);
    const tidy_zone* z = zone_at(zones, px, py);
    if (z == nullptr) return;   // off the screen: even the old number stays

    gtable.gtidy.k = 0;
    std::vector<int32_t> list = loose_shown_pieces();
    if (list.empty()) return;
    random_order(list);
    if (int32_t step = large_piece_step(); step > 0) lay_out_large(*z, list, step);
    else lay_out(*z, list);
}

void forget_tidy_number() { gtable.gtidy.k = 0; }

// ---- just ---------------------------------------------------------------------------

// A band 58, 87, 116 or 145 pixels from an edge, drawn afresh at every use.
static int32_t band() { return 29 * rnd_int(2, 5); }

// The border pieces to bands near the screen edges; the other coordinate of each stays.
// The draws follow the grid row by row, so a seeded run always gives the same table.
void just() {
    if (vm::close(1, 2) != 0) return;   // the border has been started: leave it
    int32_t w = screen_width(), h = screen_height();
    for (int32_t r = 1; r <= gpuzzle.gnr; r++)
        for (int32_t c = 1; c <= gpuzzle.gnc; c++) {
            int32_t p = num(r, c);
            const piece_type& at = gpuzzle.gpiece[p];
            if (r == 1) place_piece(p, at.x, band());
            if (c == 1) place_piece(p, band(), at.y);
            if (r == gpuzzle.gnr) place_piece(p, at.x, h - band());
            if (c == gpuzzle.gnc) place_piece(p, w - band(), at.y);
        }
}

// ---- very ---------------------------------------------------------------------------

// The very easy start leaves ten pieces right of the 800-pixel play area, so it needs the
// large screen.
void very_screen() {
    if (screen_width() == 800 && screen_height() == 600) {
        large_screen();
    }
}

static const int32_t VERY_LEFT_OUT = 10;

// Where the ten waiting pieces go. Pieces of the fixed spacing wait in one column right of
// the play area, 75 apart. Larger ones each take a square cell of side `step` in the free
// room around the 800 x 600 play area, down the right-hand side first, then along the
// bottom; when the room runs out the rest wait on the last cell.
static void very_places(int32_t step, std::vector<std::pair<int32_t, int32_t>>* at) {
    if (step == 0) {
        for (int32_t k = 0; k < VERY_LEFT_OUT; k++) at->push_back({850, 30 + 75 * k});
        return;
    }
    int32_t w = screen_width(), h = screen_height(), lo = step / 2, hi = step - step / 2;
    for (int32_t x = SCATTER_W + lo; x + hi <= w; x += step)
        for (int32_t y = lo; y + hi <= h; y += step) at->push_back({x, y});
    for (int32_t y = SCATTER_H + lo; y + hi <= h; y += step)
        for (int32_t x = lo; x + hi <= SCATTER_W; x += step) at->push_back({x, y});
    if (at->empty())   // no room at all beside the play area: its right edge, on the screen
        at->push_back({std::max(lo, w - hi), std::clamp(h / 2, lo, std::max(lo, h - hi))});
    if ((int32_t)at->size() > VERY_LEFT_OUT) at->resize(VERY_LEFT_OUT);
    while ((int32_t)at->size() < VERY_LEFT_OUT) at->push_back(at->back());
}

// The very easy start on a freshly restarted puzzle: the picture assembled upright but for
// ten random pieces, which wait upright beside the play area.
void very_layout() {
    std::vector<int32_t> list;
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) list.push_back(p);
    random_order(list);
    std::vector<std::pair<int32_t, int32_t>> waiting;
    very_places(large_piece_step(), &waiting);
    for (int32_t k = 0; k < (int32_t)list.size(); k++) {
        int32_t p = list[k];
        turn_piece(p, 0);
        if (k < VERY_LEFT_OUT) {
            place_piece(p, waiting[(size_t)k].first, waiting[(size_t)k].second);
        } else {
            place_piece(p, gpuzzle.gpiece[p].x0, gpuzzle.gpiece[p].y0);
            group_piece(p, 1);
        }
    }
    // Group 1 is taken, so the next join starts group 2.
    if (gpuzzle.gtot > 10) set_last_group(1);
    display();
}

// ---- move ---------------------------------------------------------------------------

// Piece 1 home and upright; its group follows it.
void vm::move() {
    place_piece(1, gpuzzle.gpiece[1].x0, gpuzzle.gpiece[1].y0);
    turn_piece(1, 0);
    if (gpuzzle.gpiece[1].gp != 0) align(1);
}

// ---- visibility ---------------------------------------------------------------------

void zap() {
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) show_piece(p, 0);
    for (int32_t b = 1; b <= NUM_BOXES; b++) set_box_vis(b, 0);
    set_group_vis(0);
    set_orphan_vis(0);
}

// Piece 1 is a corner, so its visibility tells whether the border is shown now; the
// border and everything joined to it take the opposite.
void edge() {
    int32_t v = gpuzzle.gpiece[1].visible == 0 ? 1 : 0;
    for (int32_t i = 1; i <= gpuzzle.gtot; i++) {
        if (gpuzzle.gpiece[i].edge == 0) continue;
        show_piece(i, v);
        int32_t g = gpuzzle.gpiece[i].gp;
        if (g <= 0) continue;
        for (int32_t m = 1; m <= gpuzzle.gtot; m++)
            if (gpuzzle.gpiece[m].gp == g) show_piece(m, v);
    }
}

// The loop flips group_vis first; joined pieces of the border are left to E.
void groups_vis() {
    for (int32_t p = 1; p <= gpuzzle.gtot; p++)
        if (gpuzzle.gpiece[p].gp > 0 && gpuzzle.gpiece[p].edge == 0) show_piece(p, gpuzzle.group_vis);
}

// The loop flips gorphan_vis first; boxed pieces are left to the box keys and border
// pieces to E.
void orphan() {
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        const piece_type& c = gpuzzle.gpiece[p];
        if (c.gp <= 0 && c.box <= 0 && c.edge == 0) show_piece(p, gpuzzle.gorphan_vis);
    }
}

// ---- the flips ----------------------------------------------------------------------

void show_swatch(int32_t visible) { gtable.gswatch_visible = visible; }
void flip_swatch() { show_swatch(gtable.gswatch_visible == 0 ? 1 : 0); }

void flip_preview() {
    if (gpuzzle.gpic_img != nullptr) show_preview(gpuzzle.gpic_visible == 0 ? 1 : 0);
}

// G and O flip what they show first; the command applies the new value.
void flip_groups() {
    set_group_vis(gpuzzle.group_vis == 0 ? 1 : 0);
    groups_vis();
}

void flip_orphans() {
    set_orphan_vis(gpuzzle.gorphan_vis == 0 ? 1 : 0);
    orphan();
}

void start_unrotate() {
    gtable.gunrotate_state = 1;
    go_to_state("unrotate");
}
