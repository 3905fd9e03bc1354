// SPDX-License-Identifier: GPL-3.0-or-later
// saves_test.cpp — saved games: the file to the byte, the round trip, the thumbnail on
// every screen, the screen size and group visibility a saved game brings back, damaged
// saved games and working_on.txt names refused whole, the files' modes, and a kill in
// the middle of saving.
//
// Puzzles are written by the tests into a temporary data folder: flat-coloured pieces of
// PIECE_W x PIECE_H and a 90 x 70 tn.png, so a thumbnail grab (264 x 198) and the
// picture itself are told apart by their size.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "app/startup.h"
#include "boxes/boxes.h"
#include "browser/browser.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/reload.h"
#include "saves/saves.h"
#include "shell/save_names.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/table.h"
#include "test_support.h"

namespace {

const int32_t PIECE_W = 40, PIECE_H = 30;
const int32_t TN_W = 90, TN_H = 70;
const char* const NOTHING_TO_FETCH = "I can't find any saved jigsaws to fetch";

// ---- fixture ------------------------------------------------------------------------

// A data folder and a save folder in one temporary folder, the software display at
// 800 x 600 in a window, sound off.
struct Saves : ::testing::Test {
    TempDir root;

    void SetUp() override {
        fresh_game();
        gshell.gwindow = 1;
        gshell.gsound = 0;
        for (const char* d : {"data", "data/jigsaws", "save"}) create_dir(root / d);
        gshell.gnew = gshell.gdata = root.path + "/data/";
        gshell.gsave_dir = root.path + "/save/";
    }

    std::string jigsaw_dir(const std::string& name) const { return gshell.gnew + "jigsaws/" + name; }
    std::string saved(const std::string& file) const { return gshell.gsave_dir + file; }

    // A rows x cols puzzle named name; its pieces are rows of PIECE_W x PIECE_H blocks.
    void puzzle(const std::string& name, int32_t rows, int32_t cols) {
        std::string dir = jigsaw_dir(name);
        create_dir(dir);
        std::string lines = std::to_string(rows) + "\r\n" + std::to_string(cols) + "\r\n0\r\n0\r\n";
        for (int32_t n = 1; n <= rows * cols; n++) {
            lines += std::to_string(100 + PIECE_W * ((n - 1) % cols)) + "\r\n" +
                     std::to_string(100 + PIECE_H * ((n - 1) / cols)) + "\r\n";
            write_png(dir + "/" + std::to_string(n) + ".png", filled(PIECE_W, PIECE_H, 0x102030u * (uint32_t)n));
        }
        write_file(dir + "/pieces.txt", lines);
        PixelMap* tn = create_pixmap(TN_W, TN_H);
        for (int32_t y = 0; y < TN_H; y++)
            for (int32_t x = 0; x < TN_W; x++) write_pixel(tn, x, y, 0xFF000000u | (uint32_t)(x * 2) << 16 | (uint32_t)(y * 3));
        write_png(dir + "/tn.png", tn);
    }

    // The puzzle written, loaded and scattered: the game as a player starts it.
    void start(const std::string& name, int32_t rows, int32_t cols, uint32_t seed = 1) {
        puzzle(name, rows, cols);
        gpuzzle.gname = name;
        reset();
        load_fixed(name);
        seed_rnd(seed);
        shuffle();
    }
};

// A game in progress: two groups, a loose piece in box 3, a hidden piece, a turned one,
// and a drawing order that is not the identity.
void play_a_little() {
    gpuzzle.gpiece[1].gp = gpuzzle.gpiece[2].gp = 1;
    gpuzzle.gpiece[6].gp = gpuzzle.gpiece[7].gp = 2;
    gpuzzle.gp_curr = 2;
    gpuzzle.gpiece[5].box = 3;
    gpuzzle.gpiece[9].visible = 0;
    gpuzzle.gpiece[4].a = 3;
    std::swap(gpuzzle.gz[1], gpuzzle.gz[gpuzzle.gtot]);
    gshell.gred = 12; gshell.green = 34; gshell.gblue = 56;
}

struct Fields {
    std::vector<std::vector<int32_t>> pieces;
    std::vector<int32_t> z, globals;
    bool operator==(const Fields&) const = default;
};

// Everything a saved game carries or rebuilds, to compare before and after.
Fields fields() {
    Fields f;
    for (int32_t i = 1; i <= gpuzzle.gtot; i++) {
        const piece_type& p = gpuzzle.gpiece[i];
        f.pieces.push_back({p.x, p.y, p.a, p.visible, p.gp, p.box, p.edge});
    }
    f.z.assign(gpuzzle.gz + 1, gpuzzle.gz + gpuzzle.gtot + 1);
    f.globals = {gpuzzle.gtot, gshell.gred, gshell.green, gshell.gblue, gshell.gfull_screen, gpuzzle.gp_curr, gpuzzle.group_vis, display_width()};
    for (int32_t k = 1; k <= NUM_BOXES; k++) f.globals.insert(f.globals.end(), {gboxes.gbox_pce_n[k], gpuzzle.gbox_vis[k]});
    return f;
}

std::vector<uint8_t> frame_pixels() {
    PixelMap* pm = grab_frame(0, 0, display_width(), display_height());
    std::vector<uint8_t> px = pm ? pm->rgba : std::vector<uint8_t>();
    free_pixmap(pm);
    return px;
}

// The screen left by act is the one error_exit(message) shows.
void expect_shows(const std::function<void()>& act, const std::string& message) {
    script_events({});
    act();
    std::vector<uint8_t> shown = frame_pixels();
    error_exit(message);
    EXPECT_TRUE(shown == frame_pixels()) << "expected on screen: " << message;
}

// The picture a grab of the table alone makes: what every thumbnail of a game in
// progress must show.
PixelMap* table_thumbnail() {
    display();
    if (gpuzzle.gpic_visible != 0) draw_image(gpuzzle.gpic_img, (float)gpuzzle.gpic_x, (float)gpuzzle.gpic_y);
    PixelMap* grab = grab_frame(0, 0, 800, 600);
    PixelMap* small = scale_pixmap(grab, 264, 198);
    free_pixmap(grab);
    return small;
}

std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    read_lines(path, &lines);
    return lines;
}

void write_lines_crlf(const std::string& path, const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    write_file(path, s);
}

// ---- the file ---------------------------------------------------------------------------

