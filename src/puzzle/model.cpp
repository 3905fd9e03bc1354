// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/model.cpp — the model helpers.
#include "puzzle/model.h"

#include <algorithm>
#include <cstdint>

#include "platform/gfx.h"

// Rows run 1..gnr and columns 1..gnc, numbered row by row; with gnc = 4, row 2 column 3 gives 4 +
// 3 = 7. A position outside the grid gives 0, so a border piece's missing neighbour is 0.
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
    // The low two bits pick a quarter turn of the unturned offset: case 1 maps (dx0, dy0) to
    // (-dy0, dx0), so (10, 0) becomes (0, 10).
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
    // A loose piece (group 0) has nothing to re-place.
    if (g <= 0 || gpuzzle.gtot < 1) return;
    const piece_type& c = gpuzzle.gpiece[p];
    for (int32_t m = 1; m <= gpuzzle.gtot; m++) {
        if (gpuzzle.gpiece[m].gp != g) continue;
        int32_t dx, dy;
        // Every member, p itself included with offset 0, takes p's turn and sits at p's place plus
        // its turned solved offset.
        solved_offset(m, p, c.a, &dx, &dy);
        gpuzzle.gpiece[m].a = c.a;
        gpuzzle.gpiece[m].x = narrow((int64_t)c.x + dx);
        gpuzzle.gpiece[m].y = narrow((int64_t)c.y + dy);
    }
}

void edge_check() {
    for (int32_t i = 1; i <= gpuzzle.gtot; i++) {
        // One edge piece marks its whole group; marks are only added here, never cleared.
        if (gpuzzle.gpiece[i].edge == 0 || gpuzzle.gpiece[i].gp <= 0) continue;
        int32_t g = gpuzzle.gpiece[i].gp;
        for (int32_t m = 1; m <= gpuzzle.gtot; m++)
            if (gpuzzle.gpiece[m].gp == g) gpuzzle.gpiece[m].edge = 1;
    }
}

int32_t complete() {
    if (gpuzzle.gtot < 1) return 0;
    int32_t g = gpuzzle.gpiece[1].gp;
    // Complete means piece 1 is grouped and upright, and every piece shares its group.
    if (g == 0 || gpuzzle.gpiece[1].a != 0) return 0;
    for (int32_t i = 1; i <= gpuzzle.gtot; i++)
        if (gpuzzle.gpiece[i].gp != g) return 0;
    return 1;
}

int32_t large_piece_step() {
    int32_t largest = 0;
    // The largest width or height decides; 60 gives a step of 62, while 56 or less gives 0.
    for (int32_t p = 1; p <= gpuzzle.gtot && p <= MAX_PIECES; p++)
        largest = std::max({largest, gpuzzle.gpiece[p].wd, gpuzzle.gpiece[p].ht});
    return largest > FIXED_SPACING_MAX ? largest + 2 : 0;
}
