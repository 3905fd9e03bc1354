// SPDX-License-Identifier: GPL-3.0-or-later
// The cutter's picture input: PNG, BMP or JPEG, told apart by their first bytes, from a
// file (velmora-cut) and from the bytes of a picture handed to the game. A picture either
// accepts has the pixels its sides say, and the bytes refuse with one of their reasons.
#include "fuzz_support.h"
#include "cut/cutter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_dir() + "picture";
    write_input(path, data, size);
    PixelMap* from_bytes = nullptr;
    int32_t read = decode_picture(std::vector<uint8_t>(data, data + size), &from_bytes);
    fuzz_check(read == PICTURE_READ ? from_bytes != nullptr : from_bytes == nullptr, "a refusal left a picture");
    PixelMap* from_file = load_picture(path);
    for (PixelMap* pm : {from_file, from_bytes}) {
        if (pm == nullptr) continue;
        fuzz_check(pm->w >= 1 && pm->h >= 1, "an empty picture was accepted");
        fuzz_check(pm->rgba.size() == (size_t)pm->w * (size_t)pm->h * 4, "the pixels do not match the sides");
        free_pixmap(pm);
    }
    return 0;
}
