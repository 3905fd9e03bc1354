// SPDX-License-Identifier: GPL-3.0-or-later
// screens/prefer.h — the preferences screen, the state "prefer": seven yes/no rows.
//
// Rows 1 to 5 (auto help, the large size, sound, a window, the start hint) are edited on
// working copies and take effect, and reach prefer.txt, only at Accept; rows 6 and 7
// (the "jigsaw saved" message, keeping the table colour) change the live setting at the
// click. Every way out leads to the table.
#pragma once
#include <cstdint>

void prefer();                     // the state "prefer", once per pass: draw, then a pending click
// One row's buttons: yes at (x, y), no at (x + dx, y); the lit one shows flag.
void yes_no(int32_t x, int32_t y, int32_t dx, int32_t flag);
