// SPDX-License-Identifier: GPL-3.0-or-later
// screens/help.cpp — the help pages and their entries.
//
// Sections: the pages (file, letters, columns); the entries' commands, one table per
// page; drawing and the click; leaving help by a click.
//
// An entry runs the command of the key of the same letter, with a few differences: T
// tidies where the pointer was when help opened, J and S close help on the table, and
// "-" on the table asks whether to leave while elsewhere it goes back to the table.
#include "screens/help.h"

#include <iterator>
#include <string>

#include "saves/reload.h"
#include "boxes/box_screen.h"
#include "boxes/boxes.h"
#include "boxes/colour_sort.h"
#include "browser/browser.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/saves.h"
#include "screens/popup.h"
#include "screens/state.h"
#include "shell/flow.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/commands.h"
#include "table/pickup.h"
#include "table/rotate.h"
#include "table/table.h"

// ---- the pages ----------------------------------------------------------------------

// An entry's rectangle is 302 x 29 (bounds inclusive, so neighbours share a row); the
// first column starts 15 pixels into the page, the second 327.
static const int32_t ENTRY_W = 302, ENTRY_H = 29, COL1_X = 15, COL2_X = 327;

// One entry: its letter, what it runs, and the state after it (nullptr: help stays open
// over the changed screen, in whatever state the command left).
struct help_entry_type {
    char letter;
    void (*command)();
    const char* after;
};

struct help_page_type {
    const char* state;             // the screen the page belongs to
    const char* file;
    int32_t col1;                  // entries in column 1; the rest fill column 2
    int32_t top;                   // the first row's offset from the page's top
    const help_entry_type* entries;  // in entry order
    int32_t n;                     // entries on the page
};

// ---- the entries' commands ----------------------------------------------------------

static void nothing() {}
static void ask_new() { pop_open("D"); }
static void ask_quick() { pop_open("Q"); }
static void ask_reload() { pop_open("R"); }
static void ask_fetch() { pop_open("="); }
// The exit question lets go of nothing.
static void ask_exit() { show_pop("X"); }

// The commands are the keys' own (app/loop.cpp points at the same functions).
static const help_entry_type TABLE_ENTRIES[] = {
    {'A', all, nullptr},                  {'B', open_box_screen, "box"},        {'C', flip_swatch, nullptr},
    {'D', ask_new, nullptr},              {'E', edge, nullptr},                 {'F', switch_size, nullptr},
    {'G', flip_groups, nullptr},          {'H', nothing, "jigsaw"},             {'I', nothing, "prefer"},
    {'J', just, "jigsaw"},                {'K', nothing, "delete1"},            {'L', nothing, "load1"},
    {'M', vm::move, nullptr},             {'N', nothing, "new1"},               {'O', flip_orphans, nullptr},
    {'=', ask_fetch, nullptr},            {'P', flip_preview, nullptr},         {'Q', ask_quick, nullptr},
    {'R', ask_reload, nullptr},           {'S', save1, "jigsaw"},               {'T', tidy, nullptr},
    {'U', start_unrotate, "unrotate"},    {'V', [] { very(); }, nullptr},       {'W', [] { vm::window(); }, nullptr},
    {'Z', zap, nullptr},                  {'1', [] { flip_box(1); }, nullptr},  {'2', [] { flip_box(2); }, nullptr},
    {'3', [] { flip_box(3); }, nullptr},  {'4', [] { flip_box(4); }, nullptr},  {'5', [] { flip_box(5); }, nullptr},
    {'-', ask_exit, nullptr},
};

static const help_entry_type BOX_ENTRIES[] = {
    {'B', ord_init, "box"},              {'D', ask_new, nullptr},             {'F', switch_size, nullptr},
    {'H', nothing, "box"},               {'I', nothing, "prefer"},            {'K', nothing, "delete1"},
    {'L', nothing, "load1"},             {'M', colour_match, nullptr},        {'N', nothing, "new1"},
    {'P', flip_preview, nullptr},        {'Q', ask_quick, nullptr},           {'S', save1, "box"},
    {'Z', zap, "jigsaw"},                {'0', clear_box, nullptr},           {'1', [] { pick_box(1); }, "box"},
    {'2', [] { pick_box(2); }, "box"},   {'3', [] { pick_box(3); }, "box"},   {'4', [] { pick_box(4); }, "box"},
    {'5', [] { pick_box(5); }, "box"},   {'-', back_to_table, "jigsaw"},
};

static const help_entry_type LOAD_ENTRIES[] = {
    {'D', ask_new, nullptr},       {'F', switch_size, nullptr},    {'H', nothing, "load1"},
    {'K', nothing, "delete1"},     {'N', nothing, "new1"},         {'Q', ask_quick, nullptr},
    {'S', save1, nullptr},         {'-', nothing, "jigsaw"},
};

static const help_entry_type NEW_ENTRIES[] = {
    {'D', ask_new, nullptr},       {'F', switch_size, nullptr},    {'H', nothing, "new1"},
    {'K', nothing, "delete1"},     {'L', nothing, "load1"},        {'Q', ask_quick, nullptr},
    {'S', save1, nullptr},         {'-', nothing, "jigsaw"},
};

