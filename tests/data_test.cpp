// SPDX-License-Identifier: GPL-3.0-or-later
// data_test.cpp — the data folder's images and sounds, as velmora-data makes them.
//
// The images and sounds are built once into a temporary folder (the puzzles are the
// cutter's tests). The checks hold each file to the places where the game draws it and
// tests clicks against it, with the game's own numbers written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <vorbis/vorbisfile.h>

#include "platform/files.h"
#include "platform/gfx.h"
#include "screens/help.h"
#include "tools/paint.h"
#include "tools/sounds.h"
#include "tools/ui_images.h"

namespace {

// Set once by SetUpTestSuite and read by every DataFolder test. It has to live outside the fixture
// because the suite setup is static and cannot reach instance members. The HelpLabels and Paint
// tests never touch it.
std::string g_dir;                  // the data folder built for this suite

// The deleters pair each loader with its matching free function. A failed ASSERT that returns
// early from a test then still releases what was loaded.
struct PixmapDeleter { void operator()(PixelMap* p) const { free_pixmap(p); } };
struct ImageDeleter { void operator()(Image* p) const { free_image(p); } };
using PixmapPtr = std::unique_ptr<PixelMap, PixmapDeleter>;
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// Joins g_dir and a path relative to the data folder. The result may be null, and each caller
// checks it with ASSERT_NE before using it.
PixmapPtr load(const std::string& name) { return PixmapPtr(load_pixmap(g_dir + "/" + name)); }

struct Rgb { int r, g, b, a; };
// Unpacks the 32-bit pixel with alpha in the top byte, then red, green and blue. For example,
// 0xFF0A141E gives r 10, g 20, b 30, a 255, which is the same packing the rectangle test expects
// from read_pixel.
Rgb at(const PixelMap* pm, int x, int y) {
    uint32_t p = read_pixel(pm, x, y);
    return Rgb{(int)(p >> 16 & 255), (int)(p >> 8 & 255), (int)(p & 255), (int)(p >> 24)};
}
// Green must beat both red and blue by more than 40. So (40, 120, 60) passes, because 120 > 80 and
// 120 > 100, while (100, 130, 100) fails.
bool greenish(Rgb c) { return c.g > c.r + 40 && c.g > c.b + 40; }
// Integer mean of the three channels, rounded down. Alpha is ignored.
int brightness(Rgb c) { return (c.r + c.g + c.b) / 3; }

// Counts pixels of the box (x0, y0)-(x1, y1), bounds inclusive, that pass the test.
template <typename Test>
int count_pixels(const PixelMap* pm, int x0, int y0, int x1, int y1, Test test) {
    // The test's bool result is added as 0 or 1. A box with x1 < x0 or y1 < y0 counts nothing.
    // There is no clipping, so the box must lie inside the map.
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) n += test(at(pm, x, y));
    return n;
}

// The folder is built once for the whole suite, so every TEST_F here reads the same files.
// SecondBuildRewritesOnlyWhatChanged also writes into it.
class DataFolder : public ::testing::Test {
protected:
    // The order matters: the folder must exist before anything is written into it. The images are
    // drawn in memory, then written, then the sounds are built into the same folder. An ASSERT
    // failing here returns from this setup function only.
    static void SetUpTestSuite() {
        // The template must be a writable array, because mkdtemp overwrites the trailing X's in
        // place. That is why g_dir is copied from it only after the call.
        char tmpl[] = "/tmp/velmora_data_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        g_dir = tmpl;
        std::vector<UiImage> images;
        std::string error;
        // The same counter is passed to both writers. Its value is not checked during setup.
        int32_t written = 0;
        ASSERT_TRUE(draw_ui_images(&images, &error)) << error;
        ASSERT_TRUE(write_ui_images(images, g_dir, &written, &error)) << error;
        ASSERT_TRUE(build_sounds(g_dir, &written, &error)) << error;
    }
    // Hands the suite's folder to delete_tree once the last test of the suite has run.
    static void TearDownTestSuite() { delete_tree(g_dir); }
};

// ---- every file the game loads ------------------------------------------------------------

