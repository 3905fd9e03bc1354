// SPDX-License-Identifier: GPL-3.0-or-later
// The fly-together: set-up, one step per call, the pause window, the place step, the
// click that cuts a run short, and the start hint.
#include <gtest/gtest.h>

#include "anim/anim.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/table.h"
#include "test_support.h"

namespace {

// n pieces without pictures (the flight needs none), lying at (x, y) with home (x0, y0).
void piece_at(int32_t n, int32_t x, int32_t y, int32_t x0, int32_t y0) {
    piece_type& p = gpuzzle.gpiece[n];
    p.x = x; p.y = y; p.x0 = x0; p.y0 = y0; p.a = 3; p.visible = 1;
    gpuzzle.gz[n] = n;
    if (n > gpuzzle.gtot) gpuzzle.gtot = n;
}

// A fresh run: set-up done, flight about to begin.
void set_up_run() {
    ganim.ganim_state = 1;
    anim();
    ASSERT_EQ(ganim.ganim_state, 2);
}

// Calls anim until it leaves the flight; gives the number of calls.
int32_t fly_out(int32_t limit) {
    int32_t calls = 0;
    while (ganim.ganim_state == 2 && calls < limit) {
        anim();
        calls++;
    }
    return calls;
}

}  // namespace

TEST(Anim, SetUpTurnsThePiecesUprightAndAimsThemHome) {
    fresh_game();
    piece_at(1, 100, 50, 300, 250);
    set_up_run();
    EXPECT_EQ(gpuzzle.gpiece[1].a, 0);
    ASSERT_NE(ganim.gpce_anim[1], nullptr);
    EXPECT_NE(ganim.gpce_anim[300], nullptr);             // every record is made at once
    EXPECT_EQ(ganim.gpce_anim[1]->anim, 1);
    EXPECT_FLOAT_EQ(ganim.gpce_anim[1]->dx, 1.0f);
    EXPECT_FLOAT_EQ(ganim.gpce_anim[1]->dy, 1.0f);
    EXPECT_EQ(ganim.ganim_int, 0);
}

TEST(Anim, FlightPositionsAreTruncatedTowardZero) {
    fresh_game();
    piece_at(1, 10, -5, 7, 5);                      // left by 3, down by 10
    set_up_run();
    anim();
    EXPECT_EQ(gpuzzle.gpiece[1].x, 9);                      // 9.985: rounding would give 10
    EXPECT_EQ(gpuzzle.gpiece[1].y, -4);                     // -4.95: flooring would give -5
}

TEST(Anim, PieceAlreadyHomeStopsAtTheFirstStepWhileOthersFlyOn) {
    fresh_game();
    piece_at(1, 200, 200, 200, 200);
    piece_at(2, 0, 0, 400, 300);
    set_up_run();
    anim();
    EXPECT_EQ(ganim.gpce_anim[1]->anim, 0);
    EXPECT_EQ(ganim.gpce_anim[2]->anim, 1);
    EXPECT_EQ(ganim.ganim_state, 2);
}

TEST(Anim, RunEndsWithEveryPieceExactlyHomeInOneGroup) {
    fresh_game();
    piece_at(1, 700, 20, 313, 257);
    piece_at(2, 5, 590, 353, 257);
    gpuzzle.gpiece[2].gp = 7;
    set_up_run();
    int32_t calls = fly_out(100000000);   // a pause window is spun through
    EXPECT_GE(calls, 201);                          // 200 steps, then one that finds none moving
    EXPECT_EQ(ganim.ganim_state, 3);
    anim();
    EXPECT_EQ(ganim.ganim_state, 4);
    EXPECT_EQ(complete(), 1);
    EXPECT_EQ(gpuzzle.gpiece[1].x, 313);
    EXPECT_EQ(gpuzzle.gpiece[2].y, 257);
}

TEST(Anim, RunWithoutPiecesGoesStraightToDone) {
    fresh_game();
    set_up_run();
    fly_out(100000000);
    EXPECT_EQ(ganim.ganim_state, 3);
    anim();
    EXPECT_EQ(ganim.ganim_state, 4);
}

TEST(Anim, ClickPendingAtTheFirstCallSkipsSetUpAndFlight) {
    fresh_game();
    piece_at(1, 10, 10, 300, 300);
    piece_at(2, 700, 500, 340, 300);
    ganim.ganim_state = 1;
    gloop.gleft_click = 1;
    anim();
    EXPECT_EQ(ganim.ganim_state, 4);
    EXPECT_EQ(ganim.ganim_int, 1);
    EXPECT_EQ(gloop.gleft_click, 0);
    EXPECT_EQ(complete(), 1);
}

TEST(Anim, ClickDuringTheFlightPlacesEverythingAtOnce) {
    fresh_game();
    piece_at(1, 10, 10, 300, 300);
    set_up_run();
    anim();
    gloop.gleft_click = 1;
    anim();
    EXPECT_EQ(ganim.ganim_state, 4);
    EXPECT_EQ(gpuzzle.gpiece[1].x, 300);
    EXPECT_EQ(ganim.ganim_int, 1);
}

// The pause: a call between one and two delays after set-up makes no step.
namespace {
struct PauseCase { int32_t ms_from_mark; bool steps; };
class AnimPause : public ::testing::TestWithParam<PauseCase> {};
}  // namespace

TEST_P(AnimPause, OnlyTheWindowAfterTheMarkHolds) {
    fresh_game();
    piece_at(1, 0, 0, 400, 0);
    set_up_run();
    static uint32_t now;
    now = 100000;
    ganim.ganim_clock = [] { return now; };
    ganim.ganim_ms = (uint32_t)((int64_t)now - GetParam().ms_from_mark);
    anim();
    ganim.ganim_clock = millisecs;
    EXPECT_EQ(gpuzzle.gpiece[1].x != 0, GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Window, AnimPause,
                         ::testing::Values(PauseCase{-500, true}, PauseCase{2, false}, PauseCase{12, false},
                                           PauseCase{200, true}));

// The hint needs both the preference and the start flag. Its panel is half cyan, so its
// green is at least half even over the dark red table.
namespace {
struct AnimHintCase { int32_t popup, due; bool shown; };
class AnimHint : public ::testing::TestWithParam<AnimHintCase> {};
}  // namespace

TEST_P(AnimHint, ShowsOverTheTableOnlyWhenDueAndWanted) {
    fresh_game();
    gshell.gred = 115; gshell.green = 8; gshell.gblue = 33;
    gshell.ghelp_popup = GetParam().popup;
    gloop.gstart_message = GetParam().due;
    display();
    PixelMap* pm = grab_frame(0, 300, 800, 1);
    int32_t bright = 0;
    for (int32_t x = 0; x < 800; x++) bright += ((read_pixel(pm, x, 0) >> 8) & 0xFF) >= 127;
    free_pixmap(pm);
    EXPECT_EQ(bright > 100, GetParam().shown) << bright;
}

INSTANTIATE_TEST_SUITE_P(Flags, AnimHint,
                         ::testing::Values(AnimHintCase{1, 1, true}, AnimHintCase{0, 1, false}, AnimHintCase{1, 0, false}));
