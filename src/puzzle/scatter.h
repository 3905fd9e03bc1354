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
void load_quill();   // the first puzzle, "0000quill", loaded and scattered
