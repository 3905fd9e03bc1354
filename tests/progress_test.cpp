// SPDX-License-Identifier: GPL-3.0-or-later
// progress_test.cpp — a player never loses progress and finds the puzzle they want: every
// way of leaving a puzzle saves it as S does (and the ways that must not, don't), the start
// hint's way back, titles and the browsers' captions, dragging, and the time played.
//
// The game runs its real start-up and main loop over a temporary data folder holding the
// fixture title puzzle and two small puzzles of flat 40 x 30 pieces.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "anim/state.h"
#include "boxes/boxes.h"
#include "browser/browser.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "saves/played.h"
#include "saves/reload.h"
#include "saves/saves.h"
#include "saves/state.h"
#include "platform/backend.h"
#include "table/pickup.h"
#include "table/state.h"
#include "table/table.h"
#include "test_support.h"

namespace {

using Script = std::deque<Event>;

const std::string ALPHA = "0010alpha", BETA = "0020beta";
const std::string SOUND_OFF = "0\r\n0\r\n0\r\n";   // prefer.txt: no auto help, small, silent

Event move(int32_t x, int32_t y) { return Event{EV_MOUSE_MOVE, 0, x, y}; }
Event press(int32_t b) { return Event{EV_MOUSE_DOWN, b, 0, 0}; }
Event release(int32_t b) { return Event{EV_MOUSE_UP, b, 0, 0}; }
Event quit() { return Event{EV_QUIT, 0, 0, 0}; }

// A rows x cols puzzle of flat 40 x 30 pieces, homes from (100, 100).
void write_puzzle(const std::string& data, const std::string& name, int32_t rows, int32_t cols) {
    std::string dir = data + "jigsaws/" + name;
    create_dir(dir);
    std::string lines = std::to_string(rows) + "\r\n" + std::to_string(cols) + "\r\n0\r\n0\r\n";
    for (int32_t n = 1; n <= rows * cols; n++) {
        lines += std::to_string(100 + 40 * ((n - 1) % cols)) + "\r\n" + std::to_string(100 + 30 * ((n - 1) / cols)) + "\r\n";
        write_png(dir + "/" + std::to_string(n) + ".png", filled(40, 30, 0x102030u * (uint32_t)n));
    }
    write_file(dir + "/pieces.txt", lines);
    write_png(dir + "/tn.png", filled(120, 90, 0x4080C0));
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

class Progress : public ::testing::Test {
protected:
    TempDir dir;
    std::string old_home = get_env("HOME");
    std::string save;   // the save folder, ending in "/"

    void SetUp() override { set_up(SOUND_OFF); }
    void TearDown() override {
        setenv("HOME", old_home.c_str(), 1);
        script_events({});
    }

    void set_up(const std::string& prefer) {
        fresh_game();
        save = enter_home(dir / "home") + "/";
        if (!prefer.empty()) write_file(save + "prefer.txt", prefer);
        std::string data = dir / "data/";
        write_fixture_quill(data);
        write_png(data + "images/exit.png", filled(300, 120, 0xFAFA00));
        write_puzzle(data, ALPHA, 2, 3);
        write_puzzle(data, BETA, 2, 2);
        start_again();
    }

    // The game started anew over the same folders, at the table after the start run.
    void start_again() {
        reset_all_globals();
        gfx_set_backend(BACKEND_SOFTWARE);
        start_up_scripted(dir / "data/", dir / "Shared");
        ganim.ganim_clock = stepping_clock;
        run_main_loop({tick(), press(1), tick(), tick()});
        script_events({});
    }

    // A puzzle chosen as from the browser, then played a little.
    void begin(const std::string& name) {
        new_fetch(name);
        gloop.gstate = "jigsaw";
    }
    void play_a_little() {
        gpuzzle.gpiece[1].x = 500;
        gpuzzle.gpiece[1].y = 420;
        gpuzzle.gpiece[2].a = 3;
        std::swap(gpuzzle.gz[1], gpuzzle.gz[gpuzzle.gtot]);
    }
    bool saved(const std::string& name) const { return file_readable(save + name + ".txt"); }
};

// ---- leaving a puzzle ------------------------------------------------------------------

struct Route {
    const char* what;
    Script script;
    bool saves;
};

// Each route starts on ALPHA, played a little, with BETA saved last (working_on.txt).
const Route ROUTES[] = {
    {"Escape twice", {key(KEY_ESCAPE), tick(), key(KEY_ESCAPE)}, true},
    {"exit question yes", {key(KEY_ESCAPE), tick(), move(430, 290), tick(), press(1)}, true},
    {"window close or SIGTERM", {tick(), quit()}, true},
    {"browser click", {key('N'), tick(), move(150, 100), tick(), press(1), tick()}, true},
    {"D then Y", {key('D'), tick(), key('Y'), tick()}, true},
    {"Q then Y", {key('Q'), tick(), key('Y'), tick()}, true},
    {"= then Y", {key(KEY_EQUALS), tick(), key('Y'), tick()}, true},
    {"very easy start", {key('V'), tick()}, true},
    {"R then Y", {key('R'), tick(), key('Y'), tick()}, false},
    {"K with the puzzle marked", {key('K'), tick(), move(20, 80), tick(), press(1), tick(), key('K'), tick()}, false},
};

class LeavingRoute : public Progress, public ::testing::WithParamInterface<Route> {};

TEST_P(LeavingRoute, SavesExactlyWhatSWouldHaveWritten) {
    const Route& r = GetParam();
    begin(BETA);
    save1();
    begin(ALPHA);
    play_a_little();
    std::vector<std::string> expected = game_lines();
    gloop.gmessage = "";

    run_main_loop(r.script);

    ASSERT_EQ(saved(ALPHA), r.saves) << r.what;
    EXPECT_NE(gloop.gmessage, "jigsaw saved") << r.what;
    if (!r.saves) return;
    EXPECT_EQ(read_file(save + ALPHA + ".txt"), crlf(expected)) << r.what;
    EXPECT_EQ(read_file(save + "working_on.txt"), crlf({ALPHA})) << r.what;
    EXPECT_TRUE(file_readable(save + ALPHA + ".png")) << r.what;
    EXPECT_TRUE(file_readable(save + ALPHA + ".time")) << r.what;
    EXPECT_EQ(mode_of(save + ALPHA + ".txt") & 022, 0u) << r.what;
}

INSTANTIATE_TEST_SUITE_P(Progress, LeavingRoute, ::testing::ValuesIn(ROUTES), [](const auto& info) {
    std::string s;
    for (const char* c = info.param.what; *c; c++) s += isalnum((unsigned char)*c) ? *c : '_';
    return s;
});

TEST_F(Progress, BrowserClickAndEqualsYesLandOnTheChosenPuzzle) {
    begin(BETA);
    save1();
    begin(ALPHA);
    play_a_little();
    run_main_loop({key(KEY_EQUALS), tick(), key('Y'), tick()});
    EXPECT_EQ(gpuzzle.gname, BETA);   // working_on.txt was read before the save rewrote it
    begin(ALPHA);
    play_a_little();
    run_main_loop({key('N'), tick(), move(150, 100), tick(), press(1), tick()});
    EXPECT_EQ(gpuzzle.gname, BETA);
}

TEST_F(Progress, NothingIsSavedForTheTitlePuzzleOrAnUnchangedOne) {
    gpuzzle.gpiece[1].x += 50;   // the title puzzle, moved
    run_main_loop({key(KEY_ESCAPE), key(KEY_ESCAPE)});
    EXPECT_FALSE(saved(TITLE_PUZZLE));

    start_again();
    begin(ALPHA);
    run_main_loop({tick(), quit()});
    EXPECT_FALSE(saved(ALPHA));
    EXPECT_FALSE(file_readable(save + "working_on.txt"));
}

TEST_F(Progress, ASaveAfterSAndNoFurtherChangeIsNotRepeated) {
    begin(ALPHA);
    play_a_little();
    save1();
    EXPECT_FALSE(changed_since_save());
    delete_file(save + ALPHA + ".txt");
    run_main_loop({tick(), quit()});
    EXPECT_FALSE(saved(ALPHA));
}

TEST_F(Progress, AFailedSaveSaysSoAndNeverStopsTheSwitch) {
    begin(ALPHA);
    play_a_little();
    create_dir(save + ALPHA + ".txt");   // a folder where the saved game goes: it cannot be written
    run_main_loop({key('Q'), tick(), key('Y')});
    EXPECT_NE(gpuzzle.gname, ALPHA);
    EXPECT_NE(gloop.gmessage.find(ALPHA + " was not saved"), std::string::npos) << gloop.gmessage;
}

TEST_F(Progress, AFailedSaveNeverStopsQuitting) {
    begin(ALPHA);
    play_a_little();
    create_dir(save + ALPHA + ".txt");
    run_main_loop({key(KEY_ESCAPE), key(KEY_ESCAPE), key('Q'), key('Y')});
    EXPECT_EQ(gpuzzle.gname, ALPHA);        // the game ended at the second Escape
    EXPECT_EQ(script_pending(), 2u);
}

// Quit with Escape Escape, start again, "=" and Y: the same table.
TEST_F(Progress, QuitStartAgainAndEqualsYesGiveBackTheSameTable) {
    begin(ALPHA);
    play_a_little();
    std::vector<std::string> before = game_lines();
    run_main_loop({key(KEY_ESCAPE), key(KEY_ESCAPE)});

    start_again();
    EXPECT_EQ(gpuzzle.gname, TITLE_PUZZLE);
    run_main_loop({key(KEY_EQUALS), tick(), key('Y'), tick()});
    EXPECT_EQ(gpuzzle.gname, ALPHA);
    EXPECT_EQ(game_lines(), before);
}

// ---- the start hint -------------------------------------------------------------------

TEST_F(Progress, StartHintShowsTheWayBackOnlyToALoadableGame) {
    EXPECT_EQ(gloop.gstart_back, "");   // no working_on.txt
    begin(ALPHA);
    play_a_little();
    save1();
    start_again();
    EXPECT_EQ(gloop.gstart_back, "press = to go back to alpha");

    write_file(save + ALPHA + ".txt", "1\r\n2\r\n");   // a damaged saved game cannot be loaded
    start_again();
    EXPECT_EQ(gloop.gstart_back, "");
    write_file(save + "working_on.txt", "nosuch\r\n");
    start_again();
    EXPECT_EQ(gloop.gstart_back, "");
}

TEST_F(Progress, TheMouseLineShowsOnlyWithoutPreferences) {
    EXPECT_EQ(gloop.gstart_mouse, "");
    delete_file(save + "prefer.txt");
    start_again();
    EXPECT_EQ(gloop.gstart_mouse, "click a piece to pick it up, click again to drop it, right-click to turn it");
}

// Each line of the hint is a message box of its own, one under the other.
TEST_F(Progress, HintLinesAreDrawnUnderTheFirst) {
    begin(ALPHA);
    play_a_little();
    save1();
    delete_file(save + "prefer.txt");
    start_again();
    gloop.gstart_message = 1;
    gshell.ghelp_popup = 1;
    // The half-cyan panel, just above a line's text: bright in green.
    auto panel_above = [](int32_t line_y) { return ((frame_pixel(400, line_y - 16) >> 8) & 0xFF) >= 127; };
    display();
    EXPECT_TRUE(panel_above(300 + 48));
    EXPECT_TRUE(panel_above(300 + 96));
    gloop.gstart_mouse.clear();
    display();
    EXPECT_TRUE(panel_above(300 + 48));
    EXPECT_FALSE(panel_above(300 + 96));
}

// ---- titles and captions --------------------------------------------------------------------

TEST(Titles, FolderNamesGiveTitles) {
    const std::pair<const char*, const char*> cases[] = {
        {"0120Fig_bowl", "Fig bowl"}, {"0000quill", "quill"}, {"9999", "9999"},
        {"plain", "plain"}, {"12_three_words", " three words"},
    };
    for (const auto& [folder, title] : cases) EXPECT_EQ(title_of_folder(folder), title) << folder;
}

TEST_F(Progress, TitleTxtWinsAndIsOneCleanLine) {
    std::string folder = gshell.gnew + "jigsaws/" + ALPHA + "/";
    EXPECT_EQ(puzzle_title(ALPHA), "alpha");
    write_file(folder + "title.txt", "Fig bowl\r\nsecond line\r\n");
    EXPECT_EQ(puzzle_title(ALPHA), "Fig bowl");
    write_file(folder + "title.txt", "Fig\tbowl\x1b" + std::string(100, 'x') + "\r\n");
    std::string t = puzzle_title(ALPHA);
    EXPECT_EQ(t.substr(0, 7), "Figbowl");
    EXPECT_EQ(t.size(), TITLE_MAX);
    write_file(folder + "title.txt", "   \r\n");
    EXPECT_EQ(puzzle_title(ALPHA), "alpha");
}

TEST_F(Progress, CaptionsTellTitlePiecesAndHowFarAlong) {
    write_file(gshell.gnew + "jigsaws/" + ALPHA + "/title.txt", "Fig bowl\r\n");
    EXPECT_EQ(puzzle_caption(ALPHA, false), "Fig bowl \u2014 6 pieces");
    begin(ALPHA);
    for (int32_t n : {1, 2, 4}) gpuzzle.gpiece[n].gp = 1;
    gpuzzle.gp_curr = 1;
    save1();
    EXPECT_EQ(puzzle_caption(ALPHA, true), "Fig bowl \u2014 6 pieces, 3 of 6 joined");
}

TEST_F(Progress, PointerOverAThumbnailPutsItsCaptionInTheHeadingAlone) {
    gloop.gstate = "new1";
    point_at(700, 500);
    new1();   // the list is built behind "please wait"
    present();
    new1();   // the page as it stays
    present();
    EXPECT_EQ(hover_caption("new1"), "");
    point_at(150, 100);   // over BETA, the second thumbnail
    new1();
    EXPECT_EQ(hover_caption("new1"), "beta \u2014 4 pieces");
    std::vector<Rect> rects;
    present();
    ASSERT_EQ(last_present_damage(&rects), DAMAGE_RECTS);
    for (const Rect& r : rects) EXPECT_LE(r.y1, 66) << "a redraw below the heading line";
}

// ---- dragging ------------------------------------------------------------------------------

struct Drag {
    const char* what;
    int32_t dx;
    bool dropped;
};

const Drag DRAGS[] = {{"five pixels drops and joins", 5, true}, {"three pixels keeps carrying", 3, false}};

class Dragging : public Progress, public ::testing::WithParamInterface<Drag> {};

TEST_P(Dragging, OnTheTable) {
    const Drag& d = GetParam();
    begin(ALPHA);
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) {
        gpuzzle.gpiece[n].x = 700;
        gpuzzle.gpiece[n].y = 100 + 70 * ((n - 1) % 3);
        gpuzzle.gpiece[n].a = 0;
    }
    gpuzzle.gpiece[1].x = 352;
    gpuzzle.gpiece[1].y = 300;
    gpuzzle.gpiece[2].x = 400;   // piece 1 belongs 40 to its left: 3 pixels off after a 5-pixel drag
    gpuzzle.gpiece[2].y = 300;
    run_main_loop({move(352, 300), tick(), press(1), tick(), move(352 + d.dx, 300), tick(), release(1), tick()});
    EXPECT_EQ(gtable.gmov != 0, !d.dropped) << d.what;
    if (d.dropped) {
        EXPECT_EQ(gpuzzle.gpiece[1].gp, gpuzzle.gpiece[2].gp) << d.what;
        EXPECT_GT(gpuzzle.gpiece[1].gp, 0) << d.what;
        EXPECT_EQ(gpuzzle.gpiece[1].x, 357) << d.what;   // where it was released
        EXPECT_EQ(gpuzzle.gpiece[2].x, 397) << d.what;   // its neighbour pulled into place beside it
    } else {
        EXPECT_EQ(gpuzzle.gpiece[1].gp, 0) << d.what;
    }
}

TEST_P(Dragging, ThePreviewOnTheBoxScreen) {
    const Drag& d = GetParam();
    begin(ALPHA);
    gloop.gstate = "box";
    gpuzzle.gpic_visible = 1;
    gpuzzle.gpic_x = gpuzzle.gpic_y = 300;
    run_main_loop({move(320, 320), tick(), press(1), tick(), move(320 + d.dx, 320), tick(), release(1), tick(), tick()});
    EXPECT_EQ(gpuzzle.gpic_carrying != 0, !d.dropped) << d.what;
    EXPECT_EQ(gpuzzle.gpic_x, 300 + d.dx) << d.what;
    EXPECT_EQ(gloop.gstate, "box");
}

INSTANTIATE_TEST_SUITE_P(Progress, Dragging, ::testing::ValuesIn(DRAGS), [](const auto& info) {
    return std::string(info.param.dx == 5 ? "FivePixels" : "ThreePixels");
});

TEST_F(Progress, APressThatDropsStartsNoDrag) {
    begin(ALPHA);
    gpuzzle.gpiece[1].x = 352;
    gpuzzle.gpiece[1].y = 300;
    move_one_to_top(1);
    // click, click elsewhere to drop, then move and release: nothing is picked up again
    run_main_loop({move(352, 300), tick(), press(1), tick(), release(1), move(500, 500), tick(), press(1), tick(),
                   move(520, 500), tick(), release(1), tick()});
    EXPECT_EQ(gtable.gmov, 0);
    EXPECT_EQ(gpuzzle.gpiece[1].x, 500);
}

// ---- the time played -----------------------------------------------------------------------

uint32_t g_now = 0;
uint32_t test_clock() { return g_now; }

TEST(PlayedText, ReadsAsAPlayerSaysIt) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 s"}, {45'000, "45 s"}, {12 * 60'000, "12 min"}, {72 * 60'000 + 59'000, "1 h 12 min"}, {3 * 3'600'000, "3 h 0 min"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(played_text(ms), text) << ms;
}