struct Named { const char* file; int32_t flags; };
// Each entry pairs a path relative to the data folder with the flags passed to load_image when it
// is loaded.
const Named GAME_FILES[] = {
    {"images/pointer.bmp", IMG_MASK | IMG_FILTER}, {"images/white.bmp", 0}, {"images/swatch.bmp", 0},
    {"images/exit.png", 0}, {"images/box.png", IMG_MASK | IMG_FILTER}, {"images/boxf.png", IMG_MASK | IMG_FILTER},
    {"images/reload.png", 0}, {"images/jigsaw.png", 0}, {"images/quick_pick.png", 0}, {"images/fetch.png", 0},
    {"images/do_new.png", 0}, {"images/arrow1.png", IMG_MASK | IMG_FILTER}, {"images/arrow2.png", IMG_MASK | IMG_FILTER},
    {"images/arrow3.png", IMG_MASK | IMG_FILTER}, {"images/arrow4.png", IMG_MASK | IMG_FILTER},
    {"images/cross.png", IMG_MASK | IMG_FILTER}, {"images/help0.png", 0}, {"images/help1.png", 0},
    {"images/help2.png", 0}, {"images/help3.png", 0}, {"images/help4.png", 0}, {"images/prefer.png", 0},
    {"images/yes.png", 0}, {"images/no.png", 0}, {"images/yes_grey.png", 0}, {"images/no_grey.png", 0},
    {"images/flash/1/1.png", 0}, {"images/flash/1/2.png", 0}, {"images/flash/1/3.png", 0},
    {"images/flash/1/4.png", 0}, {"images/flash/1/5.png", 0}, {"images/flash/1/6.png", 0},
    {"images/flash/1/7.png", 0},
};

// ASSERT stops the test at the first file that fails to load. The size checks only report and
// carry on.
TEST_F(DataFolder, EveryImageTheGameNamesLoads) {
    for (const Named& n : GAME_FILES) {
        ImagePtr img(load_image(g_dir + "/" + n.file, n.flags));
        ASSERT_NE(img, nullptr) << n.file;
        EXPECT_GT(img->w, 0) << n.file;
        EXPECT_GT(img->h, 0) << n.file;
    }
}

// ---- help pages ---------------------------------------------------------------------------------

struct PageGeometry { const char* file; const char* letters; int col1; int top; };
// The length of letters is the page's entry count, col1 is how many entries fill the first column,
// and top is the y of the first row. help0, for instance, has 31 entries: 16 in column one and 15
// in column two.
const PageGeometry PAGES[] = {
    {"images/help0.png", "ABCDEFGHIJKLMNO=PQRSTUVWZ12345-", 16, 12},
    {"images/help1.png", "BDFHIKLMNPQSZ012345-", 10, 14},
    {"images/help2.png", "DFHKNQS-", 4, 16},
    {"images/help3.png", "DFHKLQS-", 4, 16},
    {"images/help4.png", "ADFHKLNQSU-", 6, 16},
};

// A key cap is cream-white; the panel and the entry tiles are dark.
int key_cap_pixels(const PixelMap* pm, int x, int y) {
    // The key cap box is 45 by 30 pixels, inclusive, at the entry's top-left corner. It counts
    // pixels whose red and green are above 215 and blue above 205.
    return count_pixels(pm, x, y, x + 44, y + 29, [](Rgb c) { return c.r > 215 && c.g > 215 && c.b > 205; });
}
int text_pixels(const PixelMap* pm, int x, int y) {
    // The words box starts one pixel past the 45-pixel key cap and runs to x + 300. It is 30 rows
    // tall, and any pixel with a mean above 170 counts as text.
    return count_pixels(pm, x + 46, y, x + 300, y + 29, [](Rgb c) { return brightness(c) > 170; });
}

TEST_F(DataFolder, HelpPagesFitTheScreenWithTheirShadow) {
    for (const PageGeometry& g : PAGES) {
        PixmapPtr pm = load(g.file);
        ASSERT_NE(pm, nullptr) << g.file;
        // Each page plus seven pixels of shadow must fit in 800 by 600.
        EXPECT_LE(pm->w + 7, 800) << g.file;
        EXPECT_LE(pm->h + 7, 600) << g.file;
    }
}

TEST_F(DataFolder, EveryHelpEntryIsLabelledInsideItsRectangle) {
    for (const PageGeometry& g : PAGES) {
        PixmapPtr pm = load(g.file);
        ASSERT_NE(pm, nullptr) << g.file;
        int n = (int)std::string(g.letters).size();
        for (int k = 0; k < n; k++) {
            // Entries before col1 stack in the column at x 15. The rest restart at row 0 in the
            // column at x 327. Rows are 29 pixels apart. For help0, entry index 16 lands at (327,
            // 12), and index 20 at (327, 12 + 4 × 29 = 128).
            int i = k < g.col1 ? k : k - g.col1, x = k < g.col1 ? 15 : 327, y = g.top + 29 * i;
            // The words box reaches x + 300 and the key cap reaches y + 29. Asserting these bounds
            // first keeps count_pixels inside the image.
            ASSERT_LE(x + 302, pm->w - 1) << g.file << " entry " << k + 1;
            ASSERT_LE(y + 29, pm->h - 1) << g.file << " entry " << k + 1;
            // The thresholds of 100 cap pixels and 60 text pixels are minimums, so a blank
            // rectangle fails.
            EXPECT_GT(key_cap_pixels(pm.get(), x, y), 100) << g.file << " entry " << k + 1 << " has no key cap";
            EXPECT_GT(text_pixels(pm.get(), x, y), 60) << g.file << " entry " << k + 1 << " has no words";
        }
    }
}

