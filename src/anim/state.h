// SPDX-License-Identifier: GPL-3.0-or-later
// anim/state.h — the animations' state: the flying pieces and the stage of the
// fly-together, and the clocks of both shows (tests put in clocks of their own).
// anim_reset deletes the flight records and puts a fresh record back.
#pragma once
#include <cstdint>

#include "platform/input.h"

// One flying piece.
struct piece_anim_type {
    float x1 = 0, y1 = 0;   // where it is now
    float x2 = 0, y2 = 0;   // its home
    float dx = 0, dy = 0;   // movement per step
    int32_t anim = 0;       // 1 while flying, 0 once home
};

constexpr int32_t ANIM_SLOTS = 301;   // indexed by piece number, slot 0 unused

struct anim_state {
    piece_anim_type* gpce_anim[ANIM_SLOTS] = {};   // created together on anim's first call; owned
    int32_t ganim_state = 1;           // 1 set up, 2 flying, 3 place, 4 done; wow and title set 1, anim moves it on
    uint32_t ganim_ms = 0;             // set-up time + ganim_delay; set by anim's set-up
    int32_t ganim_int = 0;             // the run was cut short by a click; set by anim
    uint32_t (*ganim_clock)() = millisecs;   // the flight's millisecond clock
    // The celebration's clock: every wait measures with gflash_clock and sleeps with
    // gflash_delay, so a test's clock that only moves when slept on runs a twenty-second
    // show at once. The game's sleep ends early on a quit, which then ends the show.
    uint32_t (*gflash_clock)() = millisecs;
    void (*gflash_delay)(uint32_t ms) = delay_unless_quit;

    // Field by field; the reset test holds a record against a freshly constructed one.
    bool operator==(const anim_state&) const = default;
};
extern anim_state ganim;

void anim_reset();
