// SPDX-License-Identifier: GPL-3.0-or-later
// The font loader (FreeType), one face at the two sizes the game loads its fonts at (the
// smaller one unsmoothed, which lets the face's own bitmaps in), then text measured and
// drawn with each font into the software frame.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_dir() + "font";
    write_input(path, data, size);
    for (Font* f : load_font_sizes(path, {{14, false}, {22, true}})) {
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