// A key cap names the key that does what its entry does: the entry's own letter, and
// "Esc" for "-", which leaves the page's screen.
TEST(HelpLabels, EveryKeyCapAgreesWithItsEntry) {
    // Checks five pages. help_letter numbers entries from 1, and a zero return ends the page's
    // list. '-' is expected to appear on its key cap as "Esc", and every other letter as itself.
    for (int32_t i = 0; i < 5; i++) {
        std::vector<std::string> want;
        for (int32_t k = 1; help_letter(i, k) != 0; k++)
            want.push_back(help_letter(i, k) == '-' ? "Esc" : std::string(1, help_letter(i, k)));
        // The key list from help_page_keys must match entry for entry, in the same order.
        EXPECT_EQ(help_page_keys(i), want) << "page " << i;
    }
}

TEST_F(DataFolder, HelpPagesHaveNoEntryBeyondTheirTables) {
    for (const PageGeometry& g : PAGES) {
        PixmapPtr pm = load(g.file);
        ASSERT_NE(pm, nullptr);
        int n = (int)std::string(g.letters).size();
        // Column one holds col1 entries, so its first free row index is col1. Column two holds the
        // remainder. For help2, with 8 letters and col1 4, both free rows are index 4.
        int next1 = g.col1, next2 = n - g.col1;               // the first free row of each column
        // The check runs only when a whole 30-row cap box at that row fits inside the image. Where
        // it does not fit, there is no room for an extra entry to look for.
        if (g.top + 29 * next1 + 29 < pm->h) {
            EXPECT_EQ(key_cap_pixels(pm.get(), 15, g.top + 29 * next1), 0) << g.file << " column 1";
        }
        if (g.top + 29 * next2 + 29 < pm->h) {
            EXPECT_EQ(key_cap_pixels(pm.get(), 327, g.top + 29 * next2), 0) << g.file << " column 2";
        }
    }
}

// ---- pop-up panels --------------------------------------------------------------------------------

struct YesArea { const char* file; int x0, y0, x1, y1; };
// Each rectangle is inclusive. The four panels built alike share one yes area, and exit.png has
// its own.
const YesArea POPUPS[] = {
    {"images/do_new.png", 154, 68, 239, 99}, {"images/quick_pick.png", 154, 68, 239, 99},
    {"images/reload.png", 154, 68, 239, 99}, {"images/fetch.png", 154, 68, 239, 99},
    {"images/exit.png", 149, 29, 226, 79},
};

TEST_F(DataFolder, YesButtonCoversExactlyTheYesArea) {
    for (const YesArea& a : POPUPS) {
        PixmapPtr pm = load(a.file);
        ASSERT_NE(pm, nullptr) << a.file;
        ASSERT_LT(a.x1, pm->w) << a.file;
        ASSERT_LT(a.y1, pm->h) << a.file;
        // The counted box is inset by 3 on every side, so it holds exactly (x1 − x0 − 5) × (y1 −
        // y0 − 5) pixels. For the shared area that is 80 × 26 = 2080, and more than 1560 must be
        // greenish.
        int inner = (a.x1 - a.x0 - 5) * (a.y1 - a.y0 - 5);
        // The button's face fills the area (its label aside) right up to its rounded rim...
        EXPECT_GT(count_pixels(pm.get(), a.x0 + 3, a.y0 + 3, a.x1 - 3, a.y1 - 3, greenish), inner * 3 / 4) << a.file;
        // Samples three rows: 8 below the top, the middle, and 8 above the bottom. On each row the
        // edges are tested 3 pixels inside and 5 pixels outside.
        for (int y : {a.y0 + 8, (a.y0 + a.y1) / 2, a.y1 - 8}) {
            EXPECT_TRUE(greenish(at(pm.get(), a.x0 + 3, y))) << a.file << " left edge at y " << y;
            EXPECT_TRUE(greenish(at(pm.get(), a.x1 - 3, y))) << a.file << " right edge at y " << y;
            // ...and nothing green lies just outside it.
            EXPECT_FALSE(greenish(at(pm.get(), a.x0 - 5, y))) << a.file;
            EXPECT_FALSE(greenish(at(pm.get(), a.x1 + 5, y))) << a.file;
        }
        // Above and below, the probe sits 6 pixels beyond the area, at its middle column.
        EXPECT_FALSE(greenish(at(pm.get(), (a.x0 + a.x1) / 2, a.y0 - 6))) << a.file;
        EXPECT_FALSE(greenish(at(pm.get(), (a.x0 + a.x1) / 2, a.y1 + 6))) << a.file;
    }
}

