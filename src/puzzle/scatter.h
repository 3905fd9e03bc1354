// puzzle/scatter.h — putting a loaded puzzle on the table: scattering it, solving it,
// showing everything, starting the fly-together, and the first puzzle of a run.
#pragma once

// The play area every puzzle is scattered over, whatever the screen size.
constexpr int SCATTER_W = 800;
constexpr int SCATTER_H = 600;

void shuffle();      // every piece at a random place and quarter turn, loose, visible, in no box
void solve();        // every piece home, upright, all in group 1
void all();          // every piece and box shown, joined and loose pieces shown
void wow();          // all(), then the fly-together from where the pieces lie
void load_quill();   // the first puzzle, "0000quill", loaded and scattered
void title();        // the state "title": the first pass of the loop
