// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/model.cpp — the model helpers.
#include "puzzle/model.h"

#include <algorithm>
#include <cstdint>

#include "platform/gfx.h"

int32_t num(int32_t r, int32_t c) {
    if (r < 1 || r > gpuzzle.gnr || c < 1 || c > gpuzzle.gnc) return 0;
    return (r - 1) * gpuzzle.gnc + c;
}

void grid_wire(int32_t r, int32_t c) {
    piece_type& p = gpuzzle.gpiece[num(r, c)];
    p.n = num(r - 1, c);
    p.e = num(r, c + 1);
    p.w = num(r, c - 1);
    p.s = num(r + 1, c);
    p.edge = (r == 1 || r == gpuzzle.gnr || c == 1 || c == gpuzzle.gnc) ? 1 : 0;
}

void grid_wire_all() {
    for (int32_t r = 1; r <= gpuzzle.gnr; r++)
        for (int32_t c = 1; c <= gpuzzle.gnc; c++) grid_wire(r, c);
}

// Places are kept near the table (FAR_OFF_TABLE), but a difference or a sum of two of them
// is taken in 64 bits and brought back inside int32 all the same: whatever a damaged file
// or a long game left, re-placing a group never overflows.
static int32_t narrow(int64_t v) {
    return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

void solved_offset(int32_t p, int32_t q, int32_t a, int32_t* dx, int32_t* dy) {
    int64_t dx0 = (int64_t)gpuzzle.gpiece[p].x0 - gpuzzle.gpiece[q].x0;
    int64_t dy0 = (int64_t)gpuzzle.gpiece[p].y0 - gpuzzle.gpiece[q].y0;
    int64_t rx, ry;
    switch (a & 3) {
        case 0: rx = dx0; ry = dy0; break;
        case 1: rx = -dy0; ry = dx0; break;
        case 2: rx = -dx0; ry = -dy0; break;
        default: rx = dy0; ry = -dx0; break;
    }
    *dx = narrow(rx);
    *dy = narrow(ry);
}

void align(int32_t p) {
    int32_t g = gpuzzle.gpiece[p].gp;
    if (g <= 0 || gpuzzle.gtot < 1) return;
    const piece_type& c = gpuzzle.gpiece[p];
    for (int32_t m = 1; m <= gpuzzle.gtot; m++) {
        if (gpuzzle.gpiece[m].gp != g) continue;
        int32_t dx, dy;
        solved_offset(m, p, c.a, &dx, &dy);
        gpuzzle.gpiece[m].a = c.a;
        gpuzzle.gpiece[m].x = narrow((int64_t)c.x + dx);
        gpuzzle.gpiece[m].y = narrow((int64_t)c.y + dy);
    }
}

void edge_check() {
    for (int32_t i = 1; i <= gpuzzle.gtot; i++) {
        if (gpuzzle.gpiece[i].edge == 0 || gpuzzle.gpiece[i].gp <= 0) continue;
        int32_t g = gpuzzle.gpiece[i].gp;
        for (int32_t m = 1; m <= gpuzzle.gtot; m++)
            if (gpuzzle.gpiece[m].gp == g) gpuzzle.gpiece[m].edge = 1;
    }
}

int32_t complete() {
    if (gpuzzle.gtot < 1) return 0;
    int32_t g = gpuzzle.gpiece[1].gp;
    if (g == 0 || gpuzzle.gpiece[1].a != 0) return 0;
    for (int32_t i = 1; i <= gpuzzle.gtot; i++)
        if (gpuzzle.gpiece[i].gp != g) return 0;
    return 1;
}

int32_t large_piece_step() {
    int32_t largest = 0;
    for (int32_t p = 1; p <= gpuzzle.gtot && p <= MAX_PIECES; p++)
        largest = std::max({largest, gpuzzle.gpiece[p].wd, gpuzzle.gpiece[p].ht});
    return largest > FIXED_SPACING_MAX ? largest + 2 : 0;
}

// ---- the verbs ---------------------------------------------------------------------------

void place_piece(int32_t p, int32_t x, int32_t y) {
    gpuzzle.gpiece[p].x = x;
    gpuzzle.gpiece[p].y = y;
}

void turn_piece(int32_t p, int32_t a) { gpuzzle.gpiece[p].a = a; }
void show_piece(int32_t p, int32_t visible) { gpuzzle.gpiece[p].visible = visible; }
void box_piece(int32_t p, int32_t box) { gpuzzle.gpiece[p].box = box; }
void group_piece(int32_t p, int32_t gp) { gpuzzle.gpiece[p].gp = gp; }

// The edge mark spreads through groups as they form; this takes it back to the border.
void border_edges() {
    for (int32_t r = 1; r <= gpuzzle.gnr; r++)
        for (int32_t c = 1; c <= gpuzzle.gnc; c++)
            gpuzzle.gpiece[num(r, c)].edge = (r == 1 || r == gpuzzle.gnr || c == 1 || c == gpuzzle.gnc) ? 1 : 0;
}

void put_back_pieces(const std::vector<piece_type>& from) {
    for (size_t i = 0; i < from.size() && i <= (size_t)MAX_PIECES; i++) gpuzzle.gpiece[i] = from[i];
}
void set_last_group(int32_t gp) { gpuzzle.gp_curr = gp; }

// The pieces above p each come down one slot; the others keep their slots.
void move_one_to_top(int32_t p) {
    int32_t k = 1;
    while (k <= gpuzzle.gtot && gpuzzle.gz[k] != p) k++;
    if (k > gpuzzle.gtot) return;
    for (int32_t j = k; j < gpuzzle.gtot; j++) gpuzzle.gz[j] = gpuzzle.gz[j + 1];
    gpuzzle.gz[gpuzzle.gtot] = p;
}

void set_drawing_order(int32_t slot, int32_t p) { gpuzzle.gz[slot] = p; }
void set_group_vis(int32_t v) { gpuzzle.group_vis = v; }
void set_orphan_vis(int32_t v) { gpuzzle.gorphan_vis = v; }
void set_box_vis(int32_t k, int32_t v) { gpuzzle.gbox_vis[k] = v; }
void set_puzzle_name(const std::string& name) { gpuzzle.gname = name; }

void show_preview(int32_t visible) { gpuzzle.gpic_visible = visible; }

void carry_preview(int32_t dx, int32_t dy) {
    gpuzzle.gpic_dx = dx;
    gpuzzle.gpic_dy = dy;
    gpuzzle.gpic_carrying = 1;
}

void put_down_preview() { gpuzzle.gpic_carrying = 0; }

void follow_with_preview(int32_t px, int32_t py) {
    gpuzzle.gpic_x = px - gpuzzle.gpic_dx;
    gpuzzle.gpic_y = py - gpuzzle.gpic_dy;
}
