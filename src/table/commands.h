// SPDX-License-Identifier: GPL-3.0-or-later
// table/commands.h — the table's single-key commands: tidying the loose pieces, the
// border pieces to the edges, the very easy start, piece 1 home, and hiding and
// showing kinds of pieces.
#pragma once
#include <cstdint>

void tidy();         // T: loose pieces into rows or columns in the zone under the pointer
void forget_tidy_number();   // the number tidy left goes (any other table key)
void just();         // J: border pieces near the screen edges
// V, the very easy start, is very() of the saved games (saves/reload.h): very_screen, the
// restart of the puzzle, then very_layout.
void very_screen();  // the large screen, when the small one is in use
void very_layout();  // the picture assembled but for ten pieces in a column on the right
namespace vm {
void move();         // M: piece 1 and its group upright at home
}
void zap();          // Z: every piece and box hidden
void edge();         // E: border pieces shown when piece 1 is hidden, else hidden
void groups_vis();   // G: joined pieces take group_vis
void orphan();       // O: loose pieces outside the boxes take gorphan_vis
// The table's flips, for the keys and the help entries alike.
void flip_swatch();    // C: the colour swatch shown or hidden
void flip_preview();   // P: the preview picture shown or hidden, when the puzzle has one
void flip_groups();    // G: joined pieces shown or hidden
void flip_orphans();   // O: loose pieces shown or hidden
void start_unrotate(); // U: everything upright, the groups first, then the loose pieces one per tick
void show_swatch(int32_t visible);
