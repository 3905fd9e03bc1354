// SPDX-License-Identifier: GPL-3.0-or-later
// The sorting boxes: the order list and its layout, changing box, joined pieces leaving a
// box, showing boxes on the table; the box screen's strip and clicks; filling a box by
// colour and emptying it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

#include "app/loop.h"
#include "boxes/box_screen.h"
#include "boxes/boxes.h"
#include "boxes/colour_sort.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/state.h"
#include "table/state.h"
#include "test_support.h"

namespace {

// Piece n: a loose inner piece w x h, opaque everywhere, visible; gtot grows to n.
void piece(int32_t n, int32_t w = 40, int32_t h = 40) {
    piece_type& p = gpuzzle.gpiece[n];
    PixelMap* pm = create_pixmap(w, h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) write_pixel(pm, x, y, 0xFF808080u);
    p.img = image_from_pixmap(pm, 0);
    free_pixmap(pm);
    mid_handle(p.img);
    p.wd = w;
    p.ht = h;
    p.visible = 1;
    gpuzzle.gz[n] = n;
    gpuzzle.gtot = std::max(gpuzzle.gtot, n);
}

// Piece p goes into box k at the end of its list, as a click on the box screen puts it.
void into_box(int32_t k, int32_t p) {
    gboxes.gbox_pce[k][++gboxes.gbox_pce_n[k]].n = p;
    gpuzzle.gpiece[p].box = k;
}

std::vector<int32_t> box_list(int32_t k) {
    std::vector<int32_t> v;
    for (int32_t i = 1; i <= gboxes.gbox_pce_n[k]; i++) v.push_back(gboxes.gbox_pce[k][i].n);
    return v;
}

// ---- the order list -----------------------------------------------------------------

struct LayoutCase {
    int32_t w, h, pieces, per_row, rows;
};

class BoxesOrderLayout : public ::testing::TestWithParam<LayoutCase> {};

// Pieces 40 wide step 42 apart; a row ends before x would pass W - 10 and the rows stop
// before y would pass H - 29. Every piece that follows waits in the corner stack, and so
// does a piece of the last row that would lie under the stack (centres closer than 20 +
// 29 on both axes).
TEST_P(BoxesOrderLayout, RowsFillTheScreenAndTheRestIsStackedInTheCorner) {
    const LayoutCase& c = GetParam();
    fresh_game(c.w, c.h);
    for (int32_t n = 1; n <= c.pieces; n++) gpuzzle.gpiece[n].wd = 40;
    gpuzzle.gtot = c.pieces;
    ord_init();

    ASSERT_EQ(gboxes.gord_pce_n, c.pieces);
    int32_t placed = std::min(c.per_row * c.rows, c.pieces), cx = c.w - 29, cy = c.h - 29;
    int32_t stacked = c.pieces - placed;
    std::set<int32_t> seen;
    for (int32_t i = 1; i <= c.pieces; i++) {
        seen.insert(gboxes.gord_pce[i].n);
        int32_t x = cx, y = cy;
        if (i <= placed) {
            x = 29 + 42 * ((i - 1) % c.per_row);
            y = 106 + 58 * ((i - 1) / c.per_row);
            if (c.pieces > placed && std::abs(x - cx) < 49 && std::abs(y - cy) < 49) {
                x = cx, y = cy;
                stacked++;
            }
        }
        EXPECT_EQ(gboxes.gord_pce[i].x, x) << i;
        EXPECT_EQ(gboxes.gord_pce[i].y, y) << i;
    }
    EXPECT_EQ(gboxes.gord_k, stacked);
    EXPECT_EQ((int32_t)seen.size(), c.pieces);   // each piece once, in some order
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), c.pieces);
}

