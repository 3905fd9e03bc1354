// SPDX-License-Identifier: GPL-3.0-or-later
// screens/prefer.cpp — the preferences screen.
//
// gauto_helpk (the first working copy) doubles as the marker of the working copies: -1 until they are loaded,
// and again after a cancel, so the next opening shows the live settings afresh.
#include "screens/prefer.h"

#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "screens/popup.h"
#include "screens/state.h"
#include "shell/flow.h"
#include "shell/prefs.h"
#include "shell/screen.h"
#include "shell/state.h"

// Offsets from the panel's top-left corner; all bounds are inclusive.
static const int32_t ROW_TOP = 44, ROW_STEP = 56, YES_X = 400, NO_DX = 62;
static const int32_t ACCEPT_X1 = 202, ACCEPT_X2 = 256, CANCEL_X1 = 273, CANCEL_X2 = 348;
static const int32_t BUTTONS_Y1 = 443, BUTTONS_Y2 = 476;

// Rows 1 to 5 edit working copies, which take effect at Accept; rows 6 and 7 the live
// settings, at once.
static int32_t* const COPIES[6] = {nullptr, &gscreens.gauto_helpk, &gscreens.gfull_screenk, &gscreens.gsoundk,
                                   &gscreens.gwindowk, &gscreens.ghelp_popupk};

static int32_t row_value(int32_t r) {
    if (r <= 5) return *COPIES[r];
    return r == 6 ? gshell.gsave : gshell.gbgd_save;
}

// Keeping the table colour takes it now, so new puzzles get it even when the screen is
// then cancelled.
static void set_row(int32_t r, int32_t v) {
    if (r <= 5) *COPIES[r] = v;
    else if (r == 6) set_say_saved(v);
    else set_keep_colour(v);
}

static void load_copies() {
    gscreens.gauto_helpk = gshell.gauto_help;
    gscreens.gfull_screenk = gshell.gfull_screen0;
    gscreens.gsoundk = gshell.gsound;
    gscreens.gwindowk = gshell.gwindow0;
    gscreens.ghelp_popupk = gshell.ghelp_popup;
}

static void accept() {
    accept_settings(gscreens.gauto_helpk, gscreens.gfull_screenk, gscreens.gsoundk, gscreens.gwindowk,
                    gscreens.ghelp_popupk);
    go_to_state("jigsaw");
}

void cancel_preferences() { gscreens.gauto_helpk = -1; }

// All five together; without the panel they are looked for again at the next pass.
static void load_images() {
    static const struct { Image* screens_state::*img; const char* file; } IMAGES[] = {
        {&screens_state::gprefer, "images/prefer.png"},   {&screens_state::gyes, "images/yes.png"},
        {&screens_state::gno, "images/no.png"},           {&screens_state::gyes_grey, "images/yes_grey.png"},
        {&screens_state::gno_grey, "images/no_grey.png"},
    };
    for (const auto& i : IMAGES) {
        free_image(gscreens.*i.img);
        gscreens.*i.img = load_image(gshell.gdata + i.file, 0);
    }
}

void yes_no(int32_t x, int32_t y, int32_t dx, int32_t flag) {
    draw_image(flag != 0 ? gscreens.gyes : gscreens.gyes_grey, (float)x, (float)y);
    draw_image(flag != 0 ? gscreens.gno_grey : gscreens.gno, (float)(x + dx), (float)y);
}

static bool pointer_in(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t px = mouse_x(), py = mouse_y();
    return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}

// The click, tested where the pointer is now: Accept, Cancel, then each row's yes and
// no. A click on none of them is used up and changes nothing.
static void click(int32_t px, int32_t py) {
    if (pointer_in(px + ACCEPT_X1, py + BUTTONS_Y1, px + ACCEPT_X2, py + BUTTONS_Y2)) {
        accept();
        return;
    }
    if (pointer_in(px + CANCEL_X1, py + BUTTONS_Y1, px + CANCEL_X2, py + BUTTONS_Y2)) {
        cancel_preferences();
        go_to_state("jigsaw");
        return;
    }
    // Every button's hit box has the size of yes.png across and of no.png down.
    int32_t w = image_width(gscreens.gyes), h = image_height(gscreens.gno);
    for (int32_t r = 1; r <= 7; r++) {
        int32_t top = py + ROW_TOP + ROW_STEP * (r - 1);
        for (int32_t v : {1, 0}) {
            int32_t left = px + YES_X + (v == 1 ? 0 : NO_DX);
            if (pointer_in(left, top, left + w, top + h)) {
                set_row(r, v);
                return;
            }
        }
    }
}

void prefer() {
    if (gscreens.gauto_helpk == -1) load_copies();
    set_clear_colour(gshell.gred, gshell.green, gshell.gblue);
    cls();
    if (gscreens.gprefer == nullptr) load_images();
    centre_draw(gscreens.gprefer, 1);
    int32_t px = (screen_width() - image_width(gscreens.gprefer)) / 2;
    int32_t py = (screen_height() - image_height(gscreens.gprefer)) / 2;
    for (int32_t r = 1; r <= 7; r++) yes_no(px + YES_X, py + ROW_TOP + ROW_STEP * (r - 1), NO_DX, row_value(r));

    if (gloop.gleft_click == 0) return;
    take_left_click();
    click(px, py);
}
