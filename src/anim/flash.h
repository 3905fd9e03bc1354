// SPDX-License-Identifier: GPL-3.0-or-later
// anim/flash.h — the celebration text written in sparks over the finished picture.
//
// The loop calls flash at the end of a replay of the puzzle "4975red_mixer". The show
// blocks and takes no event; only a quit cuts it short. The picture turns dark blue, each
// character bursts from a seven-frame spark and fades in, pale yellow, and the finished
// line stays five seconds. The font and the spark frames are loaded afresh for every
// show and are not checked for presence: a missing font writes in the built-in one, a
// missing frame draws nothing.
#pragma once
#include <cstdint>
#include <string>

// Runs the whole show for text: about half a second per character other than a space,
// then five seconds.
namespace vm {
void flash(const std::string& text);
}
// One character's spark and fade-in, centred on (x, y); returns its width in the current
// font, also for a space, which is neither drawn nor waited for.
int32_t flash1(char c, int32_t x, int32_t y);

// The show's clock (gflash_clock, gflash_delay) is in the animations' record, anim/state.h.