TEST_F(DataFolder, PopupsAreOpaqueInsideAndFitTheSmallScreen) {
    for (const YesArea& a : POPUPS) {
        PixmapPtr pm = load(a.file);
        ASSERT_NE(pm, nullptr);
        EXPECT_LE(pm->w + 7, 800);
        EXPECT_LE(pm->h + 7, 600);
        // Every pixel at least 14 from each edge must have alpha 255. The 14-pixel border is left
        // unchecked.
        EXPECT_EQ(count_pixels(pm.get(), 14, 14, pm->w - 15, pm->h - 15, [](Rgb c) { return c.a != 255; }), 0) << a.file;
    }
}

// ---- preferences -------------------------------------------------------------------------------------

TEST_F(DataFolder, YesAndNoButtonsAreSmallAndAlike) {
    // yes.png is the reference size that each of the four buttons is compared against.
    PixmapPtr yes = load("images/yes.png");
    ASSERT_NE(yes, nullptr);
    for (const char* f : {"images/yes.png", "images/no.png", "images/yes_grey.png", "images/no_grey.png"}) {
        PixmapPtr pm = load(f);
        ASSERT_NE(pm, nullptr) << f;
        // Each button must be narrower than 62 and shorter than 56.
        EXPECT_LT(pm->w, 62) << f;
        EXPECT_LT(pm->h, 56) << f;
        EXPECT_EQ(pm->w, yes->w) << f;   // the game tests all fourteen buttons with one size
        EXPECT_EQ(pm->h, yes->h) << f;
    }
    PixmapPtr no = load("images/no.png"), grey = load("images/no_grey.png");
    // Both samples are taken at the middle column, row 4. The lit one needs red above blue by more
    // than 60. The grey one needs red and blue within 30 of each other.
    Rgb lit = at(no.get(), no->w / 2, 4), unlit = at(grey.get(), grey->w / 2, 4);
    EXPECT_GT(lit.r - lit.b, 60);                       // lit "no" is red, unlit grey
    EXPECT_LT(std::abs(unlit.r - unlit.b), 30);
}

TEST_F(DataFolder, PreferenceRowsAndButtonsLieInsideThePanel) {
    PixmapPtr pm = load("images/prefer.png"), yes = load("images/yes.png"), no = load("images/no.png");
    ASSERT_NE(pm, nullptr);
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_LE(pm->w + 7, 800);
    EXPECT_LE(pm->h + 7, 600);
    // A yes button placed at x 462 must end inside the panel.
    EXPECT_LT(462 + yes->w, pm->w);
    for (int r = 0; r < 7; r++) {
        // The seven rows start 56 apart from y 44, so the last row's top is 44 + 6 × 56 = 380.
        int top = 44 + 56 * r;
        // The label box spans x 20 to 390 at the row's height and needs more than 150 bright
        // pixels.
        EXPECT_LT(top + no->h, pm->h) << "row " << r + 1;
        // Each row is labelled to the left of its buttons.
        EXPECT_GT(count_pixels(pm.get(), 20, top, 390, top + no->h, [](Rgb c) { return brightness(c) > 170; }), 150)
            << "row " << r + 1;
    }
    EXPECT_LT(476, pm->h);
    // The accept sample is at x 229, midway between 202 and 256, on row 447. The outside sample at
    // (195, 460) lies left of that span.
    Rgb accept = at(pm.get(), (202 + 256) / 2, 447), outside = at(pm.get(), 195, 460);
    EXPECT_TRUE(greenish(accept));
    EXPECT_FALSE(greenish(outside));
    // The Cancel button stands out from the panel beside it.
    EXPECT_GT(brightness(at(pm.get(), (273 + 348) / 2, 447)), brightness(at(pm.get(), 356, 447)) + 40);
    // The second check compares x 276, three pixels into the Cancel span that starts at 273, with
    // x 266 to its left on row 460.
    EXPECT_GT(brightness(at(pm.get(), 276, 460)), brightness(at(pm.get(), 266, 460)) + 30);
}

// ---- pointer, marker, swatch -----------------------------------------------------------------------------

