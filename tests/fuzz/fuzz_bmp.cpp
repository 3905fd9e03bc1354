// SPDX-License-Identifier: GPL-3.0-or-later
// The BMP decoder (the pointer, the swatch and the white picture are BMPs, and a piece
// picture may be one). A picture it accepts has the pixels its sides say, and becomes an
// image whose overlap mask matches it.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_dir() + "picture.bmp";
    write_input(path, data, size);
    PixelMap pm;
    bool has_alpha = false;
    if (!decode_bmp_file(path, pm, &has_alpha, GAME_PICTURE_MAX_SIDE)) return 0;
    fuzz_check(pm.w >= 1 && pm.h >= 1 && pm.w <= GAME_PICTURE_MAX_SIDE && pm.h <= GAME_PICTURE_MAX_SIDE,
               "a side outside the limit");
    fuzz_check(pm.rgba.size() == (size_t)pm.w * (size_t)pm.h * 4, "the pixels do not match the sides");
    Image* img = image_from_decoded(std::move(pm), has_alpha, IMG_MASK);
    fuzz_check(img != nullptr && img->mask.size() == (size_t)img->w * (size_t)img->h, "the mask does not match");
    free_image(img);
    return 0;
}
