// SPDX-License-Identifier: GPL-3.0-or-later
// The sound loader against damaged files: every size a file declares must lie inside
// it, a sound may last at most ten minutes, and a file that breaks either is refused
// without allocating what it claims.
//
// Suites named Readers* also run under AddressSanitizer (make test-asan).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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
