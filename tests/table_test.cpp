// SPDX-License-Identifier: GPL-3.0-or-later
// The table: drawing order and visibility, the outlined number, the preview picture and
// the colour swatch, the frame helper; scattering and solving the puzzle on it.
#include <gtest/gtest.h>

#include <algorithm>

#include "anim/anim.h"
#include "anim/state.h"
#include "boxes/boxes.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "shell/state.h"
#include "table/table.h"
#include "test_support.h"

namespace {


// Piece n: a w x h block of one colour, home at (x0, y0), lying at (x, y), visible.
void piece(int32_t n, uint32_t rgb, int32_t x, int32_t y, int32_t w = 40, int32_t h = 40) {
    // Builds piece n in place with a home derived from n alone: piece 3, for example, has its home
    // at (250, 300). Putting n in slot n of gz makes the drawing order follow the piece numbers
    // until a test rearranges it. gtot only ever rises, so it ends at the highest n built since
    // fresh_game.
    piece_type& p = gpuzzle.gpiece[n];
    p.img = solid_image(w, h, rgb);
    mid_handle(p.img);
    p.wd = w; p.ht = h;
    p.x = x; p.y = y;
    p.x0 = 100 + 50 * n; p.y0 = 300;
    p.visible = 1;
    gpuzzle.gz[n] = n;
    gpuzzle.gtot = std::max(gpuzzle.gtot, n);
}

// What a player would see in the box (x0, y0)..(x1, y1): how many pixels have this colour.
int32_t count_colour(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb) {
    // The box is inclusive at both ends, so (170, 120)..(230, 180) grabs a 61 x 61 map.
    PixelMap* pm = grab_frame(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    int32_t n = 0;
    for (int32_t y = 0; y < pm->h; y++)
        for (int32_t x = 0; x < pm->w; x++) n += (read_pixel(pm, x, y) & 0xFFFFFF) == rgb;
    free_pixmap(pm);
    return n;
}

const uint32_t RED = 0xC00000, GREEN = 0x00C000, BLUE = 0x0000C0;

}  // namespace

// The drawing order gz is set to 3, 1, 2, so piece 3 is drawn first and piece 2, in slot 3, last.
// The table colour 10, 20, 30 reads back as 0x0A141E.
TEST(TableDisplay, DrawingOrderPutsTheLastSlotOnTopAndSkipsHiddenPieces) {
    fresh_game();
    gshell.gred = 10; gshell.green = 20; gshell.gblue = 30;
    piece(1, RED, 200, 200);
    piece(2, GREEN, 200, 200);
    piece(3, BLUE, 200, 200);
    // Slots are filled apart from piece(), which put each piece in its own slot; three pieces
    // stacked at (200, 200) show only the topmost at that pixel.
    gpuzzle.gz[1] = 3; gpuzzle.gz[2] = 1; gpuzzle.gz[3] = 2;
    display();
    EXPECT_EQ(frame_pixel(200, 200), GREEN);
    EXPECT_EQ(frame_pixel(500, 500), 0x0A141Eu);   // the table colour around the pieces

    // Hiding piece 2 leaves slot 2 as the last drawn visible slot, and that slot holds piece 1, so
    // red shows.
    gpuzzle.gpiece[2].visible = 0;
    display();
    EXPECT_EQ(frame_pixel(200, 200), RED);          // slot 2 now lies on top
}

TEST(TableDisplay, PieceIsTurnedAboutItsCentre) {
    fresh_game();
    // Unturned, the 60 x 20 block spans x 270..330 at y 300. A quarter turn about its centre makes
    // it 20 x 60, spanning y 270..330 and only x 290..310, so (300, 280) turns red and (325, 300)
    // no longer is.
    piece(1, RED, 300, 300, 60, 20);
    gpuzzle.gpiece[1].a = 1;
    display();
    EXPECT_EQ(frame_pixel(300, 280), RED);          // a quarter turn stands the block upright
    EXPECT_NE(frame_pixel(325, 300), RED);
}

TEST(TableDisplay, TidyNumberIsWhiteOutlinedInBlackAndCentred) {
    fresh_game();
    gshell.gred = 0; gshell.green = 0; gshell.gblue = 255;
    // With k at 0 nothing is drawn: the 61 x 61 box around (200, 150) holds neither white nor
    // black.
    gtable.gtidy = tidy_type{0, 200, 150};
    display();
    EXPECT_EQ(count_colour(170, 120, 230, 180, 0xFFFFFF), 0);
    EXPECT_EQ(count_colour(170, 120, 230, 180, 0x000000), 0);

    gtable.gtidy.k = 7;
    display();
    // The grab starts at (170, 120), so the digit's intended middle (200, 150) falls at (30, 30)
    // in the map.
    PixelMap* pm = grab_frame(170, 120, 61, 61);
    int32_t white = 0, black = 0, min_x = 99, max_x = -1, min_y = 99, max_y = -1;
    for (int32_t y = 0; y < pm->h; y++)
        for (int32_t x = 0; x < pm->w; x++) {
            uint32_t p = read_pixel(pm, x, y) & 0xFFFFFF;
            if (p == 0x000000) black++;
            if (p != 0xFFFFFF) continue;
            white++;
            min_x = std::min(min_x, x); max_x = std::max(max_x, x);
            min_y = std::min(min_y, y); max_y = std::max(max_y, y);
        }
    free_pixmap(pm);
    ASSERT_GT(white, 0);
    EXPECT_GT(black, white);                        // four black copies round the white one
    EXPECT_NEAR((min_x + max_x) / 2.0, 30.0, 4.0);  // the digit's middle is on (200, 150)
    EXPECT_NEAR((min_y + max_y) / 2.0, 30.0, 4.0);
    int32_t r, g, b;
    // The drawing colour is read back after display, so the outline drawing must not leave it
    // black.
    get_colour(&r, &g, &b);
    EXPECT_EQ(r + g + b, 3 * 255);                  // the colour stays white
}

TEST(TableDisplay, CarriedGroupIsDrawnAgainOnTopAndShown) {
    fresh_game();
    piece(1, RED, 200, 200);
    piece(2, GREEN, 200, 200);
    piece(3, BLUE, 300, 200);
    // Pieces 1 and 3 share group 4, and piece 1 is the carried piece (gmov), so jigsaw redraws
    // group 4 over everything and makes hidden piece 3 visible.
    gpuzzle.gpiece[1].gp = gpuzzle.gpiece[3].gp = 4;
    gpuzzle.gpiece[3].visible = 0;
    gtable.gmov = 1;
    jigsaw();
    EXPECT_EQ(frame_pixel(200, 200), RED);          // over piece 2, which is higher in gz
    EXPECT_EQ(frame_pixel(300, 200), BLUE);
    EXPECT_EQ(gpuzzle.gpiece[3].visible, 1);
}

// Preview at (10, 10), 50 x 40: the inclusive test reaches x = 60 and y = 50.
namespace {
struct PreviewClick { int32_t x, y; bool taken; };
class TablePreview : public ::testing::TestWithParam<PreviewClick> {};
}  // namespace

TEST_P(TablePreview, ClickOnThePictureOrItsEdgeLineTakesIt) {
    fresh_game();
    gpuzzle.gpic_img = solid_image(50, 40, GREEN);
    gpuzzle.gpic_w = 50; gpuzzle.gpic_h = 40; gpuzzle.gpic_x = 10; gpuzzle.gpic_y = 10;
    gpuzzle.gpic_visible = 1;
    point_at(GetParam().x, GetParam().y);
    gloop.gleft_click = 1;
    picture();
    EXPECT_EQ(gloop.gleft_click, GetParam().taken ? 0 : 1);
    EXPECT_EQ(gpuzzle.gpic_carrying, GetParam().taken ? 1 : 0);
    if (GetParam().taken) {
        EXPECT_EQ(gpuzzle.gpic_dx, GetParam().x - 10);
        EXPECT_EQ(gpuzzle.gpic_dy, GetParam().y - 10);
    }
}

// The picture spans x 10..60 and y 10..50 inclusive. The three refused clicks each lie one pixel
// outside it: past the right edge, past the bottom edge and before the left edge. A taken click at
// (60, 30) gives an offset of (50, 20).
INSTANTIATE_TEST_SUITE_P(Edges, TablePreview,
                         ::testing::Values(PreviewClick{10, 10, true}, PreviewClick{60, 30, true},
                                           PreviewClick{35, 50, true}, PreviewClick{61, 30, false},
                                           PreviewClick{35, 51, false}, PreviewClick{9, 30, false}));

TEST(TablePreviewCarry, SecondClickOnThePicturePutsItDownAndHiddenPictureTakesNothing) {
    fresh_game();
    gpuzzle.gpic_img = solid_image(50, 40, GREEN);
    gpuzzle.gpic_w = 50; gpuzzle.gpic_h = 40; gpuzzle.gpic_x = 10; gpuzzle.gpic_y = 10;
    // After fresh_game the preview is not visible, so the first click is left for others to use.
    point_at(20, 20);
    gloop.gleft_click = 1;
    picture();
    EXPECT_EQ(gloop.gleft_click, 1);                      // hidden: the click stays pending
    gpuzzle.gpic_visible = 1;
    // The click is still pending from before, so once the picture is shown the same click picks it
    // up.
    picture();
    EXPECT_EQ(gpuzzle.gpic_carrying, 1);
    // While the picture is carried, a click on it at a new place puts it down and uses up the
    // click.
    point_at(40, 30);
    gloop.gleft_click = 1;
    picture();
    EXPECT_EQ(gpuzzle.gpic_carrying, 0);
    EXPECT_EQ(gloop.gleft_click, 0);
}

// A swatch of 4 x 3 pixels, each its own colour, at (10, 463).
namespace {
class TableSwatch : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_game();
        gtable.gswatch_px = create_pixmap(4, 3);
        for (int32_t y = 0; y < 3; y++)
            for (int32_t x = 0; x < 4; x++) write_pixel(gtable.gswatch_px, x, y, 0xFF000000u | (uint32_t)(x * 60 << 16 | y * 100 << 8 | 7));
        gtable.gswatch_img = image_from_pixmap(gtable.gswatch_px, 0);
        gtable.gswatch_x = 10; gtable.gswatch_y = 463;
        gtable.gswatch_visible = 1;
        // The shell colour starts at 1, 2, 3, so a click that takes no colour leaves values that
        // no pixel holds.
        gshell.gred = 1; gshell.green = 2; gshell.gblue = 3;
    }
    void click_at(int32_t x, int32_t y) {
        point_at(x, y);
        gloop.gleft_click = 1;
        swatch();
    }
};
}  // namespace

