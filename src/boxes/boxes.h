// SPDX-License-Identifier: GPL-3.0-or-later
// boxes/boxes.h — the five sorting boxes and the order list of the box screen.
//
// A piece in a box keeps its place on the table; the box only groups it with others so
// that a whole box can be shown or hidden at once, and so that the box screen can show
// its pieces side by side in a strip. The order list holds the loose inner pieces that
// the box screen offers for a box, laid out below the strip in a random order.
#pragma once
#include <cstdint>

#include "boxes/state.h"
#include "puzzle/model.h"

int32_t ord(int32_t k);                          // 1 when k is loose, in no box and not a border piece
void rearrange(int32_t* list, int32_t count);    // entries 1..count in a random order
void ord_init();                                 // the order list afresh, shuffled and laid out
void ord_xy();                                   // the order list laid out again, same order
void ord_corner(int32_t* x, int32_t* y);         // where the order list's overflow stack lies
void boxes_init();                               // box lists and gbox_vis rebuilt from the pieces
void box_remove(int32_t i);                      // entry i out of the current box's list
void box_remove_gps();                           // joined pieces out of the current box's list
void box_inc();                                  // the next box, 5 is followed by 1
void box_dec();                                  // the previous box, 1 is preceded by 5
void box_visible();                              // the current box's loose pieces shown
void boxes_visible();                            // gbox_vis applied to all five boxes
