// SPDX-License-Identifier: GPL-3.0-or-later
// font_internal.h — what the drawing front (gfx.cpp) needs to know about a font.
// Internal to the platform layer; nothing above it sees a Font's insides.
//
// A font is one atlas image holding every glyph (white, alpha = coverage) and a table of
// where each glyph sits and how far it moves the pen. Text is drawn as one image command
// per glyph, so both back-ends draw it like any other image.
#pragma once
#include <string>

#include "gfx.h"

struct Glyph {
    int32_t x = 0, y = 0, w = 0, h = 0;   // place in the atlas; w = 0 when there is no ink
    int32_t bx = 0, by = 0;               // ink's left edge right of the pen, ink's top above the baseline
    int32_t adv = 0;                      // pen advance in whole pixels
    bool present = false;                 // the font has this character
};

// The em dash (U+2014) of the browsers' captions is kept in a slot of the C1 controls,
// which draw nothing of their own.
inline constexpr uint32_t EM_DASH = 0x2014, EM_DASH_SLOT = 0x97;

struct Font {
    int32_t size = 0;                     // pixel size asked for at load: the text height
    int32_t ascender = 0;                 // baseline below the top of the text box, whole pixels
    Image* atlas = nullptr;               // every glyph; freed with the font
    Glyph glyphs[256];                    // by Latin-1 code; the em dash in EM_DASH_SLOT
};

// The largest glyph bitmap a font keeps, in pixels a side, at a pixel size; a larger one
// (a damaged face) is left out as if the face lacked it.
int32_t max_glyph_side(int32_t pixel_size);

// The glyph drawn for a character code: control codes draw nothing and take no room;
// a printable code the font lacks (or beyond Latin-1) is drawn as '?'.
const Glyph& font_glyph(const Font* f, uint32_t code);

// Reads the character at s[*i] and moves *i past it: UTF-8 when the bytes form a valid
// sequence, otherwise the byte itself as Latin-1 (texts read from old files).
uint32_t font_next_code(const std::string& s, size_t* i);

// Defined by gfx.cpp: free_font calls it so the drawing state never keeps a freed font.
void gfx_forget_font(const Font* f);
Font* chosen_font();                    // the font set_font chose; nullptr = the built-in font
void font_reset();                      // the built-in font and FreeType go; made again when asked
