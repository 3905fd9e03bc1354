// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/model.h — the model helpers shared by every screen: the grid, the rotated solved
// offset, re-placing a group, the edge mark and the completion test. The puzzle's state is
// listed in puzzle/state.h.
#pragma once
#include <cstdint>
#include <string>

#include "puzzle/state.h"

constexpr int32_t glim = 10;                // the snap tolerance: a neighbour closer than this on both axes joins

int32_t num(int32_t r, int32_t c);          // grid position to piece number, 0 outside
// The piece in row r, column c of the gnr x gnc grid learns its four neighbours and whether
// it lies on the border. The loader calls it for each piece it stores.
void grid_wire(int32_t r, int32_t c);
void grid_wire_all();                       // grid_wire for every cell of the grid
// Where piece p sits relative to piece q when both are turned by a and joined.
void solved_offset(int32_t p, int32_t q, int32_t a, int32_t* dx, int32_t* dy);
void align(int32_t p);                      // re-place p's group around p
void edge_check();                          // spread the edge mark through groups
int32_t complete();                         // one group, upright

// The layouts that set pieces out in lines (tidy, the very easy start, the order list and
// the box strip) were drawn for pieces of at most FIXED_SPACING_MAX pixels, 58 apart. For
// a puzzle with a larger piece they space by this step instead: its largest side, in
// either direction, plus a gap of 2. 0 while every piece fits the fixed spacing.
constexpr int32_t FIXED_SPACING_MAX = 56;
int32_t large_piece_step();
