// SPDX-License-Identifier: GPL-3.0-or-later
// paint.cpp — the painting kit of the data-folder builder.
//
// Sections: colours and compositing; coverage shapes (rectangles, rounded rectangles,
// lines, circles); polygons; soft shadows; text (through the platform's text faces); BMP writing and the
// write-only-when-changed helper.
//
// Anti-aliasing: a shape is described by its signed distance d from a pixel's centre to
// its edge (negative inside), and the pixel is covered by clamp(0.5 - d, 0, 1). That is
// exact for straight edges and very close for curves as wide as ours.
#include "tools/paint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// ---- colours and compositing ------------------------------------------------------------

Paint mix_paint(Paint a, Paint b, float t) {
    // Out-of-range t is clamped, so it gives one endpoint or the other; each channel is
    // interpolated and rounded on its own, for example x 0, y 255, t 0.5 gives 127.5, which lround
    // makes 128.
    t = std::clamp(t, 0.0f, 1.0f);
    auto m = [t](uint8_t x, uint8_t y) { return (uint8_t)std::lround(x + (y - x) * t); };
    return Paint{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// The i + 3 bound leaves any trailing partial pixel alone, so a buffer shorter than w × h × 4 is
// never overrun.
void paint_clear(PixelMap* pm, Paint c) {
    for (size_t i = 0; i + 3 < pm->rgba.size(); i += 4) {
        pm->rgba[i] = c.r; pm->rgba[i + 1] = c.g; pm->rgba[i + 2] = c.b; pm->rgba[i + 3] = c.a;
    }
}

// Straight-alpha "over": the result is what a viewer would see of c, with coverage
// `cover`, lying on the pixel, kept as straight alpha so transparent maps layer right.
void paint_blend(PixelMap* pm, int32_t x, int32_t y, Paint c, float cover) {
    // Pixels off the map are skipped quietly, so shapes may overhang the edges and callers need
    // not clip.
    if (x < 0 || y < 0 || x >= pm->w || y >= pm->h || cover <= 0.0f) return;
    uint8_t* p = &pm->rgba[((size_t)y * pm->w + x) * 4];
    // Example: opaque c at cover 0.5 on an opaque pixel gives sa 0.5, kd 0.5, oa 1, an even mix;
    // on a fully transparent pixel kd is 0, so the colour stays c and only alpha drops to 128,
    // with no darkening from the empty pixel.
    float sa = c.a / 255.0f * std::min(cover, 1.0f);
    float da = p[3] / 255.0f;
    float oa = sa + da * (1.0f - sa);
    // oa is zero only when both source and pixel are transparent; returning here leaves the pixel
    // as it was and avoids dividing by zero.
    if (oa <= 0.0f) return;
    float kd = da * (1.0f - sa);
    p[0] = (uint8_t)std::lround((c.r * sa + p[0] * kd) / oa);
    p[1] = (uint8_t)std::lround((c.g * sa + p[1] * kd) / oa);
    p[2] = (uint8_t)std::lround((c.b * sa + p[2] * kd) / oa);
    p[3] = (uint8_t)std::lround(oa * 255.0f);
}

// d -0.5 (half a pixel inside) gives 1, d 0 (centre on the edge) gives 0.5, d 0.5 or more gives 0.
static float coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// ---- coverage shapes ----------------------------------------------------------------------

// Signed distance from (px, py) to a rounded rectangle.
static float round_rect_distance(float px, float py, float x, float y, float w, float h, float r) {
    // The radius is capped at half the smaller side, so w 10, h 4, r 5 becomes a pill with r 2; q
    // is how far the point lies past a rectangle shrunk by r, measured Euclidean beyond its
    // corners and as the larger axis inside it.
    r = std::min({r, w / 2, h / 2});
    float qx = std::fabs(px - (x + w / 2)) - (w / 2 - r);
    float qy = std::fabs(py - (y + h / 2)) - (h / 2 - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Calls fn(px, py, centre_x, centre_y) for every pixel of the box, clipped to the map.
template <typename Fn>
static void for_pixels(PixelMap* pm, float x0, float y0, float x1, float y1, Fn fn) {
    // floor and ceil take in pixels that the box only partly covers; fn gets both the integer
    // pixel and its centre, where coverage is sampled.
    int32_t ix0 = std::max(0, (int32_t)std::floor(x0)), iy0 = std::max(0, (int32_t)std::floor(y0));
    int32_t ix1 = std::min(pm->w, (int32_t)std::ceil(x1)), iy1 = std::min(pm->h, (int32_t)std::ceil(y1));
    for (int32_t py = iy0; py < iy1; py++)
        for (int32_t px = ix0; px < ix1; px++) fn(px, py, px + 0.5f, py + 0.5f);
}

void paint_rect(PixelMap* pm, float x, float y, float w, float h, Paint c) {
    // A plain rectangle is a rounded one of radius 0 with the same colour at top and bottom, so it
    // has neither corners nor gradient.
    paint_round_rect(pm, x, y, w, h, 0.0f, c, c);
}

void paint_round_rect(PixelMap* pm, float x, float y, float w, float h, float radius,
                      Paint top, Paint bottom) {
    // The box is grown by a pixel each way to reach the anti-aliased fringe; the gradient runs
    // from the top edge to the bottom, and max(h, 1) keeps a zero-height shape from dividing by
    // zero.
    for_pixels(pm, x - 1, y - 1, x + w + 1, y + h + 1, [&](int32_t px, int32_t py, float cx, float cy) {
        float cover = coverage(round_rect_distance(cx, cy, x, y, w, h, radius));
        if (cover > 0) paint_blend(pm, px, py, mix_paint(top, bottom, (cy - y) / std::max(h, 1.0f)), cover);
    });
}

void paint_round_frame(PixelMap* pm, float x, float y, float w, float h, float radius,
                       float thick, Paint c) {
    for_pixels(pm, x - 1, y - 1, x + w + 1, y + h + 1, [&](int32_t px, int32_t py, float cx, float cy) {
        // The band is outer coverage minus the coverage of a rectangle inset by thick, whose
        // radius shrinks by the same amount so the band keeps its width round the corners; pixels
        // fully in the hole get 0 and are left untouched.
        float outer = coverage(round_rect_distance(cx, cy, x, y, w, h, radius));
        float inner = coverage(round_rect_distance(cx, cy, x + thick, y + thick, w - 2 * thick,
                                                   h - 2 * thick, std::max(radius - thick, 0.0f)));
        paint_blend(pm, px, py, c, outer - inner);
    });
}

// t is the projection onto the segment, clamped to 0..1, so past either end the distance is to
// that endpoint, which gives lines round caps; a zero-length segment measures to its single point.
static float segment_distance(float px, float py, float x1, float y1, float x2, float y2) {
    float dx = x2 - x1, dy = y2 - y1;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? std::clamp(((px - x1) * dx + (py - y1) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    float ex = px - (x1 + t * dx), ey = py - (y1 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

void paint_line(PixelMap* pm, float x1, float y1, float x2, float y2, float width, Paint c) {
    // Half the width covers the stroke and its caps, and the extra pixel covers the fringe.
    float pad = width / 2 + 1;
    for_pixels(pm, std::min(x1, x2) - pad, std::min(y1, y2) - pad, std::max(x1, x2) + pad,
               std::max(y1, y2) + pad, [&](int32_t px, int32_t py, float cx, float cy) {
        paint_blend(pm, px, py, c, coverage(segment_distance(cx, cy, x1, y1, x2, y2) - width / 2));
    });
}

void paint_circle(PixelMap* pm, float cx0, float cy0, float radius, Paint c) {
    for_pixels(pm, cx0 - radius - 1, cy0 - radius - 1, cx0 + radius + 1, cy0 + radius + 1,
               [&](int32_t px, int32_t py, float cx, float cy) {
        paint_blend(pm, px, py, c, coverage(std::hypot(cx - cx0, cy - cy0) - radius));
    });
}

// The ring is the band within width / 2 of the circle of the given radius: radius 10, width 4
// covers fully the pixels 8 to 12 from the centre.
void paint_ring(PixelMap* pm, float cx0, float cy0, float radius, float width, Paint c) {
    float r = radius + width / 2 + 1;
    for_pixels(pm, cx0 - r, cy0 - r, cx0 + r, cy0 + r, [&](int32_t px, int32_t py, float cx, float cy) {
        float d = std::fabs(std::hypot(cx - cx0, cy - cy0) - radius) - width / 2;
        paint_blend(pm, px, py, c, coverage(d));
    });
}

// The box is used as given, so the caller must leave room for the one-pixel fringe around the
// shape.
void paint_shape(PixelMap* pm, float x0, float y0, float x1, float y1,
                 const std::function<float(float, float)>& distance, Paint c) {
    for_pixels(pm, x0, y0, x1, y1, [&](int32_t px, int32_t py, float cx, float cy) {
        paint_blend(pm, px, py, c, coverage(distance(cx, cy)));
    });
}

// ---- polygons ------------------------------------------------------------------------------

// Even-odd test of one point against the polygon's edges.
static bool inside_polygon(const std::vector<float>& xy, float px, float py) {
    // Even-odd crossing count along a ray to the right; the strict > comparisons count a vertex
    // lying on the ray once, and an edge is only divided when it straddles py, so yj - yi is never
    // zero there.
    bool in = false;
    size_t n = xy.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// j starts at the last vertex, so the closing edge back to the first is measured too; the distance
// is made negative inside, and an empty list gives 1e9.
float polygon_distance(const std::vector<float>& xy, float px, float py) {
    float d = 1e9f;
    size_t n = xy.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        d = std::min(d, segment_distance(px, py, xy[2 * j], xy[2 * j + 1], xy[2 * i], xy[2 * i + 1]));
    return inside_polygon(xy, px, py) ? -d : d;
}

// Fraction of the pixel (px, py) inside the polygon, from 4 x 4 samples.
static float polygon_cover(const std::vector<float>& xy, int32_t px, int32_t py) {
    // Sixteen samples at quarter-pixel centres, so coverage comes in steps of 1/16 rather than
    // from a distance.
    int32_t hits = 0;
    for (int32_t sy = 0; sy < 4; sy++)
        for (int32_t sx = 0; sx < 4; sx++)
            hits += inside_polygon(xy, px + (sx + 0.5f) / 4, py + (sy + 0.5f) / 4);
    return hits / 16.0f;
}

static void polygon_bounds(const std::vector<float>& xy, float* x0, float* y0, float* x1, float* y1) {
    *x0 = *y0 = 1e9f; *x1 = *y1 = -1e9f;
    // A trailing odd coordinate is ignored by the i + 1 bound.
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        *x0 = std::min(*x0, xy[i]); *x1 = std::max(*x1, xy[i]);
        *y0 = std::min(*y0, xy[i + 1]); *y1 = std::max(*y1, xy[i + 1]);
    }
}

void paint_polygon(PixelMap* pm, const std::vector<float>& xy, Paint c) {
    // Fewer than three points (six numbers) paint nothing.
    if (xy.size() < 6) return;
    float x0, y0, x1, y1;
    polygon_bounds(xy, &x0, &y0, &x1, &y1);
    for_pixels(pm, x0, y0, x1 + 1, y1 + 1, [&](int32_t px, int32_t py, float, float) {
        paint_blend(pm, px, py, c, polygon_cover(xy, px, py));
    });
}

// ---- soft shadows --------------------------------------------------------------------------

// One pass of a box blur of radius r along rows (step 1) or columns (step w).
static void box_blur(std::vector<float>& a, int32_t w, int32_t h, int32_t r, bool rows) {
    std::vector<float> out(a.size(), 0.0f);
    int32_t lines = rows ? h : w, len = rows ? w : h;
    for (int32_t l = 0; l < lines; l++) {
        auto at = [&](int32_t i) -> float& { return rows ? a[(size_t)l * w + i] : a[(size_t)i * w + l]; };
        auto to = [&](int32_t i) -> float& { return rows ? out[(size_t)l * w + i] : out[(size_t)i * w + l]; };
        for (int32_t i = 0; i < len; i++) {
            float s = 0;
            for (int32_t k = std::max(0, i - r); k <= std::min(len - 1, i + r); k++) s += at(k);
            to(i) = s / (2 * r + 1);
        }
    }
    // The swap makes the blurred values the new mask for the next pass.
    a.swap(out);
}

// Blurs a coverage mask (three box passes each way: close to a Gaussian) and lays it
// down in colour c with the mask's top-left corner at (ox, oy).
static void blur_and_paint(PixelMap* pm, std::vector<float>& mask, int32_t w, int32_t h,
                           int32_t ox, int32_t oy, float blur, Paint c) {
    // blur 6 gives r 3, a window of 7; blur below 3 still blurs with r 1.
    int32_t r = std::max(1, (int32_t)std::lround(blur / 2));
    for (int32_t pass = 0; pass < 3; pass++) {
        box_blur(mask, w, h, r, true);
        box_blur(mask, w, h, r, false);
    }
    // The mask is laid with its corner at (ox, oy); paint_blend drops whatever falls off the map.
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) paint_blend(pm, ox + x, oy + y, c, mask[(size_t)y * w + x]);
}

void paint_shadow(PixelMap* pm, float x, float y, float w, float h, float radius, float blur, Paint c) {
    // The pad leaves room for the blur's spread: blur 6 gives pad 14, while three passes of r 3
    // spread 9 pixels each way; the extra 1 on each size allows for a fractional x or y.
    int32_t pad = (int32_t)std::ceil(blur * 2) + 2;
    int32_t ox = (int32_t)std::floor(x) - pad, oy = (int32_t)std::floor(y) - pad;
    int32_t mw = (int32_t)std::ceil(w) + 2 * pad + 1, mh = (int32_t)std::ceil(h) + 2 * pad + 1;
    std::vector<float> mask((size_t)mw * mh);
    for (int32_t my = 0; my < mh; my++)
        for (int32_t mx = 0; mx < mw; mx++)
            mask[(size_t)my * mw + mx] =
                coverage(round_rect_distance(ox + mx + 0.5f, oy + my + 0.5f, x, y, w, h, radius));
    blur_and_paint(pm, mask, mw, mh, ox, oy, blur, c);
}

void paint_polygon_shadow(PixelMap* pm, const std::vector<float>& xy, float blur, Paint c) {
    if (xy.size() < 6) return;
    float x0, y0, x1, y1;
    polygon_bounds(xy, &x0, &y0, &x1, &y1);
    int32_t pad = (int32_t)std::ceil(blur * 2) + 2;
    int32_t ox = (int32_t)std::floor(x0) - pad, oy = (int32_t)std::floor(y0) - pad;
    int32_t mw = (int32_t)std::ceil(x1 - x0) + 2 * pad + 1, mh = (int32_t)std::ceil(y1 - y0) + 2 * pad + 1;
    std::vector<float> mask((size_t)mw * mh);
    for (int32_t my = 0; my < mh; my++)
        for (int32_t mx = 0; mx < mw; mx++) mask[(size_t)my * mw + mx] = polygon_cover(xy, ox + mx, oy + my);
    blur_and_paint(pm, mask, mw, mh, ox, oy, blur, c);
}

// ---- text ------------------------------------------------------------------------------------

PaintFont* paint_font_load(const std::string& path, int32_t pixel_size, float embolden) {
    // These wrappers only forward to the platform's text faces; the font must be freed with
    // paint_font_free.
    return load_text_face(path, pixel_size, embolden);
}
void paint_font_free(PaintFont* f) { free_text_face(f); }
int32_t paint_text_width(PaintFont* f, const std::string& s) { return text_face_width(f, s); }
int32_t paint_font_ascent(PaintFont* f) { return text_face_ascent(f); }
int32_t paint_font_cap_height(PaintFont* f) { return text_face_cap_height(f); }

void paint_text(PixelMap* pm, PaintFont* f, const std::string& s, int32_t x, int32_t y, Paint c) {
    // The face reports each inked pixel with a 0..255 coverage, which becomes blend coverage.
    text_face_ink(f, s, x, y, [&](int32_t px, int32_t py, uint8_t v) { paint_blend(pm, px, py, c, v / 255.0f); });
}

void paint_text_centred(PixelMap* pm, PaintFont* f, const std::string& s, float cx, float cy, Paint c) {
    // The text is centred on its measured width: width 41 at cx 100 gives 79.5, rounded to 80.
    int32_t x = (int32_t)std::lround(cx - paint_text_width(f, s) / 2.0f);
    int32_t y = (int32_t)std::lround(cy + paint_font_cap_height(f) / 2.0f);
    paint_text(pm, f, s, x, y, c);
}

// ---- files -------------------------------------------------------------------------------------

static void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(v & 255); b.push_back((v >> 8) & 255); }
// Little-endian, low half first, as BMP headers require.
static void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }

// BITMAPFILEHEADER + BITMAPINFOHEADER, rows bottom-up in B, G, R order, each padded to
// four bytes: the plainest BMP, which every reader takes.
std::vector<uint8_t> encode_bmp24(const PixelMap* pm) {
    // Rows are rounded up to four bytes: w 5 needs 15 bytes and gets 16.
    uint32_t row = ((uint32_t)pm->w * 3 + 3) & ~3u;
    uint32_t data = row * (uint32_t)pm->h;
    std::vector<uint8_t> b;
    b.reserve(54 + data);
    b.push_back('B'); b.push_back('M');
    // File size, two reserved fields, then the pixel data offset 54: a 14-byte file header plus
    // the 40-byte info header.
    put32(b, 54 + data); put32(b, 0); put32(b, 54);
    // A positive height marks the rows as stored bottom-up.
    put32(b, 40); put32(b, (uint32_t)pm->w); put32(b, (uint32_t)pm->h);
    // One plane, 24 bits per pixel, compression 0 (none), then the size of the pixel data.
    put16(b, 1); put16(b, 24); put32(b, 0); put32(b, data);
    // Resolution in pixels per metre, about 72 per inch, then zero palette counts.
    put32(b, 2835); put32(b, 2835); put32(b, 0); put32(b, 0);
    for (int32_t y = pm->h - 1; y >= 0; y--) {
        const uint8_t* p = &pm->rgba[(size_t)y * pm->w * 4];
        // Alpha is dropped; only B, G, R go out.
        for (int32_t x = 0; x < pm->w; x++, p += 4) { b.push_back(p[2]); b.push_back(p[1]); b.push_back(p[0]); }
        for (uint32_t k = (uint32_t)pm->w * 3; k < row; k++) b.push_back(0);
    }
    return b;
}

// Whether the file changed is not passed on to the caller.
bool save_bmp24(const PixelMap* pm, const std::string& path) {
    bool changed = false;
    return write_if_changed(path, encode_bmp24(pm), &changed);
}

// out is cleared only once the file has opened, so a missing file leaves it as it was; ferror
// tells a read error from the end of the file.
bool read_file_bytes(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool write_if_changed(const std::string& path, const std::vector<uint8_t>& bytes, bool* changed) {
    std::vector<uint8_t> old;
    *changed = false;
    // An identical file is not touched, so its time stays; a file that cannot be read counts as
    // different.
    if (read_file_bytes(path, &old) && old == bytes) return true;
    // The temporary file is made new, so a link left at its name is never written through.
    std::string tmp = path + ".tmp";
    // A leftover temporary from a failed run is removed first, since O_EXCL would refuse it.
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!f) {
        if (fd >= 0) close(fd);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked because buffered bytes are written out there and can fail.
    ok = (std::fclose(f) == 0) && ok;
    // The rename swaps the whole file in at once, so a reader sees the old bytes or the new, never
    // half; on any failure the temporary is removed.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    *changed = true;
    return true;
}
