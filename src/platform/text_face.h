// SPDX-License-Identifier: GPL-3.0-or-later
// text_face.h — TrueType text drawn into pixel maps: kerned, placed at fractions of a pixel,
// optionally emboldened. The data builder draws the text of the interface images with it;
// the game's own text goes through Font (gfx.h), whose glyphs are fixed when it loads.
//
// Failure contract: load_text_face returns nullptr for a missing or damaged font file;
// every other function takes nullptr and then measures 0 and draws nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct TextFace;

// embolden thickens every stroke by that many pixels (a light face made heavier).
TextFace* load_text_face(const std::string& path, int32_t pixel_size, float embolden = 0.0f);
void free_text_face(TextFace* f);
int32_t text_face_width(TextFace* f, const std::string& s);   // advance width in whole pixels, rounded up
int32_t text_face_ascent(TextFace* f);                         // baseline below the top
int32_t text_face_cap_height(TextFace* f);                     // height of "H"
// Calls ink(x, y, coverage) for every pixel the text s covers (coverage 1..255), glyph by
// glyph and row by row, with the baseline at y and the pen starting at x.
void text_face_ink(TextFace* f, const std::string& s, int32_t x, int32_t y,
                   const std::function<void(int32_t, int32_t, uint8_t)>& ink);