TEST_F(TableSwatch, ClickTakesTheColourUnderThePointer) {
    // (12, 464) is swatch pixel (2, 1).
    click_at(12, 464);
    EXPECT_EQ(gloop.gleft_click, 0);
    EXPECT_EQ(gshell.gred, 120);
    EXPECT_EQ(gshell.green, 100);
    EXPECT_EQ(gshell.gblue, 7);
}

TEST_F(TableSwatch, BorderLinePastTheLastPixelIsTakenWithoutReadingOutside) {
    // The offset is (4, 3), one past the last column and row, yet the colour taken is pixel (3,
    // 2): red 3 * 60 = 180 and green 2 * 100 = 200.
    click_at(14, 466);                              // one past column 3 and row 2
    EXPECT_EQ(gloop.gleft_click, 0);
    EXPECT_EQ(gshell.gred, 180);                           // the corner pixel's colour
    EXPECT_EQ(gshell.green, 200);
    EXPECT_EQ(gshell.gblue, 7);
}

TEST_F(TableSwatch, ClickBesideOrOnAHiddenSwatchStaysPending) {
    // x 15 is offset 5, two columns past the swatch, so the click stays unused.
    click_at(15, 464);
    EXPECT_EQ(gloop.gleft_click, 1);
    gtable.gswatch_visible = 0;
    click_at(12, 464);
    EXPECT_EQ(gloop.gleft_click, 1);
    EXPECT_EQ(gshell.gred, 1);
}

