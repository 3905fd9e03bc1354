// SPDX-License-Identifier: GPL-3.0-or-later
// shell/flow.h — the verbs by which the screens move the game along: the loop's record
// (shell/state.h) is written by the loop itself (app/) and, from every other folder, only
// through these.
#pragma once
#include <cstdint>
#include <string>

void go_to_state(const std::string& state);   // the screen of the next pass
void take_left_click();                       // the pending left click is used up
void take_right_click();                      // the pending right click is used up
void show_message(const std::string& text);   // the message drawn over every frame until a key or button
void show_pop(const std::string& code);       // the pop-up question `code` ("D", "Q", "R", "=", "X")
void close_pop();                             // no pop-up
void celebrate_next_finish();                 // the next finish of this puzzle gets its replay
// The start hint, shown over the title's fly-together, with its further lines ("" = none).
void show_start_hint(const std::string& back_line, const std::string& mouse_line);
