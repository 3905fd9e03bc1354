// SPDX-License-Identifier: GPL-3.0-or-later
// table/join.h — dropping the carried piece and joining it to its neighbours.
//
// A drop that joins anything takes the fresh group number gp_curr + 1 for every group
// taking part; old numbers are never handed out again while the puzzle lasts.
#pragma once
#include <cstdint>

// p1 lies at its proper place beside p2: turned alike, each coordinate off by less than
// glim. Also used by the J command.
namespace vm {
int32_t close(int32_t p1, int32_t p2);
}
// Drops the carried piece gmov: every neighbour in place joins with a click and is pulled
// exactly onto it. Called by jigsaw, which clears the click before and gmov after.
void process();
