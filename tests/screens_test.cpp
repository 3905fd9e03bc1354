// SPDX-License-Identifier: GPL-3.0-or-later
// screens_test.cpp — the help pages, the pop-up questions and the preferences screen.
//
// The first half calls help() and prefer() directly on page and button images made here,
// at the sizes of the game's own images; the second half plays them through the real
// main loop over scripted events, with a small data folder and a fresh account.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/startup.h"
#include "boxes/boxes.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "screens/help.h"
#include "screens/popup.h"
#include "screens/prefer.h"
#include "screens/state.h"
#include "shell/prefs.h"
#include "shell/state.h"
#include "table/state.h"
#include "test_support.h"

namespace {

using Script = std::deque<Event>;

// Colours of the images made here, told apart in the frame.
const uint32_t HELP_RGB = 0x00C864, POP_RGB = 0xFAFA00, PREFER_RGB = 0x3050A0;
const uint32_t YES_RGB = 0x00B000, NO_RGB = 0xB00000, YES_GREY_RGB = 0x505050, NO_GREY_RGB = 0x707070;
const uint32_t FRAME_RGB = 0x00FF00;

// The game's image sizes: the help pages, the four questions and the exit question, the
// preferences panel and its buttons.
const int32_t HELP_W = 644, HELP_H[5] = {522, 350, 178, 178, 236};
const int32_t POP_W = 496, POP_H = 144, EXIT_W = 470, EXIT_H = 122;
const int32_t PREF_W = 550, PREF_H = 494, BUTTON_W = 54, BUTTON_H = 40;

// Entries in column 1 and the first row's top offset of each page.
const int32_t COL1[5] = {16, 10, 4, 4, 6}, TOP[5] = {12, 14, 16, 16, 16};
const char* const PAGE_OF[5] = {"jigsaw", "box", "load1", "new1", "delete1"};

Image* flat_image(int32_t w, int32_t h, uint32_t rgb) {
    PixelMap* pm = filled(w, h, rgb);
    Image* img = image_from_pixmap(pm, 0);
    free_pixmap(pm);
    return img;
}

void point_at(int32_t x, int32_t y) {
    move_pointer(x, y);
    gloop.g_mx = x;
    gloop.g_my = y;
}

uint32_t frame_pixel(int32_t x, int32_t y) {
    PixelMap* pm = grab_frame(x, y, 1, 1);
    uint32_t p = pm ? read_pixel(pm, 0, 0) & 0xFFFFFF : 0xDEADBEEF;
    free_pixmap(pm);
    return p;
}

// The top-left corner of entry k (from 1) of page i, as the page lies on the screen.
void entry_corner(int32_t i, int32_t k, int32_t* x, int32_t* y) {
    bool first = k <= COL1[i];
    *x = (display_width() - HELP_W) / 2 + (first ? 15 : 327);
    *y = (display_height() - HELP_H[i]) / 2 + TOP[i] + 29 * (first ? k - 1 : k - 1 - COL1[i]);
}

// ---- help, called directly ------------------------------------------------------------

// Help open over screen i of a fresh game, its page already loaded; the browsers' lists
// count as built, and saves go to a temporary folder.
struct Help : ::testing::Test {
    TempDir dir;
    void open(int32_t i, int32_t w = 800, int32_t h = 600) {
        fresh_game(w, h);
        gshell.gsave_dir = dir.path + "/";
        gshell.gnew_page = gshell.gload_page = 1;
        gshell.ghelp[i] = flat_image(HELP_W, HELP_H[i], HELP_RGB);
        gloop.gstate1 = PAGE_OF[i];
        gloop.gstate = "help";
    }
    // A click on entry k of page i, handled by one call of help.
    void click_entry(int32_t i, int32_t k) {
        int32_t x, y;
        entry_corner(i, k, &x, &y);
        point_at(x + 10, y + 10);
        gloop.gleft_click = 1;
        help();
    }
};

TEST_F(Help, PagesListTheirEntriesInTheirOwnOrder) {
    const char* const LETTERS[5] = {"ABCDEFGHIJKLMNO=PQRSTUVWZ12345-", "BDFHIKLMNPQSZ012345-", "DFHKNQS-",
                                    "DFHKLQS-", "ADFHKLNQSU-"};
    for (int32_t i = 0; i < 5; i++) {
        std::string got;
        for (int32_t k = 1; help_letter(i, k) != 0; k++) got += help_letter(i, k);
        EXPECT_EQ(got, LETTERS[i]) << PAGE_OF[i];
    }
}

// Points relative to page 0's top-left corner and the entry that holds them.
struct EntryPoint { int32_t w, h, dx, dy, entry; };
class HelpGeometry : public Help, public ::testing::WithParamInterface<EntryPoint> {};

TEST_P(HelpGeometry, EntryRectanglesAreInclusiveAndTheLowerNumberWinsASharedRow) {
    const EntryPoint& c = GetParam();
    open(0, c.w, c.h);
    point_at((c.w - HELP_W) / 2 + c.dx, (c.h - HELP_H[0]) / 2 + c.dy);
    EXPECT_EQ(help_entry_at(0), c.entry);
}

// At 800 x 600 the page's corner is (78, 39); at 1024 x 768 (190, 123).
INSTANTIATE_TEST_SUITE_P(
    Points, HelpGeometry,
    ::testing::Values(EntryPoint{800, 600, 15, 12, 1}, EntryPoint{800, 600, 14, 12, 0},
                      EntryPoint{800, 600, 15, 11, 0}, EntryPoint{800, 600, 317, 41, 1},
                      EntryPoint{800, 600, 318, 41, 0}, EntryPoint{800, 600, 20, 12 + 29 * 3, 3},
                      EntryPoint{800, 600, 20, 12 + 29 * 3 + 1, 4}, EntryPoint{800, 600, 20, 12 + 29 * 16, 16},
                      EntryPoint{800, 600, 20, 12 + 29 * 16 + 1, 0}, EntryPoint{800, 600, 326, 12, 0},
                      EntryPoint{800, 600, 327, 12, 17}, EntryPoint{800, 600, 629, 12 + 29 * 15, 31},
                      EntryPoint{800, 600, 630, 12 + 29 * 15, 0}, EntryPoint{1024, 768, 15, 12, 1},
                      EntryPoint{1024, 768, 14, 12, 0}, EntryPoint{1024, 768, 20, 12 + 29 * 3, 3},
                      EntryPoint{1024, 768, 327, 12 + 29 * 15, 31}));

TEST_F(Help, ClickOnTheBoundaryRowOfEntriesThreeAndFourRunsThree) {
    open(0);
    int32_t x, y;
    entry_corner(0, 4, &x, &y);
    point_at(x + 10, y);
    gloop.gleft_click = 1;
    help();
    EXPECT_EQ(gtable.gswatch_visible, 1);   // C, not D
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(gloop.gleft_click, 0);
    EXPECT_EQ(gloop.gstate, "help");
}

TEST_F(Help, StringOrderDecidesEntrySixteenAsksToFetchAndSeventeenShowsThePicture) {
    open(0);
    gtable.gmov = 3;
    click_entry(0, 16);
    EXPECT_EQ(gloop.gpop, "=");
    EXPECT_EQ(gtable.gmov, 0);
    EXPECT_EQ(gpuzzle.gpic_visible, 0);
    gloop.gpop = "";
    click_entry(0, 17);
    EXPECT_EQ(gpuzzle.gpic_visible, 1);
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(gloop.gstate, "help");
}

// An entry of a page and the state and question it leaves.
struct EntryCase { int32_t page, entry; const char* state; const char* pop; };
class HelpEntry : public Help, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(HelpEntry, LeavesTheStateAndQuestionOfItsRow) {
    const EntryCase& c = GetParam();
    open(c.page);
    click_entry(c.page, c.entry);
    EXPECT_EQ(gloop.gstate, c.state);
    EXPECT_EQ(gloop.gpop, c.pop);
    EXPECT_EQ(gloop.gstate1, PAGE_OF[c.page]);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HelpEntry,
    ::testing::Values(EntryCase{0, 8, "jigsaw", ""},     // H closes
                      EntryCase{0, 10, "jigsaw", ""},    // J tidies the border and closes
                      EntryCase{0, 21, "help", ""},      // T tidies and stays
                      EntryCase{0, 20, "jigsaw", ""},    // S on the table closes
                      EntryCase{0, 31, "help", "X"},     // - on the table asks to leave
                      EntryCase{0, 2, "box", ""}, EntryCase{0, 9, "prefer", ""}, EntryCase{0, 11, "delete1", ""},
                      EntryCase{0, 12, "load1", ""}, EntryCase{0, 14, "new1", ""}, EntryCase{0, 22, "unrotate", ""},
                      EntryCase{0, 4, "help", "D"}, EntryCase{0, 18, "help", "Q"}, EntryCase{0, 19, "help", "R"},
                      EntryCase{1, 12, "box", ""},       // S on the box page closes
                      EntryCase{2, 7, "help", ""},       // S on the browser pages stays
                      EntryCase{3, 7, "help", ""}, EntryCase{4, 9, "help", ""},
                      EntryCase{1, 20, "jigsaw", ""},    // - elsewhere goes back to the table
                      EntryCase{2, 8, "jigsaw", ""}, EntryCase{3, 8, "jigsaw", ""}, EntryCase{4, 11, "jigsaw", ""},
                      EntryCase{1, 4, "box", ""}, EntryCase{1, 13, "jigsaw", ""}, EntryCase{1, 2, "help", "D"},
                      EntryCase{2, 3, "load1", ""}, EntryCase{3, 5, "load1", ""}, EntryCase{4, 7, "new1", ""}));

TEST_F(Help, EntryUnderThePointerIsFramedInGreenUnlessAQuestionIsShown) {
    open(0);
    int32_t x, y;
    entry_corner(0, 5, &x, &y);
    point_at(x + 100, y + 10);
    help();
    EXPECT_EQ(frame_pixel(x - 5, y - 5), FRAME_RGB);
    EXPECT_EQ(frame_pixel(x + 299 + 2, y + 26 + 2), FRAME_RGB);
    EXPECT_EQ(frame_pixel(x - 6, y - 6), HELP_RGB);
    EXPECT_EQ(frame_pixel(x + 10, y + 10), HELP_RGB);
    present();
    gloop.gpop = "D";
    help();
    EXPECT_EQ(frame_pixel(x - 5, y - 5), HELP_RGB);
}

TEST_F(Help, ClickBesideEveryEntryIsLeftForTheLoop) {
    open(1);
    point_at(5, 5);
    gloop.gleft_click = 1;
    help();
    EXPECT_EQ(gloop.gleft_click, 1);
    EXPECT_EQ(gloop.gstate, "help");
}

TEST_F(Help, OverAScreenWithoutAPageNothingIsDrawnAndNoClickTaken) {
    fresh_game();
    gloop.gstate = "help";
    gloop.gstate1 = "prefer";
    set_clear_colour(1, 2, 3);
    cls();
    point_at(400, 300);
    gloop.gleft_click = 1;
    help();
    EXPECT_EQ(gloop.gleft_click, 1);
    EXPECT_EQ(frame_pixel(400, 300), 0x010203u);
    EXPECT_EQ(help_page_index(), -1);
}

TEST_F(Help, BoxPageEmptiesTheBoxAndGoesBackWithItsPiecesShown) {
    open(1);
    gpuzzle.gtot = 2;
    gboxes.gbox = 2;
    for (int32_t p = 1; p <= 2; p++) {
        gpuzzle.gpiece[p].box = 2;
        gboxes.gbox_pce[2][p].n = p;
    }
    gboxes.gbox_pce_n[2] = 2;
    click_entry(1, 20);                 // - : the box's loose pieces shown on the table
    EXPECT_EQ(gpuzzle.gpiece[1].visible, 1);
    EXPECT_EQ(gpuzzle.gbox_vis[2], 1);
    gloop.gstate = "help";
    click_entry(1, 14);                 // 0 : the box emptied
    EXPECT_EQ(gboxes.gbox_pce_n[2], 0);
    EXPECT_EQ(gpuzzle.gpiece[2].box, 0);
    EXPECT_EQ(gloop.gstate, "help");
}

// ---- the preferences screen, called directly ----------------------------------------

// The panel at 800 x 600 lies at (125, 53); row r's buttons at y 97 + 56 (r - 1).
const int32_t PX = (800 - PREF_W) / 2, PY = (600 - PREF_H) / 2;
int32_t row_top(int32_t r) { return PY + 44 + 56 * (r - 1); }

void write_prefer_images(const std::string& data) {
    create_dir(data + "images");
    write_png(data + "images/prefer.png", filled(PREF_W, PREF_H, PREFER_RGB));
    write_png(data + "images/yes.png", filled(BUTTON_W, BUTTON_H, YES_RGB));
    write_png(data + "images/no.png", filled(BUTTON_W, BUTTON_H, NO_RGB));
    write_png(data + "images/yes_grey.png", filled(BUTTON_W, BUTTON_H, YES_GREY_RGB));
    write_png(data + "images/no_grey.png", filled(BUTTON_W, BUTTON_H, NO_GREY_RGB));
}

std::vector<std::string> file_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::string all = read_file(path), line;
    for (char ch : all) {
        if (ch == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    return lines;
}

struct Prefer : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        fresh_game();
        gshell.gdata = dir.path + "/";
        gshell.gsave_dir = dir.path + "/";
        write_prefer_images(gshell.gdata);
        gloop.gstate = "prefer";
    }
    void click(int32_t x, int32_t y) {
        point_at(x, y);
        gloop.gleft_click = 1;
        prefer();
    }
    void click_row(int32_t r, bool yes) { click(PX + (yes ? 400 : 462) + 10, row_top(r) + 10); }
    void accept() { click(PX + 202, PY + 443); }
    void cancel() { click(PX + 348, PY + 476); }
    // The value row r shows: its lit button.
    int32_t shown(int32_t r) {
        uint32_t yes = frame_pixel(PX + 410, row_top(r) + 10), no = frame_pixel(PX + 472, row_top(r) + 10);
        if (yes == YES_RGB && no == NO_GREY_RGB) return 1;
        if (yes == YES_GREY_RGB && no == NO_RGB) return 0;
        return -1;
    }
};

