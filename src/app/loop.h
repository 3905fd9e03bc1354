// app/loop.h — the main loop: one frame per event, the game states and the command keys.
//
// Each pass calls the state function of gstate, draws the message, the pop-up and the
// pointer, presents the frame, samples the pointer, settles a click nobody took, starts
// the completion replay, then waits for exactly one event and routes it. The loop's
// flags themselves (gstate, gstate1, gpop, gmessage, gstart, gfinale, g777, ...) live in
// app/app.h, the click and pointer globals in puzzle/model.h.
#pragma once
#include <string>

// The maker's web address shown by the X key; a value of the installation.
extern const std::string gweb;

// Runs the game from its current state until the program ends (end_program throws
// ProgramEnd, which main() and the tests catch). Called once by run_game.
[[noreturn]] void main_loop();

void loop_reset();

// Called once, right after the first frame of the state "anim" is presented, when set;
// nullptr in the game. The start-up benchmark's build of the game sets it to time that
// moment (see main_game.cpp).
extern void (*gfirst_frame_hook)();
