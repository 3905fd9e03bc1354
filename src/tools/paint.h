// SPDX-License-Identifier: GPL-3.0-or-later
// paint.h — a small raster painting kit over PixelMap, used by the data-folder builder
// to draw the interface images.
//
// Every shape works out how much of each pixel it covers (anti-aliased edges) and
// composites its colour "over" what is there, with straight (not premultiplied) alpha,
// so shapes can be layered on transparent or opaque pixel maps alike. Text is drawn
// through the platform's text faces (platform/text_face.h). Nothing here is
// random or depends on the clock, so the same calls give the same bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "platform/gfx.h"
#include "platform/text_face.h"

struct Paint {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};
inline Paint rgb(int32_t r, int32_t g, int32_t b, int32_t a = 255) {
    return Paint{(uint8_t)r, (uint8_t)g, (uint8_t)b, (uint8_t)a};
}
Paint mix_paint(Paint a, Paint b, float t);                    // a at t = 0, b at t = 1

// ---- pixels and shapes ----------------------------------------------------------------
void paint_clear(PixelMap* pm, Paint c);                 // sets every pixel, no blending
void paint_blend(PixelMap* pm, int32_t x, int32_t y, Paint c, float cover);
void paint_rect(PixelMap* pm, float x, float y, float w, float h, Paint c);
// A rounded rectangle filled with a vertical gradient from top to bottom.
void paint_round_rect(PixelMap* pm, float x, float y, float w, float h, float radius,
                      Paint top, Paint bottom);
// The band of a rounded rectangle between its edge and `thick` pixels inside it.
void paint_round_frame(PixelMap* pm, float x, float y, float w, float h, float radius,
                       float thick, Paint c);
// A soft shadow: the rounded rectangle's shape blurred by `blur` pixels, in colour c.
void paint_shadow(PixelMap* pm, float x, float y, float w, float h, float radius,
                  float blur, Paint c);
void paint_line(PixelMap* pm, float x1, float y1, float x2, float y2, float width, Paint c);
void paint_circle(PixelMap* pm, float cx, float cy, float radius, Paint c);
void paint_ring(PixelMap* pm, float cx, float cy, float radius, float width, Paint c);
// Any shape given by its signed distance (negative inside) at a point, painted over the
// box (x0, y0)-(x1, y1) with anti-aliased edges.
void paint_shape(PixelMap* pm, float x0, float y0, float x1, float y1,
                 const std::function<float(float, float)>& distance, Paint c);
// Signed distance from a point to a polygon's outline, negative inside (even-odd rule).
float polygon_distance(const std::vector<float>& xy, float px, float py);
// A filled polygon (x0, y0, x1, y1, ...), anti-aliased by 4 x 4 supersampling.
void paint_polygon(PixelMap* pm, const std::vector<float>& xy, Paint c);
// A blurred copy of the polygon's shape in colour c (a shadow for odd shapes).
void paint_polygon_shadow(PixelMap* pm, const std::vector<float>& xy, float blur, Paint c);

// ---- text -------------------------------------------------------------------------------
using PaintFont = TextFace;
// embolden thickens every stroke by that many pixels (a light face made heavier).
PaintFont* paint_font_load(const std::string& path, int32_t pixel_size, float embolden = 0.0f);  // nullptr on failure
void paint_font_free(PaintFont* f);
int32_t paint_text_width(PaintFont* f, const std::string& s);    // advance width in pixels
int32_t paint_font_ascent(PaintFont* f);                         // baseline below the top
int32_t paint_font_cap_height(PaintFont* f);                     // height of "H"
// Draws s with its baseline at y and its pen starting at x.
void paint_text(PixelMap* pm, PaintFont* f, const std::string& s, int32_t x, int32_t y, Paint c);
// Draws s centred on (cx, cy): horizontally by its advance, vertically by its cap height.
void paint_text_centred(PixelMap* pm, PaintFont* f, const std::string& s, float cx, float cy, Paint c);

// ---- files ------------------------------------------------------------------------------
std::vector<uint8_t> encode_bmp24(const PixelMap* pm);           // 24-bit, uncompressed, alpha dropped
bool save_bmp24(const PixelMap* pm, const std::string& path);
// Writes bytes to path unless the file already holds exactly them (through a temporary
// file and a rename, so a reader never sees half a file). False on a write error.
bool write_if_changed(const std::string& path, const std::vector<uint8_t>& bytes, bool* changed);
bool read_file_bytes(const std::string& path, std::vector<uint8_t>* out);
