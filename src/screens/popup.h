// SPDX-License-Identifier: GPL-3.0-or-later
// screens/popup.h — the pop-up panel centred over every screen, and the two helpers for
// centred images that the pop-up, help and preferences screens share.
//
// gpop (the loop's record, shell/state.h) holds the code of the panel shown, "" when none: "D" the first puzzle
// not yet saved, "Q" a random puzzle, "R" restart this puzzle, "=" the puzzle saved last,
// "X" leave the game, "P" the picture question (screens/photo.h), which draws its own panel
// and takes its own keys and clicks.
#pragma once
#include <cstdint>

struct Image;

void centre_draw(const Image* img, int32_t shadow);   // centred, with a drop shadow when shadow != 0
// 1 when the pointer lies in (x1, y1)..(x2, y2), relative to where centre_draw puts img.
int32_t cmouse_in(const Image* img, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void pop_display();            // the panel of gpop, over everything drawn so far
void pop_check();              // a pending left click goes to the panel shown
void pop_key(int32_t k);       // any key but the panel's own closes it
void pop_open(const char* code);    // shows panel code and lets go of a carried piece
void pop_toggle(const char* code);  // the D, Q, R and = keys: their panel shown, or closed if it was
