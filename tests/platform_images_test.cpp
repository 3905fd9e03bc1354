// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel maps, images and the overlap test: the PNG and BMP readers against pictures
// of every kind (written here, and the PngSuite set), damaged files, masked loading,
// smooth scaling, PNG writing, and which screen pixels the overlap test finds solid.
//
// Suites named Readers* read outside or damaged files; they also run under
// AddressSanitizer (make test-asan).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx.h"

// Everything here is local to this file: other test files use the same short type names.
namespace {

// ---- helpers ----------------------------------------------------------------------

static std::string testdata(const std::string& rel) {
    // VELMORA_SOURCE_DIR sits beside a literal and is joined to it, so the build must define it as
    // a quoted string; the result points into the source tree's tests/data folder.
    return std::string(VELMORA_SOURCE_DIR "/tests/data/") + rel;
}

static std::string temp_path(const std::string& name) {
    // The pid keeps a normal and a sanitizer run on one machine apart.
    return ::testing::TempDir() + "velmora_images_" + std::to_string(getpid()) + "_" + name;
}

// Lists the names ending in ".png" (a bare ".png" is too short to count), sorted so every run
// visits files in the same order; a folder that cannot be opened gives an empty list, which the
// callers' minimum-count asserts then catch.
static std::vector<std::string> png_names(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A missing or unreadable file yields an empty vector rather than an error.
static std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // The braces build the default stream iterator, which marks end of file, so the whole file is
    // read.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Truncates any earlier content; a failed open or write is not reported, so a reader test that
// follows meets a missing or short file.
static void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char*)b.data(), (std::streamsize)b.size());
}

static PixelMap* flat_pixmap(int32_t w, int32_t h, uint32_t argb) {
    PixelMap* pm = create_pixmap(w, h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) write_pixel(pm, x, y, argb);
    return pm;
}

// ---- PNG files written byte by byte here, in every colour type ------------------------
// The file is put together from its chunks with the image data in stored (uncompressed)
// deflate blocks, so the writer needs no library and the reader meets every layout.

// The colour types of the PNG header.
enum : int { PNG_GREY = 0, PNG_RGB = 2, PNG_PALETTE = 3, PNG_GREY_ALPHA = 4, PNG_RGB_ALPHA = 6 };
// Bit masks over the colour type: 2 marks colour samples and 4 an alpha channel. The palette type
// 3 also has bit 2 set, so code that tests these bits must deal with the palette first.
enum : int { COLOUR_BIT = 2, ALPHA_BIT = 4 };

struct PngCase {
    const char* name;
    int colour;          // PNG_GREY ... PNG_RGB_ALPHA
    int depth;
    bool interlaced;
    // For grey and RGB the key is taken from pixel (KEY_X, KEY_Y), so at least that pixel must
    // come out transparent.
    bool trns;           // palette: alpha for the first entries; grey/RGB: a key colour
};

static const int CASE_W = 13, CASE_H = 9;   // odd width: packed rows end part-way through a byte

// Palette pixels hold one index sample; the default case is RGB with alpha.
static int channels_of(int colour) {
    switch (colour) {
    case PNG_GREY: case PNG_PALETTE: return 1;
    case PNG_GREY_ALPHA: return 2;
    case PNG_RGB: return 3;
    default: return 4;
    }
}

// The raw sample of channel c at (x, y): varied, and below 2^depth.
static uint32_t sample(int x, int y, int c, int depth) {
    // Mixes x, y and the channel so neighbouring pixels and channels differ; the multiply and
    // offsets only scatter the values.
    uint32_t v = (uint32_t)((x * 5 + y * 11 + c * 7 + x * y) * 4099 + c * 1234 + 3);
    // 16-bit cases keep the low 16 bits; smaller depths drop three bits and reduce modulo 2^depth,
    // so a 2-bit sample is always 0 to 3.
    return depth == 16 ? (v & 0xffff) : (v >> 3) % (1u << depth);
}

// Widens a sample to 8 bits so its largest value maps to 255: 1 × 255, 3 × 85 and 15 × 17 all give
// 255, and a 16-bit 65535 / 257 rounds to 255.
static uint8_t to8(uint32_t s, int depth) {
    switch (depth) {
    case 1: return (uint8_t)(s * 255);
    case 2: return (uint8_t)(s * 85);
    case 4: return (uint8_t)(s * 17);
    case 8: return (uint8_t)s;
    default: return (uint8_t)std::lround(s / 257.0);
    }
}

// Each channel is a different function of the index masked to a byte, so distinct entries seldom
// share a colour; entry 0 is red 0, green 7, blue 200.
static uint32_t palette_rgb(uint32_t i) { return ((i * 53) & 255) << 16 | ((i * 101 + 7) & 255) << 8 | ((i * 29 + 200) & 255); }
static const uint32_t PALETTE_TRNS = 5;     // entries with their own alpha
// The first five entries get alpha 0, 60, 120, 180 and 240; every later entry stays opaque, which
// is also what a PNG reader assumes for entries past the tRNS list.
static uint8_t palette_alpha(uint32_t i) { return i < PALETTE_TRNS ? (uint8_t)(i * 60) : 255; }
static const int KEY_X = 2, KEY_Y = 1;      // the key colour of grey/RGB cases is this pixel's

// The pixels at xs of row y, packed as the file holds them.
static std::vector<uint8_t> pack_row(const PngCase& k, int y, const std::vector<int>& xs) {
    int ch = channels_of(k.colour);
    // Rows are rounded up to whole bytes: a 1-bit row of 13 pixels needs (13 + 7) / 8 = 2 bytes,
    // the last three bits left as zero padding.
    std::vector<uint8_t> row((xs.size() * ch * k.depth + 7) / 8, 0);
    size_t bit = 0;
    for (int x : xs)
        for (int c = 0; c < ch; c++, bit += k.depth) {
            uint32_t s = sample(x, y, c, k.depth);
            // 16-bit samples are stored high byte first, as PNG requires.
            if (k.depth == 16) { row[bit / 8] = (uint8_t)(s >> 8); row[bit / 8 + 1] = (uint8_t)s; }
            else if (k.depth == 8) row[bit / 8] = (uint8_t)s;
            else row[bit / 8] |= (uint8_t)(s << (8 - k.depth - bit % 8));
        }
    return row;
}

// Declared here because the definition sits further down beside the fuzzer that also uses it.
static uint32_t crc32_of(const uint8_t* p, size_t n);

// Big-endian, as PNG lengths and sizes are; the three-argument put32 further down is a separate
// little-endian overload for BMP.
static void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (24 - 8 * i)));
}

// Writes length, type, data and CRC; the CRC covers the type and the data but not the length,
// hence the saved start offset.
static void put_chunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
    put32(file, (uint32_t)data.size());
    size_t from = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    put32(file, crc32_of(&file[from], data.size() + 4));
}