// 800 x 600: 19 pieces a row (the 20th would start at 827 > 790), rows at 106 .. 570;
// the last two of row 570 would lie under the stack at (771, 571). 1024 x 768: 24 a row
// (1037 > 1014), rows at 106 .. 686 (744 > 739), the last row clear of (995, 739).
INSTANTIATE_TEST_SUITE_P(Screens, BoxesOrderLayout,
                         ::testing::Values(LayoutCase{800, 600, 200, 19, 9}, LayoutCase{1024, 768, 300, 24, 11},
                                           LayoutCase{800, 600, 30, 19, 2}));

TEST(BoxesOrderList, OnlyLooseUnboxedInnerPiecesAreOffered) {
    fresh_game();
    gpuzzle.gtot = 3;
    gpuzzle.gpiece[1].edge = 1;
    gpuzzle.gpiece[2].gp = 3;
    gpuzzle.gpiece[3].box = 2;
    ord_init();
    EXPECT_EQ(gboxes.gord_pce_n, 0);
    EXPECT_EQ(gboxes.gord_k, 0);

    gpuzzle.gpiece[2].gp = 0;   // the group was broken up: now loose again
    gpuzzle.gtot = 4;
    ord_init();
    ASSERT_EQ(gboxes.gord_pce_n, 2);
    EXPECT_EQ(std::set<int32_t>({gboxes.gord_pce[1].n, gboxes.gord_pce[2].n}), std::set<int32_t>({2, 4}));
}

// A piece taken out of a box is appended and the list laid out again: emptied slots keep
// their places, the others close up, and what does not fit goes on the corner stack,
// counted there as ord_init counts it.
TEST(BoxesOrderList, LayingOutAgainSkipsEmptiedSlotsAndStacksTheRestInTheCorner) {
    fresh_game();
    for (int32_t i = 1; i <= 200; i++) {
        gpuzzle.gpiece[i].wd = 40;
        gboxes.gord_pce[i] = pce_type{i, -1, -1};
    }
    gpuzzle.gtot = gboxes.gord_pce_n = 200;
    gboxes.gord_pce[2] = pce_type{0, 7, 8};
    gboxes.gord_k = 5;
    ord_xy();
    EXPECT_EQ(gboxes.gord_pce[2].x, 7);
    EXPECT_EQ(gboxes.gord_pce[3].x, 71);               // closes up behind entry 1
    EXPECT_EQ(gboxes.gord_pce[20].y, 106);             // the 19th piece laid out ends the first row
    EXPECT_EQ(gboxes.gord_pce[21].y, 164);
    EXPECT_EQ(gboxes.gord_pce[170].x, 29 + 16 * 42);   // 171 laid out fill the nine rows on screen
    EXPECT_EQ(gboxes.gord_pce[170].y, 570);
    for (int32_t i = 171; i <= 200; i++) {             // the last two of them would lie under the stack
        EXPECT_EQ(gboxes.gord_pce[i].x, 771) << i;
        EXPECT_EQ(gboxes.gord_pce[i].y, 571) << i;
    }
    EXPECT_EQ(gboxes.gord_k, 30);
}

// ---- changing box, joined pieces, showing boxes ----------------------------------------

struct StepCase {
    int32_t from;
    void (*step)();
    int32_t to;
};

class BoxesStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(BoxesStep, WrapsAroundAndDropsJoinedPiecesOfTheNewBox) {
    fresh_game();
    for (int32_t p = 1; p <= 4; p++) piece(p);
    const StepCase& c = GetParam();
    for (int32_t p = 1; p <= 4; p++) into_box(c.to, p);
    gpuzzle.gpiece[2].gp = 1;
    gpuzzle.gpiece[4].gp = 1;
    gboxes.gbox = c.from;
    c.step();
    EXPECT_EQ(gboxes.gbox, c.to);
    EXPECT_EQ(box_list(c.to), std::vector<int32_t>({1, 3}));
    EXPECT_EQ(gboxes.gbox_pce[c.to][3].n, 0);
    EXPECT_EQ(gpuzzle.gpiece[2].box, c.to);   // joined pieces keep their box number
}

