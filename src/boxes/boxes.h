// boxes/boxes.h — the five sorting boxes and the order list of the box screen.
#pragma once
#include <cstdint>

#include "puzzle/model.h"

constexpr int32_t NUM_BOXES = 5;

extern pce_type gbox_pce[NUM_BOXES + 1][MAX_PIECES + 1];  // box 1..5, entry 1..300
extern int32_t gbox_pce_n[NUM_BOXES + 1];                  // entries in each box
extern int32_t gbox_vis[NUM_BOXES + 1];                    // box shown on the table
extern pce_type gord_pce[MAX_PIECES + 1];                  // the order list of the box screen

void boxes_reset();
