// SPDX-License-Identifier: GPL-3.0-or-later
// boxes/state.cpp — the boxes' record and its reset.
#include "boxes/state.h"

boxes_state gboxes;

void boxes_reset() { gboxes = {}; }