using SaveFile = Saves;

TEST_F(SaveFile, TwoByTwoGameToTheByte) {
    start("p", 2, 2);
    const int32_t v[4][7] = {{-5, 7, 1, 1, 2, 3, 0}, {100, 200, 0, 0, 2, 1, 4}, {33, -44, 3, 1, 0, 4, 5},
                             {0, 0, 2, 1, 1, 2, 0}};
    for (int32_t i = 1; i <= 4; i++) {
        piece_type& p = gpuzzle.gpiece[i];
        p.x = v[i - 1][0]; p.y = v[i - 1][1]; p.a = v[i - 1][2]; p.visible = v[i - 1][3];
        p.gp = v[i - 1][4]; gpuzzle.gz[i] = v[i - 1][5]; p.box = v[i - 1][6];
    }
    gshell.gred = 1; gshell.green = 22; gshell.gblue = 255; gpuzzle.gp_curr = 2;
    save();
    EXPECT_EQ(read_file(saved("p.txt")),
              "-5\r\n7\r\n1\r\n1\r\n2\r\n3\r\n0\r\n"
              "100\r\n200\r\n0\r\n0\r\n2\r\n1\r\n4\r\n"
              "33\r\n-44\r\n3\r\n1\r\n0\r\n4\r\n5\r\n"
              "0\r\n0\r\n2\r\n1\r\n1\r\n2\r\n0\r\n"
              "1\r\n22\r\n255\r\n0\r\n2\r\n");
}

TEST_F(SaveFile, TwelvePiecesGiveEightyNineLines) {
    start("p", 3, 4);
    save1();
    std::string text = read_file(saved("p.txt"));
    size_t crlf = 0, lf = 0;
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == '\n') {
            lf++;
            if (i > 0 && text[i - 1] == '\r') crlf++;
        }
    EXPECT_EQ(lf, 89u);
    EXPECT_EQ(crlf, 89u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(read_file(saved("working_on.txt")), "p\r\n");
    EXPECT_EQ(gloop.gmessage, "jigsaw saved");
    gshell.gsave = 0;   // the preference off: saved all the same, without the message
    gloop.gmessage = "";
    save1();
    EXPECT_EQ(gloop.gmessage, "");
    EXPECT_EQ(lines_of(saved("p.txt")).size(), 89u);
}

TEST_F(SaveFile, SavedLoadedAndSavedAgainGivesTheSameFiles) {
    start("p", 3, 4);
    play_a_little();
    boxes_init();
    gshell.gload_page = 2;
    save1();
    EXPECT_EQ(gshell.gload_page, 0);   // the saved-games list is built anew
    Fields before = fields();
    std::string txt = read_file(saved("p.txt")), png = read_file(saved("p.png"));

    seed_rnd(99);   // another game on the table, then the saved one back
    shuffle();
    gshell.gred = gshell.green = gshell.gblue = 200;
    load2();
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_TRUE(fields() == before);
    EXPECT_EQ(gboxes.gbox_pce_n[3], 1);
    EXPECT_EQ(gboxes.gbox_pce[3][1].n, 5);

    save1();
    EXPECT_EQ(read_file(saved("p.txt")), txt);
    EXPECT_EQ(read_file(saved("p.png")), png);
}

// The fly-together puts every piece in group 1 and leaves gp_curr at 0; the finished
// puzzle saved then comes back whole.
TEST_F(SaveFile, PuzzleFinishedByTheFlyTogetherLoadsBack) {
    start("p", 3, 4);
    ASSERT_EQ(gpuzzle.gp_curr, 0);
    solve();
    save1();
    edge_check();   // a load spreads the border's mark through the one group
    Fields before = fields();
    seed_rnd(7);
    shuffle();
    reset();
    load_fixed("p");
    EXPECT_EQ(load_it(), 1);
    EXPECT_TRUE(fields() == before);
    EXPECT_EQ(complete(), 1);
}

// ---- the thumbnail ----------------------------------------------------------------------

using SaveThumbnail = Saves;

// Something that is not the table: a green screen with the swatch and a message on it.
void draw_another_screen() {
    set_colour(0, 255, 0);
    draw_rect(0, 0, 800, 600);
    set_colour(255, 255, 255);
    draw_image(gtable.gswatch_img, (float)gtable.gswatch_x, (float)gtable.gswatch_y);
    message(0.5f, "a message over the screen", 0);
}

// The thumbnail is the table (and the preview when shown), never the screen that is up:
// S on every screen through the loop, and save1 called in the middle of drawing another
// screen, as a help page's entry calls it.
TEST_F(SaveThumbnail, EveryScreenSavesAGrabOfTheTable) {
    struct Case { const char* state; int32_t preview; };
    for (Case c : {Case{"jigsaw", 0}, Case{"jigsaw", 1}, Case{"box", 0}, Case{"load1", 0}, Case{"new1", 1},
                   Case{"help", 0}, Case{"prefer", 0}}) {
        SCOPED_TRACE(c.state);
        SetUp();
        start("p", 3, 4);
        play_a_little();
        for (int32_t i = 1; i <= gpuzzle.gtot; i++) {   // the bottom-right corner stays bare table
            gpuzzle.gpiece[i].x = 100 + 30 * i;
            gpuzzle.gpiece[i].y = 100 + 20 * i;
        }
        gtable.gswatch_img = image_from_pixmap(filled(60, 60, 0xFF00FF), 0);
        gtable.gswatch_x = 740;   // over the bottom-right corner of the grab
        gtable.gswatch_y = 540;
        gtable.gswatch_visible = 1;
        gloop.gstate = c.state;
        gloop.gstate1 = "box";
        gpuzzle.gpic_visible = c.preview;
        gloop.gmessage = "a message over the screen";
        PixelMap* want = table_thumbnail();

        for (int32_t by_key = 1; by_key >= 0; by_key--) {
            delete_file(saved("p.png"));
            draw_another_screen();
            if (by_key != 0) {
                present();
                run_main_loop({key('S')});
                EXPECT_EQ(gloop.gmessage, "jigsaw saved");
            } else {
                save1();
            }
            PixelMap* thumb = load_pixmap(saved("p.png"));
            ASSERT_NE(thumb, nullptr);
            EXPECT_EQ(thumb->w, 264);
            EXPECT_EQ(thumb->h, 198);
            EXPECT_TRUE(thumb->rgba == want->rgba) << "by key " << by_key;
            uint32_t corner = read_pixel(thumb, 263, 197) & 0xFFFFFF;   // the swatch is not in it
            EXPECT_EQ(corner, (uint32_t)(12 << 16 | 34 << 8 | 56));
            free_pixmap(thumb);
        }
        free_pixmap(want);
    }
}