// Acts 30 s apart count; a pause of five minutes and time in the browser do not.
TEST_F(Progress, OnlyActiveTimeOnTheTableCountsAndItSurvivesQuitAndResume) {
    begin(ALPHA);
    gsaves.gplay_clock = test_clock;
    struct Step { uint32_t at; const char* state; };
    const Step steps[] = {
        {1'000, "jigsaw"}, {31'000, "jigsaw"}, {61'000, "box"},   // 60 s
        {361'000, "jigsaw"}, {371'000, "jigsaw"},                 // 300 s paused, then 10 s
        {381'000, "new1"}, {391'000, "new1"}, {401'000, "jigsaw"}, {411'000, "jigsaw"},   // browser: 10 s after
    };
    for (const Step& s : steps) {
        g_now = s.at;
        gloop.gstate = s.state;
        note_activity();
    }
    EXPECT_EQ(gsaves.gplayed_ms, 80'000);
    play_a_little();
    run_main_loop({key(KEY_ESCAPE), key(KEY_ESCAPE)});
    EXPECT_EQ(read_file(save + ALPHA + ".time"), "80000\r\n");

    start_again();
    run_main_loop({key(KEY_EQUALS), tick(), key('Y'), tick()});
    EXPECT_EQ(gsaves.gplayed_ms, 80'000);
    EXPECT_EQ(finish_line(), "alpha \u2014 6 pieces in 1 min");
}

// The scripted game: each pass moves the clock by the next step before its wait.
std::deque<uint32_t> g_steps;
void step_clock() {
    if (g_steps.empty()) return;
    g_now += g_steps.front();
    g_steps.pop_front();
}

TEST_F(Progress, FinishingShowsTheLineWithTheTimeItTook) {
    begin(ALPHA);
    gsaves.gplay_clock = test_clock;
    gloop.gpass_hook = step_clock;
    g_now = 0;
    // Every piece but 6 home and joined; 6 carried next to its place and dropped.
    for (int32_t n = 1; n <= 6; n++) {
        gpuzzle.gpiece[n].x = gpuzzle.gpiece[n].x0;
        gpuzzle.gpiece[n].y = gpuzzle.gpiece[n].y0;
        gpuzzle.gpiece[n].a = 0;
        gpuzzle.gpiece[n].gp = n < 6 ? 1 : 0;
    }
    gpuzzle.gp_curr = 1;
    gpuzzle.gpiece[6].x = 300;
    gpuzzle.gpiece[6].y = 300;
    move_one_to_top(6);
    g_steps = {0, 20'000, 200'000, 40'000, 30'000};   // 220 s before the press are a pause
    allow_tick_hold(false);                           // the clock steps a pass an event
    run_main_loop({move(300, 300), tick(), press(1), tick(), move(183, 133), tick(), press(1), tick()});
    allow_tick_hold(true);
    gloop.gpass_hook = nullptr;
    EXPECT_EQ(gloop.gstate, "anim");
    EXPECT_EQ(gloop.gmessage, "alpha \u2014 6 pieces in 1 min");
}

}  // namespace
