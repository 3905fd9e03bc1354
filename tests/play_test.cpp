// SPDX-License-Identifier: GPL-3.0-or-later
// Playing at the table: picking up by the exact shape, carrying, dropping and joining,
// quarter turns and the unrotate command; then one game on the real loop, from the first
// pick-up to the replay of the finished picture.
//
// The unit tests use a grid puzzle made in memory: pieces 50 x 50 with 12-pixel
// transparent corners, homes 50 pixels apart from (100, 100), lying far apart until a
// test places them. Without images/white.bmp the pointer is a one-pixel marker.
#include <gtest/gtest.h>

#include <deque>

#include "anim/anim.h"
#include "app/loop.h"
#include "app/startup.h"
#include "boxes/boxes.h"
#include "platform/audio.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/sound.h"
#include "shell/state.h"
#include "table/join.h"
#include "table/pickup.h"
#include "table/rotate.h"
#include "table/table.h"
#include "test_support.h"

namespace {

const int32_t SIDE = 50, CORNER = 12, STEP = 50;

// A SIDE x SIDE piece of one colour whose four CORNER x CORNER corners are transparent.
Image* cornered_image(uint32_t rgb) {
    PixelMap* pm = create_pixmap(SIDE, SIDE);
    for (int32_t y = 0; y < SIDE; y++)
        for (int32_t x = 0; x < SIDE; x++) {
            bool corner = (x < CORNER || x >= SIDE - CORNER) && (y < CORNER || y >= SIDE - CORNER);
            if (!corner) write_pixel(pm, x, y, 0xFF000000u | rgb);
        }
    Image* img = image_from_pixmap(pm, IMG_MASK);
    free_pixmap(pm);
    mid_handle(img);
    return img;
}

// A rows x cols puzzle as the loader leaves it, then every piece laid out of reach of
// its neighbours, upright and loose.
void grid(int32_t rows, int32_t cols) {
    fresh_game();
    table_reset();
    gpuzzle.gnr = rows;
    gpuzzle.gnc = cols;
    gpuzzle.gtot = rows * cols;
    for (int32_t r = 1; r <= rows; r++)
        for (int32_t c = 1; c <= cols; c++) {
            int32_t n = num(r, c);
            piece_type& p = gpuzzle.gpiece[n];
            p.img = cornered_image(0x101010u * (uint32_t)n);
            p.wd = p.ht = SIDE;
            p.x0 = 100 + STEP * (c - 1);
            p.y0 = 100 + STEP * (r - 1);
            p.x = 3 * p.x0;
            p.y = 3 * p.y0;
            p.visible = 1;
            gpuzzle.gz[n] = n;
        }
    grid_wire_all();
}

void place(int32_t n, int32_t x, int32_t y, int32_t a = 0) {
    gpuzzle.gpiece[n].x = x;
    gpuzzle.gpiece[n].y = y;
    gpuzzle.gpiece[n].a = a;
}

// The pieces join group g, laid out around the first one as align lays them.
void group(int32_t g, std::initializer_list<int32_t> members) {
    for (int32_t m : members) gpuzzle.gpiece[m].gp = g;
    align(*members.begin());
}

void left_click_at(int32_t x, int32_t y) {
    point_at(x, y);
    gloop.gleft_click = 1;
    jigsaw_left_click();
}

void right_click_at(int32_t x, int32_t y) {
    point_at(x, y);
    gloop.gright_click = 1;
    rotate_step();
}

// Puts piece gmov down, as jigsaw does with the next left click.
void drop() {
    process();
    gtable.gmov = 0;
}

// Tenths of a second of 8 kHz 16-bit mono silence.
std::string silence_wav(int32_t tenths) {
    uint32_t data = (uint32_t)tenths * 800 * 2;
    auto u32 = [](uint32_t v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{(char)v, (char)(v >> 8)}; };
    return "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) +
           u16(16) + "data" + u32(data) + std::string(data, '\0');
}

// Counts the sounds started by a call: channel numbers only grow, so two probes round
// the call tell how many playbacks it began.
struct SoundCounter {
    TempDir dir;
    Sound* probe = nullptr;
    SoundCounter() {
        create_dir(dir / "sounds");
        write_file(dir / "sounds/click.wav", silence_wav(1));
        gshell.gdata = dir.path + "/";
        probe = load_sound(dir / "sounds/click.wav");
    }
    ~SoundCounter() {
        sound_reset();
        free_sound(probe);
    }
    template <class F>
    int32_t count(F call) {
        int32_t before = play_sound(probe);
        call();
        return play_sound(probe) - before - 1;
    }
};

}  // namespace

