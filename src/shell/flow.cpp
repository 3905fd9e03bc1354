// SPDX-License-Identifier: GPL-3.0-or-later
// shell/flow.cpp — the verbs on the loop's record.
#include "shell/flow.h"

#include "shell/state.h"

void go_to_state(const std::string& state) { gloop.gstate = state; }

void take_left_click() { gloop.gleft_click = 0; }
void take_right_click() { gloop.gright_click = 0; }
void show_message(const std::string& text) { gloop.gmessage = text; }
void show_pop(const std::string& code) { gloop.gpop = code; }
// An empty code means no panel, which shown_popup then matches against none of its codes.
void close_pop() { gloop.gpop = ""; }
// Zeroing gfinale lets this puzzle's next finish play its replay again.
void celebrate_next_finish() { gloop.gfinale = 0; }

void show_start_hint(const std::string& back_line, const std::string& mouse_line) {
    gloop.gstart_message = 1;
    gloop.gstart_back = back_line;
    // An empty mouse line keeps whichever line was set before instead of clearing it.
    if (!mouse_line.empty()) gloop.gstart_mouse = mouse_line;
}