INSTANTIATE_TEST_SUITE_P(Ends, BoxesStep,
                         ::testing::Values(StepCase{5, box_inc, 1}, StepCase{1, box_dec, 5}, StepCase{3, box_inc, 4},
                                           StepCase{3, box_dec, 2}));

TEST(BoxesJoined, BoxWhosePiecesAreAllJoinedIsEmptiedButThePiecesKeepItsNumber) {
    fresh_game();
    for (int32_t p = 1; p <= 3; p++) {
        piece(p);
        into_box(2, p);
        gpuzzle.gpiece[p].gp = 7;
    }
    into_box(3, 3);   // another box's list is not looked at
    gboxes.gbox = 2;
    box_remove_gps();
    EXPECT_EQ(gboxes.gbox_pce_n[2], 0);
    EXPECT_EQ(gboxes.gbox_pce_n[3], 1);
    for (int32_t p = 1; p <= 2; p++) EXPECT_EQ(gpuzzle.gpiece[p].box, 2);
}

// The table key of a shown box hides its loose pieces, but never the one in hand.
TEST(BoxesVisible, HidingABoxKeepsTheCarriedPieceAndJoinedPiecesInSight) {
    fresh_game();
    for (int32_t p = 1; p <= 5; p++) piece(p);
    into_box(2, 1);
    into_box(2, 2);
    into_box(2, 3);
    gpuzzle.gpiece[3].gp = 4;   // joined: goes with its group, not the box
    into_box(4, 4);
    gpuzzle.gbox_vis[2] = 0;
    gpuzzle.gbox_vis[4] = 1;
    gtable.gmov = 2;
    boxes_visible();
    EXPECT_EQ(gpuzzle.gpiece[1].visible, 0);
    EXPECT_EQ(gpuzzle.gpiece[2].visible, 1);
    EXPECT_EQ(gpuzzle.gpiece[3].visible, 1);
    EXPECT_EQ(gpuzzle.gpiece[4].visible, 1);
    EXPECT_EQ(gpuzzle.gpiece[5].visible, 1);

    gboxes.gbox = 2;
    box_visible();
    EXPECT_EQ(gpuzzle.gpiece[1].visible, 1);
    EXPECT_EQ(gpuzzle.gbox_vis[2], 1);
}

TEST(BoxesInit, BoxIsShownWhenOneOfItsLoosePiecesIsVisible) {
    fresh_game();
    for (int32_t p = 1; p <= 5; p++) piece(p);
    for (int32_t p : {4, 2}) {
        gpuzzle.gpiece[p].box = 3;
        gpuzzle.gpiece[p].visible = 0;
    }
    gpuzzle.gpiece[5].box = 3;
    gpuzzle.gpiece[5].gp = 2;   // joined: not listed
    gpuzzle.gpiece[1].box = 1;
    gpuzzle.gbox_vis[3] = 1;
    boxes_init();
    EXPECT_EQ(box_list(3), std::vector<int32_t>({2, 4}));
    EXPECT_EQ(gpuzzle.gbox_vis[3], 0);
    EXPECT_EQ(gpuzzle.gbox_vis[1], 1);
    EXPECT_EQ(gboxes.gbox_pce_n[2], 0);
}

// ---- the box screen -------------------------------------------------------------------

struct StripCase {
    int32_t count, width, step;
};

class BoxScreenStrip : public ::testing::TestWithParam<StripCase> {};

