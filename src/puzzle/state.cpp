// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/state.cpp — the puzzle's record and its reset.
#include "puzzle/state.h"

#include "platform/gfx.h"
#include "puzzle/loader.h"

puzzle_state gpuzzle;

void puzzle_reset() {
    drop_read_ahead();   // its thread reads gread_picture
    for (piece_type& p : gpuzzle.gpiece) free_image(p.img);
    free_image(gpuzzle.gpic_img);
    gpuzzle = {};
}
