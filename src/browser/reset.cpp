// browser/reset.cpp — the clean-up that precedes every start of a puzzle.
#include "browser/reset.h"

#include "app/app.h"
#include "app/sound.h"
#include "puzzle/model.h"
#include "table/picture.h"

// Called before a new puzzle is loaded, a saved game is loaded, and the puzzle on the
// table is restarted. Boxes, their visibility and the pieces' visibility are left alone:
// the caller's scatter or saved game sets those.
void reset() {
    music_stop();
    gpop = "";
    gpic_visible = 0;
    gswatch_visible = 0;
    gmov = 0;
    gfinale = 0;   // the next finish of this puzzle is celebrated again
    gbox = 1;

    // The edge mark spreads through groups as they form; only the grid's border keeps it.
    for (int32_t r = 1; r <= gnr; r++)
        for (int32_t c = 1; c <= gnc; c++)
            gpiece[num(r, c)].edge = (r == 1 || r == gnr || c == 1 || c == gnc) ? 1 : 0;

    group_vis = 1;
    gorphan_vis = 1;
}
