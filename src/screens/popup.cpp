// SPDX-License-Identifier: GPL-3.0-or-later
// screens/popup.cpp — the pop-up panel and the helpers for centred images.
//
// A panel is drawn centred over whatever screen is shown, takes every left click while
// it is up, and runs its command when the click lands in its yes area. Right clicks pass
// it by.
#include "screens/popup.h"

#include <string>

#include "browser/browser.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "saves/reload.h"
#include "saves/saves.h"
#include "screens/photo.h"
#include "screens/state.h"
#include "shell/flow.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/pickup.h"

// One panel: its code in gpop, its image, its yes area (inclusive, from the panel's
// top-left corner) and the command a click there runs.
struct popup_type {
    const char* code;
    Image* const* img;
    int32_t x1, y1, x2, y2;
    void (*command)();
};

static void exit_yes() { quit_game(); }

static const popup_type POPUPS[] = {
    {"D", &gscreens.gdo_new_img, 154, 68, 239, 99, dont_look_first},     // the first puzzle not yet saved
    {"Q", &gscreens.gquick_pick_img, 154, 68, 239, 99, quick_pick},      // a random puzzle
    {"R", &gscreens.greload_img, 154, 68, 239, 99, reload},              // this puzzle from a fresh scatter
    {"=", &gscreens.gfetch_img, 154, 68, 239, 99, fetch_working_on},     // the puzzle saved last
    {"X", &gscreens.gexit_img, 149, 29, 226, 79, exit_yes},              // leave the game
};

// The panel shown, nullptr when gpop names none.
static const popup_type* shown_popup() {
    for (const popup_type& p : POPUPS)
        if (gloop.gpop == p.code) return &p;
    return nullptr;
}

static int32_t centre_x(const Image* img) { return (screen_width() - image_width(img)) / 2; }
static int32_t centre_y(const Image* img) { return (screen_height() - image_height(img)) / 2; }

// The help pages, the preferences screen and the panels are drawn this way; the shadow
// is the image itself, darkened and half transparent, 7 pixels down and right.
void centre_draw(const Image* img, int32_t shadow) {
    int32_t x = centre_x(img), y = centre_y(img);
    if (shadow != 0) {
        Blend old = get_blend();
        set_blend(BLEND_ALPHA);
        set_alpha(0.5f);
        set_colour(0, 0, 0);
        draw_image(img, (float)(x + 7), (float)(y + 7));
        set_colour(255, 255, 255);
        set_alpha(1.0f);
        set_blend(old);
    }
    draw_image(img, (float)x, (float)y);
}

// Reads the live pointer, so a click is tested where it happened.
int32_t cmouse_in(const Image* img, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t x = centre_x(img), y = centre_y(img);
    int32_t px = mouse_x(), py = mouse_y();
    return (px >= x + x1 && px <= x + x2 && py >= y + y1 && py <= y + y2) ? 1 : 0;
}

// Called by the loop after the state's drawing and the message, so the panel lies over
// every screen and under the pointer.
void pop_display() {
    if (gloop.gpop == "P") photo_display();   // the picture question draws its own panel
    else if (const popup_type* p = shown_popup()) centre_draw(*p->img, 1);
}

// Called by the loop after each event that leaves a left click pending. The screen
// underneath never sees a click while a panel is up; the click closes the panel.
void pop_check() {
    if (gloop.gpop == "P") return photo_click();
    const popup_type* p = shown_popup();
    if (p == nullptr) return;
    take_left_click();
    if (cmouse_in(*p->img, p->x1, p->y1, p->x2, p->y2) != 0) p->command();
    close_pop();
}

// A carried piece is let go where it is: the question may replace the puzzle under it.
void pop_open(const char* code) {
    show_pop(code);
    put_down_carried();
}

void pop_toggle(const char* code) {
    if (gloop.gpop == code) close_pop();
    else pop_open(code);
}

// Called by the loop last for every key press, after the key's own command: any key but
// the panel's own closes it.
void pop_key(int32_t k) {
    if (k != 'D' && gloop.gpop == "D") close_pop();
    if (k != 'Q' && gloop.gpop == "Q") close_pop();
    if (k != 'R' && gloop.gpop == "R") close_pop();
    if (k != KEY_EQUALS && gloop.gpop == "=") close_pop();
    if (k != KEY_ESCAPE && gloop.gpop == "X") close_pop();
}