// Side by side while the widths plus 2 add up to at most 712; beyond that one step,
// (800 - 111) / c truncated, for every piece.
TEST_P(BoxScreenStrip, PiecesLieSideBySideOrAreSpacedToFit) {
    const StripCase& c = GetParam();
    fresh_game();
    for (int32_t p = 1; p <= c.count; p++) {
        piece(p, c.width);
        into_box(1, p);
    }
    box_display();
    for (int32_t i = 1; i <= c.count; i++) {
        EXPECT_EQ(gboxes.gbox_pce[1][i].x, 105 + (i - 1) * c.step) << i;
        EXPECT_EQ(gboxes.gbox_pce[1][i].y, 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, BoxScreenStrip,
                         ::testing::Values(StripCase{89, 6, 8},          // 89 x 8 = 712
                                           StripCase{90, 6, 689 / 90},   // 720 > 712
                                           StripCase{20, 40, 689 / 20},  // 840 > 712
                                           StripCase{1, 30, 32}));

// A puzzle with pieces larger than the strip's row shows them there scaled to fit: 56
// pixels for its largest side, side by side, and a click hits them as drawn.
TEST(BoxScreenStrip, PiecesLargerThanTheRowAreScaledToFitIt) {
    fresh_game();
    for (int32_t p = 1; p <= 3; p++) {
        piece(p, 100, 90);
        into_box(1, p);
    }
    box_display();
    for (int32_t i = 1; i <= 3; i++) EXPECT_EQ(gboxes.gbox_pce[1][i].x, 105 + (i - 1) * 58) << i;
    EXPECT_EQ(frame_pixel(105, 40 + 24), 0x808080u);    // scaled: 50 high, whole inside the strip
    EXPECT_NE(frame_pixel(105, 40 + 27), 0x808080u);
    EXPECT_NE(frame_pixel(105 + 29, 40), 0x808080u);    // the gap between the first two
    point_at(105 + 40, 40);                              // on the second as drawn, on the first unscaled
    ASSERT_EQ(box_which(), 1);
    EXPECT_EQ(box_list(1), std::vector<int32_t>({1, 3}));
}

// The order list of a puzzle with pieces larger than its fixed spacing: every piece laid
// out lies whole on the screen below the strip, on no other piece and not under the stack.
TEST(BoxesOrderList, PiecesLargerThanTheSpacingNeitherOverlapNorLeaveTheScreen) {
    for (int32_t w : {800, 1024}) {
        fresh_game(w, w * 3 / 4);
        for (int32_t p = 1; p <= 99; p++) piece(p, p % 5 == 0 ? 118 : 96, p % 3 == 0 ? 110 : 84);
        for (int32_t p = 1; p <= 99; p += 4) gpuzzle.gpiece[p].a = 1;
        ord_init();
        int32_t cx, cy;
        ord_corner(&cx, &cy);
        struct R { int32_t x1, y1, x2, y2; };
        auto rect = [](const pce_type& e) {
            const piece_type& c = gpuzzle.gpiece[e.n];
            int32_t pw = c.a % 2 ? c.ht : c.wd, ph = c.a % 2 ? c.wd : c.ht;
            return R{e.x - pw / 2, e.y - ph / 2, e.x - pw / 2 + pw, e.y - ph / 2 + ph};
        };
        auto meet = [](const R& a, const R& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; };
        R stack{cx - 60, cy - 60, cx + 60, cy + 60};
        std::vector<R> laid;
        int32_t stacked = 0;
        for (int32_t i = 1; i <= gboxes.gord_pce_n; i++) {
            const pce_type& e = gboxes.gord_pce[i];
            R r = rect(e);
            EXPECT_TRUE(r.x1 >= 0 && r.y1 >= 77 && r.x2 <= w && r.y2 <= w * 3 / 4) << w << " entry " << i;
            if (e.x == cx && e.y == cy) {
                stacked++;
                continue;
            }
            EXPECT_FALSE(meet(r, stack)) << w << " entry " << i << " under the stack";
            for (const R& o : laid) EXPECT_FALSE(meet(r, o)) << w << " entry " << i;
            laid.push_back(r);
        }
        EXPECT_EQ(gboxes.gord_k, stacked) << w;
        EXPECT_GE(laid.size(), 10u) << w;
    }
}

struct ScreenFixture : ::testing::Test {
    void SetUp() override {
        fresh_game();
        for (int32_t p = 1; p <= 6; p++) piece(p, 40, 40);
        into_box(1, 5);
        into_box(1, 6);
        ord_init();   // pieces 1..4
        box_display();
    }
};

TEST_F(ScreenFixture, TakingOutAppendsAndLaysOutWhenNoSlotIsEmpty) {
    point_at(105, 40);   // piece 5, first in the strip
    ASSERT_EQ(box_which(), 1);
    EXPECT_EQ(box_list(1), std::vector<int32_t>({6}));
    ASSERT_EQ(gboxes.gord_pce_n, 5);
    EXPECT_EQ(gboxes.gord_pce[5].n, 5);
    EXPECT_EQ(gboxes.gord_pce[5].x, 29 + 4 * 42);
    EXPECT_EQ(gboxes.gord_pce[5].y, 106);
    EXPECT_EQ(gpuzzle.gpiece[5].box, 0);
    EXPECT_EQ(gpuzzle.gpiece[5].visible, 0);
}

TEST_F(ScreenFixture, TakingOutFillsTheFirstEmptiedSlotAndNothingMoves) {
    int32_t second = gboxes.gord_pce[2].n, third = gboxes.gord_pce[3].n;
    point_at(29 + 42 * 2, 106);   // the third order-list piece goes in
    ASSERT_EQ(box_which(), 1);
    point_at(29 + 42, 106);       // then the second
    ASSERT_EQ(box_which(), 1);
    EXPECT_EQ(box_list(1), std::vector<int32_t>({5, 6, third, second}));
    EXPECT_EQ(gpuzzle.gpiece[third].box, 1);
    EXPECT_EQ(gpuzzle.gpiece[third].visible, 1);

    gpuzzle.gpiece[6].visible = 1;
    box_display();
    point_at(105 + 42, 40);       // piece 6 comes out into slot 2, the first emptied
    ASSERT_EQ(box_which(), 1);
    EXPECT_EQ(gboxes.gord_pce_n, 4);
    EXPECT_EQ(gboxes.gord_pce[2].n, 6);
    EXPECT_EQ(gboxes.gord_pce[2].x, 29 + 42);
    EXPECT_EQ(gboxes.gord_pce[3].n, 0);
    EXPECT_EQ(gboxes.gord_pce[4].x, 29 + 3 * 42);
    EXPECT_EQ(gpuzzle.gpiece[6].visible, 0);
}

TEST_F(ScreenFixture, ClickOnNothingHitsNothingAndStaysPending) {
    point_at(400, 400);
    gloop.gleft_click = 1;
    box1();
    EXPECT_EQ(gloop.gleft_click, 1);
    EXPECT_EQ(gboxes.gbox_pce_n[1], 2);
    EXPECT_EQ(gboxes.gord_pce_n, 4);
}

TEST_F(ScreenFixture, FirstMoveClearsTheOverflowNumberAndLabelClickStepsTheBox) {
    gboxes.gord_k = 3;
    point_at(29, 106);
    gloop.gleft_click = 1;
    box1();
    EXPECT_EQ(gloop.gleft_click, 0);
    EXPECT_EQ(gboxes.gord_k, 0);
    EXPECT_EQ(gboxes.gbox_pce_n[1], 3);

    gboxes.gbox = 5;
    point_at(68, 36);   // the label's corner counts
    gloop.gleft_click = 1;
    box1();
    EXPECT_EQ(gboxes.gbox, 1);
}

// A full order list with pieces on the corner stack: taking a piece out of the box lays
// the list out again, and every loose piece is still on the screen or counted on the stack.
TEST(BoxScreenOverflow, TakingOutIntoAFullListKeepsEveryPieceOnScreenOrCounted) {
    fresh_game();
    for (int32_t p = 1; p <= 200; p++) piece(p, 40, 40);
    into_box(1, 200);
    ord_init();
    ASSERT_EQ(gboxes.gord_k, 199 - 171 + 2);   // the last two of the last row go on the stack too
    box_display();
    point_at(105, 40);   // piece 200, the only one in the strip
    gloop.gleft_click = 1;
    box1();
    ASSERT_EQ(gboxes.gord_pce_n, 200);
    int32_t stacked = 0;
    for (int32_t i = 1; i <= gboxes.gord_pce_n; i++) {
        const pce_type& e = gboxes.gord_pce[i];
        ASSERT_GT(e.n, 0);
        if (e.x == 771 && e.y == 571) {
            stacked++;
        } else {
            EXPECT_TRUE(e.x >= 29 && e.x <= 790 && e.y >= 106 && e.y <= 571) << i << ": " << e.x << "," << e.y;
        }
    }
    EXPECT_EQ(stacked, 31);
    EXPECT_EQ(gboxes.gord_k, stacked);

    box_display();
    point_at(771, 571);   // the stack is in reach: its top piece, the one appended, goes back in
    gloop.gleft_click = 1;
    box1();
    EXPECT_EQ(box_list(1), std::vector<int32_t>({200}));
    EXPECT_EQ(gboxes.gord_pce[200].n, 0);
}

TEST_F(ScreenFixture, RightClickTurnsThePieceUnderThePointerOnly) {
    gpuzzle.gpiece[5].a = 3;
    point_at(105, 40);
    gloop.gright_click = 1;
    box1();
    EXPECT_EQ(gpuzzle.gpiece[5].a, 0);
    EXPECT_EQ(gloop.gright_click, 0);

    point_at(400, 400);
    gloop.gright_click = 1;
    box1();
    for (int32_t p = 1; p <= 6; p++) EXPECT_EQ(gpuzzle.gpiece[p].a, 0) << p;
}

// In the order area the later of two overlapping pieces lies on top and is taken; in a
// crowded strip the earlier one is taken, although it is drawn underneath.
TEST(BoxScreenOverlap, OrderAreaTakesTheTopPieceStripTheEarlierOne) {
    fresh_game();
    for (int32_t p = 1; p <= 22; p++) piece(p, 40, 40);
    gboxes.gord_pce[1] = pce_type{1, 200, 200};
    gboxes.gord_pce[2] = pce_type{2, 220, 200};
    gboxes.gord_pce_n = 2;
    point_at(210, 200);
    ASSERT_EQ(box_which(), 1);
    EXPECT_EQ(box_list(1), std::vector<int32_t>({2}));

    for (int32_t p = 3; p <= 22; p++) into_box(1, p);   // 21 pieces: step 689 / 21 = 32 < 40
    box_display();
    point_at(105 + 32 + 10, 40);   // over the second and third entries
    ASSERT_EQ(box_which(), 1);
    EXPECT_EQ(gpuzzle.gpiece[3].box, 0);
    EXPECT_EQ(gpuzzle.gpiece[4].box, 1);
}

// The label's face takes the box's colour inside a black frame; pieces are clipped to
// the strip and to the order area below it.
TEST(BoxScreenDrawing, LabelColourAndClipping) {
    fresh_game();
    gshell.gred = 10; gshell.green = 20; gshell.gblue = 30;
    for (int32_t p = 1; p <= 2; p++) piece(p, 40, 40);
    gboxes.gbox = 3;
    into_box(3, 1);
    gboxes.gord_pce[1] = pce_type{2, 400, 80};   // reaches up to y = 60, above the order area
    gboxes.gord_pce_n = 1;
    box_display();
    EXPECT_EQ(frame_pixel(3, 5), 0x000000u);
    EXPECT_EQ(frame_pixel(66, 34), 0x800000u);
    EXPECT_EQ(frame_pixel(105, 40), 0x808080u);   // the boxed piece in the strip
    EXPECT_EQ(frame_pixel(105, 59), 0x808080u);   // its last row inside the strip
    EXPECT_EQ(frame_pixel(105, 69), 0x0A141Eu);   // clipped below y = 11 + 58
    EXPECT_EQ(frame_pixel(400, 77), 0x808080u);   // the order piece's top row in the area
    EXPECT_EQ(frame_pixel(400, 76), 0x0A141Eu);   // clipped above it
}

// The box keys and the table keys as the loop routes them.
TEST(BoxesKeys, TableAndBoxScreenKeysThroughTheLoop) {
    fresh_game();
    for (int32_t p = 1; p <= 4; p++) piece(p);
    into_box(3, 1);
    into_box(3, 2);
    gpuzzle.gpiece[2].gp = 5;
    gpuzzle.gpiece[5].gp = 5;   // piece 2 was joined while in box 3
    gboxes.gbox = 3;
    gloop.gstate = "jigsaw";
    gpuzzle.gpiece[1].visible = 0;
    auto run = [](std::deque<Event> script) {
        script_events(script);
        try {
            main_loop();
        } catch (const ProgramEnd&) {
        }
    };
    run({key('B'), key('2'), key(KEY_RIGHT)});
    EXPECT_EQ(gloop.gstate, "box");
    EXPECT_EQ(gboxes.gbox, 3);                                   // 2, then Right to 3
    EXPECT_EQ(box_list(3), std::vector<int32_t>({1}));    // joined piece dropped
    EXPECT_EQ(gboxes.gord_pce_n, 2);                             // pieces 3 and 4 offered

    run({key(KEY_ESCAPE)});
    EXPECT_EQ(gloop.gstate, "jigsaw");                          // back to the table, asking
    EXPECT_EQ(gloop.gpop, "X");
    EXPECT_EQ(gpuzzle.gbox_vis[3], 1);
    EXPECT_EQ(gpuzzle.gpiece[1].visible, 1);

    run({key('3')});
    EXPECT_EQ(gpuzzle.gbox_vis[3], 0);
    EXPECT_EQ(gpuzzle.gpiece[1].visible, 0);
    EXPECT_EQ(gpuzzle.gpiece[2].visible, 1);                      // joined: goes with its group
}

// B on the table lays out one order list: the same as one ord_init from the same seed.
TEST(BoxesKeys, BOnTheTableLaysOutTheOrderListOnce) {
    fresh_game();
    for (int32_t p = 1; p <= 40; p++) piece(p);
    gloop.gstate = "jigsaw";
    seed_rnd(7);
    script_events({key('B')});
    try {
        main_loop();
    } catch (const ProgramEnd&) {
    }
    ASSERT_EQ(gloop.gstate, "box");
    std::vector<pce_type> by_key(gboxes.gord_pce + 1, gboxes.gord_pce + 1 + gboxes.gord_pce_n);
    seed_rnd(7);
    ord_init();
    ASSERT_EQ((int32_t)by_key.size(), gboxes.gord_pce_n);
    for (int32_t i = 1; i <= gboxes.gord_pce_n; i++) EXPECT_EQ(by_key[i - 1].n, gboxes.gord_pce[i].n) << i;
}

// ---- colour sorting and emptying --------------------------------------------------------

struct MatchCase {
    int32_t intensity;
    float complexity;
    bool goes_in;
};

class ColourMatch : public ::testing::TestWithParam<MatchCase> {};

// A plain sample of intensity 200 admits intensities within 19 and colour spreads
// below 20.
TEST_P(ColourMatch, CandidateGoesInOnlyWhenCloseInBothMeasures) {
    const MatchCase& c = GetParam();
    fresh_game();
    piece(1);
    piece(2);
    gpuzzle.gpiece[1].intensity = 200;
    gpuzzle.gpiece[1].complexity = 0.0f;
    gpuzzle.gpiece[2].intensity = c.intensity;
    gpuzzle.gpiece[2].complexity = c.complexity;
    into_box(1, 1);
    ord_init();
    colour_match();
    EXPECT_EQ(gboxes.glimit, 20);
    EXPECT_EQ(gpuzzle.gpiece[2].box, c.goes_in ? 1 : 0);
    EXPECT_EQ(gboxes.gbox_pce_n[1], c.goes_in ? 2 : 1);
    EXPECT_EQ(gboxes.gord_pce_n, c.goes_in ? 0 : 1);   // the order list is rebuilt
}

INSTANTIATE_TEST_SUITE_P(AroundIntensity200, ColourMatch,
                         ::testing::Values(MatchCase{219, 19.9f, true}, MatchCase{181, 0.0f, true},
                                           MatchCase{220, 0.0f, false}, MatchCase{180, 0.0f, false},
                                           MatchCase{200, 20.0f, false}, MatchCase{200, NAN, false}));

TEST(ColourMatchRuns, ToleranceWidensWithTheSampleAndASecondRunAddsNothing) {
    fresh_game();
    for (int32_t p = 1; p <= 6; p++) piece(p);
    const int32_t INTENSITY[7] = {0, 100, 149, 51, 150, 140, 100};
    const float SPREAD[7] = {0, 25.0f, 25.0f, 44.9f, 25.0f, 5.0f, 45.0f};
    for (int32_t p = 1; p <= 6; p++) {
        gpuzzle.gpiece[p].intensity = INTENSITY[p];
        gpuzzle.gpiece[p].complexity = SPREAD[p];
    }
    gpuzzle.gpiece[5].edge = 1;   // a border piece is never a candidate
    into_box(1, 1);
    ord_init();
    colour_match();
    EXPECT_EQ(gboxes.glimit, 50);
    std::vector<int32_t> got = box_list(1);
    std::sort(got.begin() + 1, got.end());
    EXPECT_EQ(got, std::vector<int32_t>({1, 2, 3}));

    colour_match();
    EXPECT_EQ(gboxes.gbox_pce_n[1], 3);
    EXPECT_EQ(gboxes.gord_pce_n, 2);
}

TEST(ColourMatchRuns, SampleWithoutASpreadMeasureTakesNothing) {
    fresh_game();
    piece(1);
    piece(2);
    gpuzzle.gpiece[1].complexity = NAN;
    into_box(1, 1);
    ord_init();
    colour_match();
    EXPECT_EQ(gboxes.gbox_pce_n[1], 1);
    EXPECT_EQ(gpuzzle.gpiece[2].box, 0);
}

TEST(ColourMatchRuns, EmptyBoxChangesNothing) {
    fresh_game();
    piece(1);
    ord_init();
    gboxes.glimit = 77;
    colour_match();
    EXPECT_EQ(gboxes.glimit, 77);
    EXPECT_EQ(gboxes.gbox_pce_n[1], 0);
    EXPECT_EQ(gboxes.gord_pce_n, 1);
    EXPECT_EQ(gboxes.gord_pce[1].n, 1);
}

TEST(ClearBox, EmptiesOnlyTheCurrentBoxAndGivesItsInnerLoosePiecesBack) {
    fresh_game();
    for (int32_t p = 1; p <= 6; p++) piece(p);
    into_box(2, 1);
    into_box(2, 2);
    gpuzzle.gpiece[2].visible = 0;
    into_box(2, 3);
    gpuzzle.gpiece[3].edge = 1;
    gpuzzle.gpiece[4].box = 2;   // joined after it went in: already off the list
    gpuzzle.gpiece[4].gp = 1;
    into_box(1, 5);
    gboxes.gbox = 2;
    clear_box();
    EXPECT_EQ(gboxes.gbox_pce_n[2], 0);
    EXPECT_EQ(gboxes.gbox_pce[2][1].n, 0);
    for (int32_t p = 1; p <= 4; p++) EXPECT_EQ(gpuzzle.gpiece[p].box, 0) << p;
    EXPECT_EQ(gpuzzle.gpiece[2].visible, 0);
    EXPECT_EQ(box_list(1), std::vector<int32_t>({5}));
    EXPECT_EQ(gpuzzle.gpiece[5].box, 1);
    std::set<int32_t> offered;
    for (int32_t i = 1; i <= gboxes.gord_pce_n; i++) offered.insert(gboxes.gord_pce[i].n);
    EXPECT_EQ(offered, std::set<int32_t>({1, 2, 6}));
}

}  // namespace