// The image data: each row after its filter byte 0 (none), a whole picture or, interlaced,
// the seven reduced pictures of Adam7 one after another; then in zlib's stored blocks.
static std::vector<uint8_t> image_data(const PngCase& k) {
    // Each row is {first x, first y, x step, y step} of one Adam7 pass; for example pass 2 takes
    // every eighth column from x = 4 on every eighth row.
    static const int ADAM7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const int WHOLE[1][4] = {{0, 0, 1, 1}};
    // The non-interlaced picture is one pass that takes every pixel.
    const int (*passes)[4] = k.interlaced ? ADAM7 : WHOLE;
    std::vector<uint8_t> raw;
    for (int p = 0; p < (k.interlaced ? 7 : 1); p++) {
        std::vector<int> xs;
        for (int x = passes[p][0]; x < CASE_W; x += passes[p][2]) xs.push_back(x);
        // A pass with no column inside the width contributes no rows and so no filter bytes.
        if (xs.empty()) continue;
        for (int y = passes[p][1]; y < CASE_H; y += passes[p][3]) {
            raw.push_back(0);
            std::vector<uint8_t> row = pack_row(k, y, xs);
            raw.insert(raw.end(), row.begin(), row.end());
        }
    }
    // A two-byte zlib header; the data that follows is in stored blocks, so no compression library
    // is needed.
    std::vector<uint8_t> z = {0x78, 0x01};
    // Blocks hold at most 65535 bytes; the off == 0 test still emits one empty block if there were
    // no data.
    for (size_t off = 0; off < raw.size() || off == 0; off += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - off);
        // The block header byte is the final flag alone, since the stored block type is zero: 1 on
        // the last block, 0 before it.
        z.push_back(off + n >= raw.size() ? 1 : 0);
        // LEN and its one's complement NLEN, each little-endian as deflate requires.
        for (uint32_t v : {(uint32_t)n, (uint32_t)(n ^ 0xffff)}) { z.push_back((uint8_t)v); z.push_back((uint8_t)(v >> 8)); }
        z.insert(z.end(), raw.begin() + (long)off, raw.begin() + (long)(off + n));
        if (n == 0) break;
    }
    // Adler-32 of the uncompressed bytes, appended big-endian as the zlib trailer.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) { a = (a + c) % 65521; b = (b + a) % 65521; }
    put32(z, b << 16 | a);
    return z;
}

static bool write_case_png(const PngCase& k, const std::string& path) {
    // The eight-byte PNG signature starts the file; head collects the 13 bytes of IHDR.
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, head;
    put32(head, CASE_W);
    put32(head, CASE_H);
    // Bit depth, colour type, compression 0, filter 0, and the interlace flag.
    head.insert(head.end(), {(uint8_t)k.depth, (uint8_t)k.colour, 0, 0, (uint8_t)k.interlaced});
    put_chunk(file, "IHDR", head);
    if (k.colour == PNG_PALETTE) {
        std::vector<uint8_t> pal, alpha;
        // The palette has all 2^depth entries, so every possible sample indexes a real entry.
        for (uint32_t i = 0; i < (1u << k.depth); i++) {
            uint32_t c = palette_rgb(i);
            pal.insert(pal.end(), {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c});
            // tRNS lists only the first PALETTE_TRNS entries, or fewer when the palette is smaller
            // (two for depth 1, four for depth 2).
            if (i < PALETTE_TRNS) alpha.push_back(palette_alpha(i));
        }
        put_chunk(file, "PLTE", pal);
        if (k.trns) put_chunk(file, "tRNS", alpha);
    } else if (k.trns) {
        // A key tRNS holds one 16-bit value per colour channel at every depth: one for grey, three
        // for RGB.
        std::vector<uint8_t> key;
        for (int c = 0; c < (k.colour == PNG_GREY ? 1 : 3); c++) {
            uint32_t s = sample(KEY_X, KEY_Y, c, k.depth);
            key.insert(key.end(), {(uint8_t)(s >> 8), (uint8_t)s});
        }
        put_chunk(file, "tRNS", key);
    }
    put_chunk(file, "IDAT", image_data(k));
    put_chunk(file, "IEND", {});
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char*)file.data(), (std::streamsize)file.size());
    // True only if the stream is still good after the write.
    return (bool)f;
}

// What the reader must hand back for pixel (x, y): 0xAARRGGBB.
static uint32_t expected_pixel(const PngCase& k, int x, int y) {
    // Builds the expected colour from the same samples the file was written from, without the
    // reader's code.
    int ch = channels_of(k.colour);
    uint32_t s[4];
    for (int c = 0; c < ch; c++) s[c] = sample(x, y, c, k.depth);
    uint32_t r, g, b, a = 255;
    if (k.colour == PNG_PALETTE) {
        // Palette pixels take the entry's colour; alpha comes from tRNS only when the case writes
        // it.
        uint32_t rgb = palette_rgb(s[0]);
        r = rgb >> 16 & 255; g = rgb >> 8 & 255; b = rgb & 255;
        if (k.trns) a = palette_alpha(s[0]);
        return a << 24 | r << 16 | g << 8 | b;
    }
    // Grey types copy their one sample into red, green and blue.
    bool colour = k.colour & COLOUR_BIT;
    r = to8(s[0], k.depth);
    g = colour ? to8(s[1], k.depth) : r;
    b = colour ? to8(s[2], k.depth) : r;
    // The alpha sample is the fourth channel for RGBA and the second for grey with alpha.
    if (k.colour & ALPHA_BIT) a = to8(s[colour ? 3 : 1], k.depth);
    bool keyed = true;
    // The key is matched on the raw samples at full depth, so a 16-bit pixel that merely rounds to
    // the key's 8-bit value stays opaque.
    for (int c = 0; c < ch; c++) keyed &= s[c] == sample(KEY_X, KEY_Y, c, k.depth);
    if (k.trns && keyed) a = 0;
    return a << 24 | r << 16 | g << 8 | b;
}

// Every bit depth PNG allows for each colour type appears at least once, plus keyed, tRNS and
// interlaced variants.
static const PngCase PNG_CASES[] = {
    {"grey1", PNG_GREY, 1, false, false},
    {"grey2", PNG_GREY, 2, false, false},
    {"grey4", PNG_GREY, 4, false, false},
    {"grey8", PNG_GREY, 8, false, false},
    {"grey16", PNG_GREY, 16, false, false},
    {"grey4_key", PNG_GREY, 4, false, true},
    {"grey16_key", PNG_GREY, 16, false, true},
    {"grey_alpha8", PNG_GREY_ALPHA, 8, false, false},
    {"grey_alpha16", PNG_GREY_ALPHA, 16, false, false},
    {"palette1", PNG_PALETTE, 1, false, false},
    {"palette2_trns", PNG_PALETTE, 2, false, true},
    {"palette4_trns", PNG_PALETTE, 4, false, true},
    {"palette8", PNG_PALETTE, 8, false, false},
    {"palette8_trns", PNG_PALETTE, 8, false, true},
    {"rgb8", PNG_RGB, 8, false, false},
    {"rgb16", PNG_RGB, 16, false, false},
    {"rgb8_key", PNG_RGB, 8, false, true},
    {"rgb16_key", PNG_RGB, 16, false, true},
    {"rgba8", PNG_RGB_ALPHA, 8, false, false},
    {"rgba16", PNG_RGB_ALPHA, 16, false, false},
    {"grey1_interlaced", PNG_GREY, 1, true, false},
    {"palette4_trns_interlaced", PNG_PALETTE, 4, true, true},
    {"grey_alpha8_interlaced", PNG_GREY_ALPHA, 8, true, false},
    {"rgb16_interlaced", PNG_RGB, 16, true, false},
    {"rgba16_interlaced", PNG_RGB_ALPHA, 16, true, false},
};

class ReadersPngTypes : public ::testing::TestWithParam<PngCase> {};

TEST_P(ReadersPngTypes, DecodesToTheSamePixelsInRgba8) {
    const PngCase& k = GetParam();
    std::string path = temp_path(std::string(k.name) + ".png");
    ASSERT_TRUE(write_case_png(k, path));
    PixelMap pm;
    // Starts as the opposite of the tRNS flag, so a decoder that never writes has_alpha fails
    // every case except those with an alpha channel and no tRNS.
    bool has_alpha = !k.trns;
    ASSERT_TRUE(decode_png_file(path, pm, &has_alpha));
    ASSERT_EQ(pm.w, CASE_W);
    ASSERT_EQ(pm.h, CASE_H);
    ASSERT_EQ(pm.rgba.size(), (size_t)CASE_W * CASE_H * 4);
    EXPECT_EQ(has_alpha, k.trns || (k.colour & ALPHA_BIT) != 0);
    int wrong = 0;
    for (int y = 0; y < CASE_H; y++)
        for (int x = 0; x < CASE_W; x++)
            if (read_pixel(&pm, x, y) != expected_pixel(k, x, y) && wrong++ < 3)
                ADD_FAILURE() << k.name << " at " << x << "," << y << std::hex << ": got " << read_pixel(&pm, x, y)
                              << " want " << expected_pixel(k, x, y);
    EXPECT_EQ(wrong, 0);
    std::remove(path.c_str());
}

