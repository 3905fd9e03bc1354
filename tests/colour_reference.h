// SPDX-License-Identifier: GPL-3.0-or-later
// colour_reference.h — the piece colour measures taken the long way, as they were first
// written: every channel value kept as a three-digit text, the texts sorted, the pixels
// visited column by column. The game counts values instead (puzzle/colour.cpp); the
// tests and the benchmark hold the two side by side. Also: where the included puzzles of
// a built data folder lie.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/gfx.h"

#ifndef VELMORA_SOURCE_DIR
#define VELMORA_SOURCE_DIR "."
#endif
#ifndef VELMORA_BINARY_DIR
#define VELMORA_BINARY_DIR "."
#endif

struct ColourMeasures {
    int32_t r = 0, g = 0, b = 0;
    int32_t intensity = 0;
    float complexity = 0.0f;
};

// v in decimal, at least three digits, so that sorting the texts sorts the values.
inline std::string string3(int32_t v) {
    std::string s = std::to_string(v);
    while (s.size() < 3) s = "0" + s;
    return s;
}

// The sorted-text algorithm step by step. Sums are 32-bit, as first written; the
// pictures given to it are small enough. No coloured pixel gives all zeros, the values
// the game settles on.
inline ColourMeasures reference_colour(const PixelMap* pm) {
    ColourMeasures m;
    std::vector<std::string> reds, greens, blues;
    int32_t sr = 0, sg = 0, sb = 0, k = 0;
    for (int32_t x = 0; x < pm->w; x++) {
        for (int32_t y = 0; y < pm->h; y++) {
            uint32_t p = read_pixel(pm, x, y);
            int32_t red = (p >> 16) & 255, green = (p >> 8) & 255, blue = p & 255;
            if (red == 0 && green == 0 && blue == 0) continue;
            reds.push_back(string3(red));
            greens.push_back(string3(green));
            blues.push_back(string3(blue));
            sr += red;
            sg += green;
            sb += blue;
            k++;
        }
    }
    if (k == 0) return m;
    std::sort(reds.begin(), reds.end());
    std::sort(greens.begin(), greens.end());
    std::sort(blues.begin(), blues.end());
    m.r = to_int(reds[k / 2]);
    m.g = to_int(greens[k / 2]);
    m.b = to_int(blues[k / 2]);
    m.intensity = (int32_t)std::sqrt((double)(m.r * m.r + m.g * m.g + m.b * m.b));

    int32_t mr = sr / k, mg = sg / k, mb = sb / k;
    int32_t qr = 0, qg = 0, qb = 0;
    for (int32_t x = 0; x < pm->w; x++) {
        for (int32_t y = 0; y < pm->h; y++) {
            uint32_t p = read_pixel(pm, x, y);
            int32_t red = (p >> 16) & 255, green = (p >> 8) & 255, blue = p & 255;
            if (red == 0 && green == 0 && blue == 0) continue;
            float dr = (float)red - (float)mr;
            float dg = (float)green - (float)mg;
            float db = (float)blue - (float)mb;
            qr += (int32_t)(dr * dr);
            qg += (int32_t)(dg * dg);
            qb += (int32_t)(db * db);
        }
    }
    float root_g = (float)std::sqrt((double)(qg / k));
    float root_r = (float)std::sqrt((double)(qr / k));
    float root_b = (float)std::sqrt((double)(qb / k));
    float sum = root_g + root_r;
    sum = sum + root_b;
    m.complexity = sum / 3.0f;
    return m;
}

// The jigsaws folders of the data folders built so far: this build's first, then those
// of the other build folders beside it. Empty when no data folder has been built.
inline std::vector<std::string> included_jigsaw_roots() {
    const std::string inside = "/velmora.app/Contents/Resources/data/jigsaws";
    std::vector<std::string> roots;
    if (is_dir(VELMORA_BINARY_DIR + inside)) roots.push_back(VELMORA_BINARY_DIR + inside);
    std::vector<std::string> names;
    if (!list_dir(VELMORA_SOURCE_DIR, &names)) return roots;
    for (const std::string& n : names) {
        std::string root = std::string(VELMORA_SOURCE_DIR) + "/" + n + inside;
        if (n.rfind("build", 0) == 0 && is_dir(root) && std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    return roots;
}

// The grid size a puzzle folder's pieces.txt announces; 0 when unreadable.
inline int32_t announced_pieces(const std::string& folder) {
    LineReader f;
    if (!open_read(&f, folder + "/pieces.txt")) return 0;
    int32_t rows = to_int(read_line(&f));
    int32_t cols = to_int(read_line(&f));
    close_read(&f);
    return rows * cols;
}
