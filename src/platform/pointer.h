// SPDX-License-Identifier: GPL-3.0-or-later
// pointer.h — the system pointer: hidden while the game draws its own, or a colour pointer
// made from the game's image, so the pointer moves with no frame drawn.
#pragma once

struct Image;

void hide_pointer();
void show_pointer();
// Shows (or hides) img as the system's colour pointer, its hot spot at the image's
// top-left corner. False when there is no window or no colour pointer can be made, or it
// is not allowed: the caller then draws the pointer itself.
bool system_pointer(const Image* img, bool shown);
// Tests that compare frames with the pointer in them keep it drawn by the game.
void allow_system_pointer(bool allowed);
void forget_pointer_image(const Image* img);    // called when an image is freed

void pointer_reset();               // the system's own pointer again, shown as SDL left it
