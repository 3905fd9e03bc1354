// SPDX-License-Identifier: GPL-3.0-or-later
// browser/choose.cpp — what the three browser screens do with a click, marking and
// deleting puzzles, and every way a puzzle is started from the browser or its shortcuts.
//
// Sections: hit tests; the three screens; marking and deleting; starting a puzzle.
#include <algorithm>
#include <set>

#include "boxes/boxes.h"
#include "browser/browser.h"
#include "browser/page_walk.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/played.h"
#include "saves/reload.h"
#include "shell/save_names.h"
#include "saves/saves.h"
#include "shell/error.h"
#include "shell/flow.h"
#include "shell/prefs.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/pickup.h"

// ---- hit tests -----------------------------------------------------------------------
// The thumbnail under the pointer is found by the pages (record_under_pointer).

// In the delete browser the click also flips the mark; puzzles named "0000..." cannot be
// marked by a click, but the click still counts as taken.
std::string new_which() {
    tn3_type* t = record_under_pointer(gbrowser.gnew_list, puzzle_grid(), gshell.gnew_page);
    if (t == nullptr) return "";
    if (gloop.gstate == "delete1" && t->vl.compare(0, 4, "0000") != 0) t->marked = t->marked == 0 ? 1 : 0;
    return t->vl;
}

std::string load_which() {
    tn3_type* t = record_under_pointer(gbrowser.gload_list, saved_grid(), gshell.gload_page);
    return t == nullptr ? "" : t->vl;
}

// ---- the three screens ------------------------------------------------------------------
// A click on neither a thumbnail nor an arrow stays pending for the main loop.

void new1() {
    new_display("new1");
    if (gloop.gleft_click == 0) return;
    std::string name = new_which();
    if (name.empty()) {
        if (try_arrow() != 0) take_left_click();
        return;
    }
    take_left_click();
    please_wait("please wait");
    save_before_leaving();
    new_fetch(name);
    go_to_state("jigsaw");
}

// The delete browser never starts a puzzle: a click marks, or turns the page.
void delete1() {
    if (gbrowser.gcross == nullptr) gbrowser.gcross = load_image(gshell.gdata + "images/cross.png", IMG_MASK | IMG_FILTER);
    new_display("delete1");
    if (gloop.gleft_click == 0) return;
    if (!new_which().empty() || try_arrow() != 0) take_left_click();
}

// With no saved game the page just drawn stays under the message for this pass.
void load1() {
    load_display();
    if (gbrowser.gload_last == 0) {
        show_message("I can't find any saved jigsaws to load");
        go_to_state("jigsaw");
        return;
    }
    if (gloop.gleft_click == 0) return;
    std::string name = load_which();
    if (name.empty()) {
        if (try_arrow() != 0) take_left_click();
        return;
    }
    save_before_leaving();
    set_puzzle_name(name);
    load2();
}

// ---- marking and deleting ---------------------------------------------------------------

// A and U on the delete browser: every puzzle on the page but the title puzzle, which
// takes no cell. Marks on other pages stay.
void mark_all(int32_t v) {
    walk_page(gbrowser.gnew_list, puzzle_grid(), gshell.gnew_page, [&](tn3_type& t, int32_t, int32_t) {
        if (t.vl == TITLE_PUZZLE || t.img == nullptr) return 0;
        t.marked = v;
        return 1;
    });
}

// K on the delete browser: every marked puzzle goes with its saved game, both lists are
// built again before they are next shown, and the title puzzle is put on the table, even
// when nothing was marked. Like every start of a puzzle, it drops what was carried; it
// calls no reset.
void delete_k() {
    int32_t k = marked_count();
    message(0.5f, "Killing " + std::to_string(k) + " jigsaw" + (k == 1 ? "" : "s") + " - please wait", 0);
    present();
    drop_read_ahead();   // it may be reading one of them
    std::vector<std::string> doomed;
    for (const tn3_type& t : gbrowser.gnew_list)
        if (t.marked != 0) doomed.push_back(t.vl);
    if (std::find(doomed.begin(), doomed.end(), gpuzzle.gname) == doomed.end()) save_before_leaving();
    for (const std::string& name : doomed) delete0(name);
    set_new_page(0);
    set_load_page(0);
    put_down_carried();   // it belongs to the old puzzle
    title_table(false);
    go_to_state("jigsaw");
}

// A name that stays inside the jigsaws folder as one folder of it.
static bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The puzzle folder (the player's own when they have it: puzzle_folder), then its saved
// game's thumbnail, the saved game and its time played; a path that is already missing
// counts as deleted. The first failure is shown and ends this puzzle's deletion. Links
// inside the folder are removed, never followed.
void delete0(const std::string& name) {
    std::string folder = puzzle_folder(name);
    if (!plain_name(name) || !delete_tree(folder)) {
        error_exit("Unable to delete " + folder);
        return;
    }
    // Without a save folder this run may write in there is no saved game to delete; a name
    // that is one of the save folder's own files never had one, and its file is not the puzzle's.
    if (!may_save() || !saved_game_name(name)) return;
    for (const char* ext : {".png", ".txt", ".time"}) {
        std::string file = gshell.gsave_dir + name + ext;
        if (!delete_file(file)) {
            error_exit("Unable to delete " + file);
            return;
        }
    }
}

// ---- starting a puzzle --------------------------------------------------------------------

void new_fetch(const std::string& name) {
    set_puzzle_name(name);
    reset();
    if (load_puzzle(name) != 0) fresh_start();
}

// With every other puzzle gone there is nothing to choose: the player is told, and the
// game goes on as it was.
static bool another_puzzle_listed() {
    for (const tn3_type& t : gbrowser.gnew_list)
        if (t.vl != gpuzzle.gname) return true;
    return false;
}

static const char* const NO_OTHER_PUZZLE = "There is no other jigsaw to choose";

// A random puzzle, the title puzzle included, never the one on the table. The table
// colour stays the one the puzzle brings.
void quick_pick() {
    if (gshell.gnew_page == 0) {
        please_wait("please wait");
        new_init();
    }
    if (!another_puzzle_listed()) {
        show_message(NO_OTHER_PUZZLE);
        return;
    }
    const std::vector<tn3_type>& list = gbrowser.gnew_list;
    std::string name;
    do name = list[(size_t)rnd_int(1, (int32_t)list.size()) - 1].vl;
    while (name == gpuzzle.gname);
    save_before_leaving();
    set_puzzle_name(name);
    reset();
    if (load_puzzle(name) != 0) {
        shuffle();
        empty_boxes();
        played_from_start();
        mark_unchanged();
    }
    go_to_state("jigsaw");
}

// The first puzzle of the list without a saved game. Each name is looked up among the
// saved games' names: a saved game may outlive its puzzle, so the two lists cannot be
// paired by position. With every puzzle saved the choice is random. The puzzle on the
// table is saved first, so it is never started afresh over its own progress.
void dont_look_first() {
    please_wait("please wait");
    save_before_leaving();   // first, so that the puzzle on the table counts as saved
    if (gshell.gload_page == 0) load_init();
    if (gshell.gnew_page == 0) new_init();
    std::set<std::string> saved;
    for (const tn3_type& t : gbrowser.gload_list) saved.insert(t.vl);
    for (const tn3_type& t : gbrowser.gnew_list)
        if (saved.count(t.vl) == 0) {
            go_to_state("jigsaw");
            new_fetch(t.vl);
            return;
        }
    quick_pick();
}
