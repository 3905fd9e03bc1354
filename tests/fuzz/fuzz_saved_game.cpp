// A saved game through load_it, against a loaded 2 x 3 puzzle. A refused file changes
// nothing; an accepted one leaves every index inside its table, the drawing order, box
// lists and order list whole (table_invariants.h), and a table that draws. Places and
// turns are taken as written, so a damaged file may leave a group's members apart (the
// first pick-up pulls them together): their geometry is not checked here. Every run
// starts from the same loaded puzzle.
#include "../table_invariants.h"
#include "fuzz_support.h"
#include "puzzle/loader.h"
#include "saves/saves.h"
#include "table/table.h"

static puzzle_state g_puzzle;
static boxes_state g_boxes;
static table_state g_table;
static shell_state g_shell;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start();
    fuzz_folders_with_tiny_puzzle();
    gpuzzle.gname = "fz";
    load_fixed("fz");
    if (gpuzzle.gtot != 6) std::abort();
    // The records as the loader left them; their pictures stay owned by these copies.
    g_puzzle = gpuzzle;
    g_boxes = gboxes;
    g_table = gtable;
    g_shell = gshell;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gpuzzle = g_puzzle;
    gboxes = g_boxes;
    gtable = g_table;
    gshell = g_shell;
    if (display_width() != 800) open_display(800, 600, 0, 60);
    write_input(gshell.gsave_dir + "fz.txt", data, size);
    if (load_it() == 0) {
        fuzz_check(gpuzzle == g_puzzle && gboxes == g_boxes, "a refused saved game changed the table");
        return 0;
    }
    std::string fault = table_fault(false);
    if (!fault.empty()) {
        std::fprintf(stderr, "velmora fuzz: after load_it: %s\n", fault.c_str());
        std::abort();
    }
    display();
    present();
    return 0;
}
