// table/table.h — drawing the table, the state "jigsaw", the two table aids (the
// preview picture and the colour swatch), the zoom of the first help page, and two
// drawing helpers (an outlined number, a frame).
//
// The swatch's globals (gswatch_img, gswatch_px, gswatch_x/y, gswatch_visible) are
// set at start-up and live in app/app.h; the preview's (gpic_*) in table/picture.h.
#pragma once
#include <cstdint>

void display();                 // table colour, visible pieces in drawing order, tidy number, hint
void jigsaw();                  // the state "jigsaw": clicks, then the table and its aids
void carry_draw();              // the carried piece or group again, on top
void number_display(int32_t k, int32_t x, int32_t y);   // k centred at (x, y), outlined
void picture();                 // a pending click on the preview picks it up or puts it down
void swatch();                  // a pending click on the swatch sets the table colour
void zoom();                    // help page 0 grows out of the middle of the screen
void box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t t);   // frame of thickness t
void draw_piece(int32_t p);     // piece p at its place and quarter turn