TEST_F(DataFolder, PointerIsMaskedBlackWithANearBlackOutline) {
    PixelMap raw;
    bool has_alpha = true;
    // has_alpha is preset to true, so the false expected next shows that the decoder itself
    // reported no alpha.
    ASSERT_TRUE(decode_bmp_file(g_dir + "/images/pointer.bmp", raw, &has_alpha));
    EXPECT_FALSE(has_alpha);
    ImagePtr img(load_image(g_dir + "/images/pointer.bmp", IMG_MASK | IMG_FILTER));
    ASSERT_NE(img, nullptr);
    // Reads the alpha byte of pixel (x, y) from the four-byte-per-pixel buffer. The index is
    // computed in size_t.
    auto alpha = [&](int x, int y) { return img->rgba[((size_t)y * img->w + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 255);                        // the tip is the hot spot
    // The top-right and bottom-right corners must be masked out.
    EXPECT_EQ(alpha(img->w - 1, 0), 0);
    EXPECT_EQ(alpha(img->w - 1, img->h - 1), 0);
    int white = 0, edge = 0;
    for (int y = 0; y < img->h; y++)
        for (int x = 0; x < img->w; x++) {
            Rgb c = at(&raw, x, y);
            // Every masked-out pixel must be pure black in the file, and every kept pixel must not
            // be.
            if (alpha(x, y) == 0) {
                EXPECT_EQ(c.r + c.g + c.b, 0) << x << "," << y;
                continue;
            }
            EXPECT_GT(c.r + c.g + c.b, 0);
            white += brightness(c) > 240;
            // A kept pixel counts as outline when it lies on the image's top or left border or
            // touches a masked-out neighbour. Such pixels must have a mean of 40 or less.
            bool on_edge = x == 0 || y == 0 || alpha(x - 1, y) == 0 || alpha(x + 1, y) == 0 || alpha(x, y - 1) == 0 ||
                           alpha(x, y + 1) == 0;
            if (on_edge) {
                edge++;
                EXPECT_LE(brightness(c), 40) << "outline at " << x << "," << y;
            }
        }
    // More than 40 near-white pixels inside and more than 30 outline pixels are required.
    EXPECT_GT(white, 40);
    EXPECT_GT(edge, 30);
}

TEST_F(DataFolder, HitMarkerIsTinyAndOpaque) {
    ImagePtr img(load_image(g_dir + "/images/white.bmp", 0));
    ASSERT_NE(img, nullptr);
    // Loaded with no flags, the marker may hold at most four pixels in total.
    EXPECT_LE(img->w * img->h, 4);
    EXPECT_TRUE(img->opaque);
    // Every mask entry must be 1.
    for (size_t i = 0; i < img->mask.size(); i++) EXPECT_EQ(img->mask[i], 1);
}

TEST_F(DataFolder, SwatchFitsBelowTheTableAndHoldsNoBlack) {
    PixmapPtr pm = load("images/swatch.bmp");
    ASSERT_NE(pm, nullptr);
    // At most 128 tall. Placed at (10, 463), it must end within 800 by 600, as these bounds
    // assume.
    EXPECT_LE(pm->h, 128);
    EXPECT_LE(463 + pm->h, 600);
    EXPECT_LE(10 + pm->w, 800);
    // No pixel may have r + g + b equal to zero.
    EXPECT_EQ(count_pixels(pm.get(), 0, 0, pm->w - 1, pm->h - 1, [](Rgb c) { return c.r + c.g + c.b == 0; }), 0);
    // Many different colours to choose from.
    std::vector<uint32_t> seen;
    // Samples every third pixel both ways. Sorting and then std::unique leaves the distinct values
    // at the front, and at least 30 are required.
    for (int y = 0; y < pm->h; y += 3)
        for (int x = 0; x < pm->w; x += 3) seen.push_back(read_pixel(pm.get(), x, y));
    std::sort(seen.begin(), seen.end());
    EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 30);
}

// ---- browser, box screen, sparks ----------------------------------------------------------------------------

TEST_F(DataFolder, SmallImagesFitWhereTheGameDrawsThem) {
    struct Fit { const char* file; int max_w, max_h; };
    const Fit fits[] = {
        {"images/arrow1.png", 85, 41}, {"images/arrow2.png", 85, 41}, {"images/arrow3.png", 85, 41},
        {"images/arrow4.png", 85, 41}, {"images/cross.png", 98, 74},
        {"images/jigsaw.png", 70 - 7, 77 - 41},   // left of the strip, above the loose pieces
    };
    for (const Fit& f : fits) {
        PixmapPtr pm = load(f.file);
        ASSERT_NE(pm, nullptr) << f.file;
        EXPECT_LE(pm->w, f.max_w) << f.file;
        EXPECT_LE(pm->h, f.max_h) << f.file;
        // Each image must also be at least half its allowed width, rounded down. For the arrows
        // that is 42 pixels.
        EXPECT_GE(pm->w, f.max_w / 2) << f.file;
    }
}

TEST_F(DataFolder, BoxStripsFrameTheStripOfEachScreen) {
    struct Strip { const char* file; int s, screen_w; };
    // Each strip width is its screen width less 88: 800 gives 712, and 1024 gives 936.
    for (const Strip& b : {Strip{"images/box.png", 712, 800}, Strip{"images/boxf.png", 936, 1024}}) {
        PixmapPtr pm = load(b.file);
        ASSERT_NE(pm, nullptr) << b.file;
        // Drawn at (70, 5); the pieces are clipped to (76, 11) of S x 58.
        EXPECT_GE(70 + pm->w, 76 + b.s) << b.file;
        EXPECT_LE(70 + pm->w, b.screen_w) << b.file;
        EXPECT_GE(5 + pm->h, 11 + 58) << b.file;
        EXPECT_LE(5 + pm->h, 77) << b.file;
        // The middle of the strip, 6 + S/2 across and 35 down (362 for box.png), must be fully
        // opaque.
        EXPECT_EQ(at(pm.get(), 6 + b.s / 2, 6 + 29).a, 255) << b.file;
    }
}

// Light the game adds for a spark frame: colour times alpha, summed.
double spark_light(const PixelMap* pm) {
    // Each pixel adds its channel sum scaled by alpha. A white pixel at alpha 128 adds 765 × 128 /
    // 255 ≈ 384.
    double sum = 0;
    for (int y = 0; y < pm->h; y++)
        for (int x = 0; x < pm->w; x++) {
            Rgb c = at(pm, x, y);
            sum += (c.r + c.g + c.b) * c.a / 255.0;
        }
    return sum;
}

TEST_F(DataFolder, SparkBurstsFromItsCentreAndFades) {
    std::vector<double> light;
    PixmapPtr first = load("images/flash/1/1.png");
    ASSERT_NE(first, nullptr);
    for (int k = 1; k <= 7; k++) {
        PixmapPtr pm = load("images/flash/1/" + std::to_string(k) + ".png");
        ASSERT_NE(pm, nullptr) << k;
        // All seven frames must match the first frame's size.
        EXPECT_EQ(pm->w, first->w);
        EXPECT_EQ(pm->h, first->h);
        EXPECT_EQ(pm->w % 2, 0);                        // the centre handle is exact
        EXPECT_EQ(pm->h % 2, 0);
        // The centre pixel must have alpha above 200, and the top-left corner alpha below 8.
        Rgb c = at(pm.get(), pm->w / 2, pm->h / 2);
        EXPECT_GT(c.a, 200) << "frame " << k << " is dark at its centre";
        EXPECT_LT(at(pm.get(), 0, 0).a, 8) << "frame " << k << " reaches its corner";
        light.push_back(spark_light(pm.get()));
    }
    // light[3] is frame 4. It must outshine frame 1 and be more than 1.5 times the light of frame
    // 7.
    EXPECT_GT(light[3], light[0]);                      // it bursts...
    EXPECT_GT(light[3], light[6] * 1.5);                // ...and fades
}

// ---- sounds ------------------------------------------------------------------------------------------------------

struct WavInfo { int channels = 0, rate = 0, bits = 0, format = 0; size_t frames = 0; int peak = 0; };

// Reads the plain PCM WAV that velmora-data writes; false when its header is wrong.
bool read_wav(const std::string& path, WavInfo* w) {
    std::vector<uint8_t> b;
    // The whole file is read at once. Fewer than 44 bytes cannot hold the header checked below.
    if (!read_file_bytes(path, &b) || b.size() < 44) return false;
    // Both readers are little-endian. u16 yields 0 to 65535, so sample values are cast through
    // int16_t further down to get their sign.
    auto u32 = [&](size_t i) { return (uint32_t)b[i] | b[i + 1] << 8 | b[i + 2] << 16 | (uint32_t)b[i + 3] << 24; };
    auto u16 = [&](size_t i) { return (int)(b[i] | b[i + 1] << 8); };
    if (std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt ")
        return false;
    // The RIFF size must equal the file size less 8, the fmt chunk must be 16 bytes, and "data"
    // must sit at offset 36. Together these accept only the 44-byte header layout with nothing
    // between the chunks.
    if (u32(4) != b.size() - 8 || u32(16) != 16 || std::string(b.begin() + 36, b.begin() + 40) != "data") return false;
    w->format = u16(20); w->channels = u16(22); w->rate = (int)u32(24); w->bits = u16(34);
    uint32_t data = u32(40);
    // The byte rate must equal rate × channels × 2, which fixes two bytes per sample. The data
    // size must equal everything after the header.
    if (data != b.size() - 44 || u32(28) != (uint32_t)(w->rate * w->channels * 2) || w->channels == 0) return false;
    // For example, 8820 data bytes in mono give 4410 frames, which is 0.1 s at 44100 Hz.
    w->frames = data / 2 / w->channels;
    // The peak is the largest absolute sample across all channels.
    for (size_t i = 44; i + 1 < b.size(); i += 2) w->peak = std::max(w->peak, std::abs((int)(int16_t)u16(i)));
    return true;
}

TEST_F(DataFolder, WavSoundsAreShortPcmWithSound) {
    struct Want { const char* file; double min_s, max_s; };
    // A click must last 0.02 to 0.2 s, and magic 0.7 to 1.5 s.
    for (const Want& want : {Want{"sounds/click.wav", 0.02, 0.2}, Want{"sounds/magic.wav", 0.7, 1.5}}) {
        WavInfo w;
        ASSERT_TRUE(read_wav(g_dir + "/" + want.file, &w)) << want.file;
        EXPECT_EQ(w.format, 1) << want.file;
        EXPECT_EQ(w.bits, 16) << want.file;
        EXPECT_EQ(w.rate, 44100) << want.file;
        double seconds = (double)w.frames / w.rate;
        EXPECT_GE(seconds, want.min_s) << want.file;
        EXPECT_LE(seconds, want.max_s) << want.file;
        EXPECT_GT(w.peak, 8000) << want.file;
        EXPECT_LT(w.peak, 32767) << want.file;         // never clipped
    }
}

TEST_F(DataFolder, MusicDecodesToFortySecondsOfSound) {
    OggVorbis_File vf;
    // ov_fopen returns 0 on success. A stream index of -1 asks ov_time_total and ov_info about the
    // whole file.
    ASSERT_EQ(ov_fopen((g_dir + "/sounds/music.ogg").c_str(), &vf), 0);
    double seconds = ov_time_total(&vf, -1);
    EXPECT_GE(seconds, 40.0);
    EXPECT_LE(seconds, 120.0);
    // Decode it all; every ten-second stretch but the last holds music, not silence.
    std::vector<double> energy(13, 0.0);
    std::vector<size_t> count(13, 0);
    char buf[8192];
    long got;
    int section = 0;
    size_t frame = 0;
    int channels = ov_info(&vf, -1)->channels;
    long rate = ov_info(&vf, -1)->rate;
    // The arguments request little-endian, 2-byte, signed samples. ov_read returns the number of
    // bytes decoded, so the loop ends at end of stream (0) or on an error (negative).
    while ((got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) > 0) {
        const int16_t* s = (const int16_t*)buf;
        for (long i = 0; i < got / 2; i++) {
            // Samples are interleaved, so sample i belongs to frame frame + i / channels. At 44100
            // Hz stereo, frame 441000 falls in slot 1.
            size_t slot = std::min<size_t>(12, (frame + i / channels) / (rate * 10));
            energy[slot] += (double)s[i] * s[i];
            count[slot]++;
        }
        frame += got / 2 / channels;
    }
    ov_clear(&vf);
    // The decoded frame count must agree with the reported length to within 0.1 s.
    EXPECT_NEAR((double)frame / rate, seconds, 0.1);
    // The root-mean-square of each of the first four slots, 0 to 40 s, must exceed 500.
    for (int slot = 0; slot < 4; slot++) EXPECT_GT(std::sqrt(energy[slot] / count[slot]), 500.0) << "stretch " << slot;
}

// ---- sameness, and rewriting only what changed ---------------------------------------------------------------------

TEST_F(DataFolder, DrawingTwiceGivesTheSameImages) {
    std::vector<UiImage> a, b;
    std::string error;
    ASSERT_TRUE(draw_ui_images(&a, &error)) << error;
    ASSERT_TRUE(draw_ui_images(&b, &error)) << error;
    ASSERT_EQ(a.size(), b.size());
    // Both runs must give the same paths in the same order with byte-identical pixels.
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].path, b[i].path);
        EXPECT_TRUE(a[i].pm.rgba == b[i].pm.rgba) << a[i].path;
    }
}

