// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/scatter.h — putting a loaded puzzle on the table: scattering it, solving it,
// showing everything, and the first puzzle of a run. The fly-together that follows is
// started by wow and title (anim/anim.h).
#pragma once

// The play area every puzzle is scattered over, whatever the screen size.
constexpr int SCATTER_W = 800;
constexpr int SCATTER_H = 600;

void shuffle();      // every piece at a random place and quarter turn, loose, visible, in no box
void solve();        // every piece home, upright, all in group 1
void all();          // every piece and box shown, joined and loose pieces shown
#include <cstdint>
// The first puzzle, "0000quill", loaded and scattered; 1 when it was. Without it the
// player is told that the included jigsaws are missing and where the game looked for
// them, and the table is left empty (clear_puzzle). from_table: when the title puzzle is
// on the table already, it is laid out afresh from there rather than read again
// (title_on_table_again).
int32_t load_quill(bool from_table = false);
