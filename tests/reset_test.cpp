// SPDX-License-Identifier: GPL-3.0-or-later
// reset_all_globals after a real session: every state record comes back equal to a freshly
// constructed one, whatever the loop, the screens and the test clocks left in it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "anim/state.h"
#include "app/reset_all.h"
#include "app/startup.h"
#include "boxes/state.h"
#include "browser/state.h"
#include "puzzle/state.h"
#include "saves/state.h"
#include "screens/state.h"
#include "shell/state.h"
#include "table/state.h"
#include "test_support.h"

namespace {

uint32_t frozen_clock() { return 1234; }
void no_delay(uint32_t) {}

// Each record against a fresh one; the name says which record differs.
void expect_records_fresh(bool fresh) {
    EXPECT_EQ(gshell == shell_state{}, fresh) << "gshell";
    EXPECT_EQ(gloop == loop_state{}, fresh) << "gloop";
    EXPECT_EQ(gpuzzle == puzzle_state{}, fresh) << "gpuzzle";
    EXPECT_EQ(gtable == table_state{}, fresh) << "gtable";
    EXPECT_EQ(gboxes == boxes_state{}, fresh) << "gboxes";
    EXPECT_EQ(gbrowser == browser_state{}, fresh) << "gbrowser";
    EXPECT_EQ(gscreens == screens_state{}, fresh) << "gscreens";
    EXPECT_EQ(ganim == anim_state{}, fresh) << "ganim";
    EXPECT_EQ(gsaves == saves_state{}, fresh) << "gsaves";
}

TEST(ResetAll, EveryRecordIsFreshAfterASession) {
    TempDir dir;
    std::string old_home = get_env("HOME");
    fresh_game();
    setenv("HOME", (dir / "home").c_str(), 1);
    create_dir(dir / "home");
    write_fixture_quill(dir / "data/");
    gshell.gdata = dir / "data/";
    gshell.gshared_root = dir / "Shared";
    startup();
    stop_timer();
    seed_rnd(3);
    ganim.ganim_clock = frozen_clock;     // the clocks a failing test could leave behind
    ganim.gflash_clock = frozen_clock;
    ganim.gflash_delay = no_delay;

    // Through the start run to the table, then a piece carried, the swatch and preview
    // shown, a tidy, the box screen with box 3 current and a colour sorting, the pop-up
    // closed by N, and the page of new puzzles with its help page.
    run_main_loop({tick(), Event{EV_MOUSE_DOWN, 1, 0, 0}, tick(), key('C'), key('P'),
                   Event{EV_MOUSE_MOVE, 0, 380, 285}, Event{EV_MOUSE_DOWN, 1, 0, 0}, tick(), key('T'),
                   key('U'), tick(), tick(), key('B'), key('3'), key('M'), tick(), key(KEY_ESCAPE), tick(),
                   key('N'), key('N'), tick(), key('H'), tick()});
    expect_records_fresh(false);

    reset_all_globals();
    expect_records_fresh(true);
    EXPECT_EQ(ganim.gflash_clock(), millisecs()) << "the celebration's clock is the platform's again";
    setenv("HOME", old_home.c_str(), 1);
}

}  // namespace
