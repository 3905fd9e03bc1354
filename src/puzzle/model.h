// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/model.h — the model helpers shared by every screen: the grid, the rotated solved
// offset, re-placing a group, the edge mark and the completion test. The puzzle's state is
// listed in puzzle/state.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// ---- the verbs: how every other folder changes the puzzle's record ---------------------
// Only puzzle/ (and the program's top) writes gpuzzle's fields; the table, the boxes, the
// animations and the saved games change a piece or a toggle through these.
void place_piece(int32_t p, int32_t x, int32_t y);   // p's centre on the table
void turn_piece(int32_t p, int32_t a);               // p's quarter turns, 0..3
void show_piece(int32_t p, int32_t visible);         // p shown (1) or hidden (0)
void box_piece(int32_t p, int32_t box);              // p into sorting box 1..5, 0 = none
void group_piece(int32_t p, int32_t gp);             // p into group gp, 0 = loose
void border_edges();                                 // only the grid's border keeps the edge mark
// Pieces 0..from.size()-1 as they were copied (a save puts back the pieces it solved).
void put_back_pieces(const std::vector<piece_type>& from);
void set_last_group(int32_t gp);                     // groups up to gp are taken
void move_one_to_top(int32_t p);                     // the single piece p to the top of the drawing order
void set_drawing_order(int32_t slot, int32_t p);     // p drawn in slot 1..gtot (a saved game's order)
// What the table shows: joined pieces, loose pieces, sorting box k (1..5).
void set_group_vis(int32_t v);
void set_orphan_vis(int32_t v);
void set_box_vis(int32_t k, int32_t v);
void set_puzzle_name(const std::string& name);       // the puzzle whoever starts one names
// The preview picture: shown or not, and carried with its grip (pointer minus its corner).
void show_preview(int32_t visible);
void carry_preview(int32_t dx, int32_t dy);
void put_down_preview();
void follow_with_preview(int32_t px, int32_t py);    // a carried preview's corner to the pointer less its grip