TEST_F(TableSwatch, PreviewLyingOverTheSwatchTakesTheClickFirst) {
    gpuzzle.gpic_img = solid_image(50, 40, GREEN);
    // The preview covers x 5..55 and y 450..490, which includes the swatch pixel at (12, 464).
    gpuzzle.gpic_w = 50; gpuzzle.gpic_h = 40; gpuzzle.gpic_x = 5; gpuzzle.gpic_y = 450;
    gpuzzle.gpic_visible = 1;
    point_at(12, 464);
    gloop.gleft_click = 1;
    jigsaw();
    EXPECT_EQ(gpuzzle.gpic_carrying, 1);
    EXPECT_EQ(gshell.gred, 1);
    EXPECT_EQ(frame_pixel(12, 464), GREEN);         // the preview is drawn over the swatch
}

TEST(TableBox, FrameOfThicknessThreeLeavesTheInsideAlone) {
    fresh_game();
    set_clear_colour(0, 0, 0);
    cls();
    set_colour(0, 255, 0);
    // The 50 x 30 box at (100, 100) covers x 100..149 and y 100..129. With thickness 3, the bands
    // x 100..102, x 147..149, y 100..102 and y 127..129 are drawn. (103, 103) lies just inside the
    // bands, while (150, 115) and (125, 130) lie just outside the box.
    vm::box(100, 100, 50, 30, 3);
    struct { int32_t x, y; bool on; } cases[] = {
        {100, 100, true}, {102, 115, true}, {149, 129, true}, {147, 115, true}, {125, 127, true},
        {103, 103, false}, {125, 115, false}, {150, 115, false}, {125, 130, false},
    };
    for (auto& c : cases) EXPECT_EQ(frame_pixel(c.x, c.y) == 0x00FF00u, c.on) << c.x << "," << c.y;
}