// The last argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(EveryColourType, ReadersPngTypes, ::testing::ValuesIn(PNG_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The file and in-memory decoders must give identical pixels for the same bytes.
TEST(ReadersPng, MemoryAndFileDecodersAgree) {
    std::string path = testdata("png/pngsuite/basn3p04.png");
    std::vector<uint8_t> bytes = file_bytes(path);
    PixelMap from_file, from_memory;
    ASSERT_TRUE(decode_png_file(path, from_file, nullptr));
    ASSERT_TRUE(decode_png_memory(bytes.data(), bytes.size(), from_memory, nullptr));
    EXPECT_EQ(from_file.rgba, from_memory.rgba);
}

// PNG chunks carry a CRC; the fuzzer mends it after damaging a chunk, so that the damage
// reaches the decoder rather than the checksum test.
static uint32_t crc32_of(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        // Bitwise CRC-32 as PNG uses it, one bit per step: the mask is all ones when the low bit
        // is set and zero otherwise, so no branch is needed.
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

static void mend_crcs(std::vector<uint8_t>& b) {
    // Starts after the eight-byte signature; each chunk is 12 bytes of length, type and CRC around
    // its data.
    size_t p = 8;
    while (p + 12 <= b.size()) {
        size_t n = (size_t)b[p] << 24 | b[p + 1] << 16 | b[p + 2] << 8 | b[p + 3];
        // A damaged length that runs past the end stops the walk, leaving later CRCs as they are.
        if (n > b.size() - p - 12) return;
        uint32_t c = crc32_of(&b[p + 4], n + 4);
        for (int i = 0; i < 4; i++) b[p + 8 + n + i] = (uint8_t)(c >> (24 - 8 * i));
        p += 12 + n;
    }
}

TEST(ReadersPng, RefusesPicturesTooLargeToHold) {
    // A side over the limit is refused before any pixel memory is taken.
    PixelMap* wide = create_pixmap(16384, 1);
    ASSERT_NE(wide, nullptr);
    std::string path = temp_path("wide.png");
    ASSERT_TRUE(save_png(wide, path, 1));
    PixelMap pm;
    EXPECT_TRUE(decode_png_file(path, pm, nullptr));
    std::vector<uint8_t> b = file_bytes(path);
    // IHDR data begins at byte 16 (signature 8, length 4, type 4); width 16384 is 00 00 40 00, so
    // setting its low two bytes to 40 01 gives 16385.
    b[16 + 2] = 0x40; b[16 + 3] = 0x01;       // width 16385 in IHDR, with a good CRC
    mend_crcs(b);
    PixelMap untouched;
    EXPECT_FALSE(decode_png_memory(b.data(), b.size(), untouched, nullptr));
    // A refused decode leaves the output map empty.
    EXPECT_EQ(untouched.w, 0);
    EXPECT_FALSE(decode_png_file(temp_path("no_such_file.png"), untouched, nullptr));
    // create_pixmap refuses the same side the decoder refuses.
    EXPECT_EQ(create_pixmap(16385, 1), nullptr);
    free_pixmap(wide);
    std::remove(path.c_str());
}

// ---- the PngSuite set -----------------------------------------------------------------

static std::string suite_dir() { return testdata("png/pngsuite/"); }

// Per the suite's naming: n4a/n6a carry an alpha channel; ftb* and ftp1* a tRNS chunk.
static bool suite_has_alpha(std::string name) {
    // Interlaced twins start with an extra 'i'; removing it lets the same naming rules apply to
    // both.
    if (name[0] == 'i') name = name.substr(1);
    return name.find("n4a") != std::string::npos || name.find("n6a") != std::string::npos ||
           name.rfind("ftb", 0) == 0 || name.rfind("ftp1", 0) == 0;
}

TEST(ReadersPngSuite, EveryPictureLoadsAt32x32) {
    std::vector<std::string> files;
    for (auto& n : png_names(suite_dir())) files.push_back(n);
    for (auto& n : png_names(suite_dir() + "interlaced")) files.push_back("interlaced/" + n);
    // Guards against a missing folder, which would otherwise make the loop pass with nothing
    // checked.
    ASSERT_GE(files.size(), 50u);
    for (const std::string& rel : files) {
        // For files in the top folder find returns npos, and npos + 1 wraps to 0, so the whole
        // name is kept.
        std::string name = rel.substr(rel.find('/') + 1);
        if (name[0] == 'x') continue;               // deliberately broken: see the crasher test
        SCOPED_TRACE(rel);
        PixelMap pm;
        bool has_alpha = false;
        ASSERT_TRUE(decode_png_file(suite_dir() + rel, pm, &has_alpha));
        EXPECT_EQ(pm.w, 32);
        EXPECT_EQ(pm.h, 32);
        EXPECT_EQ(has_alpha, suite_has_alpha(name));
        bool any_clear = false, grey = true;
        for (size_t i = 0; i < pm.rgba.size(); i += 4) {
            // A picture the decoder marks as having alpha must really have a pixel below 255, and
            // one without must have none.
            any_clear |= pm.rgba[i + 3] != 255;
            grey &= pm.rgba[i] == pm.rgba[i + 1] && pm.rgba[i] == pm.rgba[i + 2];
        }
        EXPECT_EQ(any_clear, has_alpha);
        // Grey-sample types (n0g, and n4a: grey with alpha) must decode to equal red, green and
        // blue.
        bool grey_type = name.find("n0g") != std::string::npos || name.find("n4a") != std::string::npos;
        EXPECT_TRUE(grey || !grey_type);
        // load_pixmap must hand back exactly what decode_png_file gives.
        PixelMap* loaded = load_pixmap(suite_dir() + rel);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->rgba, pm.rgba);
        free_pixmap(loaded);
    }
}

// Pairs each 'i'-prefixed file in either folder with the plain file of the same name in the top
// folder.
TEST(ReadersPngSuite, InterlacedTwinsMatchTheirPlainTwins) {
    int pairs = 0;
    for (const char* sub : {"", "interlaced/"}) {
        for (const std::string& name : png_names(suite_dir() + sub)) {
            if (name[0] != 'i') continue;
            SCOPED_TRACE(name);
            PixelMap laced, plain;
            ASSERT_TRUE(decode_png_file(suite_dir() + sub + name, laced, nullptr));
            ASSERT_TRUE(decode_png_file(suite_dir() + name.substr(1), plain, nullptr));
            EXPECT_EQ(laced.rgba, plain.rgba);
            pairs++;
        }
    }
    // At least 30 pairs must be found, so a missing folder cannot pass unnoticed.
    EXPECT_GE(pairs, 30);
}

// ---- damaged files ------------------------------------------------------------------

// A refusal leaves the output empty; an acceptance gives a whole picture.
static void expect_refused_or_whole(bool ok, const PixelMap& pm) {
    if (ok) {
        // An accepted picture must have a positive width and a buffer of exactly w × h × 4 bytes.
        EXPECT_GT(pm.w, 0);
        EXPECT_EQ(pm.rgba.size(), (size_t)pm.w * pm.h * 4);
    } else {
        EXPECT_EQ(pm.w, 0);
        EXPECT_TRUE(pm.rgba.empty());
    }
}

