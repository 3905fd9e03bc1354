// SPDX-License-Identifier: GPL-3.0-or-later
// table/rotate.h — turning pieces a quarter turn, and the unrotate command (key U) that
// puts everything upright: the groups at once, then the loose pieces one per pass.
#pragma once
#include <cstdint>

void rotate_step();             // jigsaw, for a pending right click: a quarter turn clockwise
void unrotate_gp(int32_t g);    // group g upright about its middle piece
void unrotate_all_gps();        // every group in use, in the order of its lowest member
void unrotate();                // the state "unrotate", once per pass