TEST(Scatter, ShuffleKeepsEachPieceInsideThePlayArea) {
    fresh_game();
    // A fixed seed makes the 40 shuffles the same on every run.
    seed_rnd(7);
    for (int32_t n = 1; n <= 30; n++) piece(n, RED, 0, 0, 60, 40);
    int32_t min_x = 9999, max_x = -1, min_y = 9999, max_y = -1, turns[4] = {};
    for (int32_t round = 0; round < 40; round++) {
        shuffle();
        for (int32_t n = 1; n <= 30; n++) {
            const piece_type& p = gpuzzle.gpiece[n];
            // For 60 x 40 pieces, the bounds lie half a piece (30 and 20) inside the 800 x 600
            // display.
            ASSERT_GE(p.x, 30); ASSERT_LE(p.x, 770);
            ASSERT_GE(p.y, 20); ASSERT_LE(p.y, 580);
            ASSERT_GE(p.a, 0); ASSERT_LE(p.a, 3);
            min_x = std::min(min_x, p.x); max_x = std::max(max_x, p.x);
            min_y = std::min(min_y, p.y); max_y = std::max(max_y, p.y);
            turns[p.a]++;
        }
    }
    // 1200 draws spread over the whole range and all four turns.
    EXPECT_LT(min_x, 40); EXPECT_GT(max_x, 760);
    EXPECT_LT(min_y, 30); EXPECT_GT(max_y, 570);
    // 40 rounds of 30 pieces give 1200 turns, about 300 for each value if spread evenly; requiring
    // more than 200 for each catches a turn that is never drawn.
    for (int32_t t : turns) EXPECT_GT(t, 200);
}