TEST(ReadersCrashers, DamagedFilesAreRefusedOrReadSafely) {
    std::vector<std::string> paths;
    for (auto& n : png_names(testdata("png/crashers"))) paths.push_back(testdata("png/crashers/") + n);
    // Adds the PngSuite files whose names start with 'x', which the load test skips.
    for (auto& n : png_names(suite_dir()))
        if (n[0] == 'x') paths.push_back(suite_dir() + n);
    ASSERT_GE(paths.size(), 20u);
    int refused = 0;
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        PixelMap pm;
        bool ok = decode_png_file(p, pm, nullptr);
        expect_refused_or_whole(ok, pm);
        refused += !ok;
        PixelMap* loaded = load_pixmap(p);
        // load_pixmap and load_image must accept exactly the files decode_png_file accepts.
        EXPECT_EQ(loaded != nullptr, ok);
        free_pixmap(loaded);
        Image* img = load_image(p, IMG_MASK);
        EXPECT_EQ(img != nullptr, ok);
        free_image(img);
    }
    PixelMap pm;
    // A chunk with a wrong CRC must be refused, not read.
    EXPECT_FALSE(decode_png_file(testdata("png/crashers/badcrc.png"), pm, nullptr));
    // At least one damaged file must actually be refused.
    EXPECT_GT(refused, 0);
}

TEST(ReadersFuzz, DamagedPngNeverFaults) {
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (const char* name : {"basn3p04.png", "ibasn6a16.png", "ftbbn0g02.png", "basn2c08.png"}) {
        std::vector<uint8_t> good = file_bytes(suite_dir() + name);
        ASSERT_GT(good.size(), 60u);
        // Every third truncated length from zero up, each of which must be refused or read whole.
        for (size_t cut = 0; cut < good.size(); cut += 3) {
            PixelMap pm;
            expect_refused_or_whole(decode_png_memory(good.data(), cut, pm, nullptr), pm);
        }
        for (int round = 0; round < 400; round++) {
            std::vector<uint8_t> b = good;
            int hits = 1 + (int)(rng() % 4);
            // Damage falls only after the signature, and XOR with 1 to 255 always changes the byte
            // hit.
            for (int i = 0; i < hits; i++) b[8 + rng() % (b.size() - 8)] ^= (uint8_t)(1 + rng() % 255);
            // Three rounds in four mend the CRCs so the damage reaches the decoder; the fourth
            // leaves them wrong so the checksum test is exercised too.
            if (round % 4 != 0) mend_crcs(b);
            PixelMap pm;
            bool alpha = false;
            expect_refused_or_whole(decode_png_memory(b.data(), b.size(), pm, &alpha), pm);
        }
    }
}

// ---- BMP ------------------------------------------------------------------------------

struct BmpFile {
    int32_t w, h;                    // h < 0: rows stored top-down
    uint16_t bpp;
    uint32_t compression;            // 0 plain, 1 RLE8, 3 bit fields
    uint32_t header;                 // 40, 56, 108, 124
    uint32_t masks[4];               // bit fields: R, G, B, A
    bool zero_alpha_byte;            // 32-bit: leave the fourth byte 0
};

// Picture pixel (x, y), 0xAARRGGBB, as written into the test files.
static uint32_t bmp_pixel(int x, int y) {
    // Alpha varies from pixel to pixel, so 32-bit files show whether the reader keeps or drops the
    // fourth byte.
    uint32_t a = (uint32_t)((x + 1) * 40 + y * 25) & 255;
    return a << 24 | (uint32_t)(x * 70 + 10) << 16 | (uint32_t)(y * 90 + 5) << 8 | (uint32_t)((x * y * 33 + 200) & 255);
}
// The 8-bit files carry a palette of six entries; bmp_index cycles through them.
static const int BMP_PALETTE = 6;
static uint32_t bmp_palette(int i) { return (uint32_t)(i * 40) << 16 | (uint32_t)(250 - i * 30) << 8 | (uint32_t)(i * 17); }
static int bmp_index(int x, int y) { return (x + 2 * y) % BMP_PALETTE; }

// Little-endian at a fixed offset, as BMP headers are; the two-argument put32 above is the
// big-endian one for PNG.
static void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

