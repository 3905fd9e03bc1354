// SPDX-License-Identifier: GPL-3.0-or-later
// screens/prefer.cpp — the preferences screen.
//
// gauto_helpk doubles as the marker of the working copies: -1 until they are loaded,
// and again after a cancel, so the next opening shows the live settings afresh.
#include "screens/prefer.h"

#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "screens/popup.h"
#include "screens/state.h"
#include "shell/prefs.h"
#include "shell/screen.h"
#include "shell/state.h"

// Offsets from the panel's top-left corner; all bounds are inclusive.
static const int32_t ROW_TOP = 44, ROW_STEP = 56, YES_X = 400, NO_DX = 62;
static const int32_t ACCEPT_X1 = 202, ACCEPT_X2 = 256, CANCEL_X1 = 273, CANCEL_X2 = 348;
static const int32_t BUTTONS_Y1 = 443, BUTTONS_Y2 = 476;

// The value each row shows and sets: the working copies, then the two live settings.
static int32_t* row_value(int32_t r) {
    int32_t* rows[8] = {nullptr, &gshell.gauto_helpk, &gscreens.gfull_screenk, &gscreens.gsoundk,
                        &gscreens.gwindowk, &gscreens.ghelp_popupk, &gshell.gsave, &gshell.gbgd_save};
    return rows[r];
}

// The five settings edited on working copies: each live setting and its copy.
struct CopiedSetting {
    int32_t* live;
    int32_t* copy;
};
static const CopiedSetting COPIED[] = {
    {&gshell.gauto_help, &gshell.gauto_helpk},     {&gshell.gfull_screen0, &gscreens.gfull_screenk},
    {&gshell.gsound, &gscreens.gsoundk},           {&gshell.gwindow0, &gscreens.gwindowk},
    {&gshell.ghelp_popup, &gscreens.ghelp_popupk},
};

static void load_copies() {
    for (const CopiedSetting& s : COPIED) *s.copy = *s.live;
}

static void accept() {
    for (const CopiedSetting& s : COPIED) *s.live = *s.copy;
    save_prefer();
    gloop.gstate = "jigsaw";
}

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
        gshell.gauto_helpk = -1;
        gloop.gstate = "jigsaw";
        return;
    }
    // Every button's hit box has the size of yes.png across and of no.png down.
    int32_t w = image_width(gscreens.gyes), h = image_height(gscreens.gno);
    for (int32_t r = 1; r <= 7; r++) {
        int32_t top = py + ROW_TOP + ROW_STEP * (r - 1);
        for (int32_t v : {1, 0}) {
            int32_t left = px + YES_X + (v == 1 ? 0 : NO_DX);
            if (pointer_in(left, top, left + w, top + h)) {
                // Keeping the table colour takes it now, so new puzzles get it even when
                // the screen is then cancelled.
                if (row_value(r) == &gshell.gbgd_save && v == 1 && gshell.gbgd_save == 0) keep_table_colour();
                *row_value(r) = v;
                return;
            }
        }
    }
}

void prefer() {
    if (gshell.gauto_helpk == -1) load_copies();
    set_clear_colour(gshell.gred, gshell.green, gshell.gblue);
    cls();
    if (gscreens.gprefer == nullptr) load_images();
    centre_draw(gscreens.gprefer, 1);
    int32_t px = (screen_width() - image_width(gscreens.gprefer)) / 2;
    int32_t py = (screen_height() - image_height(gscreens.gprefer)) / 2;
    for (int32_t r = 1; r <= 7; r++) yes_no(px + YES_X, py + ROW_TOP + ROW_STEP * (r - 1), NO_DX, *row_value(r));

    if (gloop.gleft_click == 0) return;
    gloop.gleft_click = 0;
    click(px, py);
}