TEST(Scatter, ShuffleLoosensEveryPieceAndKeepsTheDrawingOrder) {
    fresh_game();
    for (int32_t n = 1; n <= 4; n++) piece(n, RED, 0, 0);
    // The order is not the identity, so a shuffle that rebuilt gz from 1 to 4 would fail the
    // checks on slots 1 and 4.
    gpuzzle.gz[1] = 4; gpuzzle.gz[2] = 2; gpuzzle.gz[3] = 3; gpuzzle.gz[4] = 1;
    for (int32_t n = 1; n <= 4; n++) {
        // Giving edge alternating values shows that shuffle keeps it, while it clears group and
        // box and shows every piece.
        gpuzzle.gpiece[n].gp = 3; gpuzzle.gpiece[n].box = 2; gpuzzle.gpiece[n].visible = 0; gpuzzle.gpiece[n].edge = n % 2;
    }
    gpuzzle.gp_curr = 9;
    shuffle();
    EXPECT_EQ(gpuzzle.gp_curr, 0);
    for (int32_t n = 1; n <= 4; n++) {
        EXPECT_EQ(gpuzzle.gpiece[n].gp, 0);
        EXPECT_EQ(gpuzzle.gpiece[n].box, 0);
        EXPECT_EQ(gpuzzle.gpiece[n].visible, 1);
        EXPECT_EQ(gpuzzle.gpiece[n].edge, n % 2);
    }
    EXPECT_EQ(gpuzzle.gz[1], 4);
    EXPECT_EQ(gpuzzle.gz[4], 1);
}

TEST(Scatter, SolveCompletesTheScatteredPuzzle) {
    fresh_game();
    for (int32_t n = 1; n <= 6; n++) piece(n, RED, 0, 0);
    shuffle();
    // A piece left turned keeps complete() at 0 whatever positions shuffle drew.
    gpuzzle.gpiece[1].a = 1;                                // make sure it starts unfinished
    EXPECT_EQ(complete(), 0);
    solve();
    EXPECT_EQ(complete(), 1);
    for (int32_t n = 1; n <= 6; n++) {
        // solve returns each piece to the home that piece() gave it, 100 + 50 * n and 300,
        // unturned.
        EXPECT_EQ(gpuzzle.gpiece[n].x, gpuzzle.gpiece[n].x0);
        EXPECT_EQ(gpuzzle.gpiece[n].y, gpuzzle.gpiece[n].y0);
        EXPECT_EQ(gpuzzle.gpiece[n].a, 0);
    }
}

TEST(Scatter, AllShowsEveryPieceBoxAndKind) {
    fresh_game();
    for (int32_t n = 1; n <= 3; n++) piece(n, RED, 0, 0);
    gpuzzle.gpiece[2].visible = 0;
    all();
    for (int32_t n = 1; n <= 3; n++) EXPECT_EQ(gpuzzle.gpiece[n].visible, 1);
    for (int32_t b = 1; b <= NUM_BOXES; b++) EXPECT_EQ(gpuzzle.gbox_vis[b], 1);
    EXPECT_EQ(gpuzzle.group_vis, 1);
    EXPECT_EQ(gpuzzle.gorphan_vis, 1);
}

TEST(Scatter, TitleWithAPuzzleNamedLoadsNothingAndStartsTheFlight) {
    fresh_game();
    piece(1, RED, 123, 45);
    // Piece 1 is hidden and away from its home, so the test shows that title keeps the piece where
    // it lay and only makes it visible.
    gpuzzle.gpiece[1].visible = 0;
    gpuzzle.gname = "9995market1";
    title();
    // gtot staying at 1 and x at 123 show that no puzzle was read in place of the one already set
    // up.
    EXPECT_EQ(gpuzzle.gtot, 1);
    EXPECT_EQ(gpuzzle.gpiece[1].x, 123);
    EXPECT_EQ(gpuzzle.gpiece[1].visible, 1);
    EXPECT_EQ(gloop.gstate, "anim");
    EXPECT_EQ(ganim.ganim_state, 1);
    EXPECT_EQ(gloop.gstart_message, 1);
}
