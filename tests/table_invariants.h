// table_invariants.h — what must hold on the table between two passes of the main loop,
// whatever the player did: the soak checks it after every pass, the saved-game fuzz
// target after every load, and the ordinary tests where a fault once broke it.
#pragma once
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

// Every field that indexes a table or names a piece lies inside its table.
inline std::string piece_fault() {
    int32_t tot = gpuzzle.gtot;
    for (int32_t i = 1; i <= tot; i++) {
        const piece_type& p = gpuzzle.gpiece[i];
        if (p.a < 0 || p.a > 3) return at("turn outside 0..3 of piece", i);
        if (p.box < 0 || p.box > NUM_BOXES) return at("box outside 0..5 of piece", i);
        if (p.gp < 0 || p.gp > gpuzzle.gp_curr) return at("group outside 0..gp_curr of piece", i);
        for (int32_t nb : {p.n, p.e, p.w, p.s})
            if (nb < 0 || nb > tot) return at("neighbour outside the puzzle of piece", i);
        if (p.img == nullptr) return at("no picture for piece", i);
    }
    return "";
}

// Every member of a group lies at its home offset from the group's first member and
// shares its turn.
inline std::string group_fault() {
    int32_t tot = gpuzzle.gtot;
    std::vector<int32_t> first((size_t)gpuzzle.gp_curr + 1, 0);
    for (int32_t i = 1; i <= tot; i++) {
        const piece_type& p = gpuzzle.gpiece[i];
        if (p.gp <= 0) continue;
        int32_t& q = first[(size_t)p.gp];
        if (q == 0) {
            q = i;
            continue;
        }
        const piece_type& f = gpuzzle.gpiece[q];
        if (p.a != f.a) return at("turned apart from its group: piece", i);
        int32_t dx, dy;
        solved_offset(i, q, f.a, &dx, &dy);
        if (p.x - f.x != dx || p.y - f.y != dy) return at("away from its home in its group: piece", i);
    }
    return "";
}

// The box lists and the order list hold each piece at most once, inside the puzzle, and
// agree with the pieces' box fields: a piece listed in box k has box k, a loose piece with
// box k is listed there, and a piece in the order list is in no box.
inline std::string box_fault() {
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
// the fly-together moves every piece on its own, when groups lie apart by design.
inline std::string table_fault(bool pieces_at_rest) {
    using namespace table_invariants;
    if (gpuzzle.gtot < 0 || gpuzzle.gtot > MAX_PIECES) return at("piece count outside the table:", gpuzzle.gtot);
    if (gpuzzle.gtot != gpuzzle.gnr * gpuzzle.gnc) return "piece count is not rows times columns";
    if (gtable.gmov < 0 || gtable.gmov > gpuzzle.gtot) return at("carried piece does not exist:", gtable.gmov);
    for (const std::string& fault : {order_fault(), piece_fault(), box_fault()})
        if (!fault.empty()) return fault;
    return pieces_at_rest ? group_fault() : "";
}