TEST_F(DataFolder, SecondBuildRewritesOnlyWhatChanged) {
    std::vector<UiImage> images;
    std::string error;
    // Starting at -1 means a writer that never sets the count fails the zero check.
    int32_t written = -1;
    ASSERT_TRUE(draw_ui_images(&images, &error)) << error;
    ASSERT_TRUE(write_ui_images(images, g_dir, &written, &error)) << error;
    // The folder already holds what setup wrote, so nothing should be rewritten.
    EXPECT_EQ(written, 0);
    ASSERT_TRUE(build_sounds(g_dir, &written, &error)) << error;
    EXPECT_EQ(written, 0);                              // the music's bytes repeat exactly

    std::string help = g_dir + "/images/help2.png";
    // Three bytes are written over help2.png through write_if_changed. The following build must
    // then count exactly one rewrite and restore the original bytes, which later tests loading
    // that page also rely on.
    std::vector<uint8_t> good, damaged = {1, 2, 3};
    ASSERT_TRUE(read_file_bytes(help, &good));
    bool changed = false;
    ASSERT_TRUE(write_if_changed(help, damaged, &changed));
    ASSERT_TRUE(write_ui_images(images, g_dir, &written, &error)) << error;
    EXPECT_EQ(written, 1);
    std::vector<uint8_t> again;
    ASSERT_TRUE(read_file_bytes(help, &again));
    EXPECT_TRUE(again == good);
}

