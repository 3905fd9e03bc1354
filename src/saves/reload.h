// saves/reload.h — the clean-up that precedes every start of a puzzle, and restarting the
// puzzle on the table from a fresh scatter. Both the browser and the saved games start
// puzzles; the clean-up sits here, below the browser, so that both reach it downwards.
#pragma once

// The music off, no pop-up, preview and swatch hidden, nothing carried, the celebration
// armed again, box 1 current, the edge marks back to the grid's border, everything shown.
void reset();
// Please wait, the music off, reset, every piece scattered loose and shown, the five
// boxes empty.
void reload();
// V, the very easy start: the large screen, the puzzle restarted afresh, then the layout
// with ten pieces aside. The restart belongs here, above the table, so the table's two
// halves are joined around it here.
void very();