static const help_entry_type DELETE_ENTRIES[] = {
    {'A', [] { mark_all(1); }, nullptr}, {'D', ask_new, nullptr},  {'F', switch_size, nullptr},
    {'H', nothing, "delete1"},     {'K', delete_k, nullptr},       {'L', nothing, "load1"},
    {'N', nothing, "new1"},        {'Q', ask_quick, nullptr},      {'S', save1, nullptr},
    {'U', [] { mark_all(0); }, nullptr}, {'-', nothing, "jigsaw"},
};

#define ENTRIES(table) table, (int32_t)std::size(table)
static const help_page_type PAGES[5] = {
    {"jigsaw", "images/help0.png", 16, 12, ENTRIES(TABLE_ENTRIES)},
    {"box", "images/help1.png", 10, 14, ENTRIES(BOX_ENTRIES)},
    {"load1", "images/help2.png", 4, 16, ENTRIES(LOAD_ENTRIES)},
    {"new1", "images/help3.png", 4, 16, ENTRIES(NEW_ENTRIES)},
    {"delete1", "images/help4.png", 6, 16, ENTRIES(DELETE_ENTRIES)},
};
#undef ENTRIES

char help_letter(int32_t i, int32_t k) {
    if (i < 0 || i > 4 || k < 1 || k > PAGES[i].n) return 0;
    return PAGES[i].entries[k - 1].letter;
}

int32_t help_page_index() {
    for (int32_t i = 0; i < 5; i++)
        if (gloop.gstate1 == PAGES[i].state) return i;
    return -1;
}

// ---- drawing and the click ------------------------------------------------------------

// The entry's rectangle's top-left corner on the screen: entry k (from 1) is row i of
// its column.
static void entry_corner(int32_t i, int32_t k, int32_t* x, int32_t* y) {
    const help_page_type& pg = PAGES[i];
    const Image* page = gscreens.ghelp[i];
    bool first = k <= pg.col1;
    int32_t row = first ? k - 1 : k - 1 - pg.col1;
    *x = (screen_width() - image_width(page)) / 2 + (first ? COL1_X : COL2_X);
    *y = (screen_height() - image_height(page)) / 2 + pg.top + ENTRY_H * row;
}

// Entries are tested in number order, so of two entries that share a boundary row the
// lower number wins it.
int32_t help_entry_at(int32_t i) {
    if (i < 0 || i > 4 || gscreens.ghelp[i] == nullptr || !gloop.gpop.empty()) return 0;
    int32_t n = PAGES[i].n;
    int32_t px = mouse_x(), py = mouse_y();
    for (int32_t k = 1; k <= n; k++) {
        int32_t x, y;
        entry_corner(i, k, &x, &y);
        if (px >= x && px <= x + ENTRY_W && py >= y && py <= y + ENTRY_H) return k;
    }
    return 0;
}

// The screen a page lies over, drawn as its own state function draws it, without its
// clicks.
static void draw_underneath(int32_t i) {
    switch (i) {
    case 0:
        draw_table_scene(true);
        break;
    case 1:
        box_display();
        if (gpuzzle.gpic_visible != 0) draw_image(gpuzzle.gpic_img, (float)gpuzzle.gpic_x, (float)gpuzzle.gpic_y);
        break;
    case 2: load_display(); break;
    case 3: new_display("new1"); break;
    case 4: new_display("delete1"); break;
    }
}

// Page i from the data folder the first time it is drawn; a missing page is looked for
// once and then left out.
static const Image* page_image(int32_t i) {
    if (gscreens.ghelp[i] == nullptr && gscreens.ghelp_tried[i] == 0) {
        gscreens.ghelp_tried[i] = 1;
        gscreens.ghelp[i] = load_image(gshell.gdata + PAGES[i].file, 0);
    }
    return gscreens.ghelp[i];
}

void help() {
    int32_t i = help_page_index();
    if (i < 0) return;   // opened by F1 over a screen without a page: nothing to show
    draw_underneath(i);
    const Image* page = page_image(i);
    if (page == nullptr) return;
    centre_draw(page, 1);

    int32_t k = help_entry_at(i);
    if (k == 0) return;   // a click beside every entry is left for the loop: it closes help
    int32_t x, y;
    entry_corner(i, k, &x, &y);
    set_colour(0, 255, 0);
    vm::box(x - 5, y - 5, ENTRY_W + 5, ENTRY_H + 5, 3);
    set_colour(255, 255, 255);

    if (gloop.gleft_click == 0) return;
    take_left_click();
    const help_entry_type& e = PAGES[i].entries[k - 1];
    e.command();
    if (e.after != nullptr) go_to_state(e.after);
}

// ---- leaving help by a click --------------------------------------------------------

void help_leave_click() {
    int32_t i = help_page_index();
    go_to_state(gloop.gstate1);
    const Image* page = i >= 0 ? gscreens.ghelp[i] : nullptr;
    if (page != nullptr && cmouse_in(page, 0, 0, image_width(page), image_height(page)) != 0) return;
    if (gloop.gstate == "jigsaw") {
        swatch();
        if (gloop.gleft_click != 0) picture();
        if (gloop.gleft_click != 0) jigsaw_left_click();
    } else if (gloop.gstate == "box") {
        box_which();
    }
}
