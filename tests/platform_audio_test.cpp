// SPDX-License-Identifier: GPL-3.0-or-later
// The sound loader against damaged files: every size a file declares must lie inside
// it, a sound may last at most ten minutes, and a file that breaks either is refused
// without allocating what it claims.
//
// Suites named Readers* also run under AddressSanitizer (make test-asan).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "test_support.h"

namespace {

void put16(std::string& b, uint32_t v) { b += (char)(v & 255); b += (char)(v >> 8 & 255); }
void put32(std::string& b, uint32_t v) { put16(b, v & 0xffff); put16(b, v >> 16); }

// A mono 16-bit WAV of `samples` samples at `rate` Hz; `data_claim` replaces the data
// chunk's length, and an odd-length "LIST" chunk before the data tests the padding.
std::string make_wav(uint32_t samples, uint32_t data_claim, bool odd_chunk, uint32_t rate = 22050) {
    std::string fmt, body;
    put16(fmt, 1); put16(fmt, 1); put32(fmt, rate); put32(fmt, 2 * rate); put16(fmt, 2); put16(fmt, 16);
    body = "WAVEfmt ";
    put32(body, (uint32_t)fmt.size());
    body += fmt;
    if (odd_chunk) { body += "LIST"; put32(body, 3); body += std::string("abc") + '\0'; }
    body += "data";
    put32(body, data_claim);
    for (uint32_t i = 0; i < samples; i++) put16(body, (i * 997) & 0x3fff);
    std::string riff = "RIFF";
    put32(riff, (uint32_t)body.size());
    return riff + body;
}

// A stereo 16-bit WAV at `rate` Hz whose frame i is (left(i), right(i)).
std::string stereo_wav(uint32_t rate, uint32_t frames, int16_t (*left)(uint32_t), int16_t (*right)(uint32_t)) {
    std::string fmt, body;
    put16(fmt, 1); put16(fmt, 2); put32(fmt, rate); put32(fmt, 4 * rate); put16(fmt, 4); put16(fmt, 16);
    body = "WAVEfmt ";
    put32(body, (uint32_t)fmt.size());
    body += fmt + "data";
    put32(body, 4 * frames);
    for (uint32_t i = 0; i < frames; i++) { put16(body, (uint16_t)left(i)); put16(body, (uint16_t)right(i)); }
    std::string riff = "RIFF";
    put32(riff, (uint32_t)body.size());
    return riff + body;
}

std::string testdata(const std::string& rel) { return std::string(VELMORA_SOURCE_DIR "/tests/data/") + rel; }

}  // namespace

TEST(ReadersSound, FilesWhoseSizesLieAreRefusedAndGoodOnesLoad) {
    TempDir d;
    write_file(d / "good.wav", make_wav(2205, 4410, false));
    write_file(d / "padded.wav", make_wav(2205, 4410, true));
    write_file(d / "claims_one_more.wav", make_wav(2205, 4411, false));
    write_file(d / "claims_4gb.wav", make_wav(2205, 0xfffffff0u, true));
    write_file(d / "no_data.wav", make_wav(0, 0, false).substr(0, 36));
    write_file(d / "ogg_junk.ogg", std::string("OggS") + std::string(200, '\x5a'));
    write_file(d / "rate_3_hz.wav", make_wav(2205, 4410, false, 3));       // 735 s
    write_file(d / "rate_8000_hz.wav", make_wav(800, 1600, false, 8000));  // 0.1 s
    struct Case { std::string path; bool loads; } cases[] = {
        {testdata("sound/huge-data-chunk.wav"), false},
        {testdata("sound/data-chunk-4GB-44-bytes.wav"), false},
        {testdata("sound/rate-2-hz.wav"), false},   // 8 KB that would last 33 minutes
        {d / "rate_3_hz.wav", false},
        {d / "claims_one_more.wav", false},
        {d / "claims_4gb.wav", false},
        {d / "no_data.wav", false},
        {d / "ogg_junk.ogg", false},
        {d / "missing.wav", false},
        {d / "good.wav", true},
        {d / "padded.wav", true},
        {d / "rate_8000_hz.wav", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        Sound* s = load_sound(k.path);
        EXPECT_EQ(s != nullptr, k.loads);
        if (s) {
            EXPECT_NEAR(sound_seconds(s), 0.1, 0.001);
        }
        free_sound(s);
    }
}

// A WAV at another rate is heard at the mixer's 44100 Hz: mixer frame i lies at source
// position i * rate / 44100, between source frames j and j + 1 (the last frame repeats at
// the end), and takes their mix by that position's fraction, rounded. The sound lasts its
// source frames at the mixer's rate.
TEST(ReadersSound, WavAtAnotherRateIsHeardInterpolatedAtTheMixersRate) {
    TempDir d;
    auto left = [](uint32_t i) { return (int16_t)((int32_t)(i * 2654435761u >> 16) - 32768); };
    auto right = [](uint32_t i) { return (int16_t)(i % 2 ? 30000 - (int32_t)i : -30000 + 7 * (int32_t)i); };
    for (uint32_t rate : {44100u, 22050u, 8000u, 11025u, 48000u, 96000u}) {
        SCOPED_TRACE(rate);
        const uint32_t n = 3001;
        write_file(d / "s.wav", stereo_wav(rate, n, left, right));
        Sound* s = load_sound(d / "s.wav");
        ASSERT_NE(s, nullptr);
        const size_t m = (size_t)((double)n * 44100 / rate + 0.5);
        EXPECT_DOUBLE_EQ(sound_seconds(s), (double)m / 44100);
        std::vector<int16_t> got((m + 10) * 2, 0);
        ASSERT_EQ(render_sound(s, got.data(), m + 10, 1024), m);
        for (size_t i = 0; i < m; i++) {
            double pos = (double)i * rate / 44100;
            uint32_t j = std::min((uint32_t)pos, n - 1), k = std::min(j + 1, n - 1);
            double f = pos - j;
            int16_t want[2] = {(int16_t)std::lround(left(j) * (1 - f) + left(k) * f),
                               (int16_t)std::lround(right(j) * (1 - f) + right(k) * f)};
            ASSERT_EQ(got[2 * i], want[0]) << "frame " << i;
            ASSERT_EQ(got[2 * i + 1], want[1]) << "frame " << i;
        }
        free_sound(s);
    }
}