// ---- picking up ---------------------------------------------------------------------

// Piece 5 at (100, 100) lies under piece 6 at (140, 120): the top-left corner of 6 is
// transparent over the body of 5.
struct HitCase { const char* what; int32_t x, y; bool hide6; int32_t taken; };
class PickUp : public ::testing::TestWithParam<HitCase> {};

TEST_P(PickUp, TopmostOpaquePieceUnderThePointerIsTaken) {
    const HitCase& k = GetParam();
    grid(3, 4);
    place(5, 100, 100);
    place(6, 140, 120);
    gpuzzle.gpiece[6].visible = k.hide6 ? 0 : 1;
    gtable.gtidy.k = 9;
    left_click_at(k.x, k.y);
    EXPECT_EQ(gtable.gmov, k.taken);
    EXPECT_EQ(gloop.gleft_click, k.taken == 0 ? 1 : 0);   // a click on nothing stays pending
    EXPECT_EQ(gtable.gtidy.k, k.taken == 0 ? 9 : 0);
    if (k.taken != 0) {
        EXPECT_EQ(gpuzzle.gz[gpuzzle.gtot], k.taken);
    }
}

INSTANTIATE_TEST_SUITE_P(Play, PickUp,
                         ::testing::Values(HitCase{"TransparentCornerOverLowerPiece", 118, 100, false, 5},
                                           HitCase{"OpaqueTopPiece", 130, 110, false, 6},
                                           HitCase{"EmptyTable", 300, 30, false, 0},
                                           HitCase{"TransparentCornerOverEmptyTable", 116, 140, false, 0},
                                           HitCase{"HiddenPieceOnTop", 150, 130, true, 0},
                                           HitCase{"HiddenPieceOverVisible", 120, 110, true, 5}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Play, TurnedPieceIsHitInItsTurnedShape) {
    grid(1, 2);
    PixelMap* pm = create_pixmap(20, 60);   // a tall bar, lying flat after a quarter turn
    for (int32_t y = 0; y < 60; y++)
        for (int32_t x = 0; x < 20; x++) write_pixel(pm, x, y, 0xFFFF0000u);
    free_image(gpuzzle.gpiece[1].img);
    gpuzzle.gpiece[1].img = image_from_pixmap(pm, IMG_MASK);
    free_pixmap(pm);
    mid_handle(gpuzzle.gpiece[1].img);
    place(1, 400, 300, 1);
    place(2, 700, 500);
    point_at(425, 300);
    EXPECT_EQ(which(), 1);
    point_at(400, 325);
    EXPECT_EQ(which(), 0);
}

TEST(Play, PickingUpOneMemberRaisesTheGroupInNumberOrder) {
    grid(3, 4);
    for (int32_t i = 1; i <= gpuzzle.gtot; i++) gpuzzle.gz[i] = gpuzzle.gtot + 1 - i;   // 12 at the bottom, 1 on top
    place(9, 300, 300, 3);
    group(3, {9, 2, 5});
    left_click_at(gpuzzle.gpiece[5].x, gpuzzle.gpiece[5].y);
    ASSERT_EQ(gtable.gmov, 5);                                         // the clicked piece is carried
    EXPECT_EQ(gpuzzle.gz[gpuzzle.gtot - 2], 2);
    EXPECT_EQ(gpuzzle.gz[gpuzzle.gtot - 1], 5);
    EXPECT_EQ(gpuzzle.gz[gpuzzle.gtot], 9);
    const int32_t rest[] = {12, 11, 10, 8, 7, 6, 4, 3, 1};      // the others keep their order
    for (int32_t i = 0; i < 9; i++) EXPECT_EQ(gpuzzle.gz[i + 1], rest[i]) << "slot " << i + 1;
}

TEST(Play, CarriedPieceKeepsItsGripAndTheGroupFollowsTurned) {
    grid(3, 4);
    place(1, 100, 100, 1);
    group(4, {1, 2});
    left_click_at(110, 95);
    ASSERT_EQ(gtable.gmov, 1);
    EXPECT_EQ(gtable.gmdx, 10);
    EXPECT_EQ(gtable.gmdy, -5);
    point_at(300, 200);
    carry_step();
    EXPECT_EQ(gpuzzle.gpiece[1].x, 290);
    EXPECT_EQ(gpuzzle.gpiece[1].y, 205);
    EXPECT_EQ(gpuzzle.gpiece[2].x, 290);        // east of 1, turned a quarter: below it
    EXPECT_EQ(gpuzzle.gpiece[2].y, 255);
}

TEST(Play, FinishedPuzzleCannotBeTakenApart) {
    grid(2, 2);
    place(1, 200, 200);
    group(1, {1, 2, 3, 4});
    left_click_at(250, 250);
    EXPECT_EQ(gtable.gmov, 0);
    EXPECT_EQ(gloop.gleft_click, 1);
    gpuzzle.gpiece[1].a = 1;                     // the same group turned is not finished
    align(1);
    left_click_at(gpuzzle.gpiece[4].x, gpuzzle.gpiece[4].y);
    EXPECT_EQ(gtable.gmov, 4);
}

struct RectCase { int32_t x, y; int32_t inside; };
class PointerRect : public ::testing::TestWithParam<RectCase> {};

TEST_P(PointerRect, BordersBelongToTheRectangle) {
    fresh_game();
    const RectCase& k = GetParam();
    move_pointer(k.x, k.y);
    EXPECT_EQ(mouse_in(10, 20, 30, 40), k.inside);
    gloop.gmx = k.x;
    gloop.gmy = k.y;
    move_pointer(500, 500);
    EXPECT_EQ(mouse_loc(10, 20, 30, 40), k.inside);
}

INSTANTIATE_TEST_SUITE_P(Play, PointerRect,
                         ::testing::Values(RectCase{10, 20, 1}, RectCase{30, 40, 1}, RectCase{20, 30, 1},
                                           RectCase{9, 30, 0}, RectCase{31, 30, 0}, RectCase{20, 19, 0},
                                           RectCase{20, 41, 0}));

// ---- dropping and joining -------------------------------------------------------------

// Piece 2 is dropped beside loose piece 1 at (100, 100), off its exact place by (dx, dy).
struct DropCase { const char* what; int32_t dx, dy, a1; bool hide1; bool joins; };
class Drop : public ::testing::TestWithParam<DropCase> {};

TEST_P(Drop, NeighbourWithinNinePixelsJoinsAndIsPulledIntoPlace) {
    const DropCase& k = GetParam();
    grid(3, 4);
    gpuzzle.gp_curr = 6;
    place(1, 100, 100, k.a1);
    gpuzzle.gpiece[1].visible = k.hide1 ? 0 : 1;
    place(2, 150 + k.dx, 100 + k.dy);
    gtable.gmov = 2;
    drop();
    if (!k.joins) {
        EXPECT_EQ(gpuzzle.gpiece[1].gp, 0);
        EXPECT_EQ(gpuzzle.gpiece[2].gp, 0);
        EXPECT_EQ(gpuzzle.gp_curr, 6);
        EXPECT_EQ(gpuzzle.gpiece[1].x, 100);
        return;
    }
    EXPECT_EQ(gpuzzle.gpiece[1].gp, 7);
    EXPECT_EQ(gpuzzle.gpiece[2].gp, 7);
    EXPECT_EQ(gpuzzle.gp_curr, 7);
    EXPECT_EQ(gpuzzle.gpiece[2].x, 150 + k.dx);     // the dropped piece stays where it was put
    EXPECT_EQ(gpuzzle.gpiece[1].x, 100 + k.dx);     // its neighbour moves onto it
    EXPECT_EQ(gpuzzle.gpiece[1].y, 100 + k.dy);
}

INSTANTIATE_TEST_SUITE_P(Play, Drop,
                         ::testing::Values(DropCase{"NinePixelsRight", 9, 0, 0, false, true},
                                           DropCase{"NinePixelsBothWays", -9, 9, 0, false, true},
                                           DropCase{"TenPixelsRight", 10, 0, 0, false, false},
                                           DropCase{"TenPixelsUp", 0, -10, 0, false, false},
                                           DropCase{"NeighbourTurned", 0, 0, 1, false, false},
                                           DropCase{"NeighbourHidden", 0, 0, 0, true, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Play, LoosePieceBetweenTwoGroupsMergesAllThreeWithOneClickEach) {
    grid(3, 4);
    SoundCounter sounds;
    gshell.gsound = 1;
    place(1, 200, 200);
    group(3, {1});
    place(3, 300, 200);
    group(5, {3, 4, 7});
    gpuzzle.gp_curr = 5;
    place(2, 252, 197);
    gtable.gmov = 2;
    EXPECT_EQ(sounds.count(drop), 2);
    for (int32_t p : {1, 2, 3, 4, 7}) EXPECT_EQ(gpuzzle.gpiece[p].gp, 6) << "piece " << p;
    EXPECT_EQ(gpuzzle.gp_curr, 6);
    EXPECT_EQ(gpuzzle.gpiece[3].x, 302);
    EXPECT_EQ(gpuzzle.gpiece[7].y, 247);
    EXPECT_EQ(gpuzzle.gpiece[1].x, 202);
}

TEST(Play, GroupDropJoinsEveryMembersNeighboursAndSoundsPerBorder) {
    grid(3, 4);
    SoundCounter sounds;
    gshell.gsound = 1;
    place(5, 100, 150);                     // 5 and 6 lie loose under where 1 and 2 will land
    place(6, 150, 150);
    place(2, 153, 99);
    group(2, {2, 1});
    gpuzzle.gp_curr = 2;
    gtable.gmov = 2;
    EXPECT_EQ(sounds.count(drop), 2);       // 1 borders 5, 2 borders 6
    for (int32_t p : {1, 2, 5, 6}) EXPECT_EQ(gpuzzle.gpiece[p].gp, 3) << "piece " << p;
    EXPECT_EQ(gpuzzle.gpiece[6].x, 153);
    EXPECT_EQ(gpuzzle.gpiece[5].y, 149);
    EXPECT_EQ(gpuzzle.gpiece[3].gp, 0);

    gshell.gsound = 0;
    place(3, 203, 99);
    gtable.gmov = 3;
    EXPECT_EQ(sounds.count(drop), 0);       // joins, silently
    EXPECT_EQ(gpuzzle.gpiece[3].gp, 4);
}

TEST(Play, EdgeMarkSpreadsToAnInnerPieceJoinedToTheBorder) {
    grid(3, 4);
    place(2, 150, 100);
    place(6, 150, 150);                     // inner piece, right under 2
    ASSERT_EQ(gpuzzle.gpiece[6].edge, 0);
    gtable.gmov = 6;
    drop();
    EXPECT_EQ(gpuzzle.gpiece[6].gp, 1);
    EXPECT_EQ(gpuzzle.gpiece[6].edge, 1);

    gtable.gmov = 7;                               // a drop that joins nothing still marks nothing new
    drop();
    EXPECT_EQ(gpuzzle.gpiece[7].edge, 0);
    EXPECT_EQ(gpuzzle.gp_curr, 1);
}

// ---- turning ------------------------------------------------------------------------

TEST(Play, FourRightClicksBringAPieceBackAndEmptyTableTurnsNothing) {
    grid(1, 2);
    place(1, 300, 300, 2);
    const int32_t after[] = {3, 0, 1, 2};
    for (int32_t a : after) {
        right_click_at(300, 300);
        EXPECT_EQ(gpuzzle.gpiece[1].a, a);
    }
    right_click_at(500, 500);
    EXPECT_EQ(gloop.gright_click, 0);
    point_at(300, 300);                     // a later move over the piece turns nothing
    jigsaw();
    EXPECT_EQ(gpuzzle.gpiece[1].a, 2);
}

TEST(Play, GroupTurnsAboutTheClickedPiece) {
    grid(3, 4);
    place(1, 100, 100);
    group(1, {1, 2});
    right_click_at(100, 100);
    EXPECT_EQ(gpuzzle.gpiece[1].a, 1);
    EXPECT_EQ(gpuzzle.gpiece[2].a, 1);
    EXPECT_EQ(gpuzzle.gpiece[1].x, 100);
    EXPECT_EQ(gpuzzle.gpiece[1].y, 100);
    EXPECT_EQ(gpuzzle.gpiece[2].x, 100);
    EXPECT_EQ(gpuzzle.gpiece[2].y, 150);
}

TEST(Play, RightClickWhileCarryingTurnsTheCarriedGroupAboutTheCarriedPiece) {
    grid(3, 4);
    place(2, 400, 300);
    group(1, {2, 1});
    place(7, 600, 500);
    gtable.gmov = 2;
    right_click_at(600, 500);               // over another piece: the carried one turns
    EXPECT_EQ(gpuzzle.gpiece[7].a, 0);
    EXPECT_EQ(gpuzzle.gpiece[2].a, 1);
    EXPECT_EQ(gpuzzle.gpiece[2].x, 400);
    EXPECT_EQ(gpuzzle.gpiece[1].x, 400);            // west of 2, turned: above it
    EXPECT_EQ(gpuzzle.gpiece[1].y, 250);
}

// ---- unrotate -----------------------------------------------------------------------

TEST(Play, LShapedGroupTurnsUprightAboutItsMiddleMember) {
    grid(3, 4);
    place(1, 300, 300, 2);
    group(4, {1, 2, 5});
    unrotate_gp(4);
    EXPECT_EQ(gpuzzle.gpiece[1].x, 300);
    EXPECT_EQ(gpuzzle.gpiece[1].y, 300);
    EXPECT_EQ(gpuzzle.gpiece[2].x, 350);
    EXPECT_EQ(gpuzzle.gpiece[5].y, 350);
    for (int32_t p : {1, 2, 5}) EXPECT_EQ(gpuzzle.gpiece[p].a, 0);
}

TEST(Play, LShapedGroupBorrowsTheMiddlePieceAndGivesItBack) {
    grid(3, 4);
    place(1, 600, 500, 3);
    gpuzzle.gpiece[1].gp = 9;
    place(2, 300, 300, 1);
    group(4, {2, 5, 6});
    unrotate_gp(4);
    // Piece 1 would lie 50 above piece 2 in the turned group: the pivot is (300, 250).
    EXPECT_EQ(gpuzzle.gpiece[2].x, 350);
    EXPECT_EQ(gpuzzle.gpiece[2].y, 250);
    EXPECT_EQ(gpuzzle.gpiece[5].x, 300);
    EXPECT_EQ(gpuzzle.gpiece[5].y, 300);
    EXPECT_EQ(gpuzzle.gpiece[6].x, 350);
    for (int32_t p : {2, 5, 6}) EXPECT_EQ(gpuzzle.gpiece[p].a, 0);
    EXPECT_EQ(gpuzzle.gpiece[1].x, 600);
    EXPECT_EQ(gpuzzle.gpiece[1].y, 500);
    EXPECT_EQ(gpuzzle.gpiece[1].a, 3);
    EXPECT_EQ(gpuzzle.gpiece[1].gp, 9);
}

// The group {1, 2} turns about piece 1, its middle; a middle off the play area comes
// back 20 pixels inside the edge it lay beyond.
struct PullCase { int32_t x, y, to_x, to_y; };
class PullBack : public ::testing::TestWithParam<PullCase> {};

TEST_P(PullBack, MiddleOffThePlayAreaIsPulledBack) {
    const PullCase& k = GetParam();
    grid(3, 4);
    place(1, k.x, k.y, 1);
    group(2, {1, 2});
    unrotate_gp(2);
    EXPECT_EQ(gpuzzle.gpiece[1].x, k.to_x);
    EXPECT_EQ(gpuzzle.gpiece[1].y, k.to_y);
    EXPECT_EQ(gpuzzle.gpiece[2].x, k.to_x + 50);
    EXPECT_EQ(gpuzzle.gpiece[2].a, 0);
}

INSTANTIATE_TEST_SUITE_P(Play, PullBack,
                         ::testing::Values(PullCase{-30, 300, 20, 300}, PullCase{801, 300, 780, 300},
                                           PullCase{400, -1, 400, 20}, PullCase{400, 700, 400, 580},
                                           PullCase{0, 600, 0, 600}, PullCase{800, 0, 800, 0},
                                           PullCase{900, 700, 780, 580}));

// Group {1, 2} turned, loose pieces 4, 7 and 12 turned, piece 7 hidden in box 2.
void turned_table() {
    grid(3, 4);
    place(1, 200, 200, 1);
    group(1, {1, 2});
    gpuzzle.gpiece[4].a = 2;
    gpuzzle.gpiece[7].a = 1;
    gpuzzle.gpiece[12].a = 3;
    gpuzzle.gpiece[7].visible = 0;
    gpuzzle.gpiece[7].box = 2;
    gtable.gunrotate_state = 1;
}

TEST(Play, UnrotateStraightensGroupsThenOneLoosePiecePerPass) {
    turned_table();
    unrotate();
    EXPECT_EQ(gtable.gunrotate_state, 2);
    EXPECT_EQ(gpuzzle.gpiece[2].a, 0);
    EXPECT_EQ(gpuzzle.gpiece[2].x, 250);
    EXPECT_EQ(gpuzzle.gpiece[7].visible, 1);
    EXPECT_EQ(gpuzzle.gbox_vis[2], 1);
    EXPECT_EQ(gpuzzle.group_vis, 1);
    EXPECT_EQ(gpuzzle.gorphan_vis, 1);
    // One loose piece per pass, in number order; the last piece ends stage 2.
    const int32_t upright[] = {4, 7, 12};
    for (int32_t p : upright) {
        EXPECT_NE(gpuzzle.gpiece[p].a, 0);
        unrotate();
        EXPECT_EQ(gpuzzle.gpiece[p].a, 0) << "piece " << p;
    }
    for (int32_t p : {4, 7, 12}) EXPECT_EQ(gpuzzle.gpiece[p].x, 3 * gpuzzle.gpiece[p].x0);   // turned in place
    EXPECT_EQ(gtable.gunrotate_state, 3);
    unrotate();
    EXPECT_EQ(gtable.gunrotate_state, 4);
}

TEST(Play, ClickDuringUnrotateStraightensEverythingLeftAtOnce) {
    turned_table();
    unrotate();
    unrotate();
    ASSERT_EQ(gpuzzle.gpiece[4].a, 0);
    ASSERT_NE(gpuzzle.gpiece[7].a, 0);
    gloop.gleft_click = 1;
    unrotate();
    EXPECT_EQ(gloop.gleft_click, 0);
    EXPECT_EQ(gtable.gunrotate_state, 4);
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) EXPECT_EQ(gpuzzle.gpiece[p].a, 0) << "piece " << p;
}

// ---- one game on the real loop -------------------------------------------------------

namespace {

using Script = std::deque<Event>;

// The 2 x 2 "0000quill" of the test support: 40 x 30 pieces, homes 40 and 30 apart.
const uint32_t* const QUILL_RGB = FIXTURE_RGB;

void make_quill(const std::string& data) {
    write_fixture_quill(data);
    write_png(data + "images/white.bmp", filled(2, 2, 0xFFFFFF));
    write_file(data + "sounds/music.ogg", silence_wav(50));
    write_file(data + "sounds/click.wav", silence_wav(1));
}

class PlayLoop : public ::testing::Test {
protected:
    TempDir dir;
    std::string old_home = get_env("HOME");

    void SetUp() override {
        fresh_game();
        table_reset();
        setenv("HOME", (dir / "home").c_str(), 1);
        create_dir(dir / "home");
        make_quill(dir / "data/");
        start_up_scripted(dir / "data/", dir / "Shared");
        ganim.ganim_clock = stepping_clock;
    }
    void TearDown() override {
        setenv("HOME", old_home.c_str(), 1);
        script_events({});
    }
    void run(const Script& script) { run_main_loop(script); }
};

Event move(int32_t x, int32_t y) { return Event{EV_MOUSE_MOVE, 0, x, y}; }
Event button(int32_t b) { return Event{EV_MOUSE_DOWN, b, 0, 0}; }

}  // namespace

TEST_F(PlayLoop, PickCarryTurnDropAndJoinFinishesThePuzzleAndReplaysOnce) {
    run({tick(), button(1), tick()});                 // the start animation cut short: solved
    ASSERT_EQ(gloop.gstate, "jigsaw");
    // Piece 2 taken off the picture, lying turned three quarters; a fresh puzzle's state.
    gpuzzle.gpiece[2].gp = 0;
    place(2, 600, 100, 3);
    gloop.gfinale = 0;

    run({move(605, 102), tick(), button(1), tick()});
    ASSERT_EQ(gtable.gmov, 2);
    EXPECT_EQ(gpuzzle.gz[gpuzzle.gtot], 2);
    run({move(505, 202), tick(), tick()});
    EXPECT_EQ(gpuzzle.gpiece[2].x, 500);                      // the grip offset (5, 2) is kept
    EXPECT_EQ(gpuzzle.gpiece[2].y, 200);
    EXPECT_EQ(frame_pixel(500, 200), QUILL_RGB[2]);   // drawn where the pointer is

    run({button(2), tick()});                         // turned while carried, upright now
    EXPECT_EQ(gpuzzle.gpiece[2].a, 0);
    EXPECT_EQ(gtable.gmov, 2);
    EXPECT_EQ(gpuzzle.gpiece[2].x, 500);

    // Home is (420, 285): dropped 6 right and 4 low, it joins the rest of the picture,
    // and the finished picture is scattered again in the same pass for the replay.
    run({move(431, 291), tick()});
    EXPECT_EQ(gpuzzle.gpiece[2].x, 426);
    EXPECT_EQ(gloop.gstate, "jigsaw");
    run({button(1), tick()});
    EXPECT_EQ(gtable.gmov, 0);
    EXPECT_EQ(gloop.gstate, "anim");
    EXPECT_EQ(gloop.gfinale, 1);
    EXPECT_TRUE(channel_playing(gshell.gmusic_chn));

    Script rest(600, tick());
    run(rest);
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(complete(), 1);
    int32_t x1 = gpuzzle.gpiece[1].x;
    run(rest);                                        // solved, and no second replay
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gpuzzle.gpiece[1].x, x1);
    EXPECT_EQ(ganim.ganim_state, 4);
}