// ---- the painting kit's own file writer ------------------------------------------------------------------------------

TEST(Paint, BmpOfOddWidthReadsBackPixelForPixel) {
    // With a width of 3, each 24-bit row takes 9 bytes, which the BMP format pads to 12. The
    // pixels include near-black and pure black, all with alpha 255.
    PixelMap pm;
    pm.w = 3;
    pm.h = 2;
    pm.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 8, 8, 8, 255, 0, 0, 0, 255, 200, 100, 50, 255};
    // The process id in the name keeps concurrent runs from sharing the file.
    std::string path = "/tmp/velmora_paint_test_" + std::to_string(getpid()) + ".bmp";
    ASSERT_TRUE(save_bmp24(&pm, path));
    PixelMap back;
    bool has_alpha = true;
    ASSERT_TRUE(decode_bmp_file(path, back, &has_alpha));
    // The file is deleted before the checks, so a failing EXPECT cannot leave it behind.
    delete_file(path);
    EXPECT_FALSE(has_alpha);
    ASSERT_EQ(back.w, 3);
    ASSERT_EQ(back.h, 2);
    EXPECT_TRUE(back.rgba == pm.rgba);
}

TEST(Paint, RectangleOnWholePixelsHasHardEdges) {
    PixelMap pm;
    pm.w = pm.h = 10;
    pm.rgba.assign(400, 0);
    // The expected box shows the third and fourth arguments acting as width and height: columns 2
    // to 5 and rows 3 to 7 get the colour.
    paint_rect(&pm, 2, 3, 4, 5, rgb(10, 20, 30));
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) {
            bool in = x >= 2 && x < 6 && y >= 3 && y < 8;
            // 0xFF0A141E packs alpha 255 with r 10, g 20, b 30. Every other pixel must stay zero.
            EXPECT_EQ(read_pixel(&pm, x, y), in ? 0xFF0A141Eu : 0u) << x << "," << y;
        }
}

