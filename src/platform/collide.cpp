// SPDX-License-Identifier: GPL-3.0-or-later
// collide.cpp — the pixel-overlap test: does the pointer touch this piece, does this
// piece lie on that one.
//
// The test works in screen pixels, with the same mapping the software renderer draws
// with (xform.h): a screen pixel belongs to an image when the image pixel under its
// centre exists and is solid (alpha >= 128). Two images collide when some screen pixel
// belongs to both. The game asks this of every piece under the pointer each frame, so
// it is rejected in two steps before any pixel is looked at: first by how far each
// image can reach from its handle at all (a few operations, no turn worked out), then by
// the exact screen rectangles. Almost every call ends at the first step.
#include "platform/gfx.h"
#include "platform/xform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Whether the screen pixel whose centre is (X, Y) shows a solid pixel of img.
static inline bool solid_at(const Image* img, const Placement& p, float X, float Y) {
    float u, v;
    map_to_image(p, X, Y, &u, &v);
    // Written so that NaN (a zero scale) fails too.
    if (!(u >= 0.0f && u < (float)img->w && v >= 0.0f && v < (float)img->h)) return false;
    if (img->opaque) return true;
    return img->mask[(size_t)(int32_t)v * img->w + (int32_t)u] != 0;
}

// How far from its handle an image can reach on screen along x or along y, whatever the
// turn: turning moves a point (dx, dy) from the handle at most |dx| + |dy| along an axis.
static float reach(const Image* img, float scale) {
    int32_t rx = std::max(std::abs(img->hx), std::abs(img->w - img->hx));
    int32_t ry = std::max(std::abs(img->hy), std::abs(img->h - img->hy));
    return (float)(rx + ry) * scale;
}

static Placement place(const Image* img, float x, float y, float rot, float sx, float sy) {
    return make_placement(x, y, (float)img->hx, (float)img->hy, rot, sx, sy, img->w, img->h);
}

bool images_collide(const Image* a, float ax, float ay, const Image* b, float bx, float by) {
    if (!a || !b || a->w <= 0 || a->h <= 0 || b->w <= 0 || b->h <= 0) return false;
    float sx = 1, sy = 1;
    get_scale(&sx, &sy);
    if (sx == 0.0f || sy == 0.0f) return false;
    // A shared pixel's centre lies within reach of both handles; one spare pixel covers rounding.
    float scale = std::max(std::fabs(sx), std::fabs(sy));
    float limit = reach(a, scale) + reach(b, scale) + 1.0f;
    if (std::fabs(ax - bx) > limit || std::fabs(ay - by) > limit) return false;
    float rot = get_rotation();
    Placement pa = place(a, ax, ay, rot, sx, sy), pb = place(b, bx, by, rot, sx, sy);

    // The screen rectangles: near neighbours whose boxes still do not meet.
    int32_t ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    screen_bounds(pa, &ax0, &ay0, &ax1, &ay1);
    screen_bounds(pb, &bx0, &by0, &bx1, &by1);
    int32_t x0 = std::max(ax0, bx0), x1 = std::min(ax1, bx1);
    int32_t y0 = std::max(ay0, by0), y1 = std::min(ay1, by1);
    if (x0 >= x1 || y0 >= y1) return false;

    // Then every screen pixel both rectangles share, until one is solid in both.
    for (int32_t py = y0; py < y1; py++) {
        float Y = (float)py + 0.5f;
        for (int32_t px = x0; px < x1; px++) {
            float X = (float)px + 0.5f;
            if (solid_at(a, pa, X, Y) && solid_at(b, pb, X, Y)) return true;
        }
    }
    return false;
}
