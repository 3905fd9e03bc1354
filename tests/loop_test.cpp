// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop as a player meets it: the real start-up and loop, fed scripted events,
// drawn by the software renderer. Each scenario starts from a fresh account (a temporary
// HOME) and a small data folder made here: a 2 x 2 "0000quill", the exit question, help
// page 0, the swatch and a few seconds of music.
//
// A script that runs dry counts as a terminate request, so the loop ends after the
// script's last event; a scenario ends with a tick when it looks at the frame that
// follows its last event. Whether the program ended early is seen from a key at the end
// of the script (X sets a message) that never got its turn.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

#include "anim/anim.h"
#include "app/loop.h"
#include "app/startup.h"
#include "platform/audio.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "shell/screen.h"
#include "shell/sound.h"
#include "shell/state.h"
#include "table/table.h"
#include "table/state.h"
#include "test_support.h"

namespace {

using Script = std::deque<Event>;

const uint32_t* const PIECE_RGB = FIXTURE_RGB;
const uint32_t EXIT_RGB = 0xFAFA00, HELP_RGB = 0x00C864;
const std::string X_TEXT = "Velmora v6.9 from www.tarrowind.com";

// Seconds of 8 kHz 16-bit mono silence: the music, which without a sound device counts
// as playing for its length.
std::string silence_wav(int32_t seconds) {
    uint32_t data = (uint32_t)seconds * 8000 * 2;
    auto u32 = [](uint32_t v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{(char)v, (char)(v >> 8)}; };
    return "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) +
           u16(16) + "data" + u32(data) + std::string(data, '\0');
}

void make_data(const std::string& data) {
    write_fixture_quill(data);
    write_png(data + "images/exit.png", filled(300, 120, EXIT_RGB));
    write_png(data + "images/help0.png", filled(644, 522, HELP_RGB));   // the game's page size: every entry on it
    // The swatch: red counts columns, green counts rows. The loader reads it by content.
    PixelMap* sw = create_pixmap(64, 32);
    for (int32_t y = 0; y < 32; y++)
        for (int32_t x = 0; x < 64; x++) write_pixel(sw, x, y, 0xFF000000u | (uint32_t)(x * 4) << 16 | (uint32_t)(y * 8) << 8 | 99);
    write_png(data + "images/swatch.bmp", sw);
    write_file(data + "sounds/music.ogg", silence_wav(5));
}

// A fresh account with the fixture data, after the real start-up sequence. prefer is
// the text of prefer.txt, "" for none.
class Loop : public ::testing::Test {
protected:
    TempDir dir;
    std::string old_home = get_env("HOME");

    void start(const std::string& prefer = "") {
        fresh_game();
        std::string save = enter_home(dir / "home");
        if (!prefer.empty()) write_file(save + "/prefer.txt", prefer);
        make_data(dir / "data/");
        start_up_scripted(dir / "data/", dir / "Shared");
        ganim.ganim_clock = stepping_clock;
    }
    void TearDown() override {
        setenv("HOME", old_home.c_str(), 1);
        script_events({});
    }