TEST_F(Prefer, FirstOpeningShowsTheValuesOfPreferTxt) {
    write_file(gshell.gsave_dir + "prefer.txt", "1\r\n1\r\n0\r\n0\r\n0\r\n0\r\n1\r\n10\r\n20\r\n30\r\n");
    fetch_prefer();
    prefer();
    for (int32_t r = 1; r <= 7; r++) EXPECT_EQ(shown(r), r <= 2 || r == 7 ? 1 : 0) << "row " << r;
    EXPECT_EQ(frame_pixel(5, 5), 0x0A141Eu);     // the table colour around the panel
    EXPECT_EQ(frame_pixel(PX + 5, PY + 5), PREFER_RGB);
}

TEST_F(Prefer, WithoutPreferTxtTheRowsShowTheStartValues) {
    prefer();
    const int32_t START[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    for (int32_t r = 1; r <= 7; r++) EXPECT_EQ(shown(r), START[r]) << "row " << r;
}

TEST_F(Prefer, CancelledEditIsForgottenAtTheNextOpening) {
    prefer();
    click_row(1, true);
    click_row(3, false);
    EXPECT_EQ(gshell.gauto_helpk, 1);
    EXPECT_EQ(gshell.gauto_help, 0);
    cancel();
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gshell.gauto_helpk, -1);
    EXPECT_EQ(gshell.gsound, 1);
    gloop.gstate = "prefer";
    prefer();
    EXPECT_EQ(shown(1), 0);
    EXPECT_EQ(shown(3), 1);
    EXPECT_FALSE(file_readable(gshell.gsave_dir + "prefer.txt"));
}