TEST_F(SaveThumbnail, FinishedUprightPuzzleSavesItsOwnPicture) {
    struct Case { const char* what; int32_t turn; int32_t w, h; };
    for (Case c : {Case{"upright", 0, TN_W, TN_H}, Case{"a quarter turn", 1, 264, 198}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        start("p", 3, 4);
        solve();
        for (int32_t p = 1; p <= gpuzzle.gtot; p++) gpuzzle.gpiece[p].a = c.turn;
        save1();
        PixelMap* thumb = load_pixmap(saved("p.png"));
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->w, c.w);
        EXPECT_EQ(thumb->h, c.h);
        if (c.turn == 0) {
            PixelMap* own = load_pixmap(jigsaw_dir("p") + "/tn.png");
            EXPECT_TRUE(thumb->rgba == own->rgba);
            free_pixmap(own);
        }
        free_pixmap(thumb);
    }
}

// ---- loading ------------------------------------------------------------------------------

using LoadGame = Saves;

// 6 x 8 pieces leave 24 inner ones for the order list: one row of 42-pixel steps fits
// across 1024 pixels, not across 800.
TEST_F(LoadGame, GameOfTheOtherSizeSwitchesTheScreenAndLaysOutTheOrderList) {
    struct Case { int32_t saved_full, start_w, start_h, want_w; };
    for (Case c : {Case{1, 800, 600, 1024}, Case{0, 1024, 768, 800}}) {
        SCOPED_TRACE(c.want_w);
        SetUp();
        start("p", 6, 8);
        gshell.gfull_screen = c.saved_full;
        save();
        SetUp();
        open_display(c.start_w, c.start_h, 0, 60);
        gshell.gfull_screen = c.saved_full == 0 ? 1 : 0;
        gpuzzle.gname = "p";
        load2();
        EXPECT_EQ(gshell.gfull_screen, c.saved_full);
        EXPECT_EQ(display_width(), c.want_w);
        ASSERT_EQ(gboxes.gord_pce_n, 24);
        int32_t rows_below = 0;
        for (int32_t i = 1; i <= gboxes.gord_pce_n; i++) rows_below += gboxes.gord_pce[i].y > 106;
        EXPECT_EQ(rows_below, c.want_w == 1024 ? 0 : 24 - 19);   // 19 fit in the first row at 800
    }
}

