// SPDX-License-Identifier: GPL-3.0-or-later
// font_sizes.h — one font file at several sizes, its face opened once for all of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx.h"

struct FontSize {
    int32_t pixel_size;
    bool smooth;
};

// A font for each size, in order; nullptr where load_font would give nullptr. The file is
// read whole once: a plain file (links followed), not empty and at most 64 MB.
std::vector<Font*> load_font_sizes(const std::string& path, const std::vector<FontSize>& sizes);