TEST_F(Prefer, RowsSixAndSevenChangeAtTheClickAndStayAfterCancel) {
    prefer();
    click_row(6, false);
    EXPECT_EQ(gshell.gsave, 0);
    click_row(7, true);
    EXPECT_EQ(gshell.gbgd_save, 1);
    prefer();
    EXPECT_EQ(shown(6), 0);
    EXPECT_EQ(shown(7), 1);
    cancel();
    EXPECT_EQ(gshell.gsave, 0);
    EXPECT_EQ(gshell.gbgd_save, 1);
    EXPECT_FALSE(file_readable(gshell.gsave_dir + "prefer.txt"));
}

TEST_F(Prefer, AcceptWritesSevenLinesOrTenWithTheTableColour) {
    prefer();
    click_row(1, true);
    accept();
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gshell.gauto_help, 1);
    EXPECT_EQ(gshell.gauto_helpk, 1);
    EXPECT_EQ(file_lines(gshell.gsave_dir + "prefer.txt"), (std::vector<std::string>{"1\r", "0\r", "1\r", "1\r", "1\r", "1\r", "0\r"}));

    gloop.gstate = "prefer";
    gshell.gred = 11, gshell.green = 22, gshell.gblue = 33;
    prefer();
    click_row(7, true);
    accept();
    EXPECT_EQ(file_lines(gshell.gsave_dir + "prefer.txt"),
              (std::vector<std::string>{"1\r", "0\r", "1\r", "1\r", "1\r", "1\r", "1\r", "11\r", "22\r", "33\r"}));
    EXPECT_EQ(gshell.gredk, 11);
}

