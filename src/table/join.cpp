// SPDX-License-Identifier: GPL-3.0-or-later
// table/join.cpp — dropping and joining.
//
// Joining goes by position, not by drawing order: a neighbour under the dropped piece
// joins as well as one over it. Hidden neighbours never join; pieces in a box do.
#include "table/join.h"

#include <cstdlib>

#include "puzzle/model.h"
#include "shell/sound.h"
#include "table/state.h"

int32_t vm::close(int32_t p1, int32_t p2) {
    const piece_type& a = gpuzzle.gpiece[p1];
    const piece_type& b = gpuzzle.gpiece[p2];
    if (a.a != b.a) return 0;
    int32_t dx, dy;
    solved_offset(p1, p2, a.a, &dx, &dy);
    // In 64 bits: the difference of three places may leave int32 however far they lie.
    return (std::llabs((int64_t)a.x - dx - b.x) < glim && std::llabs((int64_t)a.y - dy - b.y) < glim) ? 1 : 0;
}

// q, alone or with its whole group, takes the group number g.
static void take_into(int32_t q, int32_t g) {
    int32_t old = gpuzzle.gpiece[q].gp;
    if (old == 0) {
        group_piece(q, g);
        return;
    }
    for (int32_t m = 1; m <= gpuzzle.gtot; m++)
        if (gpuzzle.gpiece[m].gp == old) group_piece(m, g);
}

// The neighbours of p in the order the joins are tried: north, east, west, south.
static void neighbours(int32_t p, int32_t out[4]) {
    const piece_type& c = gpuzzle.gpiece[p];
    out[0] = c.n;
    out[1] = c.e;
    out[2] = c.w;
    out[3] = c.s;
}

// A loose piece looks at its own four neighbours.
static int32_t join_loose(int32_t c) {
    int32_t fresh = 0, nb[4];
    neighbours(c, nb);
    for (int32_t q : nb) {
        if (q <= 0 || gpuzzle.gpiece[q].visible == 0 || vm::close(c, q) == 0) continue;
        click();
        if (fresh == 0) {
            fresh = gpuzzle.gp_curr + 1;
            group_piece(c, fresh);
        }
        take_into(q, fresh);
    }
    return fresh;
}

// A group looks at the neighbours of every member, testing them against the carried
// piece c: the members sit at their exact offsets from c, so c in place beside q is the
// same as the member in place beside q. A neighbour bordering several members clicks
// once for each.
static int32_t join_group(int32_t c, int32_t g) {
    int32_t fresh = 0, nb[4];
    for (int32_t m = 1; m <= gpuzzle.gtot; m++) {
        if (gpuzzle.gpiece[m].gp != g) continue;
        neighbours(m, nb);
        for (int32_t q : nb) {
            if (q <= 0 || gpuzzle.gpiece[q].gp == g || gpuzzle.gpiece[q].visible == 0 || vm::close(c, q) == 0) continue;
            click();
            fresh = gpuzzle.gp_curr + 1;
            take_into(q, fresh);
        }
    }
    return fresh;
}

// The carried piece stays where it was put; what joins it moves onto it.
void process() {
    int32_t c = gtable.gmov;
    if (c <= 0) return;
    int32_t g = gpuzzle.gpiece[c].gp;
    int32_t fresh = g == 0 ? join_loose(c) : join_group(c, g);
    if (fresh > 0) {
        if (g > 0)
            for (int32_t m = 1; m <= gpuzzle.gtot; m++)
                if (gpuzzle.gpiece[m].gp == g) group_piece(m, fresh);
        align(c);
        set_last_group(fresh);
    }
    edge_check();
}
