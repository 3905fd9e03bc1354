// SPDX-License-Identifier: GPL-3.0-or-later
// A saved game through load_it, against a loaded 2 x 3 puzzle. A refused file changes
// nothing; an accepted one leaves every index inside its table, the drawing order, box
// lists and order list whole (table_invariants.h), and a table that draws. Then the
// table's commands a player reaches first run on it, each followed by the same checks:
// U to the end, T, J, a piece carried and dropped, and V, so that a fault a loaded value
// causes later (a sum that overflows, an index taken from a place) is reached too. Places
// and turns are taken as written, so a damaged file may leave a group's members apart
// (the first pick-up pulls them together): their geometry is not checked here. Every run
// starts from the same loaded puzzle, on the 1024 x 768 table.
#include "../table_invariants.h"
#include "fuzz_support.h"
#include "puzzle/loader.h"
#include "saves/reload.h"
#include "saves/saves.h"
#include "shell/screen.h"
#include "table/commands.h"
#include "table/pickup.h"
#include "table/rotate.h"
#include "table/table.h"

static puzzle_state g_puzzle;
static boxes_state g_boxes;
static table_state g_table;
static shell_state g_shell;
static loop_state g_loop;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start();
    fuzz_folders_with_tiny_puzzle();
    // The large screen from the start, as V leaves it: V would otherwise switch the frame's
    // size on every input, and making a new frame twice a run took a fifth of its time.
    gshell.gfull_screen = 1;
    graphics_set(1024, 768);
    gpuzzle.gname = "fz";
    load_fixed("fz");
    if (gpuzzle.gtot != 6) std::abort();
    // The records as the loader left them; their pictures stay owned by these copies.
    g_puzzle = gpuzzle;
    g_boxes = gboxes;
    g_table = gtable;
    g_shell = gshell;
    g_loop = gloop;
    return 0;
}

static void check_table(const char* after) {
    std::string fault = table_fault(false);
    if (fault.empty()) return;
    std::fprintf(stderr, "velmora fuzz: after %s: %s\n", after, fault.c_str());
    std::abort();
}

// The pointer at (x, y), where the platform reads it and where the loop samples it.
static void pointer_at(int32_t x, int32_t y) {
    move_pointer(x, y);
    gloop.g_mx = x;
    gloop.g_my = y;
}

// The first visible piece is taken at its centre, carried a little and put down, as the
// table's left clicks do it.
static void carry_and_drop() {
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        if (gpuzzle.gpiece[p].visible == 0) continue;
        pointer_at(gpuzzle.gpiece[p].x, gpuzzle.gpiece[p].y);
        gloop.gleft_click = 1;
        jigsaw();
        gloop.gleft_click = 0;
        if (gtable.gmov == 0) return;
        pointer_at(gloop.g_mx + 7, gloop.g_my - 5);
        carry_step();
        check_table("a carry");
        gloop.gleft_click = 1;
        jigsaw();
        gloop.gleft_click = 0;
        return;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gpuzzle = g_puzzle;
    gboxes = g_boxes;
    gtable = g_table;
    gshell = g_shell;
    gloop = g_loop;
    if (display_width() != 1024) graphics_set(1024, 768);
    write_input(gshell.gsave_dir + "fz.txt", data, size);
    if (load_it() == 0) {
        fuzz_check(gpuzzle == g_puzzle && gboxes == g_boxes, "a refused saved game changed the table");
        return 0;
    }
    check_table("load_it");
    display();
    present();

    gtable.gunrotate_state = 1;   // U, pass after pass until everything is upright
    for (int32_t pass = 0; pass < 4 * MAX_PIECES && gtable.gunrotate_state != 4; pass++) unrotate();
    check_table("U");
    gloop.gmx = -1;
    tidy();
    check_table("T");
    just();
    check_table("J");
    carry_and_drop();
    check_table("a drop");
    // V saves a changed game before it starts again; saving is not the reader under test
    // here, and writing a game with its thumbnail took most of each input's time.
    mark_not_saved();
    very();
    check_table("V");
    display();
    return 0;
}
