// SPDX-License-Identifier: GPL-3.0-or-later
// saves/state.cpp — the saved games' record and its reset.
#include "saves/state.h"

saves_state gsaves;

void saves_reset() { gsaves = {}; }
