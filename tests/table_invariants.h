// SPDX-License-Identifier: GPL-3.0-or-later
// table_invariants.h — what must hold on the table between two passes of the main loop,
// whatever the player did: the soak checks it after every pass, the saved-game fuzz
// target after every load, and the ordinary tests where a fault once broke it.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "boxes/state.h"
#include "puzzle/model.h"
#include "puzzle/state.h"
#include "shell/state.h"
#include "table/state.h"

namespace table_invariants {

inline std::string at(const char* what, int32_t i) { return std::string(what) + " " + std::to_string(i); }

// The drawing order names every piece exactly once.
inline std::string order_fault() {
    int32_t tot = gpuzzle.gtot;
    std::vector<bool> seen((size_t)tot + 1, false);
    for (int32_t i = 1; i <= tot; i++) {
        int32_t p = gpuzzle.gz[i];
        if (p < 1 || p > tot) return at("drawing order slot holds no piece:", i);
        if (seen[(size_t)p]) return at("drawing order names twice piece", p);
        seen[(size_t)p] = true;
    }
    return "";
}

// The fly-together leaves every piece in group 1 and gp_curr as it was.
inline bool solved_by_the_fly_together() {
    for (int32_t i = 1; i <= gpuzzle.gtot; i++)
        if (gpuzzle.gpiece[i].gp != 1) return false;
    return gpuzzle.gtot > 0;
}

// Every field that indexes a table or names a piece lies inside its table, and no group
// number is above the highest handed out.
inline std::string piece_fault() {
    int32_t tot = gpuzzle.gtot;
    int32_t top_group = solved_by_the_fly_together() ? std::max(gpuzzle.gp_curr, 1) : gpuzzle.gp_curr;
    for (int32_t i = 1; i <= tot; i++) {
        const piece_type& p = gpuzzle.gpiece[i];
        if (p.a < 0 || p.a > 3) return at("turn outside 0..3 of piece", i);
        if (p.box < 0 || p.box > NUM_BOXES) return at("box outside 0..5 of piece", i);
        if (p.gp < 0 || p.gp > top_group) return at("group outside 0..gp_curr of piece", i);
        for (int32_t nb : {p.n, p.e, p.w, p.s})
            if (nb < 0 || nb > tot) return at("neighbour outside the puzzle of piece", i);
        if (p.img == nullptr) return at("no picture for piece", i);
    }
    return "";
}

// A piece of the grid's border: the border command J moves these one by one.
inline bool on_border(int32_t p) {
    int32_t r = (p - 1) / std::max(gpuzzle.gnc, 1) + 1, c = (p - 1) % std::max(gpuzzle.gnc, 1) + 1;
    return r == 1 || r == gpuzzle.gnr || c == 1 || c == gpuzzle.gnc;
}

// The groups whose members are not all turned alike, or do not all lie at their home
// offsets from one another. With border_moved, the border members' places are not
// compared: the border command J moves them one by one, and their groups stay so (also
// through a save and a load) until the player next moves them.
inline std::vector<int32_t> groups_apart(bool border_moved = false) {
    int32_t tot = gpuzzle.gtot;
    size_t groups = (size_t)std::max(gpuzzle.gp_curr, 1) + 1;
    std::vector<int32_t> turn_of(groups, 0), anchor(groups, 0), apart;
    auto mark = [&](int32_t g) {
        if (std::find(apart.begin(), apart.end(), g) == apart.end()) apart.push_back(g);
    };
    for (int32_t i = 1; i <= tot; i++) {
        const piece_type& p = gpuzzle.gpiece[i];
        if (p.gp <= 0) continue;
        size_t g = (size_t)p.gp;
        if (turn_of[g] == 0) turn_of[g] = i;
        if (p.a != gpuzzle.gpiece[turn_of[g]].a) mark(p.gp);
        if (border_moved && on_border(i)) continue;
        if (anchor[g] == 0) {
            anchor[g] = i;
            continue;
        }
        const piece_type& f = gpuzzle.gpiece[anchor[g]];
        int32_t dx, dy;
        solved_offset(i, anchor[g], f.a, &dx, &dy);
        if (p.x - f.x != dx || p.y - f.y != dy) mark(p.gp);
    }
    return apart;
}

// The box lists and the order list hold each piece at most once, inside the puzzle, and
// agree with the pieces' box fields: a piece listed in box k has box k, a loose piece with
// box k is listed there, and a piece in the order list is in no box. The order list is
// the box screen's: it is built when that screen opens and kept as it is until it opens
// again, whatever puzzle comes in between, so it is checked only while the screen is up.
inline std::string box_fault(bool order_list_in_use) {
    int32_t tot = gpuzzle.gtot;
    std::vector<int32_t> listed((size_t)tot + 1, 0);
    if (gboxes.gbox < 1 || gboxes.gbox > NUM_BOXES) return at("current box outside 1..5:", gboxes.gbox);
    for (int32_t k = 1; k <= NUM_BOXES; k++) {
        int32_t n = gboxes.gbox_pce_n[k];
        if (n < 0 || n > MAX_PIECES) return at("count outside the table in box", k);
        for (int32_t j = 1; j <= n; j++) {
            int32_t p = gboxes.gbox_pce[k][j].n;
            if (p < 1 || p > tot) return at("entry names no piece in box", k);
            if (listed[(size_t)p] != 0) return at("listed twice: piece", p);
            listed[(size_t)p] = k;
            if (gpuzzle.gpiece[p].box != k) return at("listed in a box it does not name: piece", p);
        }
    }
    for (int32_t i = 1; i <= tot; i++) {
        const piece_type& p = gpuzzle.gpiece[i];
        if (p.gp == 0 && p.box > 0 && listed[(size_t)i] != p.box) return at("boxed but not listed: piece", i);
    }
    int32_t n = gboxes.gord_pce_n;
    if (n < 0 || n > MAX_PIECES) return at("order list count outside the table:", n);
    for (int32_t j = 1; j <= n; j++) {
        if (gboxes.gord_pce[j].n < 0 || gboxes.gord_pce[j].n > MAX_PIECES) return at("order list entry outside the piece table: slot", j);
    }
    if (!order_list_in_use) return "";
    for (int32_t j = 1; j <= n; j++) {
        int32_t p = gboxes.gord_pce[j].n;
        if (p == 0) continue;   // a slot emptied by a click
        if (p < 0 || p > tot) return at("order list entry names no piece: slot", j);
        if (listed[(size_t)p] < 0) return at("listed twice in the order list: piece", p);
        if (listed[(size_t)p] > 0) return at("in the order list and a box: piece", p);
        listed[(size_t)p] = -1;
    }
    return "";
}

}  // namespace table_invariants

// "" when the table holds together, else its first fault. pieces_at_rest is false while
// the fly-together moves every piece on its own, when groups lie apart by design;
// border_moved once the border command J may have moved border pieces out of their
// groups (see groups_apart).
inline std::string table_fault(bool pieces_at_rest, bool border_moved = false) {
    using namespace table_invariants;
    if (gpuzzle.gtot < 0 || gpuzzle.gtot > MAX_PIECES) return at("piece count outside the table:", gpuzzle.gtot);
    if (gpuzzle.gtot != gpuzzle.gnr * gpuzzle.gnc) return "piece count is not rows times columns";
    if (gtable.gmov < 0 || gtable.gmov > gpuzzle.gtot) return at("carried piece does not exist:", gtable.gmov);
    bool box_screen = gloop.gstate == "box" || (gloop.gstate == "help" && gloop.gstate1 == "box");
    for (const std::string& fault : {order_fault(), piece_fault(), box_fault(box_screen)})
        if (!fault.empty()) return fault;
    if (!pieces_at_rest) return "";
    std::vector<int32_t> apart = groups_apart(border_moved);
    return apart.empty() ? "" : at("a member lies away from its home in group", apart[0]);
}
