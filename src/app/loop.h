// SPDX-License-Identifier: GPL-3.0-or-later
// app/loop.h — the main loop: one frame per event, the game states and the command keys.
//
// Each pass calls the state function of gstate, draws the message, the pop-up and the
// pointer, presents the frame, samples the pointer, settles a click nobody took, starts
// the completion replay, then waits for exactly one event and routes it. The loop's
// flags, clicks and pointer samples are the record gloop (shell/state.h), below every
// subsystem, because every screen reads them.
#pragma once
#include <string>

// The maker's web address shown by the X key; a value of the installation.
extern const std::string gweb;

// Runs the game from its current state until the program ends (end_program throws
// ProgramEnd, which main() and the tests catch). Called once by run_game.
[[noreturn]] void main_loop();

// gloop.gpass_hook (shell/state.h), when set, is called every pass right before the wait
// for its event (the soak checks the table there).
//
// gloop.gfirst_frame_hook (shell/state.h) is called once, right after the first frame of
// the state "anim" is presented; the start-up benchmark's build of the game sets it (see
// main_game.cpp).

