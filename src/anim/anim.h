// SPDX-License-Identifier: GPL-3.0-or-later
// anim/anim.h — the fly-together: every piece glides in a straight line from where it
// lies to its home, one step per pass of the main loop, and the puzzle ends solved.
// Started by title (the start-up run), by wow (the 7-7-7 command, the completion replay).
#pragma once
#include <cstdint>

#include "anim/state.h"

constexpr int32_t ganim_k = 200;      // flight steps
constexpr int32_t ganim_delay = 20;   // length of the pause window, ms

void anim();            // the state "anim": one step of the run per call
// The next pass of the loop starts the fly-together from where the pieces lie: all(),
// then the state "anim" from its set-up. The 7-7-7 command and the completion replay.
void wow();
// The state "title", the first pass of the loop: the first puzzle flies together with
// the start hint over it.
void title();
