// SPDX-License-Identifier: GPL-3.0-or-later
// table/table.cpp — drawing the table, the state "jigsaw", the preview picture and the
// colour swatch, the zoom of the first help page, the outlined number and the frame.
//
// Everything on the table is drawn in the masked blend the screen starts in; code that
// switches blend (message, the animations) puts it back.
#include "table/table.h"

#include <algorithm>
#include <string>

#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/flow.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/join.h"
#include "table/pickup.h"
#include "table/rotate.h"

// The zoom of help page 0: 200 steps of at least 11 ms, centred on the small screen.
static const int32_t ZOOM_STEPS = 200;
static const uint32_t ZOOM_STEP_MS = 11;

static const char* const START_HINT = "press H at any time for Help";
static const int32_t START_HINT_STEP = 48;   // from one hint line's middle to the next

// A piece is drawn about the centre of its image, turned by its quarter turns. A record
// whose image failed to load is never drawn.
void draw_piece(int32_t p) {
    const piece_type& c = gpuzzle.gpiece[p];
    if (c.img == nullptr) return;
    set_rotation((float)(c.a * 90));
    draw_image(c.img, (float)c.x, (float)c.y);
    set_rotation(0.0f);
}

// The table: called by jigsaw, by the loop in "anim" and "unrotate", and by the commands
// that redraw before they wait. The start hint is its last layer.
void display() {
    set_clear_colour(gshell.gred, gshell.green, gshell.gblue);
    cls();
    // The pieces come in drawing order, not in the order of their records: each record
    // is fetched ahead, and each image's record a little later, once the piece's record
    // that names it is at hand.
    const int32_t AHEAD = 8;
    for (int32_t i = 1; i <= gpuzzle.gtot; i++) {
        int32_t later = i + 2 * AHEAD <= gpuzzle.gtot ? gpuzzle.gz[i + 2 * AHEAD] : 0;
        if (later >= 1 && later <= MAX_PIECES) {
            const piece_type& ahead = gpuzzle.gpiece[later];
            __builtin_prefetch(&ahead);
        }
        int32_t next = i + AHEAD <= gpuzzle.gtot ? gpuzzle.gz[i + AHEAD] : 0;
        if (next >= 1 && next <= MAX_PIECES) image_ahead(gpuzzle.gpiece[next].img);
        int32_t p = gpuzzle.gz[i];
        if (p >= 1 && p <= MAX_PIECES && gpuzzle.gpiece[p].visible != 0) draw_piece(p);
    }
    if (gtable.gtidy.k > 0) number_display(gtable.gtidy.k, gtable.gtidy.x, gtable.gtidy.y);
    start_message();
}

// The last layer of display: the hint lies over the table wherever the table is drawn.
// Under its first line, the way back to the game saved last and, on a first run, how the
// mouse works, each in a box of its own.
void start_message() {
    if (gshell.ghelp_popup == 0 || gloop.gstart_message == 0) return;
    message(0.5f, START_HINT, 0);
    int32_t y = screen_height() / 2;
    for (const std::string& line : {gloop.gstart_back, gloop.gstart_mouse}) {
        if (line.empty()) continue;
        y += START_HINT_STEP;
        message(0.5f, line, y);
    }
}

// The state "jigsaw", once per pass: the pending click goes to the table's aids, then
// the table is drawn with the swatch, the preview and the carried group on top.
void jigsaw() {
    if (gloop.gleft_click != 0 && gtable.gmov != 0) {   // the click drops what is carried, over any aid
        take_left_click();
        process();
        gtable.gmov = 0;
    }
    if (gloop.gleft_click != 0) picture();
    if (gloop.gleft_click != 0) swatch();
    if (gloop.gleft_click != 0) jigsaw_left_click();   // one nobody takes stays pending for the loop
    if (gloop.gright_click != 0) rotate_step();

    draw_table_scene(true);
    if (gtable.gmov != 0) carry_draw();
}

// The table pass, help over the table and the saved game's thumbnail all draw the table
// with this; the carried group on top is the table pass's own.
void draw_table_scene(bool with_swatch) {
    display();
    if (with_swatch && gtable.gswatch_visible != 0)
        draw_image(gtable.gswatch_img, (float)gtable.gswatch_x, (float)gtable.gswatch_y);
    if (gpuzzle.gpic_visible != 0) draw_image(gpuzzle.gpic_img, (float)gpuzzle.gpic_x, (float)gpuzzle.gpic_y);
}

// The carried piece or its whole group a second time, last, so that it lies over the
// preview and the swatch; a carried piece that was hidden shows again.
void carry_draw() {
    const piece_type& c = gpuzzle.gpiece[gtable.gmov];
    if (c.gp <= 0) {
        show_piece(gtable.gmov, 1);
        draw_piece(gtable.gmov);
        return;
    }
    for (int32_t m = 1; m <= gpuzzle.gtot; m++) {
        if (gpuzzle.gpiece[m].gp != c.gp) continue;
        show_piece(m, 1);
        draw_piece(m);
    }
}

