// SPDX-License-Identifier: GPL-3.0-or-later
// colour_test.cpp — the colour measures of a piece: the cases worth knowing by heart,
// and agreement with the sorted-text algorithm on included and on random pieces.
#include <cmath>
#include <random>
#include <vector>

#include "app/reset_all.h"
#include "colour_reference.h"
#include "puzzle/colour.h"
#include "puzzle/model.h"
#include "test_support.h"

namespace {

static uint32_t argb(int32_t a, int32_t r, int32_t g, int32_t b) {
    return (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

// A one-row picture of the given pixels, after a margin of transparent black.
static PixelMap row_of(const std::vector<uint32_t>& pixels) {
    PixelMap pm;
    pm.w = (int32_t)pixels.size() + 3;
    pm.h = 1;
    pm.rgba.assign((size_t)pm.w * 4, 0);
    for (size_t i = 0; i < pixels.size(); i++) write_pixel(&pm, (int32_t)i + 3, 0, pixels[i]);
    return pm;
}

static std::vector<uint32_t> repeat(uint32_t px, int32_t times) { return std::vector<uint32_t>(times, px); }

static std::vector<uint32_t> join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ColourCase {
    const char* what;
    std::vector<uint32_t> pixels;
    ColourMeasures want;
};
static void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.what; }

static const float ROOT_125 = (float)std::sqrt(125.0);   // reds 10..40 about their mean 25

static const ColourCase COLOUR_CASES[] = {
    {"one colour throughout", repeat(argb(255, 200, 100, 50), 7), {200, 100, 50, 229, 0.0f}},
    {"even count takes the upper middle",
     {argb(255, 40, 0, 0), argb(255, 10, 0, 0), argb(255, 30, 0, 0), argb(255, 20, 0, 0)},
     {30, 0, 0, 30, ROOT_125 / 3.0f}},
    // reds 10, 20, 30: mean 20, squared deviations 200, / 3 = 66
    {"odd count takes the middle", {argb(255, 30, 0, 0), argb(255, 10, 0, 0), argb(255, 20, 0, 0)},
     {20, 0, 0, 20, (float)std::sqrt(66.0) / 3.0f}},
    {"opaque black is left out", join(repeat(argb(255, 0, 0, 0), 3), {argb(255, 90, 90, 90)}),
     {90, 90, 90, 155, 0.0f}},
    // blues 1, 1, 1, 200: mean 203 / 4 = 50, squared deviations 3 * 49² + 150² = 29703, / 4 = 7425
    {"transparent colour counts", join(repeat(argb(0, 0, 0, 1), 3), {argb(255, 0, 0, 200)}),
     {0, 0, 1, 1, (float)std::sqrt(7425.0) / 3.0f}},
    // red and blue each 0 and 255: mean 127, squared deviations 127² + 128² = 32513, / 2 = 16256
    {"channels are sorted apart", {argb(255, 0, 0, 255), argb(255, 255, 0, 0)},
     {255, 0, 255, 360, ((float)std::sqrt(16256.0) + (float)std::sqrt(16256.0)) / 3.0f}},
    // reds 1 and 2: the mean truncates to 1, the squared deviations 0 + 1 divide by 2 to 0.
    {"means and quotients truncate", {argb(255, 1, 0, 0), argb(255, 2, 0, 0)}, {2, 0, 0, 2, 0.0f}},
    {"no coloured pixel", repeat(argb(255, 0, 0, 0), 4), {0, 0, 0, 0, 0.0f}},
};

class ColourCases : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourCases, MeasuresThePiece) {
    const ColourCase& c = GetParam();
    reset_all_globals();
    gpuzzle.gpiece[5].r = gpuzzle.gpiece[5].g = gpuzzle.gpiece[5].b = gpuzzle.gpiece[5].intensity = 99;
    gpuzzle.gpiece[5].complexity = 99.0f;
    PixelMap pm = row_of(c.pixels);
    do_colour_pixels(5, &pm);
    const piece_type& p = gpuzzle.gpiece[5];
    EXPECT_EQ(p.r, c.want.r);
    EXPECT_EQ(p.g, c.want.g);
    EXPECT_EQ(p.b, c.want.b);
    EXPECT_EQ(p.intensity, c.want.intensity);
    EXPECT_FLOAT_EQ(p.complexity, c.want.complexity);
}

INSTANTIATE_TEST_SUITE_P(ReadersColour, ColourCases, ::testing::ValuesIn(COLOUR_CASES),
                         [](const ::testing::TestParamInfo<ColourCase>& info) {
                             std::string s = info.param.what;
                             for (char& ch : s) if (!isalnum((unsigned char)ch)) ch = '_';
                             return s;
                         });

static void expect_same_as_reference(int32_t n, const PixelMap* pm, const std::string& what) {
    ColourMeasures want = reference_colour(pm);
    const piece_type& p = gpuzzle.gpiece[n];
    EXPECT_EQ(p.r, want.r) << what;
    EXPECT_EQ(p.g, want.g) << what;
    EXPECT_EQ(p.b, want.b) << what;
    EXPECT_EQ(p.intensity, want.intensity) << what;
    EXPECT_EQ(p.complexity, want.complexity) << what;   // bit for bit, not nearly
}

TEST(ReadersColourFile, ReadsThePictureFileAndLeavesThePieceAloneWhenUnreadable) {
    reset_all_globals();
    TempDir dir;
    PixelMap pm = row_of({argb(255, 12, 34, 56), argb(128, 200, 1, 0), argb(255, 7, 7, 7)});
    ASSERT_TRUE(save_png(&pm, dir / "3.png", 6));
    do_colour(3, dir / "3.png");
    expect_same_as_reference(3, &pm, "3.png");
    EXPECT_EQ(gpuzzle.gpiece[3].r, 12);

    gpuzzle.gpiece[4].r = 77;
    gpuzzle.gpiece[4].complexity = 1.5f;
    do_colour(4, dir / "missing.png");
    EXPECT_EQ(gpuzzle.gpiece[4].r, 77);
    EXPECT_EQ(gpuzzle.gpiece[4].complexity, 1.5f);
}

// Random pieces of every kind: wide and narrow spreads of colour, lots of transparent
// black around, some transparent colour, sizes odd and even.
TEST(ReadersColourReference, RandomPiecesMeasureAsTheSortedTexts) {
    reset_all_globals();
    std::mt19937 rng(20261213);
    for (int32_t round = 0; round < 200; round++) {
        int32_t w = 1 + (int32_t)(rng() % 90), h = 1 + (int32_t)(rng() % 90);
        int32_t base = (int32_t)(rng() % 256), spread = 1 + (int32_t)(rng() % 256);
        int32_t black_share = (int32_t)(rng() % 100);
        PixelMap pm;
        pm.w = w;
        pm.h = h;
        pm.rgba.resize((size_t)w * h * 4);
        for (size_t i = 0; i < pm.rgba.size(); i += 4) {
            bool black = (int32_t)(rng() % 100) < black_share;
            for (int c = 0; c < 3; c++)
                pm.rgba[i + c] = black ? 0 : (uint8_t)((base + (int32_t)(rng() % spread)) % 256);
            pm.rgba[i + 3] = black ? (uint8_t)(rng() % 2 ? 0 : 255) : (uint8_t)(rng() % 8 ? 255 : rng() % 256);
        }
        do_colour_pixels(1 + round % MAX_PIECES, &pm);
        expect_same_as_reference(1 + round % MAX_PIECES, &pm, "round " + std::to_string(round));
    }
}

// Every piece of the first puzzle (the one the title flies together) and of the largest
// included puzzle, read from their files as the loader reads them.
TEST(ReadersColourReference, IncludedPiecesMeasureAsTheSortedTexts) {
    std::vector<std::string> roots = included_jigsaw_roots();
    if (roots.empty()) GTEST_SKIP() << "no data folder built yet (velmora-data)";
    std::vector<std::string> names;
    ASSERT_TRUE(list_dir(roots[0], &names));
    std::string largest;
    for (const std::string& name : names)
        if (announced_pieces(roots[0] + "/" + name) <= MAX_PIECES &&
            (largest.empty() || announced_pieces(roots[0] + "/" + name) > announced_pieces(roots[0] + "/" + largest)))
            largest = name;
    reset_all_globals();
    for (const std::string& name : {std::string("0000quill"), largest}) {
        std::string folder = roots[0] + "/" + name;
        int32_t pieces = announced_pieces(folder);
        ASSERT_GT(pieces, 0) << folder;
        for (int32_t n = 1; n <= pieces; n++) {
            std::string path = folder + "/" + std::to_string(n) + ".png";
            PixelMap* pm = load_pixmap(path);
            ASSERT_NE(pm, nullptr) << path;
            do_colour(n, path);
            expect_same_as_reference(n, pm, path);
            free_pixmap(pm);
        }
    }
}

}  // namespace
