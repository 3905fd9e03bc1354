// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG decoder from memory, at the cutter's limits and at the game's. A picture it
// accepts has the pixels its sides say, within the limit asked for.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int32_t max_side : {PICTURE_MAX_SIDE, GAME_PICTURE_MAX_SIDE}) {
        PixelMap pm;
        bool has_alpha = false;
        if (!decode_png_memory(data, size, pm, &has_alpha, max_side)) {
            fuzz_check(pm.w == 0 && pm.h == 0 && pm.rgba.empty(), "a refused picture left pixels behind");
            continue;
        }
        fuzz_check(pm.w >= 1 && pm.h >= 1 && pm.w <= max_side && pm.h <= max_side, "a side outside the limit");
        fuzz_check(pm.rgba.size() == (size_t)pm.w * (size_t)pm.h * 4, "the pixels do not match the sides");
    }
    return 0;
}
