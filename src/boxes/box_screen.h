// SPDX-License-Identifier: GPL-3.0-or-later
// boxes/box_screen.h — the box screen, the game state "box": the current box as a strip
// along the top under its coloured label, the loose inner pieces of the order list below,
// and the clicks that move pieces between the two.
#pragma once
#include <cstdint>
#include <string>

struct Image;

void box1();           // the state "box", once per pass: draw, then the pending clicks
void box_display();    // the box screen; also drawn under colour sorting and the help page
// text blended at (x, y), centred on either axis when asked, with a drop shadow when asked
void text_aa(const std::string& text, int32_t x, int32_t y, int32_t centre_x, int32_t centre_y, int32_t shadow);
int32_t box_which();   // a pending left click moves a piece into or out of the box; 1 = hit
// the pointer marker at (g_mx, g_my) touches an opaque pixel of img drawn about (x, y), turned a quarters
int32_t mouse_on_img(const Image* img, int32_t x, int32_t y, int32_t a);
