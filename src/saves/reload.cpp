// SPDX-License-Identifier: GPL-3.0-or-later
// saves/reload.cpp — the clean-up before every start of a puzzle, loading a puzzle for a
// start (or the title puzzle when it cannot be), and restarting the puzzle on the table.
#include "saves/reload.h"

#include "boxes/boxes.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/played.h"
#include "saves/saves.h"
#include "saves/state.h"
#include "shell/error.h"
#include "shell/screen.h"
#include "shell/sound.h"
#include "shell/state.h"
#include "table/commands.h"
#include "table/pickup.h"
#include "table/state.h"

// Called before a new puzzle is loaded, a saved game is loaded, and the puzzle on the
// table is restarted. Boxes, their visibility and the pieces' visibility are left alone:
// the caller's scatter or saved game sets those.
void reset() {
    music_stop();
    gloop.gpop = "";
    gpuzzle.gpic_visible = 0;
    gtable.gswatch_visible = 0;
    put_down_carried();
    gloop.gfinale = 0;   // the next finish of this puzzle is celebrated again
    gboxes.gbox = 1;

    // The edge mark spreads through groups as they form; only the grid's border keeps it.
    for (int32_t r = 1; r <= gpuzzle.gnr; r++)
        for (int32_t c = 1; c <= gpuzzle.gnc; c++)
            gpuzzle.gpiece[num(r, c)].edge = (r == 1 || r == gpuzzle.gnr || c == 1 || c == gpuzzle.gnc) ? 1 : 0;

    gpuzzle.group_vis = 1;
    gpuzzle.gorphan_vis = 1;
}

static void empty_boxes() {
    for (int32_t b = 1; b <= NUM_BOXES; b++) gboxes.gbox_pce_n[b] = 0;
}

// The player's own table colour, not the puzzle's.
static void kept_colour() {
    if (gshell.gbgd_save == 0) return;
    gshell.gred = gshell.gredk;
    gshell.green = gshell.greenk;
    gshell.gblue = gshell.gbluek;
}

// The new start is what leaving compares with: untouched, it is not saved.
void fresh_start() {
    shuffle();
    empty_boxes();
    kept_colour();
    played_from_start();
    mark_unchanged();
}

void title_table() {
    load_quill();   // scattered, or an empty table
    empty_boxes();
    mark_not_saved();
    played_from_start();
}

// The title puzzle is the table to come back to; when it is the one that failed, its
// own message says so once.
int32_t load_puzzle(const std::string& name) {
    std::string why;
    if (load_fixed(name, &why) != 0) {
        gpuzzle.gname = name;
        return 1;
    }
    if (name != "0000quill") error_exit(why);
    title_table();
    return 0;
}

// Called by the restart pop-up and by the very easy start. The puzzle is not loaded
// again and the saved game on disk is not touched.
void reload() {
    please_wait("please wait");
    music_stop();
    reset();
    shuffle();
    empty_boxes();
    played_from_start();
    if (gsaves.gleave_saves != 0) mark_unchanged();   // the restart is the new start
}

// The puzzle is taken off the table for a fresh one, so what was done on it is saved first.
void very() {
    save_before_leaving();
    very_screen();
    reload();
    very_layout();
    if (gsaves.gleave_saves != 0) mark_unchanged();
}
