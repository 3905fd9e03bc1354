// SPDX-License-Identifier: GPL-3.0-or-later
// The font loader (FreeType), at the two sizes the game loads its fonts at, then text
// measured and drawn with the font into the software frame.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_dir() + "font";
    write_input(path, data, size);
    for (int32_t px : {14, 22}) {
        Font* f = load_font(path, px, px == 22);
        if (f == nullptr) continue;
        set_font(f);
        const std::string text = "Velmora 0123 jigsaw saved - press any key";
        fuzz_check(text_width(text) >= 0, "a negative text width");
        draw_text(text, 10.0f, 10.0f);
        present();
        set_font(nullptr);
        free_font(f);
    }
    return 0;
}
