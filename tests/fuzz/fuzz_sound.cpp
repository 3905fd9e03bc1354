// SPDX-License-Identifier: GPL-3.0-or-later
// The sound loader, WAV and Ogg Vorbis, with no sound device. A sound it accepts is
// then mixed for a while, so that a streamed Ogg file is decoded, and a WAV at another
// rate brought to the mixer's rate, as the mixer does it.
#include "fuzz_support.h"
#include "platform/audio.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_dir() + "sound";
    static int16_t frames[2 * 4096];
    write_input(path, data, size);
    Sound* s = load_sound(path);
    if (s == nullptr) return 0;
    fuzz_check(sound_seconds(s) > 0.0, "an empty sound was accepted");
    size_t got = render_sound(s, frames, 4096, 1024);
    fuzz_check(got <= 4096, "more frames than asked for");
    free_sound(s);
    return 0;
}
