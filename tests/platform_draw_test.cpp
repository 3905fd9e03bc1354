// SPDX-License-Identifier: GPL-3.0-or-later
// platform_draw_test.cpp — the drawing front and the software renderer: small scenes
// whose pixels are known, the drawing state, text, the frame grab and the display modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/font_internal.h"
#include "platform/font_sizes.h"
#include "platform/gfx.h"
#include "platform/text_face.h"
#include "platform/xform.h"
#include "test_support.h"

namespace {

const char* const kSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// An image built in memory; argb(u, v) gives each pixel as 0xAARRGGBB.
template <class F>
Image make_image(int32_t w, int32_t h, F argb, int32_t flags = 0) {
    Image img;
    img.w = w; img.h = h; img.flags = flags;
    img.rgba.resize((size_t)w * h * 4);
    img.mask.resize((size_t)w * h);
    for (int32_t v = 0; v < h; v++)
        for (int32_t u = 0; u < w; u++) {
            uint32_t c = argb(u, v);
            uint8_t* p = &img.rgba[((size_t)v * w + u) * 4];
            p[0] = (uint8_t)(c >> 16); p[1] = (uint8_t)(c >> 8); p[2] = (uint8_t)c; p[3] = (uint8_t)(c >> 24);
            img.mask[(size_t)v * w + u] = p[3] >= 128;
            if (p[3] != 255) img.opaque = false;
        }
    return img;
}

// A colour of its own for every pixel of an image up to 12 x 12; never black.
uint32_t pixel_colour(int32_t u, int32_t v) {
    return ((uint32_t)(u * 20 + 10) << 16) | ((uint32_t)(v * 20 + 10) << 8) | 0x40u;
}

// Presents the frame and gives its pixels as 0xRRGGBB.
std::vector<uint32_t> shown() {
    present();
    const uint32_t* f = sw_frame();
    std::vector<uint32_t> out(f, f + (size_t)sw_width() * sw_height());
    for (uint32_t& p : out) p &= 0xFFFFFF;
    return out;
}

uint32_t rgb(int32_t r, int32_t g, int32_t b) { return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b; }

// Each channel within one step of the expected value (the blends round).
::testing::AssertionResult near_rgb(uint32_t got, uint32_t want) {
    for (int sh = 0; sh <= 16; sh += 8) {
        int g = (int)((got >> sh) & 0xFF), w = (int)((want >> sh) & 0xFF);
        if (std::abs(g - w) > 1)
            return ::testing::AssertionFailure() << std::hex << "got 0x" << got << ", want 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

// Every pixel that differs from the background must lie in [x0, x1) x [y0, y1); returns
// how many differ.
int changed_inside(const std::vector<uint32_t>& px, uint32_t bg, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = 0; y < sw_height(); y++)
        for (int x = 0; x < sw_width(); x++) {
            if (px[(size_t)y * sw_width() + x] == bg) continue;
            n++;
            EXPECT_TRUE(x >= x0 && x < x1 && y >= y0 && y < y1) << "pixel (" << x << ", " << y << ") outside";
        }
    return n;
}

class SwDraw : public ::testing::Test {
protected:
    void SetUp() override {
        gfx_set_backend(BACKEND_SOFTWARE);
        ASSERT_TRUE(open_display(48, 40, 0, 0));
    }
    void TearDown() override { close_display(); }
    static uint32_t at(const std::vector<uint32_t>& px, int x, int y) { return px[(size_t)y * sw_width() + x]; }
};

// ---- blends, tint and alpha -------------------------------------------------------

struct BlendCase {
    Blend blend;
    int src_alpha;            // the image pixel's alpha
    float alpha;              // the current alpha
    int tr, tg, tb;           // the current colour
    uint32_t want;
};

// Source pixel (200, 100, 50) over background (100, 150, 200).
const BlendCase kBlendCases[] = {
    {BLEND_MASK, 200, 0.3f, 255, 255, 255, rgb(200, 100, 50)},    // opaque, whatever the alpha
    {BLEND_MASK, 128, 1.0f, 255, 255, 255, rgb(200, 100, 50)},
    {BLEND_MASK, 127, 1.0f, 255, 255, 255, rgb(100, 150, 200)},   // below one half: not drawn
    {BLEND_MASK, 255, 1.0f, 255, 128, 0, rgb(200, 50, 0)},        // tint = source x colour / 255
    {BLEND_MASK, 255, 1.0f, 0, 0, 150, rgb(0, 0, 29)},
    {BLEND_SOLID, 0, 0.2f, 255, 255, 255, rgb(200, 100, 50)},     // no alpha at all
    {BLEND_ALPHA, 255, 0.5f, 255, 255, 255, rgb(150, 125, 125)},
    {BLEND_ALPHA, 51, 1.0f, 255, 255, 255, rgb(120, 140, 170)},   // source alpha 0.2
    {BLEND_ALPHA, 0, 1.0f, 255, 255, 255, rgb(100, 150, 200)},
    {BLEND_ALPHA, 255, 0.5f, 255, 0, 255, rgb(150, 75, 125)},
    {BLEND_LIGHT, 255, 1.0f, 255, 255, 255, rgb(255, 250, 250)},  // added, clamped
    {BLEND_LIGHT, 255, 0.2f, 255, 255, 255, rgb(140, 170, 210)},
    {BLEND_LIGHT, 102, 0.5f, 255, 255, 255, rgb(140, 170, 210)},  // a = 0.4 x 0.5
    {BLEND_SHADE, 0, 0.3f, 255, 255, 255, rgb(78, 59, 39)},       // multiplied, alpha ignored
};

class SwBlend : public SwDraw, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(SwBlend, ImagePixelOverKnownBackground) {
    const BlendCase& k = GetParam();
    Image img = make_image(1, 1, [&](int, int) { return ((uint32_t)k.src_alpha << 24) | rgb(200, 100, 50); });
    set_clear_colour(100, 150, 200);
    cls();
    set_blend(k.blend);
    set_alpha(k.alpha);
    set_colour(k.tr, k.tg, k.tb);
    draw_image(&img, 5, 5);
    std::vector<uint32_t> px = shown();
    EXPECT_TRUE(near_rgb(at(px, 5, 5), k.want));
    EXPECT_EQ(changed_inside(px, rgb(100, 150, 200), 5, 5, 6, 6), at(px, 5, 5) != rgb(100, 150, 200) ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SwBlend, ::testing::ValuesIn(kBlendCases));

// The cases with an opaque, untinted source, which a rectangle of that colour must match.
std::vector<BlendCase> rect_cases() {
    std::vector<BlendCase> out;
    for (const BlendCase& k : kBlendCases)
        if (k.src_alpha == 255 && k.tr == 255 && k.tg == 255 && k.tb == 255) out.push_back(k);
    return out;
}

class SwRectBlend : public SwDraw, public ::testing::WithParamInterface<BlendCase> {};

// A rectangle is a source of the current colour at full alpha under the same rules.
TEST_P(SwRectBlend, RectangleOfTheColourBlendsAlike) {
    const BlendCase& k = GetParam();
    set_clear_colour(100, 150, 200);
    cls();
    set_blend(k.blend);
    set_alpha(k.alpha);
    set_colour(200, 100, 50);
    draw_rect(3, 4, 2, 3);
    std::vector<uint32_t> px = shown();
    EXPECT_TRUE(near_rgb(at(px, 4, 6), k.want));
    EXPECT_EQ(changed_inside(px, rgb(100, 150, 200), 3, 4, 5, 7), 6);
}

INSTANTIATE_TEST_SUITE_P(Table, SwRectBlend, ::testing::ValuesIn(rect_cases()));


// ---- rectangles and lines ---------------------------------------------------------

TEST_F(SwDraw, RectangleCoversThePixelsWhoseCentresItHolds) {
    set_colour(255, 0, 0);
    draw_rect(1.6f, 1.4f, 2, 2);        // centres 2.5, 3.5 across; 1.5, 2.5 down
    std::vector<uint32_t> px = shown();
    EXPECT_EQ(changed_inside(px, 0, 2, 1, 4, 3), 4);
}

TEST_F(SwDraw, RectangleIgnoresRotationAndScale) {
    set_rotation(45);
    set_scale(3, 3);
    draw_rect(10, 10, 4, 2);
    EXPECT_EQ(changed_inside(shown(), 0, 10, 10, 14, 12), 8);
}

TEST_F(SwDraw, LinesTakeOnePixelPerStepWithBothEnds) {
    struct { float x1, y1, x2, y2; } lines[] = {{2, 2, 9, 2}, {4, 20, 4, 12}, {0, 30, 5, 35}};
    for (auto& l : lines) draw_line(l.x1, l.y1, l.x2, l.y2);
    std::vector<uint32_t> px = shown();
    for (int x = 2; x <= 9; x++) EXPECT_EQ(at(px, x, 2), 0xFFFFFFu) << x;
    for (int y = 12; y <= 20; y++) EXPECT_EQ(at(px, 4, y), 0xFFFFFFu) << y;
    for (int i = 0; i <= 5; i++) EXPECT_EQ(at(px, i, 30 + i), 0xFFFFFFu) << i;
    int lit = 0;
    for (uint32_t p : px) lit += p != 0;
    EXPECT_EQ(lit, 8 + 9 + 6);
}

// ---- placement: quarter turns, scale, source rectangles ----------------------------

struct TurnCase {
    int32_t w, h, deg, flags;
    int32_t top_left[2], top_right[2], bottom_left[2];   // where image pixels (0,0), (w-1,0), (0,h-1) land
};

// Handle at the middle (w / 2, h / 2), placed at (20, 20); worked out by hand.
const TurnCase kTurns[] = {
    {5, 3, 0, 0, {18, 19}, {22, 19}, {18, 21}},
    {5, 3, 90, 0, {20, 18}, {20, 22}, {18, 18}},
    {5, 3, 180, 0, {21, 20}, {17, 20}, {21, 18}},
    {5, 3, 270, IMG_FILTER, {19, 21}, {19, 17}, {21, 21}},
    {4, 2, 0, 0, {18, 19}, {21, 19}, {18, 20}},
    {4, 2, 90, IMG_FILTER, {20, 18}, {20, 21}, {19, 18}},
    {4, 2, -180, 0, {21, 20}, {18, 20}, {21, 19}},
    {4, 2, 270, 0, {19, 21}, {19, 18}, {20, 21}},
};

class SwTurn : public SwDraw, public ::testing::WithParamInterface<TurnCase> {
protected:
    // The asymmetric test image: its own colour per pixel, the bottom-right pixel clear.
    Image turned_image() {
        const TurnCase& k = GetParam();
        Image img = make_image(k.w, k.h, [&](int u, int v) {
            return (u == k.w - 1 && v == k.h - 1 ? 0u : 0xFF000000u) | pixel_colour(u, v);
        }, k.flags);
        mid_handle(&img);
        return img;
    }
};

TEST_P(SwTurn, CornersLandWhereWorkedOut) {
    const TurnCase& k = GetParam();
    Image img = turned_image();
    set_rotation((float)k.deg);
    draw_image(&img, 20, 20);
    std::vector<uint32_t> px = shown();
    EXPECT_EQ(at(px, k.top_left[0], k.top_left[1]), pixel_colour(0, 0));
    EXPECT_EQ(at(px, k.top_right[0], k.top_right[1]), pixel_colour(k.w - 1, 0));
    EXPECT_EQ(at(px, k.bottom_left[0], k.bottom_left[1]), pixel_colour(0, k.h - 1));
}

// Every pixel on screen is the image pixel map_to_image puts under its centre.
TEST_P(SwTurn, EveryPixelIsTheOneUnderItsCentre) {
    const TurnCase& k = GetParam();
    Image img = turned_image();
    set_rotation((float)k.deg);
    draw_image(&img, 20, 20);
    std::vector<uint32_t> px = shown();
    Placement p = make_placement(20, 20, (float)img.hx, (float)img.hy, (float)k.deg, 1, 1, k.w, k.h);
    int drawn = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 48; x++) {
            float u, v;
            map_to_image(p, x + 0.5f, y + 0.5f, &u, &v);
            int iu = (int)std::floor(u), iv = (int)std::floor(v);
            bool in = iu >= 0 && iv >= 0 && iu < k.w && iv < k.h && !(iu == k.w - 1 && iv == k.h - 1);
            EXPECT_EQ(at(px, x, y), in ? pixel_colour(iu, iv) : 0u) << x << ", " << y;
            drawn += in;
        }
    EXPECT_EQ(drawn, k.w * k.h - 1);
}

// The overlap test, probing one screen pixel at a time, hits exactly what was drawn.
TEST_P(SwTurn, OverlapTestHitsWhatIsDrawn) {
    const TurnCase& k = GetParam();
    Image img = turned_image();
    Image probe = make_image(1, 1, [](int, int) { return 0xFFFFFFFFu; });
    set_rotation((float)k.deg);
    draw_image(&img, 20, 20);
    std::vector<uint32_t> px = shown();
    // The 1 x 1 probe turns about its top-left corner; this offset brings it onto pixel (x, y).
    int q = ((k.deg % 360) + 360) % 360 / 90;
    const int off[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int y = 14; y < 27; y++)
        for (int x = 14; x < 27; x++)
            EXPECT_EQ(images_collide(&img, 20, 20, &probe, (float)(x + off[q][0]), (float)(y + off[q][1])),
                      at(px, x, y) != 0) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Table, SwTurn, ::testing::ValuesIn(kTurns));

TEST_F(SwDraw, ScaledTwiceEachPixelBecomesATwoByTwoBlock) {
    Image img = make_image(3, 2, [](int u, int v) { return 0xFF000000u | pixel_colour(u, v); });
    set_scale(2, 2);
    draw_image(&img, 10, 10);
    std::vector<uint32_t> px = shown();
    for (int v = 0; v < 2; v++)
        for (int u = 0; u < 3; u++)
            for (int j = 0; j < 4; j++)
                EXPECT_EQ(at(px, 10 + 2 * u + j % 2, 10 + 2 * v + j / 2), pixel_colour(u, v)) << u << ", " << v;
    EXPECT_EQ(changed_inside(px, 0, 10, 10, 16, 14), 24);
}

TEST_F(SwDraw, ScaledAboutTheHandle) {
    Image img = make_image(4, 4, [](int u, int v) { return 0xFF000000u | pixel_colour(u, v); });
    mid_handle(&img);
    set_scale(2, 3);
    draw_image(&img, 20, 20);
    std::vector<uint32_t> px = shown();
    EXPECT_EQ(changed_inside(px, 0, 16, 14, 24, 26), 8 * 12);
    EXPECT_EQ(at(px, 16, 14), pixel_colour(0, 0));
    EXPECT_EQ(at(px, 23, 25), pixel_colour(3, 3));
}

// A filtered image scaled up blends neighbours; the same image unfiltered keeps hard edges.
TEST_F(SwDraw, FilteredImageSmoothsWhenScaled) {
    auto black_white = [](int u, int) { return u ? 0xFFFFFFFFu : 0xFF000000u; };
    Image smooth = make_image(2, 1, black_white, IMG_FILTER);
    Image hard = make_image(2, 1, black_white);
    set_scale(4, 4);
    draw_image(&smooth, 0, 0);
    draw_image(&hard, 0, 10);
    std::vector<uint32_t> px = shown();
    EXPECT_EQ(at(px, 0, 1), 0u);
    EXPECT_EQ(at(px, 7, 1), 0xFFFFFFu);
    uint32_t mid = at(px, 3, 1) & 0xFF;
    EXPECT_GT(mid, 20u);
    EXPECT_LT(mid, 235u);
    for (int x = 1; x < 8; x++) EXPECT_GE(at(px, x, 1) & 0xFF, at(px, x - 1, 1) & 0xFF) << x;
    EXPECT_EQ(at(px, 3, 11), 0u);
    EXPECT_EQ(at(px, 4, 11), 0xFFFFFFu);
}

TEST_F(SwDraw, SourceRectangleAndItsTrimmedPart) {
    Image img = make_image(4, 4, [](int u, int v) { return 0xFF000000u | pixel_colour(u, v); });
    draw_image_rect(&img, 10, 10, 1, 1, 2, 2);
    draw_image_rect(&img, 30, 10, -1, -1, 3, 3);   // only image pixels 0..1 exist: drawn one pixel in
    std::vector<uint32_t> px = shown();
    EXPECT_EQ(at(px, 10, 10), pixel_colour(1, 1));
    EXPECT_EQ(at(px, 11, 11), pixel_colour(2, 2));
    EXPECT_EQ(at(px, 31, 11), pixel_colour(0, 0));
    EXPECT_EQ(at(px, 32, 12), pixel_colour(1, 1));
    int lit = 0;
    for (uint32_t p : px) lit += p != 0;
    EXPECT_EQ(lit, 8);
}

// ---- upright rows and a piece drawn twice -------------------------------------------

// An image at each quarter turn in the masked blend, its rows starting at every offset
// the clip gives (so every length of a row's last part): each frame pixel is the
// image pixel under its centre where that pixel's alpha is at least 128, the background
// elsewhere. Once as a test builds an image by hand, and once as the loaders build it,
// with the extent of its mask along every row and column, for a shape like a piece's:
// clear margins of every width, a clear row and a clear column across it.
TEST_F(SwDraw, QuarterTurnedMaskedRowsTakeEachPixelByItsAlpha) {
    const uint8_t alphas[] = {0, 127, 128, 255, 200, 1, 255, 64};
    auto plain = [&](int u, int v) { return alphas[(u * 3 + v) % 8]; };
    auto piece = [&](int u, int v) -> uint8_t {
        bool clear = u < v / 2 || u > 9 - v % 3 || v == 2 || u == 5;
        return clear ? (uint8_t)(u + v) : (uint8_t)(128 + (u * 7 + v) % 128);
    };
    for (bool loaded : {false, true}) {
        std::function<uint8_t(int, int)> alpha = plain;
        if (loaded) alpha = piece;
        Image hand = make_image(11, 6, [&](int u, int v) { return ((uint32_t)alpha(u, v) << 24) | pixel_colour(u, v); });
        PixelMap pm;
        pm.w = 11;
        pm.h = 6;
        pm.rgba = hand.rgba;
        std::unique_ptr<Image, void (*)(Image*)> built(image_from_pixmap(&pm, 0), free_image);
        ASSERT_TRUE(built);
        ASSERT_EQ(built->spans.size(), 2u * (11 + 6));
        Image& img = loaded ? *built : hand;
        mid_handle(&img);
        const uint32_t bg = rgb(9, 8, 7);
        for (int deg : {0, 90, 180, 270})
            for (int left = 0; left < 8; left++) {
                set_viewport(0, 0, 48, 40);
                set_clear_colour(9, 8, 7);
                cls();
                set_viewport(13 + left, 0, 48, 40);
                set_rotation((float)deg);
                draw_image(&img, 20, 20);
                set_rotation(0);
                std::vector<uint32_t> px = shown();
                Placement p = make_placement(20, 20, (float)img.hx, (float)img.hy, (float)deg, 1, 1, 11, 6);
                for (int y = 0; y < 40; y++)
                    for (int x = 0; x < 48; x++) {
                        float fu, fv;
                        map_to_image(p, x + 0.5f, y + 0.5f, &fu, &fv);
                        int u = (int)std::floor(fu), v = (int)std::floor(fv);
                        bool in = x >= 13 + left && u >= 0 && u < 11 && v >= 0 && v < 6 && alpha(u, v) >= 128;
                        ASSERT_EQ(at(px, x, y), in ? pixel_colour(u, v) : bg)
                            << (loaded ? "loaded, " : "by hand, ") << deg << " degrees, clip from " << 13 + left
                            << ", at " << x << ", " << y;
                    }
            }
    }
}

// A channel blended as the renderer rounds it: a / 255 of s over the rest of d, to the
// nearest step; and a product of two channels / 255 (the tint), the same way.
int blend_channel(int s, int d, int a) { return (s * a + d * (255 - a) + 127) / 255; }
int scaled(int v, int by) { return (v * by + 127) / 255; }

// A background of a colour of its own at every pixel, drawn opaque.
void draw_varied_background() {
    static Image bg = make_image(48, 40, [](int x, int y) { return 0xFF000000u | rgb(x * 5, y * 6, (x + y) * 2); });
    set_viewport(0, 0, 48, 40);
    set_blend(BLEND_SOLID);
    draw_image(&bg, 0, 0);
}

// Text and shades (BLEND_ALPHA) at each quarter turn, tinted and not, at several alphas,
// their rows starting at every offset the clip gives (so every length of a row's last
// part): each frame pixel is the tinted image pixel under its centre blended by its own
// alpha over the pixel that was there, and each translucent rectangle blends alike.
TEST_F(SwDraw, AlphaRowsBlendEveryPixelByItsOwnAlpha) {
    const uint8_t alphas[] = {0, 255, 128, 1, 200, 254, 64, 127};
    Image img = make_image(11, 6, [&](int u, int v) {
        return ((uint32_t)alphas[(u * 3 + v) % 8] << 24) | pixel_colour(u, v);
    });
    mid_handle(&img);
    struct Ink { int r, g, b; float alpha; };
    const Ink inks[] = {{255, 255, 255, 1.0f}, {200, 100, 255, 0.6f}, {0, 0, 0, 0.5f}};
    for (const Ink& ink : inks)
        for (int deg : {0, 90, 180, 270})
            for (int left = 0; left < 8; left++) {
                draw_varied_background();
                set_viewport(13 + left, 0, 48, 40);
                set_blend(BLEND_ALPHA);
                set_alpha(ink.alpha);
                set_colour(ink.r, ink.g, ink.b);
                set_rotation((float)deg);
                draw_image(&img, 20, 20);
                set_rotation(0);
                for (int k = 0; k < 9; k++) draw_rect(15.0f, 30.0f + (float)k, (float)(k + 1), 1.0f);
                set_alpha(1.0f);
                set_colour(255, 255, 255);
                std::vector<uint32_t> px = shown();
                const int a8 = (int)std::lround(ink.alpha * 255.0f);
                Placement p = make_placement(20, 20, (float)img.hx, (float)img.hy, (float)deg, 1, 1, 11, 6);
                for (int y = 0; y < 40; y++)
                    for (int x = 0; x < 48; x++) {
                        int want[3] = {x * 5, y * 6, (x + y) * 2};
                        float fu, fv;
                        map_to_image(p, x + 0.5f, y + 0.5f, &fu, &fv);
                        int u = (int)std::floor(fu), v = (int)std::floor(fv);
                        if (x >= 13 + left && u >= 0 && u < 11 && v >= 0 && v < 6) {
                            uint32_t c = pixel_colour(u, v);
                            int src[3] = {scaled((int)(c >> 16) & 0xFF, ink.r), scaled((int)(c >> 8) & 0xFF, ink.g),
                                          scaled((int)c & 0xFF, ink.b)};
                            int a = scaled(alphas[(u * 3 + v) % 8], a8);
                            for (int ch = 0; ch < 3; ch++) want[ch] = blend_channel(src[ch], want[ch], a);
                        }
                        int k = y - 30;   // rectangle k spans x = 15 .. 15 + k on row 30 + k
                        if (k >= 0 && k < 9 && x >= std::max(15, 13 + left) && x <= 15 + k) {
                            int src[3] = {ink.r, ink.g, ink.b};
                            for (int ch = 0; ch < 3; ch++) want[ch] = blend_channel(src[ch], want[ch], a8);
                        }
                        ASSERT_EQ(at(px, x, y), rgb(want[0], want[1], want[2]))
                            << ink.r << "," << ink.g << "," << ink.b << " at alpha " << ink.alpha << ", " << deg
                            << " degrees, clip from " << 13 + left << ", at " << x << ", " << y;
                    }
            }
}

// A piece drawn in its place and again, the same, on top (the carried piece) shows what
// drawing both copies shows, whatever lies between them: a turned piece, a half-clear
// shade, a tinted one. The reference draws its first copy through a clip larger than the
// frame, which changes no pixel but makes the two copies differ as commands.
TEST_F(SwDraw, PieceDrawnAgainOnTopShowsWhatBothCopiesShow) {
    Image piece = make_image(9, 7, [](int u, int v) { return ((u + v) % 3 ? 0xFF000000u : 0x40000000u) | pixel_colour(u, v); });
    Image other = make_image(6, 6, [](int u, int v) { return 0xFF000000u | pixel_colour(u + 3, v); });
    Image shade = make_image(12, 12, [](int, int) { return 0x80306090u; });
    auto scene = [&](int32_t first_clip_w) {
        set_viewport(0, 0, 48, 40);
        set_clear_colour(20, 30, 40);
        cls();
        set_viewport(0, 0, first_clip_w, 40);
        draw_image(&piece, 10, 10);
        set_viewport(0, 0, 48, 40);
        set_rotation(90);
        draw_image(&other, 14, 12);
        set_rotation(0);
        set_blend(BLEND_ALPHA);
        draw_image(&shade, 8, 8);
        set_blend(BLEND_MASK);
        set_colour(200, 100, 255);
        draw_image(&other, 12, 13);
        set_colour(255, 255, 255);
        draw_image(&piece, 10, 10);
        gfx_invalidate();
        return shown();
    };
    std::vector<uint32_t> both = scene(49);
    std::vector<uint32_t> once = scene(48);
    EXPECT_EQ(once, both);
    EXPECT_EQ(at(once, 11, 10), pixel_colour(1, 0));   // the top copy, over the shade
}

// ---- viewport and clearing --------------------------------------------------------

TEST_F(SwDraw, ViewportClipsEveryKindOfDrawing) {
    Image img = make_image(10, 10, [](int, int) { return 0xFF00FF00u; });
    set_viewport(10, 8, 6, 5);
    set_colour(255, 0, 0);
    draw_rect(0, 0, 48, 12);
    set_colour(255, 255, 255);
    draw_image(&img, 12, 9);
    draw_line(0, 12, 47, 12);
    set_clear_colour(0, 0, 255);
    std::vector<uint32_t> px = shown();
    EXPECT_EQ(changed_inside(px, 0, 10, 8, 16, 13), 30);
    EXPECT_EQ(at(px, 10, 8), 0xFF0000u);
    EXPECT_EQ(at(px, 15, 11), 0x00FF00u);
    EXPECT_EQ(at(px, 10, 12), 0xFFFFFFu);
    cls();
    px = shown();
    EXPECT_EQ(changed_inside(px, 0, 10, 8, 16, 13), 30);
    EXPECT_EQ(at(px, 12, 10), 0x0000FFu);
}

TEST_F(SwDraw, ImageHalfOffTheFrameShowsItsVisiblePart) {
    Image img = make_image(4, 4, [](int u, int v) { return 0xFF000000u | pixel_colour(u, v); });
    draw_image(&img, -2, -1);
    draw_image(&img, 46, 38);
    std::vector<uint32_t> px = shown();
    EXPECT_EQ(at(px, 0, 0), pixel_colour(2, 1));
    EXPECT_EQ(at(px, 47, 39), pixel_colour(1, 1));
}

TEST_F(SwDraw, ClsFillsWithTheClearColourInCommandOrder) {
    set_colour(255, 0, 0);
    draw_rect(0, 0, 5, 5);
    set_clear_colour(10, 20, 30);
    cls();
    draw_rect(40, 30, 2, 2);
    std::vector<uint32_t> px = shown();
    EXPECT_EQ(changed_inside(px, rgb(10, 20, 30), 40, 30, 42, 32), 4);
    EXPECT_EQ(at(px, 0, 0), rgb(10, 20, 30));
}

// A screen cleared in the colour the frame had refills only what was drawn since, and a
// clear of the whole frame makes what came before it in the list pointless to draw: each
// sequence of frames ends with the frame its last frame gives drawn on a fresh display.
struct KeptFrameCase {
    const char* what;
    std::vector<std::function<void(const Image&)>> frames;   // each drawn and presented in turn
};

void clear_to(int r, int g, int b) {
    set_viewport(0, 0, sw_width(), sw_height());
    set_clear_colour(r, g, b);
    cls();
}

void some_drawing(const Image& img, float x, float y) {
    set_colour(200, 30, 60);
    draw_rect(x, y, 9, 7);
    set_colour(255, 255, 255);
    draw_image(&img, x + 12, y + 4);
    set_blend(BLEND_ALPHA);
    set_alpha(0.5f);
    draw_text("Wa", x, y + 10);
    set_alpha(1.0f);
    set_blend(BLEND_MASK);
}

const KeptFrameCase kKeptFrameCases[] = {
    {"the same colour again",
     {[](const Image& i) { clear_to(0, 0, 0); some_drawing(i, 3, 4); },
      [](const Image& i) { clear_to(0, 0, 0); some_drawing(i, 20, 18); }}},
    {"a message over a screen, then that screen again",
     {[](const Image& i) { clear_to(10, 20, 30); some_drawing(i, 2, 2); },
      [](const Image&) { set_blend(BLEND_ALPHA); set_alpha(0.5f); set_colour(64, 64, 255); draw_rect(10, 12, 30, 14);
                         set_alpha(1.0f); set_blend(BLEND_MASK); draw_text("wait", 12, 12); },
      [](const Image& i) { clear_to(10, 20, 30); some_drawing(i, 25, 1); }}},
    {"part of the frame cleared in another colour",
     {[](const Image&) { clear_to(10, 20, 30); set_viewport(30, 5, 10, 40); set_clear_colour(90, 0, 0); cls(); },
      [](const Image& i) { clear_to(10, 20, 30); some_drawing(i, 1, 20); }}},
    {"a line and a turned, scaled image partly off the frame",
     {[](const Image& i) { clear_to(5, 5, 5); set_colour(0, 255, 0); draw_line(-5, 3, 60, 38);
                           set_rotation(30); set_scale(2.5f, 1.5f); draw_image(&i, 44, 36);
                           set_rotation(0); set_scale(1, 1); },
      [](const Image&) { clear_to(5, 5, 5); }}},
    {"another colour",
     {[](const Image& i) { clear_to(0, 0, 0); some_drawing(i, 3, 4); },
      [](const Image& i) { clear_to(0, 90, 0); some_drawing(i, 30, 3); }}},
    {"drawing before a clear in the same frame",
     {[](const Image& i) { clear_to(7, 7, 7); some_drawing(i, 3, 4); },
      [](const Image& i) { some_drawing(i, 20, 20); clear_to(7, 7, 7); some_drawing(i, 0, 25); }}},
    {"a grab between",
     {[](const Image& i) { clear_to(7, 7, 7); some_drawing(i, 3, 4); },
      [](const Image& i) { clear_to(7, 7, 7); some_drawing(i, 14, 14); free_pixmap(grab_frame(0, 0, 8, 8));
                           clear_to(7, 7, 7); some_drawing(i, 30, 2); }}},
    {"a display opened anew",
     {[](const Image& i) { clear_to(0, 0, 0); some_drawing(i, 3, 4); },
      [](const Image& i) { ASSERT_TRUE(open_display(48, 40, 0, 0)); some_drawing(i, 20, 20); },
      [](const Image& i) { clear_to(0, 0, 0); some_drawing(i, 9, 9); }}},
};

class SwKeptFrame : public SwDraw, public ::testing::WithParamInterface<KeptFrameCase> {};

TEST_P(SwKeptFrame, FrameIsTheLastOneDrawnOnAFreshDisplay) {
    const KeptFrameCase& c = GetParam();
    Image img = make_image(6, 5, [](int u, int v) { return (u + v) % 3 ? 0xFF000000u | pixel_colour(u, v) : 0u; });
    for (const auto& frame : c.frames) {
        frame(img);
        present();
    }
    std::vector<uint32_t> kept = shown();
    ASSERT_TRUE(open_display(48, 40, 0, 0));
    clear_to(1, 2, 3);                         // a colour no case clears to: the next clear fills all
    present();
    c.frames.back()(img);
    std::vector<uint32_t> fresh = shown();
    int32_t differ = 0;
    for (size_t i = 0; i < fresh.size(); i++) differ += kept[i] != fresh[i];
    EXPECT_EQ(differ, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, SwKeptFrame, ::testing::ValuesIn(kKeptFrameCases));

// ---- drawing state ----------------------------------------------------------------

TEST_F(SwDraw, OpeningTheDisplayResetsTheDrawingState) {
    Font other;
    other.size = 3;
    set_colour(1, 2, 3); set_alpha(0.25f); set_blend(BLEND_LIGHT); set_rotation(90); set_scale(2, 3);
    set_viewport(1, 1, 2, 2); set_clear_colour(9, 9, 9); set_font(&other);
    ASSERT_TRUE(open_display(32, 24, 0, 0));
    int32_t r, g, b;
    float sx, sy;
    get_colour(&r, &g, &b);
    get_scale(&sx, &sy);
    EXPECT_EQ(rgb(r, g, b), 0xFFFFFFu);
    EXPECT_EQ(get_alpha(), 1.0f);
    EXPECT_EQ(get_blend(), BLEND_MASK);
    EXPECT_EQ(get_rotation(), 0.0f);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(sy, 1.0f);
    EXPECT_EQ(get_font(), builtin_font());
    draw_rect(-10, -10, 100, 100);          // the viewport is the whole display again
    std::vector<uint32_t> px = shown();
    for (uint32_t p : px) ASSERT_EQ(p, 0xFFFFFFu);
    cls();
    for (uint32_t p : shown()) ASSERT_EQ(p, 0u);
}

TEST_F(SwDraw, GrabHoldsCommandsNotYetPresented) {
    set_colour(200, 100, 50);
    draw_rect(0, 0, 3, 2);
    EXPECT_EQ(frame_command_count(), 1);
    PixelMap* pm = grab_frame(-1, 0, 5, 3);
    ASSERT_NE(pm, nullptr);
    ASSERT_EQ(pm->w, 5);
    ASSERT_EQ(pm->h, 3);
    auto px = [&](int x, int y) {
        const uint8_t* p = &pm->rgba[((size_t)y * pm->w + x) * 4];
        return ((uint32_t)p[3] << 24) | rgb(p[0], p[1], p[2]);
    };
    EXPECT_EQ(px(0, 0), 0u);                       // left of the frame
    EXPECT_EQ(px(1, 0), 0xFFC86432u);
    EXPECT_EQ(px(3, 1), 0xFFC86432u);
    EXPECT_EQ(px(4, 1), 0xFF000000u);
    EXPECT_EQ(px(1, 2), 0xFF000000u);
    free_pixmap(pm);
    EXPECT_EQ(frame_command_count(), 1);           // still the same frame
    present();
    EXPECT_EQ(frame_command_count(), 0);
    EXPECT_EQ(grab_frame(0, 0, 0, 4), nullptr);
}

// free_image calls gfx_release_image before the pixels go: a pending draw runs first.
TEST_F(SwDraw, ReleasedImageIsDrawnBeforeItsPixelsGo) {
    Image img = make_image(2, 2, [](int, int) { return 0xFF123456u; });
    draw_image(&img, 4, 4);
    gfx_release_image(&img);
    std::fill(img.rgba.begin(), img.rgba.end(), 0);     // as if freed
    std::vector<uint32_t> px = shown();
    EXPECT_EQ(at(px, 5, 5), 0x123456u);
}

TEST_F(SwDraw, SoftwareDisplayModesAndQueries) {
    sw_set_modes({{640, 480, 24, 75}});
    ASSERT_EQ(display_modes().size(), 1u);
    EXPECT_EQ(display_modes()[0].rate, 75);
    sw_set_modes({});                               // back to the default list
    std::vector<DisplayMode> modes = display_modes();
    ASSERT_EQ(modes.size(), 4u);
    for (int w : {800, 1024})
        for (int depth : {32, 16}) {
            auto same = [&](const DisplayMode& m) {
                return m.w == w && m.h == w * 3 / 4 && m.depth == depth && m.rate == 60;
            };
            EXPECT_EQ(std::count_if(modes.begin(), modes.end(), same), 1) << w << " x " << depth;
        }
    ASSERT_TRUE(open_display(1024, 768, 16, 72));
    EXPECT_FALSE(display_is_window());
    EXPECT_EQ(display_width(), 1024);
    EXPECT_EQ(display_height(), 768);
    EXPECT_EQ(display_depth(), 16);
    EXPECT_EQ(display_rate(), 72);
    EXPECT_EQ(gfx_backend(), BACKEND_SOFTWARE);
    ASSERT_TRUE(open_display(800, 600, 0, 0));
    EXPECT_TRUE(display_is_window());
    EXPECT_EQ(display_depth(), 0);
    EXPECT_EQ(display_rate(), 60);
    EXPECT_FALSE(open_display(0, 600, 0, 0));
}

// ---- text -------------------------------------------------------------------------

TEST_F(SwDraw, BuiltinTextIsTheSmoothGameFaceInTheCurrentColour) {
    // The built-in font is the game's face at 22 pixels: text looks the same before and
    // after the fonts are loaded.
    ASSERT_TRUE(open_display(120, 60, 0, 0));
    EXPECT_EQ(text_height("Hi"), 22);
    int32_t w = text_width("Hi!");
    EXPECT_LT(text_width("Hi"), w);
    EXPECT_EQ(text_width(""), 0);
    Font* face = load_font(VELMORA_BUILTIN_FONT_FILE, 22, true);
    ASSERT_NE(face, nullptr);
    set_font(face);
    int32_t face_w = text_width("Velmora v6.9");
    set_font(nullptr);
    EXPECT_EQ(text_width("Velmora v6.9"), face_w);
    free_font(face);

    set_colour(255, 0, 0);
    draw_text("Hi!", 10, 12);
    EXPECT_EQ(frame_command_count(), 3);           // one image command per glyph
    std::vector<uint32_t> px = shown();
    EXPECT_GT(changed_inside(px, 0, 10, 12, 10 + w, 12 + 22), 60);
    for (uint32_t p : px) EXPECT_TRUE(p == 0 || p == 0xFF0000u);   // masked blend: no fringe
    int x0 = 99, y0 = 99, x1 = -1, y1 = -1;
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 120; x++)
            if (at(px, x, y)) { x0 = std::min(x0, x); y0 = std::min(y0, y); x1 = std::max(x1, x); y1 = std::max(y1, y); }
    EXPECT_GE(x0, 10);
    EXPECT_LT(x1, 10 + w);
    EXPECT_GE(y0, 12);
    EXPECT_GE(y1 - y0, 12);                        // capitals about 16 pixels tall, not 7
    EXPECT_LT(y1, 12 + 22);

    // Smooth: under alpha blending the edges of the strokes take in-between shades.
    set_blend(BLEND_ALPHA);
    set_colour(255, 255, 255);
    draw_text("O", 80, 20);
    std::vector<uint32_t> after = shown();
    int32_t partial = 0;
    for (uint32_t p : after) {
        uint32_t g = (p >> 8) & 0xFF;
        if (g > 0 && g < 255) partial++;
    }
    EXPECT_GT(partial, 4);
}

TEST_F(SwDraw, TextTurnsAboutItsTopLeftCorner) {
    int32_t w = text_width("Hello"), h = text_height("Hello");
    set_rotation(180);
    draw_text("Hello", 40, 30);
    EXPECT_GT(changed_inside(shown(), 0, 40 - w, 30 - h, 40, 30), 20);
}

TEST_F(SwDraw, UnknownAndControlCharacters) {
    EXPECT_EQ(text_width("\xE2\x82\xAC"), text_width("?"));   // beyond Latin-1
    EXPECT_EQ(text_width("a\nb"), text_width("ab"));
}

class ReadersFont : public SwDraw {};

TEST_F(ReadersFont, TrueTypeTextStandsOnItsBaselineInsideItsBox) {
    Font* f = load_font(kSans, 22, true);
    ASSERT_NE(f, nullptr);
    set_font(f);
    EXPECT_EQ(text_height("H"), 22);
    int32_t w = text_width("HH");
    EXPECT_GT(w, text_width("H"));
    EXPECT_LT(text_width("H"), text_width("H e l l o"));
    set_blend(BLEND_ALPHA);
    draw_text("HH", 6, 5);
    std::vector<uint32_t> px = shown();
    EXPECT_GT(changed_inside(px, 0, 6, 5, 6 + w, 5 + 22), 40);
    int lowest = -1, leftmost = 99;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 48; x++)
            if (at(px, x, y)) { lowest = y; leftmost = std::min(leftmost, x); }
    EXPECT_EQ(lowest, 5 + f->ascender - 1);         // "H" ends on the row above the baseline
    EXPECT_EQ(leftmost, 6 + f->glyphs['H'].bx);     // and starts its left side bearing in
    free_font(f);
    EXPECT_EQ(get_font(), builtin_font());
}

// A damaged face (found by the font fuzz target) whose outlines span thousands of pixels
// took seconds and hundreds of megabytes to render: its oversized glyphs are left out,
// at both sizes the game loads, and what remains stays within the bound.
TEST_F(ReadersFont, GlyphsThousandsOfPixelsWideAreLeftOut) {
    const std::string path = std::string(VELMORA_SOURCE_DIR) + "/tests/data/font/glyphs-thousands-of-pixels-wide.ttf";
    for (int32_t size : {14, 22}) {
        Font* f = load_font(path, size, size == 22);
        ASSERT_NE(f, nullptr) << size;
        int32_t present = 0;
        for (const Glyph& g : f->glyphs) {
            present += g.present;
            EXPECT_LE(g.w, max_glyph_side(size));
            EXPECT_LE(g.h, max_glyph_side(size));
        }
        EXPECT_GT(present, 0) << "the glyphs that fit are kept";
        free_font(f);
    }
}

// The celebration frees its font after drawing with it, before the frame is shown.
TEST_F(ReadersFont, FreeingTheFontLeavesItsTextDrawn) {
    Font* f = load_font(kSans, 22, false);
    ASSERT_NE(f, nullptr);
    set_font(f);
    draw_text("W", 2, 2);
    free_font(f);
    EXPECT_EQ(get_font(), builtin_font());
    int lit = 0;
    for (uint32_t p : shown()) lit += p != 0;
    EXPECT_GT(lit, 20);
}

TEST_F(ReadersFont, SmoothGlyphsHaveSoftEdgesUnsmoothedDoNot) {
    for (bool smooth : {true, false}) {
        Font* f = load_font(kSans, 14, smooth);
        ASSERT_NE(f, nullptr);
        int partial = 0;
        for (size_t i = 3; i < f->atlas->rgba.size(); i += 4)
            partial += f->atlas->rgba[i] != 0 && f->atlas->rgba[i] != 255;
        EXPECT_EQ(partial > 0, smooth);
        EXPECT_EQ((f->atlas->flags & IMG_FILTER) != 0, smooth);
        free_font(f);
    }
}

TEST_F(ReadersFont, Latin1TextAsUtf8OrAsBytes) {
    Font* f = load_font(kSans, 22, true);
    ASSERT_NE(f, nullptr);
    set_font(f);
    EXPECT_EQ(text_width("\xC3\x86"), text_width("\xC6"));     // AE ligature, much wider than '?'
    EXPECT_GT(text_width("\xC3\x86"), text_width("?") + 4);
    free_font(f);
}

TEST_F(ReadersFont, MissingDamagedOrSizelessFontIsNull) {
    std::string bad = std::string(VELMORA_BINARY_DIR) + "/damaged_font.ttf";
    FILE* out = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const char junk[] = "\x00\x01\x00\x00\x00\x0c this is not a font at all";
    std::fwrite(junk, 1, sizeof junk - 1, out);
    std::fclose(out);
    EXPECT_EQ(load_font(bad, 22, true), nullptr);
    EXPECT_EQ(load_font("/nonexistent/font.ttf", 22, true), nullptr);
    EXPECT_EQ(load_font(kSans, 0, true), nullptr);
    std::remove(bad.c_str());
}

// Two fonts are the same pixel for pixel: size, ascender, every glyph and the atlas.
::testing::AssertionResult same_font(const Font* a, const Font* b) {
    if (!a || !b) return a == b ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "one is missing";
    if (a->size != b->size || a->ascender != b->ascender) return ::testing::AssertionFailure() << "size or ascender";
    for (int c = 0; c < 256; c++) {
        const Glyph &g = a->glyphs[c], &h = b->glyphs[c];
        if (g.present != h.present || g.adv != h.adv || g.bx != h.bx || g.by != h.by || g.w != h.w || g.h != h.h ||
            g.x != h.x || g.y != h.y)
            return ::testing::AssertionFailure() << "glyph " << c;
    }
    if (a->atlas->w != b->atlas->w || a->atlas->h != b->atlas->h || a->atlas->flags != b->atlas->flags ||
        a->atlas->rgba != b->atlas->rgba)
        return ::testing::AssertionFailure() << "atlas";
    return ::testing::AssertionSuccess();
}

struct FontSizesCase {
    const char* what;
    std::string path;
    std::vector<FontSize> sizes;
};

// The fuzz target's sizes (the smaller unsmoothed), the game's, a size refused among good
// ones, and the damaged face with oversized glyphs.
const FontSizesCase kFontSizesCases[] = {
    {"14 unsmoothed then 22", kSans, {{14, false}, {22, true}}},
    {"22 then 14, both smoothed", kSans, {{22, true}, {14, true}}},
    {"a refused size between", kSans, {{22, true}, {0, true}, {300, false}, {9, false}}},
    {"the damaged face", std::string(VELMORA_SOURCE_DIR) + "/tests/data/font/glyphs-thousands-of-pixels-wide.ttf",
     {{14, false}, {22, true}}},
};

class ReadersFontSizes : public SwDraw, public ::testing::WithParamInterface<FontSizesCase> {};

// One face opened for several sizes gives, at each, the font that size loaded alone gives.
TEST_P(ReadersFontSizes, EachSizeIsTheFontLoadedAlone) {
    const FontSizesCase& c = GetParam();
    std::vector<Font*> together = load_font_sizes(c.path, c.sizes);
    ASSERT_EQ(together.size(), c.sizes.size()) << c.what;
    for (size_t i = 0; i < c.sizes.size(); i++) {
        Font* alone = load_font(c.path, c.sizes[i].pixel_size, c.sizes[i].smooth);
        bool valid = c.sizes[i].pixel_size >= 1 && c.sizes[i].pixel_size <= 256;
        EXPECT_EQ(together[i] != nullptr, valid) << c.what << ", size " << c.sizes[i].pixel_size;
        EXPECT_TRUE(same_font(together[i], alone)) << c.what << ", size " << c.sizes[i].pixel_size;
        free_font(alone);
        free_font(together[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadersFontSizes, ::testing::ValuesIn(kFontSizesCases));

// The font file is read whole: only a plain file is, through a link as an installed game's
// fonts are, and neither a pipe nor a file beyond the limit is waited on or read.
TEST_F(ReadersFont, OnlyAPlainFileOfAFontIsRead) {
    TempDir dir;
    ASSERT_EQ(symlink(kSans, (dir / "link.ttf").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.ttf").c_str(), 0600), 0);
    ASSERT_TRUE(create_dir(dir / "folder.ttf"));
    write_file(dir / "empty.ttf", "");
    write_file(dir / "huge.ttf", read_file(kSans));
    ASSERT_EQ(truncate((dir / "huge.ttf").c_str(), (64 << 20) + 1), 0);   // the face, then a hole
    struct Case { const char* name; bool loads; };
    const Case cases[] = {{"link.ttf", true}, {"pipe.ttf", false}, {"folder.ttf", false}, {"empty.ttf", false},
                          {"huge.ttf", false}};
    for (const Case& c : cases) {
        std::vector<Font*> fonts = load_font_sizes(dir / c.name, {{14, true}, {22, true}});
        for (Font* f : fonts) {
            EXPECT_EQ(f != nullptr, c.loads) << c.name;
            free_font(f);
        }
    }
}

// A face's copy with one field of its `maxp` table set: the table is found through the
// face's table directory, as a font reader finds it.
std::string with_maxp_field(std::string face, size_t field_offset, uint16_t value) {
    auto u16 = [&](size_t at) { return (size_t)(uint8_t)face[at] << 8 | (uint8_t)face[at + 1]; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    for (size_t t = 0, n = u16(4); t < n; t++) {
        size_t entry = 12 + 16 * t;
        if (face.compare(entry, 4, "maxp") != 0) continue;
        size_t at = u32(entry + 8) + field_offset;
        face[at] = (char)(value >> 8);
        face[at + 1] = (char)(value & 0xFF);
        return face;
    }
    ADD_FAILURE() << "no maxp table";
    return face;
}

// A face whose hinting tables declare more room than any real face needs is refused, as a
// font and as a text face: at the bound it loads, one past it it does not, for each kind
// of room.
TEST_F(ReadersFont, FaceDeclaringAbsurdHintingRoomIsRefused) {
    TempDir dir;
    const std::string sans = read_file(kSans);
    struct Case { const char* what; size_t offset; uint16_t bound; };
    const Case cases[] = {{"twilight points", 16, 1024}, {"storage slots", 18, 4096}, {"function definitions", 20, 1024},
                          {"instruction definitions", 22, 256}, {"stack elements", 24, 8192}};
    for (const Case& c : cases)
        for (uint16_t value : {c.bound, (uint16_t)(c.bound + 1), (uint16_t)65535}) {
            const std::string path = dir / "face.ttf";
            write_file(path, with_maxp_field(sans, c.offset, value));
            bool expect = value <= c.bound;
            std::vector<Font*> fonts = load_font_sizes(path, {{14, false}, {22, true}});
            for (Font* f : fonts) {
                EXPECT_EQ(f != nullptr, expect) << c.what << " " << value;
                free_font(f);
            }
            TextFace* face = load_text_face(path, 22, 0.0f);
            EXPECT_EQ(face != nullptr, expect) << c.what << " " << value << ", text face";
            free_text_face(face);
        }
}

}  // namespace
