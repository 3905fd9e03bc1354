// SPDX-License-Identifier: GPL-3.0-or-later
// bench_support.h — the piece pictures the benchmarks draw, hit-test and load.
#pragma once
#include <cmath>
#include <cstdint>

#include "platform/gfx.h"

namespace bench {

// A 70 x 70 piece: a square body with a knob on the right and a hole on the left, so that
// the masked blend and the overlap test have edges to cut; coloured from its index.
constexpr int kPieceSize = 70;

inline Image* knob_piece(int index, int32_t flags) {
    PixelMap* pm = create_pixmap(kPieceSize, kPieceSize);
    for (int y = 0; y < kPieceSize; y++)
        for (int x = 0; x < kPieceSize; x++) {
            bool body = x >= 10 && x < 60 && y >= 10 && y < 60;
            bool knob = std::hypot(x - 62.0, y - 35.0) < 8.0;
            bool hole = std::hypot(x - 12.0, y - 35.0) < 8.0;
            if (!(body || knob) || hole) continue;
            uint32_t r = (uint32_t)(index * 7 + x) & 0xFF, g = (uint32_t)(index * 3 + y) & 0xFF;
            write_pixel(pm, x, y, 0xFF000000u | (r << 16) | (g << 8) | 0x60u);
        }
    Image* img = image_from_pixmap(pm, flags);
    free_pixmap(pm);
    mid_handle(img);
    return img;
}

// Whether pixel (x, y) of a w x h piece lies in its shape: a body with knobs on the top
// and right and holes on the bottom and left.
inline bool knobbed_shape(int32_t x, int32_t y, int32_t w, int32_t h) {
    const float cx = w / 2.0f, cy = h / 2.0f, knob = 6.0f;
    auto disc = [](float px, float py, float ax, float ay, float r) { return (px - ax) * (px - ax) + (py - ay) * (py - ay) < r * r; };
    float fx = x + 0.5f, fy = y + 0.5f;
    bool body = fx >= 9 && fx < w - 9 && fy >= 9 && fy < h - 9;
    bool knobs = disc(fx, fy, cx, 5, knob) || disc(fx, fy, w - 5.0f, cy, knob);
    bool holes = disc(fx, fy, cx, h - 9.0f, knob) || disc(fx, fy, 9.0f, cy, knob);
    return (body && !holes) || knobs;
}

}  // namespace bench
