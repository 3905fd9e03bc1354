// shell/error.cpp — the one way a failure is shown to the player.
#include "shell/error.h"

#include "platform/gfx.h"
#include "platform/input.h"
#include "shell/screen.h"
#include "shell/state.h"

// Shows a failure white on black in the middle of the screen and waits for a key. The
// key stays in the event queue, so the main loop handles it as an ordinary press.
void error_exit(const std::string& msg) {
    std::string s = msg + " - press any key";
    set_clear_colour(0, 0, 0);
    set_viewport(0, 0, screen_width(), screen_height());
    cls();
    set_font(gshell.gfont2);
    set_colour(255, 255, 255);
    set_blend(BLEND_ALPHA);
    draw_text(s, (float)((screen_width() - text_width(s)) / 2), (float)(screen_height() / 2));
    present();
    wait_key();
}
