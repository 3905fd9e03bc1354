// SPDX-License-Identifier: GPL-3.0-or-later
// boxes/colour_sort.h — the two commands of the box screen that change a whole box:
// filling it by colour (M) and emptying it (0).
#pragma once
#include <cstdint>

void colour_match();   // order-list pieces close in colour to the box's first piece go into it
void clear_box();      // every piece out of the current box, back to the order list