// The kept colour is taken when row 7 is switched on, so a Cancel (or Escape) after it
// still gives new puzzles the table colour of that moment, not black. Clicking yes again
// while it is on keeps the colour it has.
TEST_F(Prefer, KeepingTheTableColourTakesItWhenSwitchedOn) {
    gshell.gred = 11, gshell.green = 22, gshell.gblue = 33;
    prefer();
    click_row(7, true);
    cancel();
    EXPECT_EQ(gshell.gbgd_save, 1);
    EXPECT_EQ(std::vector<int32_t>({gshell.gredk, gshell.greenk, gshell.gbluek}), std::vector<int32_t>({11, 22, 33}));

    gloop.gstate = "prefer";
    gshell.gred = 44;
    prefer();
    click_row(7, true);
    EXPECT_EQ(gshell.gredk, 11);
    click_row(7, false);
    click_row(7, true);
    EXPECT_EQ(gshell.gredk, 44);
}

// Points on the edges of the areas and between them: what row 1's working copy and the
// state are after the click (-1: the copies dropped by Cancel).
struct PreferPoint { int32_t dx, dy; int32_t row1; const char* state; };
class PreferEdges : public Prefer, public ::testing::WithParamInterface<PreferPoint> {};

TEST_P(PreferEdges, AreaEdgesCountAndGapsDoNothing) {
    const PreferPoint& c = GetParam();
    gshell.gauto_help = 0;
    prefer();
    click_row(1, true);                 // row 1 at yes, so a click on no shows
    click(PX + c.dx, PY + c.dy);
    EXPECT_EQ(gshell.gauto_helpk, c.row1);
    EXPECT_EQ(gloop.gstate, c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PreferEdges,
    ::testing::Values(PreferPoint{462, 44, 0, "prefer"}, PreferPoint{462 + 54, 44 + 40, 0, "prefer"},
                      PreferPoint{462 + 55, 44 + 20, 1, "prefer"}, PreferPoint{462, 44 + 41, 1, "prefer"},
                      PreferPoint{456, 60, 1, "prefer"},          // between yes and no
                      PreferPoint{-10, -10, 1, "prefer"},          // outside the panel
                      PreferPoint{202, 443, 1, "jigsaw"}, PreferPoint{256, 476, 1, "jigsaw"},
                      PreferPoint{257, 460, 1, "prefer"}, PreferPoint{273, 443, -1, "jigsaw"},
                      PreferPoint{348, 476, -1, "jigsaw"}, PreferPoint{349, 476, 1, "prefer"}));

TEST_F(Prefer, PanelAndAreasAreCentredInTheLargeSize) {
    open_display(1024, 768, 0, 60);
    prefer();
    int32_t px = (1024 - PREF_W) / 2, py = (768 - PREF_H) / 2;
    EXPECT_EQ(frame_pixel(px + 410, py + 44 + 10), YES_GREY_RGB);   // row 1 at no
    click(px + 400, py + 44);
    EXPECT_EQ(gshell.gauto_helpk, 1);
    click(px + 202, py + 443);
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gshell.gauto_help, 1);
}

