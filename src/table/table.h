// SPDX-License-Identifier: GPL-3.0-or-later
// table/table.h — drawing the table, the state "jigsaw", the two table aids (the
// preview picture and the colour swatch), the zoom of the first help page, and two
// drawing helpers (an outlined number, a frame).
//
// The table's state is listed in table/state.h; the preview picture's (gpic_*) belongs
// to the puzzle (puzzle/state.h), whose loader sets it.
#pragma once
#include <cstdint>

#include "table/state.h"

void display();                 // table colour, visible pieces in drawing order, tidy number, hint
void jigsaw();                  // the state "jigsaw": clicks, then the table and its aids
void carry_draw();              // the carried piece or group again, on top
void number_display(int32_t k, int32_t x, int32_t y);   // k centred at (x, y), outlined
void picture();                 // a pending click on the preview picks it up or puts it down
void swatch();                  // a pending click on the swatch sets the table colour
void zoom();                    // help page 0 grows out of the middle of the screen
void start_message();           // the start hint over the table, while it is due
namespace vm {
void box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t t);   // frame of thickness t
}
void draw_piece(int32_t p);     // piece p at its place and quarter turn
