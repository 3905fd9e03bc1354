// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/colour.cpp — the colour measures of one piece.
//
// Every channel holds one of 256 values, so a count of each value stands in for the
// sorted list of values: the value at position k / 2 of the sorted list is found by
// walking the counts, and the sums and squared deviations are the counts times the
// value. Every sum is exact in integers, so the order in which pixels are visited does
// not change any result, and rows are walked in memory order.
#include "puzzle/colour.h"

#include <cmath>

#include "platform/gfx.h"
#include "puzzle/model.h"

// How often each value of one channel occurs among the coloured pixels.
struct ChannelCount {
    int64_t at[256] = {};
};

// The value at position pos (from 0) of the channel's values in ascending order.
static int32_t value_at(const ChannelCount& c, int64_t pos) {
    int64_t seen = 0;
    for (int32_t v = 0; v < 256; v++) {
        seen += c.at[v];
        if (seen > pos) return v;
    }
    return 255;
}

static int64_t channel_sum(const ChannelCount& c) {
    int64_t s = 0;
    for (int32_t v = 0; v < 256; v++) s += c.at[v] * v;
    return s;
}

// The squared deviations from the truncated mean, each one squared in single precision
// and truncated, as the measure has always been taken.
static int64_t squared_deviations(const ChannelCount& c, int32_t mean) {
    int64_t q = 0;
    for (int32_t v = 0; v < 256; v++) {
        if (c.at[v] == 0) continue;
        float d = (float)v - (float)mean;
        q += c.at[v] * (int64_t)(d * d);
    }
    return q;
}

// One channel's standard deviation, rooted in double and kept in single precision.
static float deviation(int64_t q, int64_t k) {
    return (float)std::sqrt((double)(q / k));
}

void do_colour_pixels(int32_t n, const PixelMap* pm) {
    if (n < 1 || n > MAX_PIECES || !pm) return;
    measure_colour(pm, &gpuzzle.gpiece[n]);
}

void measure_colour(const PixelMap* pm, piece_type* out) {
    if (!pm || !out) return;
    piece_type& p = *out;
    ChannelCount red, grn, blu;
    int64_t k = 0;
    const uint8_t* px = pm->rgba.data();
    size_t count = pm->rgba.size() / 4;
    for (size_t i = 0; i < count; i++, px += 4) {
        if ((px[0] | px[1] | px[2]) == 0) continue;
        red.at[px[0]]++;
        grn.at[px[1]]++;
        blu.at[px[2]]++;
        k++;
    }
    if (k == 0) {
        // No coloured pixel: nothing to measure, so the piece sorts as black and plain.
        p.r = p.g = p.b = 0;
        p.intensity = 0;
        p.complexity = 0.0f;
        return;
    }
    p.r = value_at(red, k / 2);
    p.g = value_at(grn, k / 2);
    p.b = value_at(blu, k / 2);
    p.intensity = (int32_t)std::sqrt((double)(p.r * p.r + p.g * p.g + p.b * p.b));

    int64_t qr = squared_deviations(red, (int32_t)(channel_sum(red) / k));
    int64_t qg = squared_deviations(grn, (int32_t)(channel_sum(grn) / k));
    int64_t qb = squared_deviations(blu, (int32_t)(channel_sum(blu) / k));
    // Summed green, red, blue: single-precision addition is not associative, and this
    // order is the one the stored measures were made with.
    float sum = deviation(qg, k) + deviation(qr, k);
    sum = sum + deviation(qb, k);
    p.complexity = sum / 3.0f;
}

void do_colour(int32_t n, const std::string& path) {
    if (n < 1 || n > MAX_PIECES) return;
    PixelMap* pm = load_pixmap(path);
    if (!pm) return;
    do_colour_pixels(n, pm);
    free_pixmap(pm);
}
