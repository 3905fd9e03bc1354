// SPDX-License-Identifier: GPL-3.0-or-later
// The cutter's picture input: PNG, BMP or JPEG, told apart by their first bytes. A
// picture it accepts has the pixels its sides say.
#include "fuzz_support.h"
#include "tools/cutter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_dir() + "picture";
    write_input(path, data, size);
    PixelMap* pm = load_picture(path);
    if (pm == nullptr) return 0;
    fuzz_check(pm->w >= 1 && pm->h >= 1, "an empty picture was accepted");
    fuzz_check(pm->rgba.size() == (size_t)pm->w * (size_t)pm->h * 4, "the pixels do not match the sides");
    free_pixmap(pm);
    return 0;
}
