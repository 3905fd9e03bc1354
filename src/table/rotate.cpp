// SPDX-License-Identifier: GPL-3.0-or-later
// table/rotate.cpp — the quarter turn of a right click, and the unrotate command.
//
// A group turns as one body about one of its pieces: that piece stays put and align
// re-places the others at their turned offsets from it.
#include "table/rotate.h"

#include <algorithm>
#include <vector>

#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "shell/state.h"
#include "table/pickup.h"
#include "table/state.h"

// The play area a straightened group's middle is pulled back onto: the 800 x 600 area
// the pieces are scattered over, also on the larger screen.
static const int32_t PULL_IN = 20;

// A right click (or Control with a left click) on the table turns the carried piece, or
// else the piece under the pointer; a click on empty table turns nothing.
void rotate_step() {
    gloop.gright_click = 0;
    int32_t p = gtable.gmov != 0 ? gtable.gmov : which();
    if (p == 0) return;
    piece_type& c = gpuzzle.gpiece[p];
    c.a = c.a < 3 ? c.a + 1 : 0;
    if (c.gp > 0) align(p);
}

// ---- unrotate ------------------------------------------------------------------------

// The piece in the middle cell of the rows and columns group g spans; for a group that
// is not a rectangle it may be loose or another group's. Gives 0 for an empty group and
// the highest-numbered member in *last.
static int32_t middle_piece(int32_t g, int32_t* last) {
    int32_t rmin = gpuzzle.gnr + 1, rmax = 0, cmin = gpuzzle.gnc + 1, cmax = 0;
    *last = 0;
    for (int32_t m = 1; m <= gpuzzle.gtot; m++) {
        if (gpuzzle.gpiece[m].gp != g) continue;
        int32_t r = (m - 1) / gpuzzle.gnc + 1, c = (m - 1) % gpuzzle.gnc + 1;
        rmin = std::min(rmin, r);
        rmax = std::max(rmax, r);
        cmin = std::min(cmin, c);
        cmax = std::max(cmax, c);
        *last = m;
    }
    if (*last == 0) return 0;
    return num((rmin + rmax) / 2, (cmin + cmax) / 2);
}

// Back inside the play area, 20 pixels from the edge it lay beyond.
static int32_t pull_in(int32_t v, int32_t limit) {
    if (v < 0) return PULL_IN;
    if (v > limit) return limit - PULL_IN;
    return v;
}

// The group's middle stays where it lies (or is pulled back onto the play area) and the
// group turns upright around it. A middle piece that is not a member is borrowed: placed
// where the middle cell lies in the group as it is now, used as the pivot, then put back
// as it was.
void unrotate_gp(int32_t g) {
    int32_t last = 0;
    int32_t mid = middle_piece(g, &last);
    if (mid == 0) return;
    piece_type& M = gpuzzle.gpiece[mid];
    const piece_type saved = M;
    bool borrowed = M.gp != g;
    if (borrowed) {
        M.gp = g;
        align(last);
    }
    for (int32_t m = 1; m <= gpuzzle.gtot; m++)
        if (gpuzzle.gpiece[m].gp == g) gpuzzle.gpiece[m].a = 0;
    M.x = pull_in(M.x, SCATTER_W);
    M.y = pull_in(M.y, SCATTER_H);
    align(mid);
    if (borrowed) {
        M.x = saved.x;
        M.y = saved.y;
        M.a = saved.a;
        M.gp = saved.gp;
    }
}

// Groups in the order of their lowest-numbered member, each once.
void unrotate_all_gps() {
    std::vector<int32_t> done;
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        int32_t g = gpuzzle.gpiece[p].gp;
        if (g <= 0 || std::find(done.begin(), done.end(), g) != done.end()) continue;
        done.push_back(g);
        unrotate_gp(g);
    }
}

// Every piece from gunrotate_i on upright at once: stage 3, or a click at any stage.
static void unrotate_finish() {
    for (int32_t p = std::max(gtable.gunrotate_i, 1); p <= gpuzzle.gtot; p++) gpuzzle.gpiece[p].a = 0;
    gtable.gunrotate_state = 4;
}

// The state "unrotate", once per pass (every timer tick): everything shown and the
// groups upright in the first pass, then one loose piece upright per pass, in number
// order, so the player sees them flip one after another. A left click finishes at once.
void unrotate() {
    if (gloop.gleft_click != 0) {
        gloop.gleft_click = 0;
        unrotate_finish();
        return;
    }
    switch (gtable.gunrotate_state) {
    case 1:
        all();
        unrotate_all_gps();
        gtable.gunrotate_i = 1;
        gtable.gunrotate_state = 2;
        break;
    case 2: {
        int32_t k = gtable.gunrotate_i;
        while (k <= gpuzzle.gtot && gpuzzle.gpiece[k].a == 0) k++;
        if (k <= gpuzzle.gtot) gpuzzle.gpiece[k].a = 0;
        if (k >= gpuzzle.gtot) {
            gtable.gunrotate_i = gpuzzle.gtot;
            gtable.gunrotate_state = 3;
        } else {
            gtable.gunrotate_i = k + 1;
        }
        break;
    }
    case 3:
        unrotate_finish();
        break;
    default:
        break;
    }
}
