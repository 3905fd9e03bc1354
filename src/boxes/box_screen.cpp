// SPDX-License-Identifier: GPL-3.0-or-later
// boxes/box_screen.cpp — the box screen: drawing, the pixel hit test, and the clicks.
//
// The strip's entries store where each piece was last drawn, and box1 draws before it
// handles a click, so the hit test always goes by what the player sees.
#include "boxes/box_screen.h"

#include "boxes/boxes.h"
#include "platform/gfx.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/pickup.h"
#include "table/table.h"

// The jigsaw button, which goes back to the table.
static const int32_t GJX = 7, GJY = 41;
// The strip: its background's corner, the first piece centre, the clip rectangle's
// corner and height. Its width S is the screen width less 88.
static const int32_t STRIP_BG_X = 70, STRIP_BG_Y = 5, STRIP_X0 = 105, STRIP_Y = 40;
static const int32_t STRIP_CLIP_X = 76, STRIP_CLIP_Y = 11, STRIP_CLIP_H = 58;
// The order area starts below the strip and runs to the bottom of the screen.
static const int32_t ORDER_TOP = 77;

// Label face colours of boxes 1..5.
static const int32_t BOX_RGB[NUM_BOXES + 1][3] = {
    {0, 0, 0}, {0, 0, 128}, {0, 128, 0}, {128, 0, 0}, {0, 128, 128}, {128, 128, 0},
};

static int32_t strip_width() { return screen_width() == 1024 ? 936 : 712; }

int32_t mouse_on_img(const Image* img, int32_t x, int32_t y, int32_t a) {
    if (img == nullptr) return 0;
    set_rotation((float)(a * 90));
    bool hit = images_collide(img, (float)x, (float)y, pointer_marker(), (float)gloop.g_mx, (float)gloop.g_my);
    set_rotation(0.0f);
    return hit ? 1 : 0;
}

void text_aa(const std::string& text, int32_t x, int32_t y, int32_t centre_x, int32_t centre_y, int32_t shadow) {
    Blend old = get_blend();
    set_blend(BLEND_ALPHA);
    int32_t dx = centre_x != 0 ? text_width(text) / 2 : 0;
    int32_t dy = centre_y != 0 ? text_height(text) / 2 : 0;
    if (shadow != 0) {
        int32_t r, g, b;
        get_colour(&r, &g, &b);
        set_colour(8, 8, 8);
        set_alpha(0.5f);
        draw_text(text, (float)(x + 2 - dx), (float)(y + 2 - dy));
        set_colour(r, g, b);
    }
    set_alpha(1.0f);
    draw_text(text, (float)(x - dx), (float)(y - dy));
    set_blend(old);
}

static void draw_piece_at(int32_t p, int32_t x, int32_t y) {
    const piece_type& c = gpuzzle.gpiece[p];
    if (c.img == nullptr) return;
    set_rotation((float)(c.a * 90));
    draw_image(c.img, (float)x, (float)y);
    set_rotation(0.0f);
}

// The black frame, the face in the box's colour, and "Box k" in white over it.
static void draw_label() {
    set_colour(0, 0, 0);
    draw_rect(3, 5, 65, 31);
    const int32_t* rgb = BOX_RGB[gboxes.gbox];
    set_colour(rgb[0], rgb[1], rgb[2]);
    draw_rect(4, 6, 63, 29);
    set_colour(255, 255, 255);
    set_font(gshell.gfont1);
    text_aa("Box " + std::to_string(gboxes.gbox), 8, 5, 0, 0, 1);
}

// The strip is one row high, made for pieces of the fixed spacing: the pieces of a puzzle
// with larger ones are shown there scaled down, so that its largest fits the row whole.
static float strip_scale() {
    int32_t step = large_piece_step();
    return step == 0 ? 1.0f : (float)FIXED_SPACING_MAX / (float)(step - 2);
}

static int32_t strip_width_of(int32_t p) { return (int32_t)((float)gpuzzle.gpiece[p].wd * strip_scale()); }

// Side by side while they fit; beyond that one even step for all, so the whole box stays
// in the strip, overlapping. Each entry remembers where it was drawn for the hit test.
static void draw_strip() {
    int32_t c = gboxes.gbox_pce_n[gboxes.gbox];
    if (c <= 0) return;
    pce_type* list = gboxes.gbox_pce[gboxes.gbox];
    int32_t total = 0;
    for (int32_t i = 1; i <= c; i++) total += strip_width_of(list[i].n) + 2;
    set_viewport(STRIP_CLIP_X, STRIP_CLIP_Y, strip_width(), STRIP_CLIP_H);
    set_colour(255, 255, 255);
    bool squeezed = total > strip_width();
    int32_t even_step = (screen_width() - 111) / c;
    int32_t x = STRIP_X0;
    float scale = strip_scale();
    set_scale(scale, scale);
    for (int32_t i = 1; i <= c; i++) {
        int32_t p = list[i].n;
        draw_piece_at(p, x, STRIP_Y);
        list[i].x = x;
        list[i].y = STRIP_Y;
        x += squeezed ? even_step : strip_width_of(p) + 2;
    }
    set_scale(1.0f, 1.0f);
}