static std::vector<uint8_t> make_bmp(const BmpFile& s) {
    int32_t h = std::abs(s.h);
    // Rows are padded to four bytes: three 24-bit pixels are 72 bits, (72 + 31) / 32 = 3 words, so
    // 12 bytes.
    size_t stride = ((size_t)s.w * s.bpp + 31) / 32 * 4;
    // Palette entries are four bytes each, written blue, green, red, zero.
    size_t pal = s.bpp == 8 ? BMP_PALETTE * 4 : 0;
    // With a 40-byte header, bit-field masks follow it as 12 extra bytes; the larger headers hold
    // the masks inside.
    size_t extra = s.compression == 3 && s.header == 40 ? 12 : 0;
    // Pixel data starts after the 14-byte file header, the info header, any masks and the palette.
    size_t off = 14 + s.header + extra + pal;
    std::vector<uint8_t> b(off + stride * h, 0);
    b[0] = 'B'; b[1] = 'M';
    put32(b, 2, (uint32_t)b.size());
    put32(b, 10, (uint32_t)off);
    put32(b, 14, s.header);
    put32(b, 18, (uint32_t)s.w);
    // The height is written signed, so a negative value marks a top-down file.
    put32(b, 22, (uint32_t)s.h);
    b[26] = 1;
    b[28] = (uint8_t)s.bpp;
    put32(b, 30, s.compression);
    // Offset 46 is the count of palette entries used.
    if (s.bpp == 8) put32(b, 46, BMP_PALETTE);
    for (int i = 0; i < 4 && s.compression == 3; i++) put32(b, 54 + 4 * i, s.masks[i]);
    for (int i = 0; i < BMP_PALETTE && s.bpp == 8; i++) put32(b, 14 + s.header + extra + 4 * i, bmp_palette(i));
    for (int y = 0; y < h; y++) {
        // Bottom-up files store the last picture row first.
        uint8_t* row = &b[off + stride * (s.h < 0 ? y : h - 1 - y)];
        for (int x = 0; x < s.w; x++) {
            uint32_t p = bmp_pixel(x, y);
            // Channel bytes in R, G, B, A order, matching the mask order in BmpFile.
            uint8_t ch[4] = {(uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p, (uint8_t)(p >> 24)};
            if (s.bpp == 8) row[x] = (uint8_t)bmp_index(x, y);
            // 24-bit pixels are stored blue, green, red.
            if (s.bpp == 24) { row[x * 3] = ch[2]; row[x * 3 + 1] = ch[1]; row[x * 3 + 2] = ch[0]; }
            if (s.bpp != 32) continue;
            uint32_t v = 0;
            uint32_t masks[4] = {0xff0000, 0xff00, 0xff, 0xff000000};
            for (int c = 0; c < 4; c++) {
                uint32_t m = s.compression == 3 ? s.masks[c] : masks[c];
                // Each channel byte is shifted to its mask's lowest set bit and cut to the mask:
                // for mask 0xff00 the byte moves up by 8.
                if (m) v |= ((uint32_t)ch[c] << __builtin_ctz(m)) & m;
            }
            if (s.zero_alpha_byte) v &= 0x00ffffff;
            put32(b, (size_t)(row - b.data()) + x * 4, v);
        }
    }
    return b;
}

struct BmpCase {
    const char* name;
    BmpFile file;
    bool loads;
    bool has_alpha;
};

// Plain 24-bit, 32-bit with and without alpha, bit fields and 8-bit palettes must load; the 4-bit,
// 16-bit, RLE8, odd-mask, zero-width, too-wide and 12-byte-header files must be refused.
static const BmpCase BMP_CASES[] = {
    {"rgb24_bottom_up", {3, 2, 24, 0, 40, {}, false}, true, false},
    {"rgb24_top_down", {5, -3, 24, 0, 40, {}, false}, true, false},
    {"rgba32", {3, 4, 32, 0, 40, {}, false}, true, true},
    {"rgb32_unused_byte", {3, 4, 32, 0, 40, {}, true}, true, false},
    {"rgba32_fields_v5", {4, -2, 32, 3, 124, {0xff, 0xff00, 0xff0000, 0xff000000}, false}, true, true},
    {"rgb32_fields", {4, 2, 32, 3, 40, {0xff00, 0xff0000, 0xff000000, 0}, false}, true, false},
    {"palette8", {3, 3, 8, 0, 40, {}, false}, true, false},
    {"palette8_top_down", {7, -2, 8, 0, 40, {}, false}, true, false},
    {"palette4", {4, 2, 4, 0, 40, {}, false}, false, false},
    {"rgb16", {4, 2, 16, 0, 40, {}, false}, false, false},
    {"rle8", {4, 2, 8, 1, 40, {}, false}, false, false},
    {"odd_fields", {4, 2, 32, 3, 40, {0xfff00000, 0xff00, 0xff, 0}, false}, false, false},
    {"zero_width", {0, 2, 24, 0, 40, {}, false}, false, false},
    {"too_wide", {16385, 1, 24, 0, 40, {}, false}, false, false},
    {"core_header", {3, 2, 24, 0, 12, {}, false}, false, false},
};

class ReadersBmp : public ::testing::TestWithParam<BmpCase> {};

TEST_P(ReadersBmp, ReadsWhatItSupportsAndRefusesTheRest) {
    const BmpCase& k = GetParam();
    std::string path = temp_path(std::string(k.name) + ".bmp");
    write_bytes(path, make_bmp(k.file));
    PixelMap pm;
    // Starts opposite the expected answer, so a reader that never sets has_alpha fails.
    bool has_alpha = !k.has_alpha;
    bool ok = decode_bmp_file(path, pm, &has_alpha);
    ASSERT_EQ(ok, k.loads);
    std::remove(path.c_str());
    // A refused file leaves the output's width at zero.
    if (!ok) {
        EXPECT_EQ(pm.w, 0);
        return;
    }
    ASSERT_EQ(pm.w, k.file.w);
    ASSERT_EQ(pm.h, std::abs(k.file.h));
    EXPECT_EQ(has_alpha, k.has_alpha);
    for (int y = 0; y < pm.h; y++)
        for (int x = 0; x < pm.w; x++) {
            // Palette pixels are opaque; files without alpha must come back with alpha forced to
            // 255 whatever the stored byte was.
            uint32_t want = k.file.bpp == 8 ? 0xff000000 | bmp_palette(bmp_index(x, y)) : bmp_pixel(x, y);
            if (!k.has_alpha) want |= 0xff000000;
            ASSERT_EQ(read_pixel(&pm, x, y), want) << k.name << " at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadersBmp, ::testing::ValuesIn(BMP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadersBmpFiles, ShortOrDamagedFilesNeverFault) {
    std::vector<uint8_t> good = make_bmp({5, 3, 8, 0, 40, {}, false});
    std::string path = temp_path("damaged.bmp");
    // Every cut is shorter than the whole file, so each must be refused outright, not read in
    // part.
    for (size_t cut = 0; cut < good.size(); cut += 5) {
        write_bytes(path, std::vector<uint8_t>(good.begin(), good.begin() + cut));
        PixelMap pm;
        EXPECT_FALSE(decode_bmp_file(path, pm, nullptr)) << cut;
    }
    std::mt19937 rng(99);
    for (int round = 0; round < 150; round++) {
        std::vector<uint8_t> b = good;
        // Three random bytes within the first 60, which cover both headers and the start of the
        // palette.
        for (int i = 0; i < 3; i++) b[rng() % 60] = (uint8_t)rng();
        write_bytes(path, b);
        PixelMap pm;
        expect_refused_or_whole(decode_bmp_file(path, pm, nullptr), pm);
    }
    std::remove(path.c_str());
}

// A PNG whose first header claims 16384 x 16384 and whose second, after a little data,
// claims 32 x 32 (found by the PNG fuzz target): libpng sizes the picture by the first,
// so the size check must too, or 1 GB is cleared before the data runs out. The decoder
// runs in a child whose memory is capped well below that: it must refuse the file
// without running out. (Not under AddressSanitizer, whose shadow memory a cap breaks.)
TEST(ReadersLimits, SecondHeaderDoesNotHideTheSizeTheFirstClaims) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "memory caps do not mix with AddressSanitizer";
#else
    std::string path = testdata("png/oversized/second-header-hides-16384x16384.png");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child caps its data segment at 256 MiB, well below the gigabyte a 16384 × 16384 buffer
    // would need.
    if (child == 0) {
        rlimit cap{256u << 20, 256u << 20};
        setrlimit(RLIMIT_DATA, &cap);
        try {
            PixelMap pm;
            // _exit leaves the child without running the test framework's own exit; exit code 0
            // means refused, 1 means decoded.
            _exit(decode_png_file(path, pm, nullptr) ? 1 : 0);
        } catch (const std::bad_alloc&) {
            _exit(2);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal fails here instead of reading as a pass.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: decoded, 2: ran out of memory";
#endif
}

// The game's own readers refuse a picture larger than it can draw, and every reader
// refuses a header whose size the file's data could never fill, before allocating it.
TEST(ReadersLimits, PicturesBeyondWhatTheGameDrawsOrTheDataHoldsAreRefused) {
    // Saves a one-row picture of width w and returns its path.
    auto save_wide = [](int32_t w, const std::string& name) {
        PixelMap* pm = create_pixmap(w, 1);
        std::string path = temp_path(name);
        EXPECT_TRUE(pm && save_png(pm, path, 1));
        free_pixmap(pm);
        return path;
    };
    // A one-row picture whose header claims 16384 rows: the pixel data holds one.
    std::vector<uint8_t> tall = file_bytes(save_wide(64, "tall.png"));
    // IHDR height sits at bytes 20 to 23 big-endian; 00 00 40 00 claims 16384 rows while the data
    // holds one.
    tall[20] = 0; tall[21] = 0; tall[22] = 0x40; tall[23] = 0;
    mend_crcs(tall);
    std::string tall_path = temp_path("tall_claim.png");
    write_bytes(tall_path, tall);
    // cutter_reads is what decode_png_file and load_pixmap must do; game_reads is what load_image
    // must do. At GAME_PICTURE_MAX_SIDE all three read; one past it only the first two do.
    struct Case { std::string path; bool cutter_reads, game_reads; } cases[] = {
        {testdata("png/oversized/declares-16384x16384.png"), false, false},
        {testdata("png/oversized/second-header-hides-16384x16384.png"), false, false},
        {tall_path, false, false},
        {save_wide(GAME_PICTURE_MAX_SIDE, "side4096.png"), true, true},
        {save_wide(GAME_PICTURE_MAX_SIDE + 1, "side4097.png"), true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        PixelMap pm;
        bool ok = decode_png_file(k.path, pm, nullptr);
        EXPECT_EQ(ok, k.cutter_reads);
        expect_refused_or_whole(ok, pm);
        PixelMap* loaded = load_pixmap(k.path);
        EXPECT_EQ(loaded != nullptr, k.cutter_reads);
        free_pixmap(loaded);
        Image* img = load_image(k.path, 0);
        EXPECT_EQ(img != nullptr, k.game_reads);
        free_image(img);
    }
    // A BMP one pixel wider than the game draws: the cutter reads it, the game does not.
    std::string bmp = temp_path("side4097.bmp");
    // A 24-bit BMP one pixel wider than GAME_PICTURE_MAX_SIDE, one row high.
    write_bytes(bmp, make_bmp({GAME_PICTURE_MAX_SIDE + 1, 1, 24, 0, 40, {}, false}));
    PixelMap pm;
    EXPECT_TRUE(decode_bmp_file(bmp, pm, nullptr));
    Image* img = load_image(bmp, 0);
    EXPECT_EQ(img, nullptr);
    free_image(img);
    for (size_t i = 2; i < std::size(cases); i++) std::remove(cases[i].path.c_str());   // not the two of tests/data
    std::remove(bmp.c_str());
}

TEST(ReadersBmpFiles, LoadPixmapReadsBmpToo) {
    std::string path = temp_path("load.bmp");
    write_bytes(path, make_bmp({3, 2, 24, 0, 40, {}, false}));
    PixelMap* pm = load_pixmap(path);
    ASSERT_NE(pm, nullptr);
    // A 24-bit file has no alpha, so the pixel comes back opaque.
    EXPECT_EQ(read_pixel(pm, 2, 1), bmp_pixel(2, 1) | 0xff000000);
    free_pixmap(pm);
    std::remove(path.c_str());
}

// ---- pixel maps -----------------------------------------------------------------------

TEST(PixelMaps, PixelsAreAarrggbbAndNothingOutside) {
    PixelMap* pm = create_pixmap(3, 2);
    ASSERT_NE(pm, nullptr);
    // A new pixel map starts with every pixel zero, transparent black.
    EXPECT_EQ(read_pixel(pm, 1, 1), 0u);
    write_pixel(pm, 2, 1, 0x80112233);
    EXPECT_EQ(read_pixel(pm, 2, 1), 0x80112233u);
    // Pixels are row-major, four bytes each in R, G, B, A order: (1 × 3 + 2) × 4 = 20, where byte
    // 20 is red 0x11 and byte 23 is alpha 0x80.
    size_t at = (1 * 3 + 2) * 4;
    EXPECT_EQ(pm->rgba[at], 0x11);
    EXPECT_EQ(pm->rgba[at + 3], 0x80);
    std::vector<uint8_t> before = pm->rgba;
    // Writes outside the map are ignored and reads outside it give 0.
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}}) {
        write_pixel(pm, x, y, 0xffffffff);
        EXPECT_EQ(read_pixel(pm, x, y), 0u);
    }
    EXPECT_EQ(pm->rgba, before);
    EXPECT_EQ(read_pixel(nullptr, 0, 0), 0u);
    free_pixmap(pm);
}

TEST(PixelMaps, ScalingAFlatColourKeepsItFlat) {
    // The half-transparent colour checks that alpha, not just colour, survives scaling; the sizes
    // shrink, enlarge, keep and mix the two.
    for (uint32_t colour : {0xff2596dcu, 0x80c83214u}) {
        PixelMap* src = flat_pixmap(7, 5, colour);
        for (auto [w, h] : {std::pair{3, 2}, {13, 11}, {7, 5}, {2, 9}}) {
            PixelMap* dst = scale_pixmap(src, w, h);
            ASSERT_NE(dst, nullptr);
            ASSERT_EQ(dst->w, w);
            ASSERT_EQ(dst->h, h);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) ASSERT_EQ(read_pixel(dst, x, y), colour) << w << "x" << h;
            free_pixmap(dst);
        }
        free_pixmap(src);
    }
}

