// SPDX-License-Identifier: GPL-3.0-or-later
// table/pickup.cpp — picking up and carrying.
//
// A piece is hit when the pointer marker gwhite, placed with its top-left corner at the
// pointer, shares an opaque pixel with the piece's image as display draws it. The
// search runs down the drawing order, so the first hit is the piece the player sees.
#include "table/pickup.h"

#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/state.h"
#include "table/state.h"

// Stands in for gwhite when the data folder has none: one opaque pixel at the hot spot.
// Made on first use and kept for the whole run.
const Image* pointer_marker() {
    if (gshell.gwhite != nullptr) return gshell.gwhite;
    static Image* one_pixel = nullptr;
    if (one_pixel == nullptr) {
        PixelMap* pm = create_pixmap(1, 1);
        write_pixel(pm, 0, 0, 0xFFFFFFFFu);
        one_pixel = image_from_pixmap(pm, 0);
        free_pixmap(pm);
        set_handle(one_pixel, 0, 0);
    }
    return one_pixel;
}

// Both images are turned by the piece's rotation, so the piece is tested in exactly the
// shape and place in which display draws it; the marker is opaque everywhere.
int32_t mouse_on_piece(int32_t p) {
    const piece_type& c = gpuzzle.gpiece[p];
    if (c.img == nullptr) return 0;
    set_rotation((float)(c.a * 90));
    bool hit = images_collide(c.img, (float)c.x, (float)c.y, pointer_marker(), (float)gloop.g_mx, (float)gloop.g_my);
    set_rotation(0.0f);
    return hit ? 1 : 0;
}

// Top of the drawing order first; hidden pieces are never found.
int32_t which() {
    for (int32_t i = gpuzzle.gtot; i >= 1; i--) {
        int32_t p = gpuzzle.gz[i];
        if (gpuzzle.gpiece[p].visible != 0 && mouse_on_piece(p) != 0) return p;
    }
    return 0;
}

// Called by jigsaw for a click the preview and the swatch left, and by the loop when a
// click closes help over the table. A click on nothing, or on a finished puzzle, stays
// pending for the loop (auto help).
void jigsaw_left_click() {
    int32_t p = which();
    if (p == 0) return;
    if (complete() != 0) return;
    gloop.gleft_click = 0;
    gtable.gmov = p;
    move_to_top(p);
    gtable.gmdx = gloop.g_mx - gpuzzle.gpiece[p].x;
    gtable.gmdy = gloop.g_my - gpuzzle.gpiece[p].y;
    gtable.gtidy.k = 0;
}

// A raised group ends on top stacked in piece-number order, whatever its order before.
void move_to_top(int32_t p) {
    int32_t g = gpuzzle.gpiece[p].gp;
    if (g == 0) {
        move_one_to_top(p);
        return;
    }
    for (int32_t m = 1; m <= gpuzzle.gtot; m++)
        if (gpuzzle.gpiece[m].gp == g) move_one_to_top(m);
}

// The pieces above p each come down one slot; the others keep their slots.
void move_one_to_top(int32_t p) {
    int32_t k = 1;
    while (k <= gpuzzle.gtot && gpuzzle.gz[k] != p) k++;
    if (k > gpuzzle.gtot) return;
    for (int32_t j = k; j < gpuzzle.gtot; j++) gpuzzle.gz[j] = gpuzzle.gz[j + 1];
    gpuzzle.gz[gpuzzle.gtot] = p;
}

static int32_t inside(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return (x1 <= px && px <= x2 && y1 <= py && py <= y2) ? 1 : 0;
}

int32_t mouse_in(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return inside(mouse_x(), mouse_y(), x1, y1, x2, y2);
}

int32_t mouse_loc(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return inside(gloop.gmx, gloop.gmy, x1, y1, x2, y2);
}

// Called by the loop after every event, timer ticks included: the carried piece keeps
// its grip offset to the pointer sampled before the wait, and its group follows it.
void carry_step() {
    if (gtable.gmov == 0) return;
    piece_type& c = gpuzzle.gpiece[gtable.gmov];
    c.x = gloop.g_mx - gtable.gmdx;
    c.y = gloop.g_my - gtable.gmdy;
    if (c.gp > 0) align(gtable.gmov);
}

void put_down_carried() { gtable.gmov = 0; }