TEST(Paint, HalfTransparentPaintOverOpaqueMixesEvenly) {
    PixelMap pm;
    pm.w = pm.h = 1;
    pm.rgba = {200, 0, 100, 255};
    // An alpha of 128 is about 0.502. Red becomes 200 × 0.498 ≈ 99.6, green 200 × 0.502 ≈ 100.4,
    // and blue stays 100, all within 1 of 100.
    paint_blend(&pm, 0, 0, rgb(0, 200, 100, 128), 1.0f);
    EXPECT_NEAR(pm.rgba[0], 100, 1);
    EXPECT_NEAR(pm.rgba[1], 100, 1);
    EXPECT_NEAR(pm.rgba[2], 100, 1);
    // Painting over an opaque pixel leaves it opaque.
    EXPECT_EQ(pm.rgba[3], 255);
}

TEST(Paint, TextIsMeasuredAndDrawnWhereAsked) {
    // The font is loaded at size 16 from a fixed system path. The test stops via ASSERT if that
    // file cannot be loaded.
    PaintFont* f = paint_font_load("/usr/share/wine/fonts/tahoma.ttf", 16);
    ASSERT_NE(f, nullptr);
    int32_t w = paint_text_width(f, "Velmora");
    EXPECT_GT(w, 40);
    EXPECT_LT(w, 100);
    // The doubled word with a space between must measure wider than twice the single word.
    EXPECT_GT(paint_text_width(f, "Velmora Velmora"), 2 * w);
    PixelMap pm;
    pm.w = 200;
    pm.h = 40;
    pm.rgba.assign((size_t)pm.w * pm.h * 4, 0);
    // The pen is placed at (50, 25). The later checks treat 25 as the baseline.
    paint_text(&pm, f, "Velmora", 50, 25, rgb(255, 255, 255));
    int x0 = pm.w, x1 = -1, y0 = pm.h, y1 = -1;
    for (int y = 0; y < pm.h; y++)
        for (int x = 0; x < pm.w; x++)
            if (read_pixel(&pm, x, y) >> 24) { x0 = std::min(x0, x); x1 = std::max(x1, x); y0 = std::min(y0, y); y1 = std::max(y1, y); }
    // The font is released before the checks. Nothing after this point uses f.
    paint_font_free(f);
    EXPECT_GE(x0, 48);                                  // a glyph may start a pixel left of its pen
    EXPECT_LE(x0, 52);
    EXPECT_LE(x1, 50 + w + 1);
    EXPECT_LE(y1, 25);                                  // no descender in "Velmora"
    // The tallest glyph may rise at most 16 rows above the baseline, the font's size.
    EXPECT_GE(y0, 25 - 16);
}

}  // namespace
