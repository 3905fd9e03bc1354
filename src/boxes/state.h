// SPDX-License-Identifier: GPL-3.0-or-later
// boxes/state.h — the five sorting boxes, the box screen's order list and the current
// box. boxes_reset puts a fresh record back. Which boxes the table shows (gbox_vis) is
// one of the table's visibility toggles, in puzzle/state.h.
#pragma once
#include <cstdint>

#include "puzzle/state.h"

struct boxes_state {
    int32_t gbox = 1;              // the current sorting box, 1..5; set by the keys 1 to 5 and the box screen
    // Entry (k, 1..gbox_pce_n[k]) lists box k's pieces in the order they went in, with
    // where the box screen last drew each one in its strip. Written by the box screen's
    // clicks, colour sorting, emptying, boxes_init and box_remove.
    pce_type gbox_pce[NUM_BOXES + 1][MAX_PIECES + 1];
    int32_t gbox_pce_n[NUM_BOXES + 1] = {};   // entries in each box
    // The order list: entries 1..gord_pce_n, n = piece or 0 for a slot emptied by a click,
    // x, y = the piece's centre on the box screen. Rebuilt by ord_init, laid out again by
    // ord_xy, slots emptied and filled by the box screen's clicks.
    pce_type gord_pce[MAX_PIECES + 1];
    int32_t gord_pce_n = 0;        // entries in use, emptied ones included
    int32_t gord_k = 0;            // pieces stacked in the overflow corner
    int32_t glimit = 0;            // the intensity tolerance of the last colour sorting; written by colour_match only

    // Field by field; the reset test holds a record against a freshly constructed one.
    bool operator==(const boxes_state&) const = default;
};
extern boxes_state gboxes;

void boxes_reset();