// Called by box1 every pass, by colour sorting and by the help page over this screen.
void box_display() {
    int32_t w = screen_width(), h = screen_height();
    set_clear_colour(gshell.gred, gshell.green, gshell.gblue);
    cls();
    set_colour(255, 255, 255);
    Image* strip_bg = w == 1024 ? gshell.gboxf_img : gshell.gbox_img;
    if (strip_bg != nullptr) draw_image(strip_bg, STRIP_BG_X, STRIP_BG_Y);
    if (gshell.gjigsaw_img != nullptr) draw_image(gshell.gjigsaw_img, GJX, GJY);
    draw_label();
    draw_strip();

    set_colour(255, 255, 255);
    set_viewport(0, ORDER_TOP, w, h - ORDER_TOP);
    for (int32_t i = 1; i <= gboxes.gord_pce_n; i++)
        if (gboxes.gord_pce[i].n > 0) draw_piece_at(gboxes.gord_pce[i].n, gboxes.gord_pce[i].x, gboxes.gord_pce[i].y);
    int32_t cx, cy;
    ord_corner(&cx, &cy);
    if (gboxes.gord_k > 0) number_display(gboxes.gord_k, cx, cy);
    set_viewport(0, 0, w, h);
}

static int32_t on_entry(const pce_type& e) {
    const piece_type& c = gpuzzle.gpiece[e.n];
    return mouse_on_img(c.img, e.x, e.y, c.a);
}

// A strip entry, tested in the size it is drawn.
static int32_t on_strip_entry(const pce_type& e) {
    float scale = strip_scale();
    set_scale(scale, scale);
    int32_t hit = on_entry(e);
    set_scale(1.0f, 1.0f);
    return hit;
}

// A piece out of the box goes back to the first emptied slot of the order list, where
// nothing else moves; without one it is appended and the whole list laid out again.
static void take_out(int32_t i) {
    int32_t p = gboxes.gbox_pce[gboxes.gbox][i].n;
    int32_t slot = 0;
    for (int32_t j = 1; j <= gboxes.gord_pce_n && slot == 0; j++)
        if (gboxes.gord_pce[j].n == 0) slot = j;
    if (slot != 0) {
        gboxes.gord_pce[slot].n = p;
    } else if (gboxes.gord_pce_n < MAX_PIECES) {
        gboxes.gord_pce[++gboxes.gord_pce_n].n = p;
        ord_xy();
    }
    gpuzzle.gpiece[p].visible = 0;
    gpuzzle.gpiece[p].box = 0;
    box_remove(i);
}

// The piece leaves an emptied slot behind, so the other loose pieces keep their places.
static void put_in(int32_t j) {
    int32_t p = gboxes.gord_pce[j].n;
    gboxes.gbox_pce[gboxes.gbox][++gboxes.gbox_pce_n[gboxes.gbox]].n = p;
    gpuzzle.gpiece[p].box = gboxes.gbox;
    gpuzzle.gpiece[p].visible = 1;
    gboxes.gord_pce[j].n = 0;
}

// The strip is searched first and from its start, so in a crowded strip the earlier of
// two overlapping pieces is taken; the order list from its end, the piece drawn on top.
// Called by box1 and by the loop when a click closes help over this screen.
int32_t box_which() {
    for (int32_t i = 1; i <= gboxes.gbox_pce_n[gboxes.gbox]; i++)
        if (on_strip_entry(gboxes.gbox_pce[gboxes.gbox][i]) != 0) {
            take_out(i);
            return 1;
        }
    for (int32_t j = gboxes.gord_pce_n; j >= 1; j--)
        if (gboxes.gord_pce[j].n > 0 && on_entry(gboxes.gord_pce[j]) != 0) {
            put_in(j);
            return 1;
        }
    return 0;
}

// The piece under the pointer, in the same search order as box_which, 0 = none.
static int32_t piece_under_pointer() {
    for (int32_t i = 1; i <= gboxes.gbox_pce_n[gboxes.gbox]; i++)
        if (on_strip_entry(gboxes.gbox_pce[gboxes.gbox][i]) != 0) return gboxes.gbox_pce[gboxes.gbox][i].n;
    for (int32_t j = gboxes.gord_pce_n; j >= 1; j--)
        if (gboxes.gord_pce[j].n > 0 && on_entry(gboxes.gord_pce[j]) != 0) return gboxes.gord_pce[j].n;
    return 0;
}

// The left click: the preview, the jigsaw button, the label, then the pieces. A click
// that hits nothing stays pending for the loop (auto help).
static void box_left_click() {
    if (gloop.gleft_click != 0 && gpuzzle.gpic_visible != 0) picture();
    if (gloop.gleft_click != 0 && mouse_in(GJX, GJY, GJX + image_width(gshell.gjigsaw_img), GJY + image_height(gshell.gjigsaw_img))) {
        box_visible();
        gloop.gstate = "jigsaw";
        gloop.gleft_click = 0;
    }
    if (gloop.gleft_click != 0 && mouse_in(3, 5, 68, 36)) {
        gloop.gleft_click = 0;
        box_inc();
    }
    // The overflow number goes once the player has moved a piece, unless the move laid
    // the list out again (a piece taken out with no emptied slot to go to): the number
    // then counts the stack as it is now.
    int32_t n_before = gboxes.gord_pce_n;
    if (gloop.gleft_click != 0 && box_which() != 0) {
        gloop.gleft_click = 0;
        if (gboxes.gord_pce_n == n_before) gboxes.gord_k = 0;
    }
}

// A right click turns the piece under the pointer a quarter turn clockwise; the turn is
// the piece's own, so it shows on the table too.
static void box_right_click() {
    gloop.gright_click = 0;
    int32_t p = piece_under_pointer();
    if (p != 0) gpuzzle.gpiece[p].a = (gpuzzle.gpiece[p].a + 1) % 4;
}

// The state "box", once per pass.
void box1() {
    box_display();
    if (gpuzzle.gpic_visible != 0 && gpuzzle.gpic_img != nullptr) draw_image(gpuzzle.gpic_img, (float)gpuzzle.gpic_x, (float)gpuzzle.gpic_y);
    box_left_click();
    if (gloop.gright_click != 0) box_right_click();
}