TEST(PixelMaps, HalvingAveragesEachPairOfPixels) {
    PixelMap* src = create_pixmap(4, 2);
    uint32_t cols[4] = {0xff000000, 0xffc86432, 0xff0a0a0a, 0xff141e28};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) write_pixel(src, x, y, cols[x]);
    PixelMap* half = scale_pixmap(src, 2, 1);
    ASSERT_NE(half, nullptr);
    // Each output is the average of two neighbours: (0x00 + 0xc8) / 2 = 0x64, (0x00 + 0x64) / 2 =
    // 0x32, (0x00 + 0x32) / 2 = 0x19; the second pixel likewise gives 0x0f, 0x14, 0x19.
    EXPECT_EQ(read_pixel(half, 0, 0), 0xff643219u);
    EXPECT_EQ(read_pixel(half, 1, 0), 0xff0f1419u);
    free_pixmap(half);
    free_pixmap(src);
}

TEST(PixelMaps, HalvingDoesNotDarkenAgainstTransparentPixels) {
    PixelMap* src = create_pixmap(2, 1);
    write_pixel(src, 0, 0, 0xffff0000);            // opaque red beside transparent black
    PixelMap* half = scale_pixmap(src, 1, 1);
    // Alpha averages 255 and 0 to 0x80, while colour is weighted by alpha, so red stays 0xff
    // instead of dropping to half.
    EXPECT_EQ(read_pixel(half, 0, 0), 0x80ff0000u);
    free_pixmap(half);
    free_pixmap(src);
}

TEST(PixelMaps, EnlargingInterpolatesBetweenNeighbours) {
    PixelMap* src = create_pixmap(2, 1);
    write_pixel(src, 0, 0, 0xff000000);
    write_pixel(src, 1, 0, 0xffc8c8c8);
    PixelMap* big = scale_pixmap(src, 4, 1);
    ASSERT_NE(big, nullptr);
    // The expected values sample the source at (x + 0.5) / 2 - 0.5, clamped at the ends: x = 1
    // lies 0.25 of the way from 0 to 200, giving 50 (0x32); x = 2 lies at 0.75, giving 150 (0x96).
    uint32_t want[4] = {0xff000000, 0xff323232, 0xff969696, 0xffc8c8c8};
    for (int x = 0; x < 4; x++) EXPECT_EQ(read_pixel(big, x, 0), want[x]) << x;
    free_pixmap(big);
    free_pixmap(src);
}

TEST(ReadersSavePng, RoundTripsAndHonoursTheCompressionLevel) {
    PixelMap* pm = create_pixmap(64, 48);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) write_pixel(pm, x, y, (uint32_t)(x * 4) << 24 | (uint32_t)(x ^ y) << 16 | (uint32_t)(y * 5) << 8 | 7);
    std::string stored = temp_path("level0.png"), packed = temp_path("level9.png");
    ASSERT_TRUE(save_png(pm, stored, 0));
    ASSERT_TRUE(save_png(pm, packed, 9));
    // The raw pixels are 64 × 48 × 4 = 12288 bytes; level 9 must save well over 4000 bytes against
    // level 0.
    EXPECT_GT(file_bytes(stored).size(), file_bytes(packed).size() + 4000);
    for (const std::string& p : {stored, packed}) {
        PixelMap back;
        bool has_alpha = false;
        ASSERT_TRUE(decode_png_file(p, back, &has_alpha));
        // Alpha varies along x from 0 upward, so the saved file must keep an alpha channel.
        EXPECT_TRUE(has_alpha);
        EXPECT_EQ(back.rgba, pm->rgba);
        std::remove(p.c_str());
    }
    // A path in a missing folder and a null map both make save_png return false.
    EXPECT_FALSE(save_png(pm, temp_path("no/such/folder.png"), 6));
    EXPECT_FALSE(save_png(nullptr, stored, 6));
    free_pixmap(pm);
}

// ---- images -----------------------------------------------------------------------------

// A 3x2 picture: black, grey, red / black, 50%-alpha black, nearly-black.
static PixelMap* mask_fixture() {
    PixelMap* pm = create_pixmap(3, 2);
    uint32_t px[6] = {0xff000000, 0xff808080, 0xffff0000, 0xff000000, 0x80000000, 0xff000001};
    for (int i = 0; i < 6; i++) write_pixel(pm, i % 3, i / 3, px[i]);
    return pm;
}

struct MaskCase {
    const char* name;
    bool file_alpha;     // saved as RGBA (true) or as 24-bit BMP without alpha
    int32_t flags;
    std::vector<uint8_t> mask;
    bool opaque;
};

