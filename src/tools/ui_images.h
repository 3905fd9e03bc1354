// SPDX-License-Identifier: GPL-3.0-or-later
// ui_images.h — draws every interface image of the data folder: the pointer, the
// swatch, the help pages, the pop-up panels, the preferences panel and its buttons, the
// browser arrows and cross, the box strip, the jigsaw button and the spark frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/gfx.h"

// One image the builder makes: its path inside the data folder and its pixels.
struct UiImage {
    std::string path;               // "images/help0.png", "images/pointer.bmp", ...
    PixelMap pm;
};

// Draws every interface image in memory. False with a message when a font is missing.
bool draw_ui_images(std::vector<UiImage>* out, std::string* error);

// Writes the images into data_dir (PNG, or 24-bit BMP for ".bmp" paths), replacing a
// file only when its bytes change. `written` counts the files replaced.
bool write_ui_images(const std::vector<UiImage>& images, const std::string& data_dir,
                     int32_t* written, std::string* error);

// The key caps of help page i (0 to 4) in the game's entry order: each entry's letter,
// and "Esc" for the entry "-" that leaves the page's screen.
std::vector<std::string> help_page_keys(int32_t i);