// White digits with a black outline made of four offset copies. Used by the tidy number
// and the box screen. Leaves the colour white.
void number_display(int32_t k, int32_t x, int32_t y) {
    set_font(gshell.gfont1);
    std::string s = std::to_string(k);
    int32_t hw = text_width(s) / 2, hh = text_height(s) / 2;
    static const int32_t OUTLINE[4][2] = {{-2, -2}, {2, 2}, {-2, 2}, {2, -2}};
    set_colour(0, 0, 0);
    for (const auto& d : OUTLINE) draw_text(s, (float)(x + d[0] - hw), (float)(y + d[1] - hh));
    set_colour(255, 255, 255);
    draw_text(s, (float)(x - hw), (float)(y - hh));
}

// A click on the shown preview picks it up; the next click on it puts it down. The loop
// moves a carried preview with the pointer after every event. Bounds are inclusive, so
// the column just right of the picture and the row just below it count.
void picture() {
    if (gpuzzle.gpic_visible == 0) return;
    int32_t px = mouse_x(), py = mouse_y();
    if (px < gpuzzle.gpic_x || px > gpuzzle.gpic_x + gpuzzle.gpic_w || py < gpuzzle.gpic_y || py > gpuzzle.gpic_y + gpuzzle.gpic_h) return;
    take_left_click();
    if (gpuzzle.gpic_carrying == 0) carry_preview(gloop.g_mx - gpuzzle.gpic_x, gloop.g_my - gpuzzle.gpic_y);
    else put_down_preview();
}

// A click on the shown swatch takes the colour under the pointer for the table. The
// inclusive test also accepts the line just past the last column and row; those clicks
// read the nearest edge pixel, never outside the pixel map.
void swatch() {
    if (gtable.gswatch_visible == 0 || gtable.gswatch_px == nullptr) return;
    int32_t w = image_width(gtable.gswatch_img), h = image_height(gtable.gswatch_img);
    int32_t px = mouse_x(), py = mouse_y();
    if (px < gtable.gswatch_x || px > gtable.gswatch_x + w || py < gtable.gswatch_y || py > gtable.gswatch_y + h) return;
    take_left_click();
    int32_t u = std::clamp(gloop.g_mx - gtable.gswatch_x, 0, std::max(gtable.gswatch_px->w - 1, 0));
    int32_t v = std::clamp(gloop.g_my - gtable.gswatch_y, 0, std::max(gtable.gswatch_px->h - 1, 0));
    uint32_t argb = read_pixel(gtable.gswatch_px, u, v);
    set_table_colour((int32_t)((argb >> 16) & 0xFF), (int32_t)((argb >> 8) & 0xFF), (int32_t)(argb & 0xFF));
}

// Waits out the rest of one zoom step. Gives false when a left click ends the zoom;
// Escape ends the program, and so does a close of the window, which would otherwise be
// swallowed here.
static bool zoom_wait(uint32_t t0) {
    for (;;) {
        Event ev;
        while (poll_event(&ev)) {
            if (ev.kind == EV_MOUSE_DOWN && ev.data == 1) return false;
            if (ev.kind == EV_KEY_DOWN && ev.data == KEY_ESCAPE) end_program();
            if (ev.kind == EV_QUIT) end_program();
        }
        if (millisecs() - t0 >= ZOOM_STEP_MS) return true;
        delay_ms(1);
    }
}

// Run by the loop once, when the start animation ran to its end with auto help on at
// 800x600: help page 0 grows out of the middle of the table before help opens.
void zoom() {
    present();
    display();
    Image* page = load_image(gshell.gdata + "images/help0.png", 0);
    if (page != nullptr) mid_handle(page);
    for (int32_t i = 1; i <= ZOOM_STEPS; i++) {
        uint32_t t0 = millisecs();
        float s = (float)i / (float)ZOOM_STEPS;
        set_scale(s, s);
        draw_image(page, 400.0f, 300.0f);
        present();
        if (!zoom_wait(t0)) break;
    }
    set_scale(1.0f, 1.0f);
    free_image(page);   // help keeps its own unscaled copy, handle at the corner
}

// A frame of thickness t whose outer edge is the rectangle (x, y, w, h), in the current
// colour. The help pages frame the entry under the pointer with it.
void vm::box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t t) {
    draw_rect((float)x, (float)y, (float)w, (float)t);
    draw_rect((float)x, (float)y, (float)t, (float)h);
    draw_rect((float)x, (float)(y + h - t), (float)w, (float)t);
    draw_rect((float)(x + w - t), (float)y, (float)t, (float)h);
}
