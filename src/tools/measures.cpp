// SPDX-License-Identifier: GPL-3.0-or-later
// measures.cpp — brightness, contrast, colourfulness and detail of a picture.
#include "tools/measures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/gfx.h"
#include "cut/cutter.h"

namespace {

const int32_t W = 320, H = 240, TILES_X = 8, TILES_Y = 6;

// The limits a collection picture must reach. A tile counts as busy when its mean
// gradient is at least BUSY_TILE: grass, foliage, water, stone or a cityscape are;
// a clear sky, a blurred background or a smooth gradient is not.
const double MIN_LUMINANCE = 60, MIN_CONTRAST = 26, MIN_COLOUR = 15, BUSY_TILE = 4.0, MIN_BUSY = 0.40;

double luma(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

}  // namespace

PictureMeasures measure_picture(const PixelMap* src) {
    std::unique_ptr<PixelMap, void (*)(PixelMap*)> pm(scale_picture(src, W, H), free_pixmap);
    std::vector<double> l((size_t)W * H);
    double sum = 0, sum2 = 0, rg = 0, rg2 = 0, yb = 0, yb2 = 0;
    for (size_t i = 0; i < l.size(); i++) {
        const uint8_t* p = &pm->rgba[i * 4];
        l[i] = luma(p);
        sum += l[i]; sum2 += l[i] * l[i];
        double a = (double)p[0] - p[1], b = 0.5 * (p[0] + p[1]) - p[2];
        rg += a; rg2 += a * a; yb += b; yb2 += b * b;
    }
    double n = (double)l.size();
    PictureMeasures m;
    m.luminance = sum / n;
    m.contrast = std::sqrt(std::max(0.0, sum2 / n - m.luminance * m.luminance));
    double mrg = rg / n, myb = yb / n;
    double srg = std::sqrt(std::max(0.0, rg2 / n - mrg * mrg)), syb = std::sqrt(std::max(0.0, yb2 / n - myb * myb));
    m.colour = std::hypot(srg, syb) + 0.3 * std::hypot(mrg, myb);
    // Gradient by central differences, summed over the picture and per tile.
    std::vector<double> tile(TILES_X * TILES_Y, 0.0);
    double total = 0;
    for (int32_t y = 1; y + 1 < H; y++) {
        for (int32_t x = 1; x + 1 < W; x++) {
            size_t i = (size_t)y * W + x;
            double g = 0.5 * (std::fabs(l[i + 1] - l[i - 1]) + std::fabs(l[i + W] - l[i - W]));
            total += g;
            tile[(y * TILES_Y / H) * TILES_X + x * TILES_X / W] += g;
        }
    }
    m.detail = total / ((W - 2.0) * (H - 2.0));
    double per_tile = (double)(W / TILES_X) * (H / TILES_Y);
    int32_t busy = 0;
    for (double t : tile) busy += t / per_tile >= BUSY_TILE;
    m.busy = (double)busy / tile.size();
    return m;
}

std::string picture_verdict(const PictureMeasures& m) {
    char why[120] = "";
    if (m.luminance < MIN_LUMINANCE) std::snprintf(why, sizeof why, "too dark (luminance %.0f, at least %.0f)", m.luminance, MIN_LUMINANCE);
    else if (m.contrast < MIN_CONTRAST) std::snprintf(why, sizeof why, "too low in contrast (%.0f, at least %.0f)", m.contrast, MIN_CONTRAST);
    else if (m.colour < MIN_COLOUR) std::snprintf(why, sizeof why, "too grey (colour %.0f, at least %.0f)", m.colour, MIN_COLOUR);
    else if (m.busy < MIN_BUSY)
        std::snprintf(why, sizeof why, "too flat (detail in %.0f%% of its tiles, at least %.0f%%)", 100 * m.busy, 100 * MIN_BUSY);
    return why;
}

std::string measures_text(const PictureMeasures& m) {
    char text[160];
    std::snprintf(text, sizeof text, "luminance %3.0f  contrast %2.0f  colour %2.0f  detail %4.1f  busy %3.0f%%",
                  m.luminance, m.contrast, m.colour, m.detail, 100 * m.busy);
    return text;
}
