// SPDX-License-Identifier: GPL-3.0-or-later
// table/pickup.h — picking up and carrying: the pixel-exact hit test, the topmost piece
// under the pointer, raising pieces in the drawing order, the step of the loop that
// keeps the carried group under the pointer, and two rectangle tests for screen areas.
//
// The carried piece and its grip offset (gmov, gmdx, gmdy) live in the table's record
// (table/state.h); a pick-up here sets them, a drop (table/join.h) and put_down_carried
// clear gmov.
#pragma once
#include <cstdint>

struct Image;

// gwhite, or one opaque pixel when the data folder has none (made once, kept).
const Image* pointer_marker();
int32_t mouse_on_piece(int32_t p);  // the pointer marker at (g_mx, g_my) touches an opaque pixel of p
int32_t which();                    // the topmost visible piece under the pointer, 0 = none
void jigsaw_left_click();           // a pending left click picks up the piece under the pointer
void move_to_top(int32_t p);        // p, or its whole group, to the top of the drawing order
void move_one_to_top(int32_t p);    // the single piece p to the top
// The pointer read now / the position saved when help opened (gmx, gmy), inside the
// rectangle x1..x2, y1..y2, borders included.
int32_t mouse_in(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t mouse_loc(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void carry_step();                  // the loop, after every event: the carried group follows the pointer
// The carried piece, if any, stays where it lies now and joins nothing. Every route that
// takes the table out of sight, replaces its puzzle or finishes it calls this.
void put_down_carried();
