// SPDX-License-Identifier: GPL-3.0-or-later
// table/state.h — the play table's state: the carried piece, the tidy number, the
// unrotate command's progress and the colour swatch. table_reset frees the swatch and
// puts a fresh record back.
#pragma once
#include <cstdint>

#include "puzzle/state.h"

struct Image;
struct PixelMap;

struct table_state {
    int32_t gmov = 0;              // the piece being carried, 0 = none; set by pick-up, cleared by drop
    int32_t gmdx = 0, gmdy = 0;    // pointer minus the carried piece's centre at pick-up
    tidy_type gtidy;               // the number the tidy command leaves on the table

    // Stage of the unrotate command: 1 start (set by the key U), 2 straightening loose
    // pieces one per pass, 3 finish, 4 done (the loop goes back to the table). Written by
    // the key U and by unrotate.
    int32_t gunrotate_state = 4;
    // During stage 2: the piece number from which the search for the next turned piece
    // goes on. Written by unrotate only.
    int32_t gunrotate_i = 1;

    // The colour swatch: loaded and placed at (10, 463) by the start-up sequence, shown
    // with C; a click on it sets the table colour.
    Image* gswatch_img = nullptr;  // owned
    PixelMap* gswatch_px = nullptr;   // the swatch's pixels, for picking a colour; owned
    int32_t gswatch_x = 0, gswatch_y = 0;
    int32_t gswatch_visible = 0;

    // Field by field; the reset test holds a record against a freshly constructed one.
    bool operator==(const table_state&) const = default;
};
extern table_state gtable;

void table_reset();