// ---- through the main loop ------------------------------------------------------------

// The fixture title puzzle and every image of the three screens, in a fresh account,
// after the real start-up sequence.
class ScreensLoop : public ::testing::Test {
protected:
    TempDir dir;
    std::string old_home = get_env("HOME");
    std::string save;

    void start(const std::string& prefer = "") {
        fresh_game();
        save = enter_home(dir / "home");
        if (!prefer.empty()) write_file(save + "/prefer.txt", prefer);
        std::string data = dir / "data/";
        if (!file_readable(data + "images/exit.png")) {
            write_fixture_quill(data);
            for (int32_t i = 0; i < 5; i++)
                write_png(data + "images/help" + std::to_string(i) + ".png", filled(HELP_W, HELP_H[i], HELP_RGB));
            for (const char* f : {"do_new", "quick_pick", "reload", "fetch"})
                write_png(data + "images/" + f + ".png", filled(POP_W, POP_H, POP_RGB));
            write_png(data + "images/exit.png", filled(EXIT_W, EXIT_H, POP_RGB));
            write_prefer_images(data);
        }
        start_up_scripted(data, dir / "Shared");
    }
    void TearDown() override {
        setenv("HOME", old_home.c_str(), 1);
        script_events({});
    }
    void run(const Script& s) { run_main_loop(s); }
    // Whether the program ended before the end of the script: a final X never set its message.
    void run_checking_end(Script s, bool* ended) {
        s.push_back(key('X'));
        run(s);
        *ended = gloop.gmessage.empty();
    }
};

