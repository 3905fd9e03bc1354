// SPDX-License-Identifier: GPL-3.0-or-later
// saves/reload.cpp — the clean-up before every start of a puzzle, loading a puzzle for a
// start (or the title puzzle when it cannot be), resuming a saved game, and restarting
// the puzzle on the table.
#include "saves/reload.h"

#include "boxes/boxes.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/played.h"
#include "saves/saves.h"
#include "saves/state.h"
#include "shell/error.h"
#include "shell/flow.h"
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
    close_pop();
    show_preview(0);
    show_swatch(0);
    put_down_carried();
    celebrate_next_finish();
    choose_box(1);
    border_edges();
    set_group_vis(1);
    set_orphan_vis(1);
}

// The player's own table colour, not the puzzle's.
static void kept_colour() {
    if (gshell.gbgd_save == 0) return;
    set_table_colour(gshell.gredk, gshell.greenk, gshell.gbluek);
}

// The new start is what leaving compares with: untouched, it is not saved.
void fresh_start() {
    shuffle();
    empty_boxes();
    kept_colour();
    played_from_start();
    mark_unchanged();
}

void title_table(bool from_table) {
    load_quill(from_table);   // scattered, or an empty table
    empty_boxes();
    mark_not_saved();
    played_from_start();
}

// The title puzzle is the table to come back to; when it is the one that failed, its
// own message says so once, from a second read. Another puzzle's failure leaves the table
// as it was, which is usually the title puzzle: that is laid out afresh, not read again.
int32_t load_puzzle(const std::string& name) {
    std::string why;
    if (load_fixed(name, &why) != 0) {
        set_puzzle_name(name);
        return 1;
    }
    bool title_failed = name == "0000quill";
    if (!title_failed) error_exit(why);
    title_table(!title_failed);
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

// ---- resuming a saved game --------------------------------------------------------

static const char* const NOTHING_TO_FETCH = "I can't find any saved jigsaws to fetch";

// Called by fetch_working_on and by a click on the saved-games browser. A puzzle that
// cannot be loaded leaves the title puzzle on the table, with nothing of the saved game;
// a saved game that is refused leaves its puzzle as a new start.
void load2() {
    please_wait("please wait");
    reset();
    if (load_puzzle(gpuzzle.gname) != 0 && load_it() == 0) fresh_start();
    go_to_state("jigsaw");
    take_left_click();
}

void fetch_working_on() {
    std::string name = working_on_name();
    if (name.empty()) {
        show_message(NOTHING_TO_FETCH);
        return;
    }
    save_before_leaving();   // after the name is read: the save rewrites working_on.txt
    set_puzzle_name(name);
    load2();
}