// group_vis ends as the visibility of the last joined piece in number order, and keeps
// its value when no piece is joined.
TEST_F(LoadGame, GroupVisibilityFollowsTheLastJoinedPiece) {
    struct Case { const char* what; std::vector<std::pair<int32_t, int32_t>> joined; int32_t before, want; };
    const Case cases[] = {
        {"none joined keeps 0", {}, 0, 0},
        {"none joined keeps 1", {}, 1, 1},
        {"last joined hidden", {{2, 1}, {8, 0}}, 1, 0},
        {"last joined shown", {{2, 0}, {8, 1}}, 0, 1},
        {"a hidden loose piece after it does not count", {{3, 1}, {11, 1}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        start("p", 3, 4);
        gpuzzle.gpiece[12].visible = 0;   // loose
        for (auto [p, vis] : c.joined) {
            gpuzzle.gpiece[p].gp = 1;
            gpuzzle.gpiece[p].visible = vis;
        }
        gpuzzle.gp_curr = 1;
        save();
        reset();
        load_fixed("p");
        gpuzzle.group_vis = c.before;
        ASSERT_EQ(load_it(), 1);
        EXPECT_EQ(gpuzzle.group_vis, c.want);
    }
}

// ---- damaged saved games and working_on.txt ------------------------------------------------

using SavedGameReaders = Saves;

// Lines of piece i's field f (1 = x .. 7 = box), counted from 0; the tail follows the pieces.
size_t line_of(int32_t i, int32_t f) { return (size_t)(7 * (i - 1) + f - 1); }
const size_t GP_CURR_LINE = 7 * 12 + 4;

TEST_F(SavedGameReaders, DamagedGameIsRefusedWholeAndTheTableStaysPlayable) {
    using Lines = std::vector<std::string>;
    struct Case { const char* what; std::function<void(Lines&)> damage; bool loads; };
    const Case cases[] = {
        {"rotation 4", [](Lines& l) { l[line_of(5, 3)] = "4"; }, false},
        {"rotation -1", [](Lines& l) { l[line_of(12, 3)] = "-1"; }, false},
        {"box 6", [](Lines& l) { l[line_of(1, 7)] = "6"; }, false},
        {"box -1", [](Lines& l) { l[line_of(3, 7)] = "-1"; }, false},
        {"group below 0", [](Lines& l) { l[line_of(2, 5)] = "-1"; }, false},
        {"group above gp_curr", [](Lines& l) { l[line_of(12, 5)] = "3"; }, false},
        {"gp_curr below the groups", [](Lines& l) { l[GP_CURR_LINE] = "1"; }, false},
        {"order names a piece twice", [](Lines& l) { l[line_of(2, 6)] = l[line_of(1, 6)]; }, false},
        {"order 0", [](Lines& l) { l[line_of(7, 6)] = "0"; }, false},
        {"order past gtot", [](Lines& l) { l[line_of(9, 6)] = "13"; }, false},
        {"order not a number", [](Lines& l) { l[line_of(4, 6)] = "x"; }, false},
        {"one line short", [](Lines& l) { l.pop_back(); }, false},
        {"empty file", [](Lines& l) { l.clear(); }, false},
        {"the limits themselves", [](Lines& l) {
             l[line_of(5, 3)] = "3"; l[line_of(5, 7)] = "5"; l[line_of(5, 5)] = "2"; }, true},
        {"two slots of the order swapped", [](Lines& l) { std::swap(l[line_of(3, 6)], l[line_of(8, 6)]); }, true},
        {"lines past the end", [](Lines& l) { l.push_back("7"); l.push_back("junk"); }, false},
        {"an empty line past the end", [](Lines& l) { l.push_back(""); }, false},
        // The fly-together's finished puzzle: every piece in group 1, gp_curr left at 0.
        {"every piece in group 1, gp_curr 0", [](Lines& l) {
             for (int32_t i = 1; i <= 12; i++) l[line_of(i, 5)] = "1";
             l[GP_CURR_LINE] = "0"; }, true},
        {"group 1 above gp_curr 0 with a piece loose", [](Lines& l) {
             for (int32_t i = 1; i <= 11; i++) l[line_of(i, 5)] = "1";
             l[line_of(12, 5)] = "0";
             l[GP_CURR_LINE] = "0"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        start("p", 3, 4);
        play_a_little();
        save();
        Lines lines = lines_of(saved("p.txt"));
        ASSERT_EQ(lines.size(), 89u);
        c.damage(lines);
        write_lines_crlf(saved("p.txt"), lines);

        seed_rnd(5);   // the table as the player had it before the fetch
        shuffle();
        boxes_init();
        Fields before = fields();
        if (c.loads) {
            EXPECT_EQ(load_it(), 1);
            EXPECT_FALSE(fields() == before);
            continue;
        }
        int32_t result = -1;
        std::string file = read_file(saved("p.txt"));
        expect_shows([&] { result = load_it(); }, "The saved game of p is damaged and was not loaded");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(read_file(saved("p.txt")), file);   // left as it is
        EXPECT_TRUE(fields() == before);
        gloop.gleft_click = 0;
        jigsaw();   // and the table is drawn and played as before
    }
}

TEST_F(SavedGameReaders, MissingSavedGameShowsTheAccessMessage) {
    start("p", 3, 4);
    Fields before = fields();
    expect_shows([] { load_it(); }, "Unable to access " + saved("p.txt"));
    EXPECT_TRUE(fields() == before);
}

// A name from working_on.txt must be a plain name in the save folder. "sub/q" leads to a
// saved game and a puzzle that exist, so only the check keeps them from being opened.
TEST_F(SavedGameReaders, WorkingOnNamesThatLeaveTheFolderAreRefused) {
    struct Case { const char* what; std::string file; bool fetched; };
    const Case cases[] = {
        {"plain name", "q\r\n", true},
        {"no line end", "q", true},
        {"second line ignored", "q\r\nsub/q\r\n", true},
        {"no file", "", false},
        {"empty line", "\r\n", false},
        {"empty file", "-", false},
        {"dot", ".\r\n", false},
        {"dot dot", "..\r\n", false},
        {"a folder in it", "sub/q\r\n", false},
        {"up and back", "../save/q\r\n", false},
        {"absolute", "/etc/q\r\n", false},
        {"tab", "q\tq\r\n", false},
        {"escape", "q\x1b\r\n", false},
        {"delete", "q\x7f\r\n", false},
        {"nul", std::string("q\0q\r\n", 5), false},
        {"longer than a file name holds with .time", std::string(MAX_SAVED_NAME_BYTES + 1, 'q') + "\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        delete_file(saved("working_on.txt"));
        puzzle("q", 3, 4);
        create_dir(jigsaw_dir("sub"));
        create_dir(saved("sub"));
        start("sub/q", 2, 2);
        start("p", 3, 4);
        gpuzzle.gname = "q";
        save();
        for (const char* ext : {".txt", ".png"}) write_file(saved("sub/q") + ext, read_file(saved("q") + ext));
        gpuzzle.gname = "p";
        if (c.file == "-") write_file(saved("working_on.txt"), "");
        else if (!c.file.empty()) write_file(saved("working_on.txt"), c.file);
        gloop.gstate = "box";
        fetch_working_on();
        if (c.fetched) {
            EXPECT_EQ(gpuzzle.gname, "q");
            EXPECT_EQ(gpuzzle.gjigsaw_dir, jigsaw_dir("q"));
            EXPECT_EQ(gloop.gstate, "jigsaw");
            EXPECT_EQ(gloop.gmessage, "");
        } else {
            EXPECT_EQ(gpuzzle.gname, "p");
            EXPECT_EQ(gpuzzle.gjigsaw_dir, jigsaw_dir("p"));
            EXPECT_EQ(gloop.gstate, "box");
            EXPECT_EQ(gloop.gmessage, NOTHING_TO_FETCH);
        }
    }
    EXPECT_TRUE(saved_game_name(std::string(MAX_SAVED_NAME_BYTES, 'q'))) << "the longest name NAME.time can have";
}

// ---- damaged, missing and odd files on the way to the table ----------------------------------
// One table: a file damaged or odd, the route a player takes to it, what the player is told,
// and the table left behind. Every route ends on a table that is one puzzle whole: the one
// asked for, or the title puzzle, or (with no title puzzle either) an empty table. A saved
// game is applied only to its own puzzle, the files met are left as they are, and the next
// S saves the puzzle on the table under its own name or says why it saves nothing.

using OddFiles = Saves;

enum class Route { NEW_PUZZLE, SAVED_GAMES_PAGE, FETCH_LAST, SAVE_KEY, KILL };
// The table after the route: the title puzzle scattered afresh; p scattered afresh with
// empty boxes; p as its saved game left it; q (the game before) as it was; no puzzle.
enum class Left { TITLE, P_AFRESH, P_SAVED, Q_AS_IT_WAS, EMPTY };

// The game's messages on standard error (every error_exit writes one line there).
std::vector<std::string> error_lines(const std::string& err) {
    std::vector<std::string> out;
    for (size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1) out.push_back(err.substr(at, end - at));
    return out;
}

// The saved-games page as the player uses it: drawn, then a click on the thumbnail of name.
void click_saved_game(const std::string& name) {
    gloop.gstate = "load1";
    gshell.gload_page = 0;
    load1();
    for (const tn3_type& t : gbrowser.gload_list)
        if (t.vl == name) point_at(t.x + 5, t.y + 5);
    gloop.gleft_click = 1;
    load1();
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    list_dir(dir, &names);
    return names;
}

bool loose_and_unboxed() {
    for (int32_t i = 1; i <= gpuzzle.gtot; i++)
        if (gpuzzle.gpiece[i].gp != 0 || gpuzzle.gpiece[i].box != 0) return false;
    for (int32_t b = 1; b <= NUM_BOXES; b++)
        if (gboxes.gbox_pce_n[b] != 0) return false;
    return true;
}

TEST_F(OddFiles, EachRouteToADamagedFileSaysWhatIsWrongAndLeavesOnePuzzleWhole) {
    using Lines = std::vector<std::string>;
    const std::string oversized = VELMORA_SOURCE_DIR "/tests/data/png/oversized/declares-16384x16384.png";
    // p's own folder and file, filled in for each case.
    std::string pdir, ptxt;
    struct Case {
        const char* what;
        std::function<void()> damage;
        Route route;
        std::vector<std::string> told;   // the messages, in order; a text ending in "*" is a start
        Left left;
    };
    auto game_lines = [&](const std::function<void(Lines&)>& f) {
        return [&, f] { Lines l = lines_of(ptxt); f(l); write_lines_crlf(ptxt, l); };
    };
    auto pieces_txt = [&](const std::string& text) { return [&, text] { write_file(pdir + "/pieces.txt", text); }; };
    std::string lines_3x4 = "3\r\n4\r\n0\r\n0\r\n";
    for (int32_t n = 1; n <= 12; n++) lines_3x4 += std::to_string(100 + 40 * ((n - 1) % 4)) + "\r\n" + std::to_string(100 + 30 * ((n - 1) / 4)) + "\r\n";
    const std::string DAMAGED = "The saved game of p is damaged and was not loaded";
    const std::string long_name(MAX_SAVED_NAME_BYTES + 1, 'n');   // a folder may bear it, NAME.time may not

    const std::vector<Case> cases = {
        // The puzzle is gone (velmora-cut --remove, a kill by another copy) and its saved game stays.
        {"puzzle removed, fetched with =", [&] { delete_tree(pdir); }, Route::FETCH_LAST,
         {"The jigsaw p is missing: can't find " + jigsaw_dir("p") + "/pieces.txt"}, Left::TITLE},
        {"puzzle removed, chosen on the saved-games page", [&] { delete_tree(pdir); }, Route::SAVED_GAMES_PAGE,
         {"The jigsaw p is missing: can't find " + jigsaw_dir("p") + "/pieces.txt"}, Left::TITLE},
        {"working_on.txt names a puzzle that never was", [&] { write_file(saved("working_on.txt"), "nosuch\r\n"); },
         Route::FETCH_LAST, {"The jigsaw nosuch is missing: can't find " + jigsaw_dir("nosuch") + "/pieces.txt"}, Left::TITLE},
        // Malformed puzzles: refused whole, naming what is wrong.
        {"pieces.txt of 0 rows", pieces_txt("0\r\n4\r\n"), Route::NEW_PUZZLE,
         {"The jigsaw p is damaged: can't load " + jigsaw_dir("p") + "/pieces.txt: 0 rows by 4 columns (a puzzle has 1 to 300 pieces)"}, Left::TITLE},
        {"pieces.txt of 300 x 300", pieces_txt("300\r\n300\r\n"), Route::NEW_PUZZLE,
         {"The jigsaw p is damaged: can't load " + jigsaw_dir("p") + "/pieces.txt: 300 rows by 300 columns*"}, Left::TITLE},
        {"pieces.txt binary", pieces_txt(read_file(oversized)), Route::NEW_PUZZLE,
         {"The jigsaw p is damaged: can't load " + jigsaw_dir("p") + "/pieces.txt: 0 rows by 0 columns*"}, Left::TITLE},
        {"pieces.txt ends early", pieces_txt(lines_3x4.substr(0, lines_3x4.find("100\r\n130"))), Route::NEW_PUZZLE,
         {"The jigsaw p is damaged: " + jigsaw_dir("p") + "/pieces.txt ends before the place of piece 5"}, Left::TITLE},
        {"pieces.txt puts a piece far off", pieces_txt("3\r\n4\r\n0\r\n0\r\n2147483647\r\n100\r\n" + lines_3x4.substr(lines_3x4.find("140"))),
         Route::NEW_PUZZLE, {"The jigsaw p is damaged: " + jigsaw_dir("p") + "/pieces.txt puts piece 1 far off the table"}, Left::TITLE},
        {"a piece picture missing", [&] { delete_file(pdir + "/7.png"); }, Route::NEW_PUZZLE,
         {"The jigsaw p is damaged: can't find " + jigsaw_dir("p") + "/7.png"}, Left::TITLE},
        {"a piece picture truncated", [&] { std::string b = read_file(pdir + "/7.png"); write_file(pdir + "/7.png", b.substr(0, b.size() / 2)); },
         Route::NEW_PUZZLE, {"The jigsaw p is damaged: can't read " + jigsaw_dir("p") + "/7.png"}, Left::TITLE},
        {"a piece picture empty", [&] { write_file(pdir + "/12.png", ""); }, Route::FETCH_LAST,
         {"The jigsaw p is damaged: can't read " + jigsaw_dir("p") + "/12.png"}, Left::TITLE},
        {"a piece picture of 16384 x 16384", [&] { write_file(pdir + "/1.png", read_file(oversized)); }, Route::NEW_PUZZLE,
         {"The jigsaw p is damaged: can't read " + jigsaw_dir("p") + "/1.png"}, Left::TITLE},
        {"tn.png of 16384 x 16384", [&] { write_file(pdir + "/tn.png", read_file(oversized)); }, Route::FETCH_LAST,
         {"The jigsaw p is damaged: can't read " + jigsaw_dir("p") + "/tn.png"}, Left::TITLE},
        // Neither the puzzle nor the title puzzle: the player hears where the game looked.
        {"puzzle and title puzzle both gone", [&] { delete_tree(pdir); delete_tree(jigsaw_dir("0000quill")); }, Route::FETCH_LAST,
         {"The jigsaw p is missing: can't find " + jigsaw_dir("p") + "/pieces.txt",
          "The jigsaws included with Velmora are missing: the game looked for " + jigsaw_dir("0000quill") + "/pieces.txt"},
         Left::EMPTY},
        // Damaged saved games: refused in plain words, left on disk, the puzzle a new start.
        {"saved game one line short", game_lines([](Lines& l) { l.pop_back(); }), Route::SAVED_GAMES_PAGE, {DAMAGED}, Left::P_AFRESH},
        {"saved game empty", [&] { write_file(ptxt, ""); }, Route::FETCH_LAST, {DAMAGED}, Left::P_AFRESH},
        {"saved game one line too many", game_lines([](Lines& l) { l.push_back("0"); }), Route::FETCH_LAST, {DAMAGED}, Left::P_AFRESH},
        {"saved game of a 300-piece puzzle", game_lines([](Lines& l) { l.resize(7 * 300 + 5, "1"); }), Route::SAVED_GAMES_PAGE,
         {DAMAGED}, Left::P_AFRESH},
        {"saved game with x = -2147483648", game_lines([](Lines& l) { l[line_of(3, 1)] = "-2147483648"; }), Route::FETCH_LAST,
         {DAMAGED}, Left::P_AFRESH},
        {"saved game with y just past the far limit", game_lines([](Lines& l) { l[line_of(6, 2)] = "16385"; }), Route::FETCH_LAST,
         {DAMAGED}, Left::P_AFRESH},
        {"saved game at the far limit", game_lines([](Lines& l) { l[line_of(6, 2)] = "-16384"; l[line_of(4, 1)] = "16384"; }),
         Route::FETCH_LAST, {}, Left::P_SAVED},
        {"saved game whose group count would overflow", game_lines([](Lines& l) { l[GP_CURR_LINE] = "2147483647"; }),
         Route::FETCH_LAST, {DAMAGED}, Left::P_AFRESH},
        {"saved game gone, its thumbnail left", [&] { delete_file(ptxt); }, Route::SAVED_GAMES_PAGE,
         {"Unable to access " + saved("p.txt")}, Left::P_AFRESH},
        // Names that are the save folder's own files, and no save folder at all.
        {"a puzzle named prefer is never saved", [&] { puzzle("prefer", 1, 2); gpuzzle.gname = "prefer"; load_fixed("prefer"); },
         Route::SAVE_KEY, {"The jigsaw prefer can't be saved: its name is that of one of the game's own files"}, Left::Q_AS_IT_WAS},
        {"a puzzle whose name NAME.time cannot hold is never saved",
         [&] { puzzle(long_name, 1, 2); gpuzzle.gname = long_name; load_fixed(long_name); }, Route::SAVE_KEY,
         {"The jigsaw " + long_name + " can't be saved: its name can't be a saved game's file name"}, Left::Q_AS_IT_WAS},
        {"killing a puzzle named working_on keeps working_on.txt", [&] { puzzle("working_on", 1, 2); }, Route::KILL, {}, Left::TITLE},
        {"no save folder", [&] { gshell.gsave_dir.clear(); }, Route::SAVE_KEY,
         {"There is no save folder, so nothing can be saved"}, Left::Q_AS_IT_WAS},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete_tree(root / "data");
        delete_tree(root / "save");
        SetUp();
        write_fixture_quill(gshell.gnew);
        pdir = jigsaw_dir("p");
        ptxt = saved("p.txt");
        // p saved in the middle of a game: two groups, a piece in box 3; then q on the table.
        start("p", 3, 4);
        play_a_little();
        boxes_init();
        save1();
        Fields p_saved = fields();
        start("q", 2, 3, 4);
        gpuzzle.gpiece[2].box = 2;
        boxes_init();
        gpuzzle.gpiece[1].gp = gpuzzle.gpiece[4].gp = gpuzzle.gp_curr = 1;
        gloop.gmessage.clear();
        c.damage();
        Fields q_before = fields();
        std::string q_dir = gpuzzle.gjigsaw_dir;
        std::string txt_before = read_file(ptxt), working_on = read_file(saved("working_on.txt"));
        std::vector<std::string> save_folder_before = names_in(saved(""));

        script_events({});
        testing::internal::CaptureStderr();
        switch (c.route) {
        case Route::NEW_PUZZLE: new_fetch("p"); gloop.gstate = "jigsaw"; break;
        case Route::SAVED_GAMES_PAGE: click_saved_game("p"); break;
        case Route::FETCH_LAST: fetch_working_on(); break;
        case Route::SAVE_KEY: save1(); break;
        case Route::KILL: gbrowser.gnew_list = {tn3_type{"working_on", nullptr, 0, 0, 0, 1, 1, 0}}; delete_k(); break;
        }
        std::vector<std::string> told = error_lines(testing::internal::GetCapturedStderr());
        if (!gloop.gmessage.empty()) told.push_back(gloop.gmessage);

        // What the player is told.
        EXPECT_EQ(told.size(), c.told.size()) << (told.empty() ? "" : told[0]);
        if (told.size() != c.told.size()) continue;
        for (size_t k = 0; k < told.size(); k++) {
            const std::string& want = c.told[k];
            if (!want.empty() && want.back() == '*') EXPECT_EQ(told[k].rfind(want.substr(0, want.size() - 1), 0), 0u) << told[k];
            else EXPECT_EQ(told[k], want);
        }
        // The table left.
        switch (c.left) {
        case Left::TITLE:
            EXPECT_EQ(gpuzzle.gname, "0000quill");
            EXPECT_EQ(gpuzzle.gjigsaw_dir, jigsaw_dir("0000quill"));
            EXPECT_EQ(gpuzzle.gtot, 4);
            EXPECT_TRUE(loose_and_unboxed());
            break;
        case Left::P_AFRESH:
            EXPECT_EQ(gpuzzle.gname, "p");
            EXPECT_EQ(gpuzzle.gtot, 12);
            EXPECT_TRUE(loose_and_unboxed());
            EXPECT_EQ(std::make_tuple(gshell.gred, gshell.green, gshell.gblue), std::make_tuple(115, 8, 33));
            break;
        case Left::P_SAVED: {
            EXPECT_EQ(gpuzzle.gname, "p");
            Fields now = fields();
            now.pieces[5][1] = p_saved.pieces[5][1];   // the two places the case moved
            now.pieces[3][0] = p_saved.pieces[3][0];
            EXPECT_TRUE(now == p_saved);
            break;
        }
        case Left::Q_AS_IT_WAS:
            EXPECT_EQ(gpuzzle.gjigsaw_dir, q_dir);
            EXPECT_TRUE(fields() == q_before);
            break;
        case Left::EMPTY:
            EXPECT_EQ(gpuzzle.gtot, 0);
            EXPECT_EQ(gpuzzle.gname, "");
            EXPECT_EQ(gpuzzle.gpic_img, nullptr);
            EXPECT_NE(gshell.gred + gshell.green + gshell.gblue, 0);   // never a black screen
            break;
        }
        if (c.route != Route::SAVE_KEY) {
            EXPECT_EQ(gloop.gstate, "jigsaw");
        }
        // The files met are left as they are, and the route itself wrote nothing.
        if (!gshell.gsave_dir.empty()) {
            EXPECT_EQ(read_file(ptxt), txt_before);
            EXPECT_EQ(read_file(saved("working_on.txt")), working_on);
            EXPECT_EQ(names_in(saved("")), save_folder_before);
            EXPECT_EQ(read_file(saved("prefer.txt")), "");
        }

        // The next S saves the puzzle on the table under its own name (the saved game, its
        // picture and its time played), and nothing else.
        gloop.gmessage.clear();
        save1();
        std::vector<std::string> added;
        for (const std::string& n : names_in(saved("")))
            if (std::find(save_folder_before.begin(), save_folder_before.end(), n) == save_folder_before.end()) added.push_back(n);
        if (gshell.gsave_dir.empty() || gpuzzle.gtot == 0 || !saved_game_name(gpuzzle.gname)) {
            EXPECT_TRUE(added.empty()) << added[0];
            EXPECT_NE(gloop.gmessage, "jigsaw saved");
        } else if (gpuzzle.gname != "p") {
            EXPECT_EQ(added, (std::vector<std::string>{gpuzzle.gname + ".png", gpuzzle.gname + ".time",
                                                       gpuzzle.gname + ".txt"}));
        }
    }
}

// Without a save folder, S writes nothing anywhere: not in the folder the game was started
// from either.
TEST_F(OddFiles, WithoutASaveFolderTheSaveKeyWritesNothingInTheWorkingFolder) {
    start("p", 2, 2);
    TempDir cwd;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    gshell.gsave_dir.clear();
    save1();
    fetch_working_on();
    std::vector<std::string> left = names_in(cwd.path);
    EXPECT_EQ(chdir(old), 0);
    EXPECT_TRUE(left.empty()) << left[0];
    EXPECT_EQ(gloop.gmessage, NOTHING_TO_FETCH);
    EXPECT_EQ(gpuzzle.gname, "p");
}

// A refused name puts the title puzzle on the table. When the title puzzle is there
// already, whatever was done with it, it is laid out afresh from what was read: no picture
// is read again, and the table comes out as a fresh read of it leaves it, colour and all.
TEST_F(OddFiles, TitlePuzzleOnTheTableComesBackAfterARefusedNameAsAFreshReadWould) {
    struct Case { const char* what; bool own_colour; int32_t keep_colour; std::vector<int32_t> colour; };
    const Case cases[] = {
        {"pieces.txt names the table colour", true, 0, {20, 90, 160}},
        {"the default table colour", false, 0, {115, 8, 33}},
        {"the player's kept table colour", false, 1, {12, 34, 56}},
    };
    static int32_t pictures_read;
    struct Table {
        std::vector<piece_type> pieces;   // the pictures' addresses left out
        Fields fields;
        std::vector<int32_t> preview;
        std::string name, dir;
        bool operator==(const Table&) const = default;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refused fetch, from a table holding the title puzzle or another puzzle.
        auto refused_fetch = [&](bool title_on_table) {
            delete_tree(root / "data");
            delete_tree(root / "save");
            SetUp();
            write_fixture_quill(gshell.gnew);
            if (c.own_colour) write_file(jigsaw_dir("0000quill") + "/pieces.txt", read_file(jigsaw_dir("0000quill") + "/pieces.txt") + "20\r\n90\r\n160\r\n");
            gshell.gbgd_save = c.keep_colour;
            if (title_on_table) {
                gpuzzle.gname = "0000quill";
                EXPECT_EQ(load_fixed("0000quill"), 1);
                shuffle();
                gpuzzle.gpiece[1].gp = gpuzzle.gpiece[2].gp = gpuzzle.gp_curr = 1;
                gpuzzle.gpiece[3].box = 2;
                gpuzzle.gpiece[4].visible = 0;
                std::swap(gpuzzle.gz[1], gpuzzle.gz[4]);
                boxes_init();
            } else {
                start("q", 3, 4);
                play_a_little();
                boxes_init();
            }
            for (int32_t b = 1; b <= NUM_BOXES; b++) gpuzzle.gbox_vis[b] = b % 2;   // boxes shown stay as they are
            gpuzzle.gpic_visible = gpuzzle.gpic_carrying = 1;
            gpuzzle.gpic_x = 300;
            gpuzzle.gpic_dx = 7;
            set_table_colour(12, 34, 56);
            write_file(saved("working_on.txt"), "nosuch\r\n");
            pictures_read = 0;
            gpuzzle.gread_picture = [](const std::string& path, PixelMap& out, bool* alpha) {
                pictures_read++;
                return decode_game_picture(path, out, alpha);
            };
            seed_rnd(9);
            script_events({});
            testing::internal::CaptureStderr();
            fetch_working_on();
            std::vector<std::string> told = error_lines(testing::internal::GetCapturedStderr());
            EXPECT_EQ(told, std::vector<std::string>{"The jigsaw nosuch is missing: can't find " + jigsaw_dir("nosuch") + "/pieces.txt"});
            Table t;
            for (int32_t n = 1; n <= gpuzzle.gtot; n++) {
                t.pieces.push_back(gpuzzle.gpiece[n]);
                t.pieces.back().img = nullptr;
                EXPECT_NE(gpuzzle.gpiece[n].img, nullptr);
            }
            t.fields = fields();
            t.preview = {gpuzzle.gpic_visible, gpuzzle.gpic_w, gpuzzle.gpic_h, gpuzzle.gpic_x, gpuzzle.gpic_y,
                         gpuzzle.gpic_dx, gpuzzle.gpic_dy, gpuzzle.gpic_carrying, gpuzzle.gpic_img != nullptr};
            t.name = gpuzzle.gname;
            t.dir = gpuzzle.gjigsaw_dir;
            gpuzzle.gread_picture = nullptr;
            return t;
        };
        Table read = refused_fetch(false);
        EXPECT_EQ(pictures_read, 5);   // the four pieces and tn.png
        Table again = refused_fetch(true);
        EXPECT_EQ(pictures_read, 0);
        EXPECT_TRUE(again == read);
        EXPECT_EQ(again.name, "0000quill");
        EXPECT_EQ(again.dir, jigsaw_dir("0000quill"));
        std::vector<int32_t> colour(again.fields.globals.begin() + 1, again.fields.globals.begin() + 4);
        EXPECT_EQ(colour, c.colour);
        EXPECT_TRUE(loose_and_unboxed());
    }
}

// ---- the files on disk --------------------------------------------------------------------

using SaveFiles = Saves;

// New files and files written over are the player's: the umask may take rights away,
// but no umask makes them writable by others.
TEST_F(SaveFiles, KeepTheModesTheUmaskGivesButNeverWritableByOthers) {
    start("p", 3, 4);
    for (const char* f : {"p.txt", "p.png", "working_on.txt"}) {
        write_file(saved(f), "old");
        chmod(saved(f).c_str(), 0666);
    }
    for (mode_t mask : {022, 077, 027, 002, 000}) {
        SCOPED_TRACE(mask);
        mode_t old = umask(mask);
        save1();
        umask(old);
        for (const char* f : {"p.txt", "p.png", "working_on.txt"}) {
            EXPECT_EQ(mode_of(saved(f)), 0644u & ~(uint32_t)mask) << f;
        }
    }
}

// A file that cannot be put in place (its temporary name is taken by a folder) keeps
// its old version; the save goes on with the rest and still says "jigsaw saved".
TEST_F(SaveFiles, AFileThatCannotBeWrittenKeepsItsOldVersion) {
    struct Case { const char* blocked; bool game_saved; };
    for (Case c : {Case{"p.txt", false}, Case{"working_on.txt", true}}) {
        SCOPED_TRACE(c.blocked);
        SetUp();
        start("p", 3, 4);
        save1();
        std::string txt = read_file(saved("p.txt")), png = read_file(saved("p.png"));
        play_a_little();
        gpuzzle.gname = "q";   // working_on.txt names another puzzle before the save of p
        save1();
        gpuzzle.gname = "p";
        std::string working_on = read_file(saved("working_on.txt"));
        std::string blocked = saved(c.blocked);
        create_dir(blocked + ".tmp" + std::to_string((long)getpid()));
        if (c.game_saved) {
            save1();
        } else {
            expect_shows([] { save1(); }, "Unable to save to " + blocked);
        }
        EXPECT_EQ(gloop.gmessage, "jigsaw saved");
        EXPECT_EQ(read_file(saved("p.txt")) == txt, !c.game_saved);
        EXPECT_EQ(read_file(saved("p.png")) == png, !c.game_saved);
        EXPECT_EQ(read_file(saved("working_on.txt")) == working_on, c.game_saved);
        delete_tree(blocked + ".tmp" + std::to_string((long)getpid()));
    }
}

// The rounds of the kill test: KILL_ROUNDS in the environment, else 50. make soak runs
// 1,000.
int32_t kill_rounds() {
    int32_t n = to_int(get_env("KILL_ROUNDS"));
    return n > 0 ? n : 50;
}

// Files of the save folder that a killed save left behind.
int32_t temp_files(const std::string& dir) {
    std::vector<std::string> names;
    list_dir(dir, &names);
    return (int32_t)std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.find(".tmp") != std::string::npos; });
}

// A child saves a 300-piece game in two states under two names over and over, and is
// killed at random moments through its saves: every file of the save folder is always
// one whole version, old or new, and the game loads it. The temporary files the kills
// leave are gone after the next save.
TEST_F(SaveFiles, KillDuringSavingLeavesEveryFileWhole) {
    start("p", 15, 20);
    ASSERT_EQ(gpuzzle.gtot, 300);
    std::vector<int32_t> state_a, state_b;
    auto keep = [](std::vector<int32_t>* s) {
        s->clear();
        for (int32_t i = 1; i <= gpuzzle.gtot; i++) s->insert(s->end(), {gpuzzle.gpiece[i].x, gpuzzle.gpiece[i].y, gpuzzle.gpiece[i].a});
    };
    auto put = [](const std::vector<int32_t>& s) {
        for (int32_t i = 1; i <= gpuzzle.gtot; i++) {
            gpuzzle.gpiece[i].x = s[3 * (i - 1)];
            gpuzzle.gpiece[i].y = s[3 * (i - 1) + 1];
            gpuzzle.gpiece[i].a = s[3 * (i - 1) + 2];
        }
    };
    keep(&state_a);
    seed_rnd(2);
    shuffle();
    keep(&state_b);

    // The two versions of each file, and how long one save takes: the kills fall anywhere
    // in the first two saves of a child.
    std::set<std::string> txts, pngs;
    auto t0 = std::chrono::steady_clock::now();
    for (const auto* s : {&state_a, &state_b}) {
        put(*s);
        save1();
        txts.insert(read_file(saved("p.txt")));
        pngs.insert(read_file(saved("p.png")));
    }
    int64_t save_us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count() / 2;
    gpuzzle.gname = "q";
    save1();
    ASSERT_EQ(txts.size(), 2u);
    ASSERT_EQ(pngs.size(), 2u);
    const std::set<std::string> names = {"p\r\n", "q\r\n"};

    std::mt19937 rng(12);
    int32_t rounds = kill_rounds(), mid_write = 0;
    for (int32_t round = 0; round < rounds; round++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;)
                for (const auto* s : {&state_a, &state_b})
                    for (const char* name : {"p", "q"}) {
                        put(*s);
                        gpuzzle.gname = name;
                        save1();
                    }
        }
        usleep((useconds_t)(rng() % (uint32_t)(2 * save_us + 1000)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        mid_write += temp_files(gshell.gsave_dir) > 0;
        for (const char* name : {"p", "q"}) {
            EXPECT_TRUE(txts.count(read_file(saved(std::string(name) + ".txt")))) << "round " << round;
            EXPECT_TRUE(pngs.count(read_file(saved(std::string(name) + ".png")))) << "round " << round;
            gpuzzle.gname = name;
            EXPECT_EQ(load_it(), 1) << "round " << round;
        }
        EXPECT_TRUE(names.count(read_file(saved("working_on.txt")))) << "round " << round;
        if (HasFailure()) break;
    }
    gpuzzle.gname = "p";
    save1();
    EXPECT_EQ(temp_files(gshell.gsave_dir), 0);
    std::printf("kill test: %d kills, %d of them in the middle of writing a file\n", rounds, mid_write);
}

}  // namespace