TEST(ReadersImages, MaskedLoadingKeysOutBlackOnlyInPicturesWithoutAlpha) {
    PixelMap* pm = mask_fixture();
    std::string png = temp_path("mask.png"), bmp = temp_path("mask.bmp");
    ASSERT_TRUE(save_png(pm, png, 6));
    // The same picture without alpha, as a BMP: the 50% black becomes plain black.
    std::vector<uint8_t> b = make_bmp({3, -2, 24, 0, 40, {}, false});
    for (int i = 0; i < 6; i++) {
        uint32_t c = read_pixel(pm, i % 3, i / 3);
        // Pixels start at 54 (14 + 40), rows are 12 bytes after padding, and each pixel is stored
        // blue, green, red.
        size_t at = 54 + (i / 3) * 12 + (i % 3) * 3;
        b[at] = (uint8_t)c; b[at + 1] = (uint8_t)(c >> 8); b[at + 2] = (uint8_t)(c >> 16);
    }
    write_bytes(bmp, b);
    // mask is the expected solidity of each pixel; only the alpha-less masked case keys out the
    // black pixels 0, 3 and 4, and the near-black 0xff000001 stays solid.
    const MaskCase cases[] = {
        {"alpha file, masked", true, IMG_MASK, {1, 1, 1, 1, 1, 1}, false},
        {"alpha file, plain", true, 0, {1, 1, 1, 1, 1, 1}, false},
        {"no alpha, masked", false, IMG_MASK | IMG_FILTER, {0, 1, 1, 0, 0, 1}, false},
        {"no alpha, plain", false, 0, {1, 1, 1, 1, 1, 1}, true},
    };
    for (const MaskCase& k : cases) {
        SCOPED_TRACE(k.name);
        Image* img = load_image(k.file_alpha ? png : bmp, k.flags);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->w, 3);
        EXPECT_EQ(img->h, 2);
        EXPECT_EQ(img->flags, k.flags);
        EXPECT_EQ(img->hx, 0);
        EXPECT_EQ(img->hy, 0);
        EXPECT_EQ(img->opaque, k.opaque);
        EXPECT_EQ(img->mask, k.mask);
        bool keyed = !k.file_alpha && (k.flags & IMG_MASK);
        // Byte 3 is the first pixel's alpha; that pixel is black, so keying clears it.
        EXPECT_EQ(img->rgba[3], keyed ? 0 : 255);
        free_image(img);
    }
    EXPECT_EQ(load_image(temp_path("missing.png"), 0), nullptr);
    std::remove(png.c_str());
    std::remove(bmp.c_str());
    free_pixmap(pm);
}

TEST(Images, FromPixmapKeepsPixelsAndSplitsAlphaAt128) {
    PixelMap* pm = create_pixmap(4, 1);
    uint32_t px[4] = {0x7fffffff, 0x80ffffff, 0xff000000, 0x00123456};
    for (int x = 0; x < 4; x++) write_pixel(pm, x, 0, px[x]);
    Image* img = image_from_pixmap(pm, IMG_MASK);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->rgba, pm->rgba);           // has alpha: black is not keyed out
    // The solid mask splits at alpha 128: 0x7f is clear, 0x80 is solid.
    EXPECT_EQ(img->mask, (std::vector<uint8_t>{0, 1, 1, 0}));
    EXPECT_FALSE(img->opaque);
    set_handle(img, 3, 1);
    EXPECT_EQ(img->hx, 3);
    EXPECT_EQ(img->hy, 1);
    free_image(img);

    PixelMap* solid = flat_pixmap(5, 3, 0xff000000);
    write_pixel(solid, 4, 2, 0xff0000ff);
    img = image_from_pixmap(solid, IMG_MASK);
    // Every alpha is 255, so the map counts as having no alpha and IMG_MASK keys out all the
    // black; only the blue last pixel stays solid.
    EXPECT_EQ(img->mask, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    mid_handle(img);
    // mid_handle halves with integer division: 5 / 2 = 2, 3 / 2 = 1.
    EXPECT_EQ(img->hx, 2);
    EXPECT_EQ(img->hy, 1);
    free_image(img);
    img = image_from_pixmap(solid, 0);
    // Without IMG_MASK, a map whose pixels are all fully opaque gives an opaque image.
    EXPECT_TRUE(img->opaque);
    free_image(img);
    free_pixmap(solid);
    free_pixmap(pm);
}

// ---- the overlap test ---------------------------------------------------------------------
// Where image pixel (u, v) lands on screen when the handle (hx, hy) is placed at (x, y)
// and the image is turned clockwise by a quarter turn. Worked out by hand from "turn
// clockwise about the handle", independently of the code under test.

struct Spot {
    int x, y;
    // The defaulted comparison gives Spot the ordering std::set needs.
    auto operator<=>(const Spot&) const = default;
};

static Spot lands_at(int rot, int x, int y, int du, int dv) {   // du = u - hx, dv = v - hy
    switch (rot) {
    case 0: return {x + du, y + dv};
    // The -1 appears because a turn moves a pixel's top-left corner to another of its corners: for
    // 90, handle at (50, 40), du = 1, dv = 0 lands at (49, 41).
    case 90: return {x - dv - 1, y + du};
    case 180: return {x - du - 1, y - dv - 1};
    default: return {x + dv, y - du - 1};
    }
}

// 'X' is opaque white, 'h' has alpha 0x7f (below the solid threshold), and anything else is
// transparent.
static Image* image_of(const std::vector<const char*>& rows, int hx = 0, int hy = 0) {
    PixelMap* pm = create_pixmap((int32_t)std::string(rows[0]).size(), (int32_t)rows.size());
    for (int y = 0; y < pm->h; y++)
        for (int x = 0; x < pm->w; x++) write_pixel(pm, x, y, rows[y][x] == 'X' ? 0xffffffff : rows[y][x] == 'h' ? 0x7fffffff : 0);
    Image* img = image_from_pixmap(pm, 0);
    free_pixmap(pm);
    set_handle(img, hx, hy);
    return img;
}

class Overlap : public ::testing::TestWithParam<int> {
protected:
    // Rotation and scale are global, so each case sets them here and TearDown puts them back for
    // later tests.
    void SetUp() override { set_rotation((float)GetParam()); set_scale(1, 1); }
    void TearDown() override { set_rotation(0); set_scale(1, 1); }
};

TEST_P(Overlap, SolidPixelsLandWhereTheTurnPutsThem) {
    int rot = GetParam();
    // Asymmetric, with a half-transparent pixel (h) that does not count as solid.
    Image* shape = image_of({".XX..h",
                             ".X....",
                             ".XXX.X",
                             "......"}, 2, 1);
    Image* dot = image_of({"X"});
    std::set<Spot> want, got;
    for (int v = 0; v < shape->h; v++)
        for (int u = 0; u < shape->w; u++)
            if (shape->mask[v * shape->w + u]) want.insert(lands_at(rot, 50, 40, u - 2, v - 1));
    for (int y = 30; y < 50; y++)
        for (int x = 40; x < 60; x++)
            if (images_collide(dot, (float)x, (float)y, shape, 50, 40)) got.insert(lands_at(rot, x, y, 0, 0));
    EXPECT_EQ(got.size(), 7u);
    EXPECT_TRUE(got == want);
    free_image(shape);
    free_image(dot);
}

