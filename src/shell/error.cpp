// SPDX-License-Identifier: GPL-3.0-or-later
// shell/error.cpp — the one way a failure is shown to the player.
#include "shell/error.h"

#include <cstdio>
#include <vector>

#include "platform/gfx.h"
#include "platform/input.h"
#include "shell/screen.h"
#include "shell/state.h"

// Shows a failure white on black in the middle of the screen, wrapped to its width, and
// waits for a key. Before the display exists (the save folder is made first) a window is
// opened for it. The message goes to standard error too. The key stays in the event
// queue, so the main loop handles it as an ordinary press; so does a close of the window.
void error_exit(const std::string& msg) {
    std::string s = msg + " - press any key";
    std::fprintf(stderr, "%s\n", msg.c_str());
    if (screen_width() <= 0) open_display(800, 600, 0, 60);
    set_clear_colour(0, 0, 0);
    set_viewport(0, 0, screen_width(), screen_height());
    cls();
    set_font(gshell.gfont2);
    set_colour(255, 255, 255);
    set_blend(BLEND_ALPHA);
    std::vector<std::string> lines = wrap_text(s, screen_width() - 20);
    int32_t lh = text_height(s);
    int32_t y = screen_height() / 2 - ((int32_t)lines.size() - 1) * lh / 2;
    for (const std::string& line : lines) {
        draw_text(line, (float)((screen_width() - text_width(line)) / 2), (float)y);
        y += lh;
    }
    present();
    // Without a display there is no keyboard either: nobody could answer.
    if (gfx_backend() == BACKEND_SOFTWARE && !scripting()) return;
    wait_key();
}
