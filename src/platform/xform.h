// SPDX-License-Identifier: GPL-3.0-or-later
// xform.h — where an image pixel lands on screen. Shared by the software renderer and
// the overlap test, so that what is hit is exactly what is drawn.
#pragma once
#include <cmath>
#include <cstdint>

// The placement of one image: handle at (x, y) on screen, handle (hx, hy) in the image,
// turned by rot degrees clockwise, scaled by (sx, sy).
struct Placement {
    float x, y;
    float hx, hy;
    float c, s;          // cos and sin of the rotation, exact for quarter turns
    float sx, sy;
    int32_t w, h;        // image (or source rectangle) size
};

inline void rot_cs(float deg, float* c, float* s) {
    float d = std::fmod(deg, 360.0f);
    if (d < 0) d += 360.0f;
    if (d == 0.0f) { *c = 1; *s = 0; }
    else if (d == 90.0f) { *c = 0; *s = 1; }
    else if (d == 180.0f) { *c = -1; *s = 0; }
    else if (d == 270.0f) { *c = 0; *s = -1; }
    else { double r = d * 3.14159265358979323846 / 180.0; *c = (float)std::cos(r); *s = (float)std::sin(r); }
}

inline Placement make_placement(float x, float y, float hx, float hy, float rot, float sx, float sy,
                                int32_t w, int32_t h) {
    Placement p{x, y, hx, hy, 1, 0, sx, sy, w, h};
    rot_cs(rot, &p.c, &p.s);
    return p;
}

// Screen point -> image point (continuous). Screen y grows downward, so a clockwise
// turn on screen is the ordinary rotation matrix in these coordinates.
inline void map_to_image(const Placement& p, float X, float Y, float* u, float* v) {
    float dx = X - p.x, dy = Y - p.y;
    float rx = p.c * dx + p.s * dy;       // inverse rotation
    float ry = -p.s * dx + p.c * dy;
    *u = rx / p.sx + p.hx;
    *v = ry / p.sy + p.hy;
}

// Image point -> screen point.
inline void map_to_screen(const Placement& p, float u, float v, float* X, float* Y) {
    float dx = (u - p.hx) * p.sx, dy = (v - p.hy) * p.sy;
    *X = p.x + p.c * dx - p.s * dy;
    *Y = p.y + p.s * dx + p.c * dy;
}

// The screen pixel rectangle [x0, x1) x [y0, y1) whose pixel centres may fall on the image.
inline void screen_bounds(const Placement& p, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    float xs[4], ys[4];
    map_to_screen(p, 0, 0, &xs[0], &ys[0]);
    map_to_screen(p, (float)p.w, 0, &xs[1], &ys[1]);
    map_to_screen(p, 0, (float)p.h, &xs[2], &ys[2]);
    map_to_screen(p, (float)p.w, (float)p.h, &xs[3], &ys[3]);
    float lx = xs[0], hx = xs[0], ly = ys[0], hy = ys[0];
    for (int i = 1; i < 4; i++) {
        lx = std::fmin(lx, xs[i]); hx = std::fmax(hx, xs[i]);
        ly = std::fmin(ly, ys[i]); hy = std::fmax(hy, ys[i]);
    }
    // pixel centres px + 0.5 in [lx, hx)
    *x0 = (int32_t)std::ceil(lx - 0.5f); *x1 = (int32_t)std::ceil(hx - 0.5f);
    *y0 = (int32_t)std::ceil(ly - 0.5f); *y1 = (int32_t)std::ceil(hy - 0.5f);
}