Event move(int32_t x, int32_t y) { return Event{EV_MOUSE_MOVE, 0, x, y}; }
Event click() { return Event{EV_MOUSE_DOWN, 1, 0, 0}; }
Script operator+(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The start animation cut short by a click: the fixture puzzle solved on the table.
const Script TO_TABLE = {tick(), click(), tick()};

bool pieces_home() {
    for (int32_t n = 1; n <= gpuzzle.gtot; n++)
        if (gpuzzle.gpiece[n].x != gpuzzle.gpiece[n].x0 || gpuzzle.gpiece[n].y != gpuzzle.gpiece[n].y0) return false;
    return true;
}

// The question panels at 800 x 600: (152, 228), yes area (306..391, 296..327).
const int32_t QX = (800 - POP_W) / 2, QY = (600 - POP_H) / 2;

TEST_F(ScreensLoop, DTwiceShowsAndHidesItsQuestionAndQReplacesIt) {
    start();
    run(TO_TABLE + Script{key('D'), tick()});
    EXPECT_EQ(gloop.gpop, "D");
    EXPECT_EQ(frame_pixel(QX + 5, QY + 5), POP_RGB);
    run({key('D'), tick()});
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_NE(frame_pixel(QX + 5, QY + 5), POP_RGB);
    run({key('D'), key('Q'), tick()});
    EXPECT_EQ(gloop.gpop, "Q");
}

TEST_F(ScreensLoop, ClickOutsideTheYesAreaOnlyClosesTheQuestion) {
    start();
    run(TO_TABLE + Script{key('R'), move(381, 286), click(), tick()});   // a piece under the panel
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(gtable.gmov, 0);
    EXPECT_TRUE(pieces_home());
    EXPECT_EQ(gloop.gstate, "jigsaw");
}

struct YesPoint { int32_t x, y; bool yes; };
class ScreensYesArea : public ScreensLoop, public ::testing::WithParamInterface<YesPoint> {};

TEST_P(ScreensYesArea, EdgesOfTheYesAreaCount) {
    start();
    run(TO_TABLE + Script{key('R'), move(GetParam().x, GetParam().y), click(), tick()});
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(!pieces_home(), GetParam().yes);   // yes restarts the puzzle from a fresh scatter
}

INSTANTIATE_TEST_SUITE_P(Points, ScreensYesArea,
                         ::testing::Values(YesPoint{QX + 154, QY + 68, true}, YesPoint{QX + 239, QY + 99, true},
                                           YesPoint{QX + 153, QY + 68, false}, YesPoint{QX + 240, QY + 99, false},
                                           YesPoint{QX + 154, QY + 67, false}, YesPoint{QX + 239, QY + 100, false}));

// A question, then Y: what the answer did.
TEST_F(ScreensLoop, YAnswersEachQuestionButNotTheExitQuestion) {
    start();
    run(TO_TABLE + Script{key(KEY_EQUALS), key('Y'), tick()});
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(gloop.gmessage, "I can't find any saved jigsaws to fetch");
    run({key('Q'), key('Y'), tick()});
    EXPECT_EQ(gloop.gmessage, "There is no other jigsaw to choose");   // the only puzzle is on the table
    run({key('R'), key('Y'), tick()});
    EXPECT_FALSE(pieces_home());
    bool ended = false;
    run_checking_end({key(KEY_ESCAPE), key('Y'), tick()}, &ended);
    EXPECT_FALSE(ended);
    EXPECT_EQ(gloop.gpop, "");
}

TEST_F(ScreensLoop, EscapeTwiceFromTheNewPuzzleBrowserAsksThenLeaves) {
    start();
    run(TO_TABLE + Script{key('N'), tick(), key(KEY_ESCAPE), tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gloop.gpop, "X");
    bool ended = false;
    run_checking_end({key(KEY_ESCAPE)}, &ended);
    EXPECT_TRUE(ended);
}

TEST_F(ScreensLoop, EscapeInHelpOverTheBoxScreenGoesToTheTableWithoutAQuestion) {
    start();
    run(TO_TABLE + Script{key('B'), tick(), key('H'), tick(), key(KEY_ESCAPE), tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gloop.gpop, "");
}

// Keys on the box screen: R and = ask nothing there, and close another question.
struct BoxKeys { Script keys; const char* pop; };
class ScreensBoxKeys : public ScreensLoop, public ::testing::WithParamInterface<BoxKeys> {};

TEST_P(ScreensBoxKeys, RAndEqualsAskNothingOnTheBoxScreen) {
    start();
    run(TO_TABLE + Script{key('B'), tick()} + GetParam().keys + Script{tick()});
    EXPECT_EQ(gloop.gstate, "box");
    EXPECT_EQ(gloop.gpop, GetParam().pop);
}

INSTANTIATE_TEST_SUITE_P(Keys, ScreensBoxKeys,
                         ::testing::Values(BoxKeys{{key('R')}, ""}, BoxKeys{{key(KEY_EQUALS)}, ""},
                                           BoxKeys{{key('D'), key('R')}, ""}, BoxKeys{{key('Q'), key(KEY_EQUALS)}, ""},
                                           BoxKeys{{key('D')}, "D"}));

TEST_F(ScreensLoop, TEntryTidiesAroundThePointerRecordedByH) {
    start();
    run(TO_TABLE);
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) gpuzzle.gpiece[n].gp = 0;   // four loose pieces
    int32_t x, y;
    entry_corner(0, 21, &x, &y);                            // T, in the middle of the screen
    run({move(400, 590), tick(), key('H'), move(x + 10, y + 10), tick(), click(), tick()});
    EXPECT_EQ(gloop.gstate, "help");
    EXPECT_EQ(gloop.gmx, 400);
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) EXPECT_EQ(gpuzzle.gpiece[n].y, 600 - 29) << n;   // the bottom band's row
}

TEST_F(ScreensLoop, ClickBesideTheTablesPagePicksUpThePieceUnderIt) {
    start();
    run(TO_TABLE);
    gpuzzle.gpiece[1].gp = 0;
    gpuzzle.gpiece[1].x = 40;
    gpuzzle.gpiece[1].y = 300;
    run({key('H'), tick(), move(40, 300), click(), tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gtable.gmov, 1);
}

TEST_F(ScreensLoop, ClickOnThePageButOnNoEntryOnlyClosesHelp) {
    start();
    run(TO_TABLE + Script{key('H'), tick(), move(400, 300 + 260), click(), tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gtable.gmov, 0);
    EXPECT_EQ(gtable.gswatch_visible, 0);
}

TEST_F(ScreensLoop, HelpOverThePreferencesTakesNoClickAndTheClickGoesBack) {
    start();
    run(TO_TABLE + Script{key('I'), tick(), key(KEY_F1), tick(), move(PX + 410, row_top(1) + 10), click(), tick()});
    EXPECT_EQ(gloop.gstate, "prefer");
    EXPECT_EQ(gshell.gauto_helpk, 0);                              // the click did not reach row 1
}

// Each way out of the preferences, opened from the box screen, lands on the table.
class ScreensPreferExit : public ScreensLoop, public ::testing::WithParamInterface<Script> {};

TEST_P(ScreensPreferExit, OpenedFromTheBoxScreenItLeavesToTheTable) {
    start();
    run(TO_TABLE + Script{key('B'), tick(), key('I'), tick()});
    ASSERT_EQ(gloop.gstate, "prefer");
    run(GetParam() + Script{tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gloop.gpop, "");
}

INSTANTIATE_TEST_SUITE_P(Exits, ScreensPreferExit,
                         ::testing::Values(Script{move(PX + 230, PY + 460), click()},   // Accept
                                           Script{move(PX + 300, PY + 460), click()},   // Cancel
                                           Script{key(KEY_ESCAPE)}));

TEST_F(ScreensLoop, SizeAndWindowRowsTakeEffectAtTheNextStart) {
    start();
    run(TO_TABLE + Script{key('I'), tick(), move(PX + 410, row_top(2) + 10), click(), tick(),
                          move(PX + 472, row_top(4) + 10), click(), tick(), move(PX + 230, PY + 460), click(), tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gshell.gfull_screen0, 1);
    EXPECT_EQ(gshell.gwindow0, 0);
    EXPECT_EQ(display_width(), 800);
    EXPECT_TRUE(display_is_window());
    EXPECT_EQ(read_file(save + "/prefer.txt"), "0\r\n1\r\n1\r\n0\r\n1\r\n1\r\n0\r\n");

    start();                                                 // the next run of the program
    EXPECT_EQ(display_width(), 1024);
    EXPECT_FALSE(display_is_window());
    run(TO_TABLE + Script{key('I'), tick()});
    EXPECT_EQ(gscreens.gfull_screenk, 1);
    EXPECT_EQ(gscreens.gwindowk, 0);
}

}  // namespace