TEST_P(Overlap, TouchingEdgesDoNotCollideButOnePixelMoreDoes) {
    int rot = GetParam();
    Image* a = image_of({"XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"});
    Image* b = image_of({"XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"});
    // Turns a handle offset with the images, so each step means the same contact in every quarter
    // turn.
    auto turned = [rot](int dx, int dy) {   // an offset between handles, turned with the images
        Spot s = lands_at(rot, 0, 0, dx, dy), o = lands_at(rot, 0, 0, 0, 0);
        return Spot{s.x - o.x, s.y - o.y};
    };
    struct { int dx, dy; bool hit; } steps[] = {
        {10, 0, false}, {9, 0, true}, {-10, 0, false}, {-9, 3, true},
        {0, 6, false}, {0, 5, true}, {10, 6, false}, {9, 5, true}, {40, 40, false},
    };
    for (auto s : steps) {
        Spot o = turned(s.dx, s.dy);
        EXPECT_EQ(images_collide(a, 100, 100, b, (float)(100 + o.x), (float)(100 + o.y)), s.hit) << s.dx << "," << s.dy;
        // Swapping the two images must give the same answer.
        EXPECT_EQ(images_collide(b, (float)(100 + o.x), (float)(100 + o.y), a, 100, 100), s.hit);
    }
    free_image(a);
    free_image(b);
}

TEST_P(Overlap, TransparentCornersLetPiecesPass) {
    // Two discs of diameter 10: their boxes overlap at a corner long before they meet.
    std::vector<const char*> disc = {"...XXXX...", "..XXXXXX..", ".XXXXXXXX.", "XXXXXXXXXX", "XXXXXXXXXX",
                                     "XXXXXXXXXX", "XXXXXXXXXX", ".XXXXXXXX.", "..XXXXXX..", "...XXXX..."};
    Image* a = image_of(disc, 5, 5);
    Image* b = image_of(disc, 5, 5);
    EXPECT_FALSE(a->opaque);
    // At offset 8 only the clear corners overlap; at 6 the solid parts meet, and a sideways offset
    // of 9 overlaps the full middle rows.
    EXPECT_FALSE(images_collide(a, 200, 200, b, 208, 208));     // boxes share a 2x2 corner
    EXPECT_FALSE(images_collide(a, 200, 200, b, 207, 207));
    EXPECT_TRUE(images_collide(a, 200, 200, b, 206, 206));
    EXPECT_TRUE(images_collide(a, 200, 200, b, 209, 200));
    free_image(a);
    free_image(b);
}

// Where a 1x1 dot must be placed, turned by rot, to cover screen pixel (x, y).
static Spot dot_for_pixel(int rot, int x, int y) {
    // Inverts lands_at for a 1×1 dot: at 180 the offset is (-1, -1), so a dot at (x + 1, y + 1)
    // covers (x, y).
    Spot o = lands_at(rot, 0, 0, 0, 0);
    return {x - o.x, y - o.y};
}

TEST_P(Overlap, HitsExactlyWhatTheSoftwareRendererDraws) {
    int rot = GetParam();
    gfx_set_backend(BACKEND_SOFTWARE);
    // The software back-end renders into memory, so the grabbed frame is exactly what it drew.
    ASSERT_TRUE(open_display(120, 90, 0, 0));
    set_rotation((float)rot);                       // opening the display reset it
    set_blend(BLEND_MASK);                          // draws exactly the pixels with alpha >= 128
    Image* shape = image_of({".XX..h", ".X....", ".XXX.X", "......"}, 2, 1);
    Image* dot = image_of({"X"});
    // Whole and part pixels: the hit test must round the way the renderer does.
    for (auto [sx, sy] : {std::pair{50.0f, 40.0f}, {60.5f, 40.25f}, {33.75f, 47.5f}}) {
        set_clear_colour(0, 0, 0);
        cls();
        draw_image(shape, sx, sy);
        PixelMap* frame = grab_frame(0, 0, 120, 90);
        ASSERT_NE(frame, nullptr);
        int drawn = 0;
        for (int y = 20; y < 70; y++)
            for (int x = 20; x < 90; x++) {
                // The clear colour is black and every solid pixel is white, so any non-black pixel
                // was drawn.
                bool lit = (read_pixel(frame, x, y) & 0xffffff) != 0;
                drawn += lit;
                Spot d = dot_for_pixel(rot, x, y);
                // Each screen pixel is lit exactly when a dot placed over it collides with the
                // shape.
                ASSERT_EQ(images_collide(dot, (float)d.x, (float)d.y, shape, sx, sy), lit)
                    << "pixel " << x << "," << y << " shape at " << sx << "," << sy;
            }
        // At a half pixel some source pixels fall between screen pixel centres.
        if (sx == 50.0f) {
            EXPECT_EQ(drawn, 7);
        } else {
            EXPECT_GE(drawn, 4);
        }
        free_pixmap(frame);
        present(false);
    }
    close_display();
    free_image(shape);
    free_image(dot);
}

// Test names become turn0, turn90, turn180 and turn270.
INSTANTIATE_TEST_SUITE_P(QuarterTurns, Overlap, ::testing::Values(0, 90, 180, 270),
                         [](const auto& info) { return "turn" + std::to_string(info.param); });

TEST(OverlapTurned, BoxCornersOfATiltedSquareAreNotHit) {
    // Turned 45 degrees, an opaque square leaves the corners of its bounding box empty.
    std::vector<const char*> rows(10, "XXXXXXXXXX");
    Image* square = image_of(rows, 5, 5);
    Image* dot = image_of({"X"});
    ASSERT_TRUE(square->opaque);
    set_rotation(45);
    // Turned 45 degrees about its centre, the square reaches 5√2, about 7.07, along the axes but
    // only 5 towards the box corners, so (93, 93) misses while (100, 93) still hits.
    EXPECT_FALSE(images_collide(dot, 93, 93, square, 100, 100));
    EXPECT_FALSE(images_collide(dot, 106, 106, square, 100, 100));
    EXPECT_TRUE(images_collide(dot, 100, 93, square, 100, 100));
    EXPECT_TRUE(images_collide(dot, 100, 100, square, 100, 100));
    set_rotation(0);
    // Unturned, (95, 95) is the square's own top-left pixel.
    EXPECT_TRUE(images_collide(dot, 95, 95, square, 100, 100));
    free_image(square);
    free_image(dot);
}

TEST(OverlapTurned, AHandleOutsideTheImageSwingsItRound) {
    // The image's centre sits at (21.5, 21.5) from the handle; turned 45 degrees it lands
    // straight below the handle, about 30 pixels down.
    Image* far = image_of({"XXX", "XXX", "XXX"}, -20, -20);
    Image* dot = image_of({"XX", "XX"});
    set_rotation(45);
    // The allowed window of four pixels covers the extent of the 2×2 dot and the 3×3 image around
    // the computed landing point.
    int hits = 0;
    for (int y = 60; y < 140; y++)
        for (int x = 60; x < 140; x++)
            if (images_collide(dot, (float)x, (float)y, far, 100, 100)) {
                hits++;
                EXPECT_LE(std::abs(x - 100), 4);
                EXPECT_LE(std::abs(y - 129), 4);
            }
    EXPECT_GT(hits, 0);
    set_rotation(0);
    free_image(far);
    free_image(dot);
}

TEST(OverlapScaled, ScaleWidensWhatIsHit) {
    Image* dot = image_of({"X"});
    Image* piece = image_of({"X."});
    set_rotation(0);
    set_scale(3, 2);                 // the piece covers [10, 13) x [10, 12); each dot 3x2
    EXPECT_TRUE(images_collide(dot, 12, 11, piece, 10, 10));
    EXPECT_FALSE(images_collide(dot, 13, 10, piece, 10, 10));   // lies on the clear half
    EXPECT_FALSE(images_collide(dot, 10, 12, piece, 10, 10));   // touches from below
    set_scale(1, 1);
    // At scale 1 the piece's one solid pixel is (10, 10), so (12, 11) is clear.
    EXPECT_FALSE(images_collide(dot, 12, 11, piece, 10, 10));
    // A null image never collides.
    EXPECT_FALSE(images_collide(nullptr, 10, 10, piece, 10, 10));
    free_image(dot);
    free_image(piece);
}

}  // namespace
