// browser/reset.h — the clean-up that precedes every start of a puzzle: the music off,
// no pop-up, preview and swatch hidden, nothing carried, the celebration armed again,
// box 1 current, the edge marks back to the grid's border, everything shown.
#pragma once

void reset();