    // Runs the loop over the script until the program ends.
    void run(const Script& script) { run_main_loop(script); }
};

Script ticks(int32_t n) { return Script(n, tick()); }
Event move(int32_t x, int32_t y) { return Event{EV_MOUSE_MOVE, 0, x, y}; }
Event button(int32_t b) { return Event{EV_MOUSE_DOWN, b, 0, 0}; }
Event key_up(int32_t k) { return Event{EV_KEY_UP, k, 0, 0}; }
Event key_repeat(int32_t k) { return Event{EV_KEY_REPEAT, k, 0, 0}; }

Script operator+(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// prefer.txt with auto help on, the small size and the sound on; and with auto help off.
const std::string AUTO_HELP = "1\r\n0\r\n1\r\n";
const std::string NO_AUTO_HELP = "0\r\n0\r\n1\r\n";

// The start animation cut short by a click: the game is at the table, solved.
const Script TO_TABLE = {tick(), button(1), tick()};

// A message box lies across the middle row: its half-cyan panel is bright in green.
bool message_shown() {
    PixelMap* pm = grab_frame(0, display_height() / 2, display_width(), 1);
    int32_t bright = 0;
    for (int32_t x = 0; x < pm->w; x++) bright += ((read_pixel(pm, x, 0) >> 8) & 0xFF) >= 127;
    free_pixmap(pm);
    return bright > 100;
}

bool pieces_home() {
    for (int32_t n = 1; n <= gpuzzle.gtot; n++)
        if (gpuzzle.gpiece[n].x != gpuzzle.gpiece[n].x0 || gpuzzle.gpiece[n].y != gpuzzle.gpiece[n].y0) return false;
    return true;
}

}  // namespace

// ---- the start animation ------------------------------------------------------------

TEST_F(Loop, StartAnimationFliesTheFirstPuzzleTogetherUnderTheHint) {
    start();
    run({tick(), tick()});
    EXPECT_EQ(gpuzzle.gname, "0000quill");
    EXPECT_EQ(gpuzzle.gtot, 4);
    EXPECT_EQ(gloop.gstate, "anim");
    EXPECT_EQ(ganim.ganim_state, 2);
    EXPECT_TRUE(message_shown());                       // "press H at any time for Help"
    EXPECT_EQ(gloop.gmouse_visible, 0);

    run(ticks(600));
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(complete(), 1);
    EXPECT_TRUE(pieces_home());
    EXPECT_EQ(ganim.ganim_int, 0);
    EXPECT_EQ(gloop.gstart, 0);
    EXPECT_EQ(gloop.gmouse_visible, 1);
    EXPECT_TRUE(message_shown());                       // the hint stays until a key or click
    run({key('9'), tick()});
    EXPECT_FALSE(message_shown());
    EXPECT_EQ(frame_pixel(381, 286), PIECE_RGB[1]);     // the finished picture on the table
    EXPECT_EQ(frame_pixel(419, 314), PIECE_RGB[4]);
}

TEST_F(Loop, ClickDuringTheStartAnimationSolvesAtOnceStopsTheMusicAndSkipsHelp) {
    start(AUTO_HELP);
    run({tick()});
    ASSERT_NE(gshell.gmusic_chn, 0);
    EXPECT_TRUE(channel_playing(gshell.gmusic_chn));
    run({tick(), button(1), tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(ganim.ganim_int, 1);
    EXPECT_TRUE(pieces_home());
    EXPECT_EQ(complete(), 1);
    EXPECT_FALSE(channel_playing(gshell.gmusic_chn));
    EXPECT_EQ(gloop.gstart, 0);
    EXPECT_EQ(gloop.gmouse_visible, 1);
}

TEST_F(Loop, AutoHelpAfterTheWholeStartAnimationZoomsPageZeroThenOpensHelp) {
    start(AUTO_HELP);
    // The zoom polls the events itself: it swallows the ticks left over and the X, and
    // the click ends it. Without the zoom X would set its message and the click would
    // close help again.
    run(ticks(600) + Script{key('X'), button(1), tick()});
    EXPECT_EQ(gloop.gstate, "help");
    EXPECT_EQ(gloop.gstate1, "jigsaw");
    EXPECT_EQ(gloop.gmessage, "");
    EXPECT_EQ(ganim.ganim_int, 0);
    EXPECT_EQ(gloop.gstart, 0);
    EXPECT_EQ(gloop.gmouse_visible, 1);
}

TEST_F(Loop, AutoHelpAtTheLargeSizeOpensHelpWithoutTheZoom) {
    start("1\r\n1\r\n1\r\n");                      // auto help, 1024 x 768, sound
    run(ticks(600) + Script{key('X')});
    EXPECT_EQ(display_width(), 1024);
    EXPECT_EQ(gloop.gstate, "help");
    EXPECT_EQ(gloop.gmessage, X_TEXT);                        // no zoom swallowed the key
}

TEST_F(Loop, EscapeDuringTheZoomEndsTheProgram) {
    start(AUTO_HELP);
    run(ticks(600) + Script{key(KEY_ESCAPE), key('X')});
    EXPECT_EQ(gloop.gstate, "anim");
    EXPECT_EQ(gloop.gmessage, "");
}

namespace {
struct LoopHintCase { const char* what; Event ev; bool cleared; };
class LoopHint : public Loop, public ::testing::WithParamInterface<LoopHintCase> {};
}  // namespace

TEST_P(LoopHint, FirstKeyOrButtonClearsTheHint) {
    start();
    run({tick(), tick(), GetParam().ev, tick()});
    EXPECT_EQ(gloop.gstart_message, GetParam().cleared ? 0 : 1);
    EXPECT_EQ(message_shown(), !GetParam().cleared);
}

INSTANTIATE_TEST_SUITE_P(Events, LoopHint,
                         ::testing::Values(LoopHintCase{"tick", tick(), false}, LoopHintCase{"move", move(5, 5), false},
                                           LoopHintCase{"key", key('9'), true}, LoopHintCase{"left", button(1), true},
                                           LoopHintCase{"right", button(2), true}, LoopHintCase{"middle", button(3), true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Loop, F1DuringTheStartAnimationHaltsItUntilHelpIsLeft) {
    start();
    run({tick(), tick(), tick(), key(KEY_F1), tick()});
    ASSERT_EQ(gloop.gstate, "help");
    EXPECT_EQ(gloop.gstate1, "anim");
    int32_t x = gpuzzle.gpiece[1].x, y = gpuzzle.gpiece[1].y;
    run(ticks(300));
    EXPECT_EQ(gloop.gstate, "help");
    EXPECT_EQ(ganim.ganim_state, 2);
    EXPECT_EQ(gpuzzle.gpiece[1].x, x);
    EXPECT_EQ(gpuzzle.gpiece[1].y, y);

    run(Script{key(KEY_F1)} + ticks(600));
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_TRUE(pieces_home());
    EXPECT_EQ(gloop.gstart, 0);
}

// Leaving the start animation by any route ends the start run as its end would: the
// pointer shows, and a later fly-together is taken for a replay, so Escape during it asks
// instead of ending the game.
struct StartExit { const char* what; Script keys; const char* state; };
void PrintTo(const StartExit& c, std::ostream* os) { *os << c.what; }
class LoopStartExit : public Loop, public ::testing::WithParamInterface<StartExit> {};

TEST_P(LoopStartExit, LeavingTheStartAnimationEndsTheStartRun) {
    const StartExit& c = GetParam();
    start();
    ASSERT_TRUE(copy_tree(dir / "data/jigsaws/0000quill", dir / "data/jigsaws/0001copy"));   // Q has a choice
    run(Script{tick(), tick()} + c.keys + Script{tick()});
    EXPECT_EQ(gloop.gstate, c.state);
    EXPECT_EQ(gloop.gstart, 0);
    EXPECT_EQ(gloop.gmouse_visible, 1);

    run({key(KEY_ESCAPE), key(KEY_OTHER), key('7'), key('7'), key('7'), tick(), key(KEY_ESCAPE), key('X')});
    EXPECT_EQ(gloop.gmessage, X_TEXT) << "Escape during the replay ended the game";
}

INSTANTIATE_TEST_SUITE_P(
    Routes, LoopStartExit,
    ::testing::Values(StartExit{"N", {key('N')}, "new1"}, StartExit{"K", {key('K')}, "delete1"},
                      StartExit{"L", {key('L')}, "jigsaw"},   // no saved game: straight back, with a message
                      StartExit{"D_then_Y", {key('D'), key('Y')}, "jigsaw"},
                      StartExit{"Q_then_Y", {key('Q'), key('Y')}, "jigsaw"},
                      StartExit{"N_from_help_over_it", {key(KEY_F1), key('N')}, "new1"}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- Escape ------------------------------------------------------------------------

TEST_F(Loop, EscapeDuringTheStartAnimationEndsTheProgram) {
    start();
    run({tick(), tick(), key(KEY_ESCAPE), key('X')});
    EXPECT_EQ(gloop.gstate, "anim");
    EXPECT_EQ(gloop.gmessage, "");
}

TEST_F(Loop, EscapeOnTheTableAsksAndASecondEscapeEnds) {
    start();
    run(TO_TABLE + Script{key(KEY_ESCAPE), tick()});
    EXPECT_EQ(gloop.gpop, "X");
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(frame_pixel(260, 250), EXIT_RGB);         // the question over the table
    run({key(KEY_ESCAPE), key('X')});
    EXPECT_EQ(gloop.gmessage, "");
}

TEST_F(Loop, AnyOtherKeyClosesTheExitQuestionAfterDoingItsOwnWork) {
    start();
    run(TO_TABLE + Script{key(KEY_ESCAPE), key('C'), tick()});
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(gtable.gswatch_visible, 1);
    EXPECT_NE(frame_pixel(260, 250), EXIT_RGB);
}

// The question is 300 x 120, centred at (250, 240); its yes area is (149..226, 29..79).
namespace {
struct ExitClick { int32_t x, y; bool leaves; };
class LoopExitClick : public Loop, public ::testing::WithParamInterface<ExitClick> {};
}  // namespace

TEST_P(LoopExitClick, YesAreaLeavesAndAnyOtherClickOnlyCloses) {
    start(AUTO_HELP);                                  // auto help would take a stray click
    run(TO_TABLE + Script{key(KEY_ESCAPE), move(GetParam().x, GetParam().y), button(1), tick(), key('X')});
    EXPECT_EQ(gloop.gmessage.empty(), GetParam().leaves);
    if (GetParam().leaves) return;
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(gloop.gstate, "jigsaw");                        // the click went no further
}

INSTANTIATE_TEST_SUITE_P(Areas, LoopExitClick,
                         ::testing::Values(ExitClick{399, 269, true}, ExitClick{476, 319, true},
                                           ExitClick{477, 300, false}, ExitClick{400, 320, false},
                                           ExitClick{100, 100, false}));

TEST_F(Loop, EscapeInHelpOverTheTableAsksOverHelp) {
    start();
    run(TO_TABLE + Script{key('H'), key(KEY_ESCAPE), tick()});
    EXPECT_EQ(gloop.gstate, "help");
    EXPECT_EQ(gloop.gstate1, "jigsaw");
    EXPECT_EQ(gloop.gpop, "X");
    run({key(KEY_ESCAPE), key('X')});
    EXPECT_EQ(gloop.gmessage, "");
}

TEST_F(Loop, EscapeDuringAReplayAsksWhileThePiecesFlyOn) {
    start();
    run(TO_TABLE);
    gpuzzle.gpiece[2].x += 60;
    gpuzzle.gpiece[2].gp = 0;
    run({key('7'), key('7'), key('7'), tick(), key(KEY_ESCAPE), tick()});
    EXPECT_EQ(gloop.gstate, "anim");
    EXPECT_EQ(gloop.gpop, "X");
    EXPECT_EQ(ganim.ganim_state, 2);
}

TEST_F(Loop, TerminateRequestEndsTheProgramAtOnce) {
    start();
    run(TO_TABLE + Script{Event{EV_QUIT, 0, 0, 0}, key('X')});
    EXPECT_EQ(gloop.gmessage, "");
}

// ---- messages and keys --------------------------------------------------------------

TEST_F(Loop, F2ReportsTheWindowModeAndTheNextKeyClearsIt) {
    start();
    run(TO_TABLE + Script{key(KEY_F2), tick()});
    EXPECT_EQ(gloop.gmessage, "width:800 height:600 depth:0 freq:60");
    EXPECT_TRUE(message_shown());
    run({key('9'), tick()});
    EXPECT_EQ(gloop.gmessage, "");
    EXPECT_FALSE(message_shown());
}

TEST_F(Loop, XShowsTheTitleAndTheMakerAndAClickClearsIt) {
    start();
    run(TO_TABLE + Script{key('X'), tick()});
    EXPECT_EQ(gloop.gmessage, X_TEXT);
    EXPECT_TRUE(message_shown());
    run({button(3), tick()});
    EXPECT_EQ(gloop.gmessage, "");
}

TEST_F(Loop, EachKeyPressActsOnceHoweverLongItIsHeld) {
    start();
    // A held C: one press, the auto-repeat the platform reports while it is down, a release.
    run(TO_TABLE + Script{key('C'), key_repeat('C'), tick(), key_repeat('C'), key_repeat('C'), key_up('C'), tick()});
    EXPECT_EQ(gtable.gswatch_visible, 1);
    // Two presses are two commands.
    run({key('C'), key_up('C'), key('C'), tick()});
    EXPECT_EQ(gtable.gswatch_visible, 1);
    // The repeat of a held key is no key press: it neither clears the message, nor closes
    // the exit question, nor answers it.
    run({key('X'), key_repeat('X'), key_repeat('A'), tick()});
    EXPECT_EQ(gloop.gmessage, X_TEXT);
    run({key(KEY_ESCAPE), key_repeat(KEY_ESCAPE), key_repeat('C'), tick()});
    EXPECT_EQ(gloop.gpop, "X");
    EXPECT_EQ(gtable.gswatch_visible, 1);
    run({key('A'), key(KEY_ESCAPE), key_repeat(KEY_ESCAPE), key('X')});
    EXPECT_EQ(gloop.gmessage, X_TEXT);                        // the held Escape did not end the game
}

// Keys that have no command still are key presses: Alt, Caps Lock, the number pad (whose 7
// is not the command's 7), punctuation, and keys the scheme has no code for.
TEST_F(Loop, KeysWithoutACommandCloseTheQuestionAndClearWhatAnyKeyClears) {
    start();
    run(TO_TABLE);
    for (int32_t k : {(int32_t)KEY_LMENU, (int32_t)KEY_RMENU, (int32_t)KEY_CAPITAL, KEY_NUMPAD0 + 7, 106, 186, 191,
                      222, (int32_t)KEY_OTHER}) {
        SCOPED_TRACE(k);
        run({key(KEY_ESCAPE), key(k), key('X')});   // a second Escape would have ended the game
        EXPECT_EQ(gloop.gpop, "");
        EXPECT_EQ(gloop.gmessage, X_TEXT);
        run({key(k), tick()});
        EXPECT_EQ(gloop.gmessage, "");
        run({key('7'), key('7'), key(k), key('7'), tick()});
        EXPECT_EQ(gloop.g777, 1);
        EXPECT_EQ(gloop.gstate, "jigsaw");
        gtable.gtidy.k = 3;
        run({key(k), tick()});
        EXPECT_EQ(gtable.gtidy.k, 0);
    }
}

// Control let go while a wait other than the loop's took the events: the next left click
// picks up, it is not a right click.
TEST_F(Loop, ControlReleasedDuringAnotherWaitDoesNotStick) {
    struct Wait {
        const char* name;
        void (*run)();
    };
    const Wait waits[] = {
        {"error message", [] { error_exit("Unable to save to nowhere"); }},
        {"help zoom", [] {
             try {
                 zoom();   // a script that runs dry ends the program here
             } catch (const ProgramEnd&) {
             }
         }},
    };
    start();
    run(TO_TABLE);
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.name);
        run({key(KEY_LCONTROL), tick()});
        ASSERT_EQ(gloop.gcontrol, 1);
        script_events({key_up(KEY_LCONTROL), key('A')});
        w.run();
        run({button(1), tick()});
        EXPECT_EQ(gloop.gcontrol, 0);
        EXPECT_EQ(gloop.gright_click, 0);
    }
}

TEST_F(Loop, SevenThreeTimesFliesHomeWithoutAReplayButAnotherKeyBreaksTheCount) {
    start();
    run(TO_TABLE);                                      // the click also stopped the music
    gpuzzle.gpiece[2].x += 60;                                  // one piece taken off the picture
    gpuzzle.gpiece[2].gp = 0;
    gloop.gfinale = 0;                                        // as after a new puzzle is set up
    run({key('7'), key('7'), key('A'), key('7'), tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gloop.g777, 1);
    EXPECT_EQ(complete(), 0);

    run(Script{key('7'), key('7'), tick()} + ticks(600));
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gloop.g777, 0);
    EXPECT_EQ(gloop.gfinale, 1);
    EXPECT_EQ(complete(), 1);
    EXPECT_TRUE(pieces_home());
    EXPECT_FALSE(channel_playing(gshell.gmusic_chn));          // a replay would have started it
}

// The carried group is put down before the pieces fly home: the finished picture stays
// at its place, whatever the pointer does next.
TEST_F(Loop, SevenThreeTimesWhileCarryingLeavesThePictureAtHome) {
    start();
    run(TO_TABLE);
    gpuzzle.gpiece[2].x += 60;                                  // one piece taken off the picture
    gpuzzle.gpiece[2].gp = 0;
    run({move(385, 290), tick(), button(1), tick()});
    ASSERT_EQ(gtable.gmov, 1);                                 // the rest of the picture is carried                                 // the solved picture is carried
    run(Script{move(200, 150), tick(), key('7'), key('7'), key('7'), tick()} + ticks(600));
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gtable.gmov, 0);
    run({move(650, 500), tick(), button(1), tick(), move(100, 100), tick()});
    EXPECT_TRUE(pieces_home());
    EXPECT_EQ(complete(), 1);
}

TEST_F(Loop, FinishedPuzzleIsScatteredAndFliesTogetherOnce) {
    start();
    gloop.gfinale = 0;                                        // as after a new puzzle is set up
    run(TO_TABLE);
    EXPECT_EQ(gloop.gstate, "anim");                          // the solved table started the replay
    EXPECT_EQ(gloop.gfinale, 1);
    EXPECT_EQ(complete(), 0);
    EXPECT_TRUE(channel_playing(gshell.gmusic_chn));           // the music again
    run(ticks(600));
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(complete(), 1);
    EXPECT_EQ(gloop.gstart, 0);
}

// ---- a carried piece and the routes that leave the table ------------------------------
// A loose piece carried to (300, 200), or the whole picture carried turned by a quarter;
// then a route off the table (or one that finishes the puzzle). Every route puts the piece
// down where it lies: it is not carried into the other screen, and when the table is back
// the pointer no longer moves it.
struct CarryRoute {
    const char* what;
    bool picture;      // the whole picture is carried, turned: the route finishes it
    Script route;
    const char* state; // the state the route leads to
    Script back;       // back to the table
};
void PrintTo(const CarryRoute& c, std::ostream* os) { *os << c.what; }
class LoopCarry : public Loop, public ::testing::WithParamInterface<CarryRoute> {};

TEST_P(LoopCarry, LeavingTheTableOrFinishingPutsTheCarriedPieceDown) {
    const CarryRoute& c = GetParam();
    start();
    run(TO_TABLE);
    if (c.picture) {
        for (int32_t n = 1; n <= gpuzzle.gtot; n++) gpuzzle.gpiece[n].a = 1;
        align(1);
        gloop.gfinale = 0;                                   // as after a new puzzle is set up
        run({move(385, 290), tick(), button(1), tick(), move(300, 200), tick()});
        ASSERT_EQ(gtable.gmov, 1);
    } else {
        gpuzzle.gpiece[2].x += 60;                           // one piece taken off the picture
        gpuzzle.gpiece[2].gp = 0;
        run({move(480, 285), tick(), button(1), tick(), move(300, 200), tick()});
        ASSERT_EQ(gtable.gmov, 2);
        ASSERT_EQ(gpuzzle.gpiece[2].x, 300);
    }
    run(c.route);
    EXPECT_EQ(gloop.gstate, c.state);
    EXPECT_EQ(gtable.gmov, 0);
    run(c.back + Script{move(600, 450), tick(), button(1), tick(), move(650, 500), tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gtable.gmov, 0);
    if (c.picture) {
        EXPECT_TRUE(pieces_home());
        EXPECT_EQ(complete(), 1);
    } else {
        EXPECT_EQ(gpuzzle.gpiece[2].x, 300);
        EXPECT_EQ(gpuzzle.gpiece[2].y, 200);
    }
}

// Help page 0 (644 x 522) lies at (78, 39): its entry B at (93, 80), and (700, 580) is
// outside it, on no piece. From a browser, Escape leaves the exit question on the table;
// any other key closes it.
INSTANTIATE_TEST_SUITE_P(
    Routes, LoopCarry,
    ::testing::Values(
        CarryRoute{"right_clicks_turn_it_upright", true, {button(2), button(2), button(2), tick()}, "anim", ticks(600)},
        CarryRoute{"U_turns_it_upright", true, Script{key('U')} + ticks(3), "anim", ticks(600)},
        CarryRoute{"B", false, {key('B'), tick()}, "box", {key('J'), tick()}},
        CarryRoute{"help_entry_B", false, {key(KEY_F1), move(100, 90), tick(), button(1), tick()}, "box", {key('J'), tick()}},
        CarryRoute{"F1_then_a_click_beside_the_page", false, {key(KEY_F1), tick()}, "help", {move(700, 580), tick(), button(1), tick()}},
        CarryRoute{"H", false, {key('H'), tick()}, "help", {key('H'), tick()}},
        CarryRoute{"N", false, {key('N'), tick()}, "new1", {key(KEY_ESCAPE), key(KEY_OTHER), tick()}},
        CarryRoute{"K", false, {key('K'), tick()}, "delete1", {key(KEY_ESCAPE), key(KEY_OTHER), tick()}},
        CarryRoute{"L", false, {key('L'), tick()}, "jigsaw", {tick()}},   // no saved game: straight back
        CarryRoute{"I", false, {key('I'), tick()}, "prefer", {key(KEY_ESCAPE), tick()}}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- saving during a fly-together ---------------------------------------------------

// The replay has scattered the finished picture again; S saves it finished, with its own
// picture as the thumbnail, while the pieces fly on.
TEST_F(Loop, SaveDuringTheReplaySavesTheFinishedPicture) {
    start();
    gloop.gfinale = 0;                                        // as after a new puzzle is set up
    run(TO_TABLE + Script{tick(), key('S'), tick()});
    ASSERT_EQ(gloop.gstate, "anim");
    EXPECT_FALSE(pieces_home());                               // still flying
    std::string save = dir / "home/Library/Application Support/Tarrowind/Velmora/";
    std::vector<std::string> lines;
    std::string all = read_file(save + "0000quill.txt"), line;
    for (char ch : all)
        if (ch == '\n') lines.push_back(line), line.clear();
        else if (ch != '\r') line += ch;
    ASSERT_EQ(lines.size(), 4u * 7 + 5);
    for (int32_t n = 1; n <= 4; n++) {
        const std::string* p = &lines[(size_t)(n - 1) * 7];
        EXPECT_EQ(p[0], std::to_string(gpuzzle.gpiece[n].x0)) << n;
        EXPECT_EQ(p[1], std::to_string(gpuzzle.gpiece[n].y0)) << n;
        EXPECT_EQ(p[2], "0") << n;                             // upright
        EXPECT_EQ(p[4], "1") << n;                             // in the one group
    }
    PixelMap* thumb = load_pixmap(save + "0000quill.png");
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->w, 80);                                  // the puzzle's own picture, not a grab
    free_pixmap(thumb);
    run(ticks(600));
    EXPECT_TRUE(pieces_home());
}

// ---- clicks on the table ------------------------------------------------------------

TEST_F(Loop, AutoHelpOpensOnAClickNothingTakesAndTheNextClickCloses) {
    start(AUTO_HELP);
    run(TO_TABLE + Script{move(700, 550), button(1), tick()});
    EXPECT_EQ(gloop.gstate, "help");
    EXPECT_EQ(gloop.gstate1, "jigsaw");
    EXPECT_EQ(gloop.gmx, 700);
    EXPECT_EQ(gloop.gmy, 550);
    run({button(1), tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
}

TEST_F(Loop, ClickThatClosesHelpReachesTheSwatchUnderneath) {
    start();
    run(TO_TABLE + Script{key('C'), key('H'), move(10 + 5, 463 + 7), button(1), tick(), tick()});
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gshell.gred, 20);
    EXPECT_EQ(gshell.green, 56);
    EXPECT_EQ(gshell.gblue, 99);
    EXPECT_EQ(frame_pixel(700, 100), 0x143863u);        // the table in its new colour
}

TEST_F(Loop, CarriedPreviewFollowsThePointerSampledBeforeEachWait) {
    start();
    run(TO_TABLE + Script{key('P'), move(20, 20), button(1), tick(), move(200, 150)});
    EXPECT_EQ(gpuzzle.gpic_carrying, 1);
    EXPECT_EQ(gpuzzle.gpic_x, 10);                              // the move is seen by the next pass
    run({tick()});
    EXPECT_EQ(gpuzzle.gpic_x, 190);
    EXPECT_EQ(gpuzzle.gpic_y, 140);
    run({tick(), button(1), tick()});
    EXPECT_EQ(gpuzzle.gpic_carrying, 0);
}

// ---- sleeping on a still table --------------------------------------------------------

namespace {

// What a scripted game showed and left: a hash of every frame presented, in order, and
// the saved game's lines.
struct Played {
    std::vector<uint64_t> frames;
    std::string saved;
    int32_t dropped = 0;
};

Played* g_played = nullptr;          // the game the pass hook records into
int32_t g_presented_seen = 0;

void record_frame() {
    if (frames_presented() == g_presented_seen) return;
    g_presented_seen = frames_presented();
    PixelMap* pm = grab_frame(0, 0, display_width(), display_height());
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : pm->rgba) h = (h ^ b) * 1099511628211ull;
    free_pixmap(pm);
    g_played->frames.push_back(h);
}

void place_piece(int32_t n, int32_t x, int32_t y, int32_t a) {
    gpuzzle.gpiece[n].x = x;
    gpuzzle.gpiece[n].y = y;
    gpuzzle.gpiece[n].a = a;
    gpuzzle.gpiece[n].gp = 0;
}

// Picks up the piece under (x, y) and puts it down at (tx, ty), with passes between
// the moves as a hand would give them.
Script carry(int32_t x, int32_t y, int32_t tx, int32_t ty) {
    return Script{move(x, y), tick(), button(1), tick(), move((x + tx) / 2, (y + ty) / 2), tick(),
                  move(tx, ty), tick(), tick(), button(1)} + ticks(5);
}

}  // namespace

// The same game played with a pass every tick and with the loop sleeping whenever a
// pass could change nothing: the start animation, a piece carried and joined, a message,
// the straightening, the completion replay and a save. Every frame shown and the saved
// game are the same; the sleeping game dropped ticks on the still table between.
class LoopSleep : public Loop {
protected:
    Played play(bool sleep) {
        Played p;
        g_played = &p;
        g_presented_seen = frames_presented();
        allow_tick_hold(sleep);
        delete_tree(dir / "home");
        start(NO_AUTO_HELP);
        gloop.gpass_hook = record_frame;
        run(ticks(600));                                     // the whole start animation, then still
        gloop.gfinale = 0;                                   // a puzzle to finish, its replay due
        place_piece(1, 100, 100, 0);
        place_piece(2, 200, 100, 0);
        place_piece(3, 100, 300, 0);
        place_piece(4, 300, 300, 1);
        gpuzzle.gp_curr = 0;
        run(ticks(10) + carry(100, 100, 160, 100)              // 1 beside 2: a join
            + Script{key('X')} + ticks(20) + Script{move(700, 500), tick(), button(1)} + ticks(20)   // a message
            + Script{key('U')} + ticks(30)                    // 4 turned upright, a tick at a time
            + carry(100, 300, 160, 130) + carry(300, 300, 200, 130)   // 3 and 4: the picture is whole
            + ticks(600) + Script{key('S')} + ticks(20));
        p.saved = read_file(gshell.gsave_dir + gpuzzle.gname + ".txt");
        p.dropped = ticks_dropped();
        gloop.gpass_hook = nullptr;
        g_played = nullptr;
        allow_tick_hold(true);
        return p;
    }
};

TEST_F(LoopSleep, SleepingGameShowsAndSavesWhatTheTickingGameDoes) {
    Played ticking = play(false);
    int32_t dropped0 = ticks_dropped();
    Played sleeping = play(true);
    EXPECT_EQ(ticking.dropped, dropped0);                    // none while the hold was not allowed
    EXPECT_GT(sleeping.dropped - dropped0, 60);              // the still stretches slept
    EXPECT_EQ(gpuzzle.gtot, 4);
    EXPECT_EQ(complete(), 1);
    EXPECT_EQ(gloop.gfinale, 1);                             // the replay ran
    ASSERT_FALSE(sleeping.saved.empty());
    EXPECT_EQ(sleeping.saved, ticking.saved);
    EXPECT_GT(ticking.frames.size(), 200u);
    EXPECT_EQ(sleeping.frames, ticking.frames);
}

namespace {

std::atomic<int32_t> g_passes{0};
std::atomic<int32_t> g_message_pass{0};     // the pass that first showed a message

void count_pass() {
    int32_t n = ++g_passes;
    if (!gloop.gmessage.empty() && g_message_pass == 0) g_message_pass = n;
}

// From another thread: waits until the loop has made no pass for 150 ms (at most 3 s, a
// loaded machine takes longer to draw its first frames) and gives the passes so far.
int32_t settled_passes() {
    int32_t last = -1;
    for (int32_t i = 0; i < 20 && g_passes != last; i++) {
        last = g_passes;
        delay_ms(150);
    }
    return g_passes;
}

}  // namespace

// The real event source with the game's 50 Hz timer, on a still table: in a window
// (sleeping on the X connection) and without one (on the queue).
class LoopAsleep : public Loop, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == BACKEND_SOFTWARE_WINDOW && (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")))
            GTEST_SKIP() << "needs an X display";
        start(NO_AUTO_HELP);
        run(TO_TABLE);
        gfx_set_backend(GetParam());
        screen_set();
        script_end();
        start_timer(50);
        g_passes = 0;
        g_message_pass = 0;
        gloop.gpass_hook = count_pass;
    }
    void TearDown() override {
        gloop.gpass_hook = nullptr;
        platform_reset();
        Loop::TearDown();
    }
    // The loop on the real event source until the program ends.
    static void run_real_loop() {
        try {
            main_loop();
        } catch (const ProgramEnd&) {
        }
    }
};

// No pass at all for 2 s once the table has settled; a key posted then is handled in the
// very next pass, its message drawn and kept while the loop sleeps again.
TEST_P(LoopAsleep, StillTableMakesNoPassesAndAKeyWakesItAtOnce) {
    int32_t settled = 0, still = 0, key_at = 0;
    std::thread hand([&] {
        settled = settled_passes();
        delay_ms(2000);
        still = g_passes - settled;
        key_at = g_passes;
        post_event(Event{EV_KEY_DOWN, 'X', 0, 0});
        delay_ms(500);
        post_event(Event{EV_QUIT, 0, 0, 0});
    });
    run_real_loop();
    hand.join();
    EXPECT_GT(settled, 0);
    EXPECT_EQ(still, 0);                                  // no tick woke the loop
    EXPECT_EQ(g_message_pass, key_at + 1);                // the key's own pass, with no tick before it
    EXPECT_LE(g_passes - g_message_pass, 3);              // then asleep again
    EXPECT_EQ(gloop.gmessage, X_TEXT);
    EXPECT_TRUE(message_shown());                         // still on screen
}

// Pointer moves over the scattered, still table: in a window, where the pointer is the
// system's and the table's frame does not read it, they cost no pass, only the pointer's
// sample; without one the game draws the pointer and each move is a pass. Either way a
// click after them picks up the piece under the last move, which the pass that takes the
// click reads from that sample.
TEST_P(LoopAsleep, PointerMovesOverTheStillTableKeepTheirSampleForTheClick) {
    PixelMap* arrow = create_pixmap(4, 4);
    for (int32_t i = 0; i < 4; i++) write_pixel(arrow, i, i, 0xFFFFFFFFu);
    gshell.gpointer = image_from_pixmap(arrow, 0);        // the test data has no pointer image
    free_pixmap(arrow);
    seed_rnd(5);
    shuffle();
    int32_t top = gpuzzle.gz[gpuzzle.gtot];
    int32_t px = gpuzzle.gpiece[top].x, py = gpuzzle.gpiece[top].y;
    int32_t settled = 0, moving = 0;
    std::thread hand([&] {
        settled = settled_passes();
        for (int32_t i = 0; i < 20; i++) {
            post_event(Event{EV_MOUSE_MOVE, 0, px + 40 - 2 * i, py + 30 - i});
            delay_ms(5);
        }
        post_event(Event{EV_MOUSE_MOVE, 0, px, py});
        delay_ms(200);
        moving = g_passes - settled;
        post_event(Event{EV_MOUSE_DOWN, 1, px, py});
        delay_ms(200);
        post_event(Event{EV_QUIT, 0, 0, 0});
    });
    run_real_loop();
    hand.join();
    EXPECT_GT(settled, 0);
    if (GetParam() == BACKEND_SOFTWARE_WINDOW) EXPECT_EQ(moving, 0);
    else EXPECT_GT(moving, 0);
    EXPECT_EQ(gloop.g_mx, px);
    EXPECT_EQ(gtable.gmov, top);                          // the click found the piece under the pointer
}

// A terminate signal wakes the sleeping wait at once and ends the program; a quit is
// posted after 5 s only so that a failing run ends too.
TEST_P(LoopAsleep, TerminateSignalEndsTheSleepingLoop) {
    if (GetParam() != BACKEND_SOFTWARE_WINDOW) GTEST_SKIP() << "signals reach the game through the window system";
    struct sigaction old {};
    sigaction(SIGTERM, nullptr, &old);
    if (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN) GTEST_SKIP() << "no handler turns SIGTERM into a quit";
    std::atomic<bool> ended{false}, fell_back{false};
    std::thread hand([&] {
        delay_ms(500);
        kill(getpid(), SIGTERM);
        for (int32_t i = 0; i < 100 && !ended; i++) delay_ms(50);
        if (!ended) {
            fell_back = true;
            post_event(Event{EV_QUIT, 0, 0, 0});
        }
    });
    run_real_loop();
    ended = true;
    hand.join();
    EXPECT_FALSE(fell_back) << "the signal did not end the sleep";
    EXPECT_LT(g_passes, 10);                             // asleep until the signal
}

INSTANTIATE_TEST_SUITE_P(Waits, LoopAsleep, ::testing::Values(BACKEND_SOFTWARE, BACKEND_SOFTWARE_WINDOW));
