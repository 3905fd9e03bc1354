// SPDX-License-Identifier: GPL-3.0-or-later
// The table commands (T, J, V, M, Z, E, G, O), restarting a puzzle, and the celebration
// text written in sparks.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "anim/anim.h"
#include "anim/flash.h"
#include "anim/state.h"
#include "app/loop.h"
#include "boxes/boxes.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/reload.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/commands.h"
#include "table/join.h"
#include "table/state.h"
#include "test_support.h"

namespace {

using Pos = std::pair<int32_t, int32_t>;

// A rows x cols puzzle of w x h pieces on cells of the same size, with its neighbours
// and border marks, every piece loose, upright, shown and lying at home. The default
// size is one the fixed spacing of the layouts was made for (at most 56 pixels).
void grid(int32_t rows, int32_t cols, int32_t w = 56, int32_t h = 50) {
    gpuzzle.gnr = rows; gpuzzle.gnc = cols; gpuzzle.gtot = rows * cols;
    for (int32_t r = 1; r <= rows; r++)
        for (int32_t c = 1; c <= cols; c++) {
            piece_type& p = gpuzzle.gpiece[num(r, c)];
            p.wd = w; p.ht = h;
            p.x0 = 100 + w * c; p.y0 = 100 + h * r;
            p.x = p.x0; p.y = p.y0;
            p.visible = 1;
            gpuzzle.gz[num(r, c)] = num(r, c);
        }
    grid_wire_all();
}

// How many pieces lie at each place.
std::map<Pos, int32_t> places() {
    std::map<Pos, int32_t> m;
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) m[{gpuzzle.gpiece[p].x, gpuzzle.gpiece[p].y}]++;
    return m;
}

// The key T with the pointer at (x, y).
void tidy_at(int32_t x, int32_t y) {
    point_at(x, y);
    gloop.gmx = -1;
    tidy();
}

}  // namespace

// ---- tidy -----------------------------------------------------------------------------

TEST(Tidy, CentreRowsOf56PixelPiecesOverflowOntoOnePileBesideTheLastPiece) {
    fresh_game();
    grid(5, 8);                                         // 40 pieces, 56 wide
    tidy_at(400, 300);
    std::map<Pos, int32_t> at = places();
    for (int32_t y : {179, 237, 295, 353, 411})
        for (int32_t x : {229, 287, 345, 403, 461, 519, 577}) EXPECT_EQ((at[{x, y}]), 1) << x << "," << y;
    EXPECT_EQ((at[{587, 421}]), 5);                     // the 36th piece and all after it
    EXPECT_EQ(at.size(), 36u);
    EXPECT_EQ(gtable.gtidy.k, 5);
    EXPECT_EQ(gtable.gtidy.x, 587);
    EXPECT_EQ(gtable.gtidy.y, 421);
}

namespace {
struct ZoneCase {
    const char* what;
    int32_t px, py;
    std::vector<Pos> first_two;   // where two 56 x 50 pieces go
};
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.what; }
class TidyZone : public ::testing::TestWithParam<ZoneCase> {};
}  // namespace

TEST_P(TidyZone, PointerChoosesTheZoneAndItsLayoutDirection) {
    fresh_game();
    grid(1, 2);
    tidy_at(GetParam().px, GetParam().py);
    std::set<Pos> got = {{gpuzzle.gpiece[1].x, gpuzzle.gpiece[1].y}, {gpuzzle.gpiece[2].x, gpuzzle.gpiece[2].y}};
    EXPECT_EQ(got, std::set<Pos>(GetParam().first_two.begin(), GetParam().first_two.end()));
    EXPECT_EQ(gtable.gtidy.k, 0);
}

// 800 x 600: W4 = 200, W34 = 600, H4 = 150, H34 = 450; every bound belongs to its zone.
INSTANTIATE_TEST_SUITE_P(
    Zones, TidyZone,
    ::testing::Values(ZoneCase{"centre", 400, 300, {{229, 179}, {287, 179}}},
                      ZoneCase{"centre_corner", 200, 150, {{229, 179}, {287, 179}}},
                      ZoneCase{"top_wins_over_left", 10, 10, {{29, 29}, {87, 29}}},
                      ZoneCase{"top_wins_over_right", 800, 150, {{29, 29}, {87, 29}}},
                      ZoneCase{"bottom", 400, 600, {{29, 571}, {87, 571}}},
                      ZoneCase{"left", 199, 300, {{29, 29}, {29, 81}}},
                      ZoneCase{"right", 601, 449, {{771, 29}, {771, 81}}}),
    [](const auto& info) { return std::string(info.param.what); });

namespace {
struct PileCase {
    const char* what;
    int32_t px, py, pieces;
    Pos pile;          // where the overflow pieces lie
    int32_t k, nx, ny; // the number shown and where
};
void PrintTo(const PileCase& c, std::ostream* os) { *os << c.what; }
class TidyPile : public ::testing::TestWithParam<PileCase> {};
}  // namespace

// 56 x 50 pieces on 800 x 600. A row holds 14 (x = 29 .. 783), a column 11 (y = 29 ..
// 549). Top: 5 rows; bottom: 6 rows from y = 571 up to 281; left: 7 columns from x = 29
// to 377; right: 7 columns from x = 771 back to 423.
TEST_P(TidyPile, EachZoneFillsItsLinesThenPilesTheRest) {
    const PileCase& k = GetParam();
    fresh_game();
    grid(1, k.pieces);
    tidy_at(k.px, k.py);
    std::map<Pos, int32_t> at = places();
    EXPECT_EQ(at[k.pile], k.k);
    EXPECT_EQ((int32_t)at.size(), k.pieces - k.k + 1);  // every other piece on a place of its own
    EXPECT_EQ(gtable.gtidy.k, k.k);
    EXPECT_EQ(gtable.gtidy.x, k.nx);
    EXPECT_EQ(gtable.gtidy.y, k.ny);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, TidyPile,
    ::testing::Values(PileCase{"top_number_kept_on_screen", 400, 10, 75, {793, 271}, 5, 771, 271},
                      PileCase{"bottom_corner", 400, 590, 86, {771, 571}, 2, 771, 571},
                      PileCase{"left_beside_last", 10, 300, 80, {371, 549}, 3, 371, 549},
                      PileCase{"right_corner", 790, 300, 78, {771, 571}, 1, 771, 571}),
    [](const auto& info) { return std::string(info.param.what); });

namespace {
// The screen rectangle piece p covers, turned by its quarter turns.
struct Rect { int32_t x1, y1, x2, y2; };
Rect rect_of(int32_t p) {
    const piece_type& c = gpuzzle.gpiece[p];
    int32_t w = c.a % 2 ? c.ht : c.wd, h = c.a % 2 ? c.wd : c.ht;
    return {c.x - w / 2, c.y - h / 2, c.x - w / 2 + w, c.y - h / 2 + h};
}
bool overlap(const Rect& a, const Rect& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }
bool on_screen(const Rect& r) { return r.x1 >= 0 && r.y1 >= 0 && r.x2 <= screen_width() && r.y2 <= screen_height(); }

class TidyLarge : public ::testing::TestWithParam<ZoneCase> {};
}  // namespace

// Pieces up to 120 x 110, turned at random, larger than the fixed spacing: in every zone
// each piece laid out lies whole on the screen and on no other, and the pile (with the
// number on it) covers no piece but its own.
TEST_P(TidyLarge, PiecesLargerThanTheSpacingNeitherOverlapNorLeaveTheScreen) {
    fresh_game();
    grid(9, 11, 100, 90);
    seed_rnd(5);
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        gpuzzle.gpiece[p].a = rnd_int(0, 3);
        if (p % 7 == 0) gpuzzle.gpiece[p].wd = 120, gpuzzle.gpiece[p].ht = 110;   // a piece with tabs all round
    }
    tidy_at(GetParam().px, GetParam().py);
    std::vector<int32_t> laid;
    int32_t piled = 0;
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        const piece_type& c = gpuzzle.gpiece[p];
        EXPECT_TRUE(on_screen(rect_of(p))) << p << " at " << c.x << "," << c.y;
        if (gtable.gtidy.k > 0 && c.x == gtable.gtidy.x && c.y == gtable.gtidy.y) piled++;
        else laid.push_back(p);
    }
    EXPECT_EQ(piled, gtable.gtidy.k);
    EXPECT_GE(laid.size(), 3u);
    for (size_t i = 0; i < laid.size(); i++) {
        if (gtable.gtidy.k > 0) {
            Rect pile{gtable.gtidy.x - 60, gtable.gtidy.y - 60, gtable.gtidy.x + 60, gtable.gtidy.y + 60};
            EXPECT_FALSE(overlap(rect_of(laid[i]), pile)) << laid[i] << " under the pile";
        }
        for (size_t j = i + 1; j < laid.size(); j++)
            EXPECT_FALSE(overlap(rect_of(laid[i]), rect_of(laid[j]))) << laid[i] << " and " << laid[j];
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, TidyLarge,
                         ::testing::Values(ZoneCase{"centre", 400, 300, {}}, ZoneCase{"top", 400, 10, {}},
                                           ZoneCase{"bottom", 400, 590, {}}, ZoneCase{"left", 10, 300, {}},
                                           ZoneCase{"right", 790, 300, {}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Tidy, OnlyLooseShownPiecesMoveAndBoxedOnesOnTheTableCount) {
    fresh_game();
    grid(2, 2);
    gpuzzle.gpiece[1].gp = 3; gpuzzle.gpiece[2].gp = 3;                 // joined
    gpuzzle.gpiece[3].visible = 0;                              // hidden
    gpuzzle.gpiece[4].box = 2;                                  // boxed, lying shown on the table
    tidy_at(400, 300);
    EXPECT_EQ(places().count({229, 179}), 1u);
    EXPECT_EQ(gpuzzle.gpiece[4].x, 229);
    for (int32_t p : {1, 2, 3}) EXPECT_EQ(gpuzzle.gpiece[p].x, gpuzzle.gpiece[p].x0) << p;
}

TEST(Tidy, NothingLooseAndShownClearsTheNumberButOffTheScreenKeepsIt) {
    fresh_game();
    grid(1, 2);
    gpuzzle.gpiece[1].gp = 1; gpuzzle.gpiece[2].visible = 0;
    gtable.gtidy = {4, 100, 100};
    tidy_at(400, 300);
    EXPECT_EQ(gtable.gtidy.k, 0);
    EXPECT_EQ(gpuzzle.gpiece[2].x, gpuzzle.gpiece[2].x0);

    gpuzzle.gpiece[2].visible = 1;
    gtable.gtidy = {4, 100, 100};
    tidy_at(801, 300);
    EXPECT_EQ(gtable.gtidy.k, 4);
    EXPECT_EQ(gpuzzle.gpiece[2].x, gpuzzle.gpiece[2].x0);
}

TEST(Tidy, FromHelpUsesThePointerSavedWhenHelpOpened) {
    fresh_game();
    grid(1, 2);
    point_at(400, 300);
    gloop.gmx = 10; gloop.gmy = 300;                                // the left zone
    tidy();
    EXPECT_EQ((std::set<Pos>{{gpuzzle.gpiece[1].x, gpuzzle.gpiece[1].y}, {gpuzzle.gpiece[2].x, gpuzzle.gpiece[2].y}}),
              (std::set<Pos>{{29, 29}, {29, 81}}));
}

// ---- just, move ------------------------------------------------------------------------

TEST(Just, WithPieceTwoBesidePieceOneDoesNothing) {
    fresh_game();
    grid(3, 4);
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) gpuzzle.gpiece[p].x += 7;   // the whole picture moved, 1 and 2 still together
    gpuzzle.gpiece[2].y += 9;
    std::map<Pos, int32_t> before = places();
    just();
    EXPECT_EQ(places(), before);
}

TEST(Just, BorderPiecesGoToBandsNearTheEdgesAndInnerPiecesStay) {
    fresh_game();
    grid(3, 4);
    gpuzzle.gpiece[2].x += 10;                                  // one pixel too far to count as beside 1
    const std::set<int32_t> band = {58, 87, 116, 145};
    for (int32_t round = 0; round < 5; round++) {
        just();
        for (int32_t r = 1; r <= 3; r++)
            for (int32_t c = 1; c <= 4; c++) {
                const piece_type& p = gpuzzle.gpiece[num(r, c)];
                int32_t want_x = c == 1 ? -1 : c == 4 ? -2 : p.x0 + (num(r, c) == 2 ? 10 : 0);
                int32_t want_y = r == 1 ? -1 : r == 3 ? -2 : p.y0;
                if (want_x == -1) EXPECT_TRUE(band.count(p.x)) << r << "," << c;
                else if (want_x == -2) EXPECT_TRUE(band.count(800 - p.x)) << r << "," << c;
                else EXPECT_EQ(p.x, want_x) << r << "," << c;
                if (want_y == -1) EXPECT_TRUE(band.count(p.y)) << r << "," << c;
                else if (want_y == -2) EXPECT_TRUE(band.count(600 - p.y)) << r << "," << c;
                else EXPECT_EQ(p.y, want_y) << r << "," << c;
            }
    }
}

TEST(Just, SingleRowGoesToTheBottomBand) {
    fresh_game();
    grid(1, 3);
    gpuzzle.gpiece[2].x += 30;
    just();
    for (int32_t p = 1; p <= 3; p++) EXPECT_GE(gpuzzle.gpiece[p].y, 600 - 145) << p;
}

TEST(Move, PieceOneGoesHomeUprightWithItsGroup) {
    fresh_game();
    grid(3, 4);
    for (int32_t p : {1, 2, 6}) {
        gpuzzle.gpiece[p].gp = 4;
        gpuzzle.gpiece[p].a = 3;
        gpuzzle.gpiece[p].x += 200;
    }
    gpuzzle.gpiece[7].x += 200;
    vm::move();
    for (int32_t p : {1, 2, 6}) {
        EXPECT_EQ(gpuzzle.gpiece[p].x, gpuzzle.gpiece[p].x0) << p;
        EXPECT_EQ(gpuzzle.gpiece[p].y, gpuzzle.gpiece[p].y0) << p;
        EXPECT_EQ(gpuzzle.gpiece[p].a, 0) << p;
    }
    EXPECT_EQ(gpuzzle.gpiece[7].x, gpuzzle.gpiece[7].x0 + 200);
}

// ---- very, reload, reset -------------------------------------------------------------

TEST(Very, TwelvePiecesLeaveTenInTheColumnAndTheNextJoinTakesGroupTwo) {
    fresh_game();
    grid(3, 4);
    gboxes.gbox_pce_n[3] = 5;
    gloop.gfinale = 1;
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) gpuzzle.gpiece[p].a = 2;
    very();
    EXPECT_EQ(screen_width(), 1024);
    EXPECT_EQ(gshell.gfull_screen, 1);
    EXPECT_EQ(gboxes.gbox_pce_n[3], 0);
    EXPECT_EQ(gloop.gfinale, 0);
    EXPECT_EQ(gpuzzle.gp_curr, 1);

    std::set<int32_t> column_y;
    int32_t home = 0;
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        const piece_type& c = gpuzzle.gpiece[p];
        EXPECT_EQ(c.a, 0) << p;
        if (c.x == 850) {
            column_y.insert(c.y);
            EXPECT_EQ(c.gp, 0) << p;
        } else {
            EXPECT_EQ((Pos{c.x, c.y}), (Pos{c.x0, c.y0})) << p;
            EXPECT_EQ(c.gp, 1) << p;
            home++;
        }
    }
    EXPECT_EQ(column_y, (std::set<int32_t>{30, 105, 180, 255, 330, 405, 480, 555, 630, 705}));
    EXPECT_EQ(home, 2);

    // A column piece dropped beside the block joins it under a fresh number.
    int32_t p = 0, q = 0;
    for (int32_t i = 1; i <= gpuzzle.gtot && p == 0; i++)
        for (int32_t nb : {gpuzzle.gpiece[i].n, gpuzzle.gpiece[i].e, gpuzzle.gpiece[i].w, gpuzzle.gpiece[i].s})
            if (gpuzzle.gpiece[i].gp == 0 && nb > 0 && gpuzzle.gpiece[nb].gp == 1) { p = i; q = nb; break; }
    ASSERT_NE(p, 0);
    gpuzzle.gpiece[p].x = gpuzzle.gpiece[q].x + gpuzzle.gpiece[p].x0 - gpuzzle.gpiece[q].x0 + 3;
    gpuzzle.gpiece[p].y = gpuzzle.gpiece[q].y + gpuzzle.gpiece[p].y0 - gpuzzle.gpiece[q].y0;
    gtable.gmov = p;
    process();
    EXPECT_EQ(gpuzzle.gpiece[p].gp, 2);
    EXPECT_EQ(gpuzzle.gpiece[q].gp, 2);
    EXPECT_EQ(gpuzzle.gp_curr, 2);
}

TEST(Very, AtTheLargeSizeKeepsTheScreen) {
    fresh_game(1024, 768);
    gshell.gfull_screen = 1;
    gshell.gnew_page = 3;
    grid(2, 2);
    very();
    EXPECT_EQ(screen_width(), 1024);
    EXPECT_EQ(gshell.gnew_page, 3);
    EXPECT_EQ(gpuzzle.gp_curr, 0);                              // four pieces: all in the column
    for (int32_t p = 1; p <= 4; p++) EXPECT_EQ(gpuzzle.gpiece[p].x, 850);
}

// Pieces larger than the fixed spacing wait beside the play area, each whole on the
// screen, none on another and none over the 800 x 600 area where the picture lies.
TEST(Very, LargePiecesWaitApartBesideThePlayArea) {
    fresh_game();
    grid(5, 6, 110, 100);
    very();
    ASSERT_EQ(screen_width(), 1024);
    std::vector<int32_t> waiting;
    for (int32_t p = 1; p <= gpuzzle.gtot; p++)
        if (gpuzzle.gpiece[p].gp == 0) waiting.push_back(p);
    ASSERT_EQ(waiting.size(), 10u);
    for (size_t i = 0; i < waiting.size(); i++) {
        Rect r = rect_of(waiting[i]);
        EXPECT_TRUE(on_screen(r)) << waiting[i];
        EXPECT_TRUE(r.x1 >= 800 || r.y1 >= 600) << waiting[i] << " over the play area";
        for (size_t j = i + 1; j < waiting.size(); j++)
            EXPECT_FALSE(overlap(r, rect_of(waiting[j]))) << waiting[i] << " and " << waiting[j];
    }
}

TEST(Reset, ClearsThePlayStateAndPutsTheEdgeMarksBackOnTheBorder) {
    fresh_game();
    grid(3, 4);
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) gpuzzle.gpiece[p].edge = 1;   // spread through one big group
    gpuzzle.gpiece[5].visible = 0;
    gloop.gpop = "X"; gtable.gswatch_visible = 1; gtable.gmov = 3; gloop.gfinale = 1; gboxes.gbox = 4; gpuzzle.group_vis = 0; gpuzzle.gorphan_vis = 0;
    gpuzzle.gbox_vis[2] = 1; gboxes.gbox_pce_n[2] = 3;
    reset();
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(gtable.gswatch_visible, 0);
    EXPECT_EQ(gtable.gmov, 0);
    EXPECT_EQ(gloop.gfinale, 0);
    EXPECT_EQ(gboxes.gbox, 1);
    EXPECT_EQ(gpuzzle.group_vis, 1);
    EXPECT_EQ(gpuzzle.gorphan_vis, 1);
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) EXPECT_EQ(gpuzzle.gpiece[p].edge, (p == 6 || p == 7) ? 0 : 1) << p;
    EXPECT_EQ(gpuzzle.gpiece[5].visible, 0);                    // visibility and boxes are the caller's
    EXPECT_EQ(gpuzzle.gbox_vis[2], 1);
    EXPECT_EQ(gboxes.gbox_pce_n[2], 3);
}

TEST(Reload, ScattersLooseShownAndEmptiesTheBoxes) {
    fresh_game();
    grid(3, 4);
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) { gpuzzle.gpiece[p].gp = 2; gpuzzle.gpiece[p].visible = 0; gpuzzle.gpiece[p].box = 1; }
    gpuzzle.gp_curr = 2;
    for (int32_t b = 1; b <= 5; b++) gboxes.gbox_pce_n[b] = b;
    reload();
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        EXPECT_EQ(gpuzzle.gpiece[p].gp, 0) << p;
        EXPECT_EQ(gpuzzle.gpiece[p].visible, 1) << p;
        EXPECT_EQ(gpuzzle.gpiece[p].box, 0) << p;
    }
    for (int32_t b = 1; b <= 5; b++) EXPECT_EQ(gboxes.gbox_pce_n[b], 0) << b;
    EXPECT_EQ(gpuzzle.gp_curr, 0);
    EXPECT_EQ(gloop.gfinale, 0);
}

// ---- visibility --------------------------------------------------------------------

namespace {
// Every piece's visibility, in number order.
std::vector<int32_t> visibility() {
    std::vector<int32_t> v;
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) v.push_back(gpuzzle.gpiece[p].visible);
    return v;
}
}  // namespace

TEST(Edge, HidesTheBorderWithWhatIsJoinedToItAndASecondPressShowsThemAgain) {
    fresh_game();
    grid(3, 4);
    gpuzzle.gpiece[2].gp = 5; gpuzzle.gpiece[6].gp = 5;
    edge();
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) EXPECT_EQ(gpuzzle.gpiece[p].visible, p == 7 ? 1 : 0) << p;
    edge();
    EXPECT_EQ(visibility(), std::vector<int32_t>(12, 1));
}

TEST(Edge, ShowsTheBorderWhenPieceOneIsHidden) {
    fresh_game();
    grid(3, 4);
    gpuzzle.gpiece[1].visible = 0;
    gpuzzle.gpiece[7].visible = 0;
    edge();
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) EXPECT_EQ(gpuzzle.gpiece[p].visible, p == 7 ? 0 : 1) << p;
}

TEST(Orphan, HidesLooseInnerPiecesButSparesBoxedJoinedAndBorderPieces) {
    fresh_game();
    grid(4, 4);                                         // inner pieces 6, 7, 10, 11
    gpuzzle.gpiece[6].box = 3;
    gpuzzle.gpiece[7].gp = 2; gpuzzle.gpiece[11].gp = 2;
    gpuzzle.gorphan_vis = 0;
    orphan();
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) EXPECT_EQ(gpuzzle.gpiece[p].visible, p == 10 ? 0 : 1) << p;
    gpuzzle.gorphan_vis = 1;
    orphan();
    EXPECT_EQ(visibility(), std::vector<int32_t>(16, 1));
}

TEST(GroupsVis, HidesJoinedInnerPiecesOnly) {
    fresh_game();
    grid(4, 4);
    gpuzzle.gpiece[6].gp = 2; gpuzzle.gpiece[7].gp = 2; gpuzzle.gpiece[2].gp = 2;   // 2 is a border piece
    gpuzzle.group_vis = 0;
    groups_vis();
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) EXPECT_EQ(gpuzzle.gpiece[p].visible, (p == 6 || p == 7) ? 0 : 1) << p;
}

TEST(Zap, HidesEveryPieceAndBox) {
    fresh_game();
    grid(2, 2);
    for (int32_t b = 1; b <= 5; b++) gpuzzle.gbox_vis[b] = 1;
    gpuzzle.group_vis = gpuzzle.gorphan_vis = 1;
    zap();
    EXPECT_EQ(visibility(), std::vector<int32_t>(4, 0));
    for (int32_t b = 1; b <= 5; b++) EXPECT_EQ(gpuzzle.gbox_vis[b], 0) << b;
    EXPECT_EQ(gpuzzle.group_vis, 0);
    EXPECT_EQ(gpuzzle.gorphan_vis, 0);
}

// ---- the celebration text ------------------------------------------------------------

namespace {

const std::string LIBERATION = "/usr/share/fonts/truetype/liberation/LiberationMono-BoldItalic.ttf";

// A data folder with a Courier-like bold italic font and spark frame k a solid green
// square of side 2k + 1, so that a frame on the screen tells its number and centre.
void make_show_data(const TempDir& dir) {
    for (const char* d : {"/fonts", "/images", "/images/flash", "/images/flash/1"}) create_dir(dir.path + d);
    write_file(dir / "fonts/courbi.ttf", read_file(LIBERATION));
    for (int32_t k = 1; k <= 7; k++) {
        PixelMap* pm = create_pixmap(2 * k + 1, 2 * k + 1);
        for (int32_t y = 0; y < pm->h; y++)
            for (int32_t x = 0; x < pm->w; x++) write_pixel(pm, x, y, 0xFF00FF00u);
        ASSERT_TRUE(save_png(pm, dir / ("images/flash/1/" + std::to_string(k) + ".png"), 1));
        free_pixmap(pm);
    }
    gshell.gdata = dir.path + "/";
}

// What the show looked like at one of its waits.
struct Wait {
    uint32_t ms;
    int32_t spark_x1, spark_x2, spark_y1, spark_y2;   // green square found near (gcx, gcy); x1 > x2 when none
    int32_t max_red;                                  // brightest text pixel near (gcx, gcy)
};

// A clock that moves only by the show's own sleeps, plus gstep at every reading: the
// time that drawing a frame would take.
uint32_t gnow = 0, gstep = 0;
int32_t gcx = 0, gcy = 0;                             // where the test looks at each wait
size_t gmove_after = 0;                               // after this many waits the lens moves
int32_t gnext_cx = 0;                                 // to this x
std::vector<Wait> gwaits;
size_t gquit_after = 0;                               // after this many waits a quit comes (0: none)

uint32_t fake_clock() { return gnow += gstep; }

void fake_delay(uint32_t ms) {
    Wait w{ms, 9999, -1, 9999, -1, 0};
    PixelMap* pm = grab_frame(gcx - 24, gcy - 24, 49, 49);
    for (int32_t y = 0; y < pm->h; y++)
        for (int32_t x = 0; x < pm->w; x++) {
            uint32_t p = read_pixel(pm, x, y);
            int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            w.max_red = std::max(w.max_red, r);
            if (g <= 200 || b >= 100) continue;       // the spark: green over the dark blue
            w.spark_x1 = std::min(w.spark_x1, gcx - 24 + x); w.spark_x2 = std::max(w.spark_x2, gcx - 24 + x);
            w.spark_y1 = std::min(w.spark_y1, gcy - 24 + y); w.spark_y2 = std::max(w.spark_y2, gcy - 24 + y);
        }
    free_pixmap(pm);
    gwaits.push_back(w);
    if (gwaits.size() == gquit_after) script_push(Event{EV_QUIT, 0, 0, 0});
    gnow += ms;
    if (gwaits.size() == gmove_after) gcx = gnext_cx;
}

// The show on an 800 x 600 table of one colour, with the test's clock.
class Flash : public ::testing::Test {
protected:
    TempDir dir;
    Font* font = nullptr;

    void SetUp() override {
        if (!file_readable(LIBERATION)) GTEST_SKIP() << "no Liberation Mono";
        fresh_game();
        make_show_data(dir);
        font = load_font(LIBERATION, 28, true);
        set_clear_colour(200, 100, 50);
        cls();
        present();
        gnow = 0; gstep = 0;
        gmove_after = 0;
        gwaits.clear();
        gquit_after = 0;
        ganim.gflash_clock = fake_clock;
        ganim.gflash_delay = fake_delay;
    }
    void TearDown() override {
        ganim.gflash_clock = millisecs;
        ganim.gflash_delay = delay_ms;
        free_font(font);
    }
    int32_t width_of(const std::string& s) {
        set_font(font);
        int32_t w = text_width(s);
        set_font(nullptr);
        return w;
    }
};

}  // namespace

// "H", two spaces, "H": the second H's spark lies clear of the first H.
TEST_F(Flash, EachCharacterSparksSevenFramesThenFadesInCentredOnItsPenPosition) {
    const std::string text = "H  H";
    int32_t tw = width_of(text), aw = width_of("H");
    const int32_t first_x = 400 - tw / 2, second_x = first_x + 3 * aw, y = 300 - 28 / 2;
    gcx = first_x;
    gcy = y;
    gmove_after = 9;
    gnext_cx = second_x;
    vm::flash(text);

    ASSERT_EQ(gwaits.size(), 19u);                      // 9 per H, none for a space, then the hold
    const int32_t half[9] = {1, 2, 3, 4, 5, 6, 7, 7, 6};   // spark frames 1..7, then the fade's 7, 6
    for (size_t i = 0; i < 18; i++) {
        const Wait& w = gwaits[i];
        int32_t cx = i < 9 ? first_x : second_x, k = half[i % 9];
        EXPECT_EQ(w.ms, 51u) << i;
        EXPECT_EQ(w.spark_x1, cx - k) << i;
        EXPECT_EQ(w.spark_x2, cx + k) << i;
        EXPECT_EQ(w.spark_y1, y - k) << i;
        EXPECT_EQ(w.spark_y2, y + k) << i;
    }
    EXPECT_LE(gwaits[0].max_red, 1);                    // no text before the spark is over
    EXPECT_NEAR(gwaits[7].max_red, 64, 4);              // a quarter of full strength
    EXPECT_NEAR(gwaits[8].max_red, 128, 4);             // then a half
    EXPECT_EQ(gwaits[18].ms, 5000u);
    EXPECT_EQ(gwaits[18].spark_x2, -1);                 // no spark during the hold
    EXPECT_GE(gwaits[18].max_red, 250);
}

// The show takes no event, but a quit ends it: no wait follows the one during which the
// quit came, and none at all when it came before the show.
TEST_F(Flash, AQuitEndsTheShowAtItsNextWait) {
    for (size_t after : {3u, 12u}) {
        gwaits.clear();
        gquit_after = after;
        script_events({});
        vm::flash("ab");
        EXPECT_EQ(gwaits.size(), after) << "quit after wait " << after;
    }
    gwaits.clear();
    script_events({Event{EV_QUIT, 0, 0, 0}});
    vm::flash("ab");
    EXPECT_TRUE(gwaits.empty());
}

// Drawing a frame that takes 60 ms leaves nothing to wait for but the hold.
TEST_F(Flash, WaitsOnlyForWhatIsLeftOf51Milliseconds) {
    for (uint32_t step : {20u, 60u}) {
        gwaits.clear();
        gstep = step;
        vm::flash("ab");
        std::vector<uint32_t> ms;
        for (const Wait& w : gwaits) ms.push_back(w.ms);
        std::vector<uint32_t> want;
        for (int32_t i = 0; i < (step < 51 ? 18 : 0); i++) want.push_back(51 - step);
        want.push_back(5000);
        EXPECT_EQ(ms, want) << "step " << step;
    }
}

// The finished screen: the picture multiplied by (0, 0, 150) and the whole line in pale
// yellow, each character centred on its pen position, exactly as drawing the characters
// there ourselves gives.
TEST_F(Flash, LeavesTheLineHalfACharacterLeftAndHalfALineAboveTheCentre) {
    const std::string text = "VL 1000!";
    vm::flash(text);
    PixelMap* shown = grab_frame(0, 0, 800, 600);
    EXPECT_EQ(read_pixel(shown, 5, 5) & 0xFFFFFF, (uint32_t)(50 * 150 / 255));

    set_clear_colour(0, 0, 50 * 150 / 255);
    cls();
    set_font(font);
    set_blend(BLEND_ALPHA);
    set_colour(255, 255, 128);
    int32_t tw = text_width(text), p = 400;
    for (char c : text) {
        std::string s(1, c);
        int32_t w = text_width(s);
        if (c != ' ') draw_text(s, (float)(p - tw / 2 - w / 2), (float)(300 - 28 / 2 - 28 / 2));
        p += w;
    }
    set_colour(255, 255, 255);
    set_blend(BLEND_MASK);
    set_font(nullptr);
    PixelMap* want = grab_frame(0, 0, 800, 600);
    int32_t differ = 0, ink = 0;
    for (int32_t y = 0; y < 600; y++)
        for (int32_t x = 0; x < 800; x++) {
            differ += read_pixel(shown, x, y) != read_pixel(want, x, y);
            ink += (read_pixel(want, x, y) & 0xFF0000) != 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(ink, 100);
    free_pixmap(shown);
    free_pixmap(want);
}

// ---- through the main loop -------------------------------------------------------------

namespace {

// The loop over a scripted table, until the script runs dry.
void run_loop(const std::deque<Event>& script) {
    script_events(script);
    try {
        main_loop();
    } catch (const ProgramEnd&) {
    }
}

Event pointer(int32_t x, int32_t y) { return Event{EV_MOUSE_MOVE, 0, x, y}; }

}  // namespace

TEST(TableKeys, TTidiesWhereThePointerIsAndItsNumberStaysUntilAnotherKey) {
    fresh_game();
    grid(1, 86);
    gloop.gstate = "jigsaw";
    gloop.gmx = 400; gloop.gmy = 300;                               // where help last saw the pointer
    run_loop({pointer(400, 590), key('T'), tick()});
    EXPECT_EQ(gtable.gtidy.k, 2);                              // the bottom zone's pile
    EXPECT_EQ(gloop.gmx, -1);
    run_loop({key('T'), tick()});
    EXPECT_EQ(gtable.gtidy.k, 2);
    run_loop({key('E'), tick()});
    EXPECT_EQ(gtable.gtidy.k, 0);
}

TEST(TableKeys, GAndOFlipTheirSwitchBeforeApplyingIt) {
    fresh_game();
    grid(4, 4);
    gpuzzle.gpiece[6].gp = 2; gpuzzle.gpiece[7].gp = 2;                 // inner 10 and 11 stay loose
    gpuzzle.group_vis = 1; gpuzzle.gorphan_vis = 1;
    gloop.gstate = "jigsaw";
    run_loop({key('G'), key('O'), tick()});
    EXPECT_EQ(gpuzzle.group_vis, 0);
    EXPECT_EQ(gpuzzle.gorphan_vis, 0);
    for (int32_t p : {6, 7, 10, 11}) EXPECT_EQ(gpuzzle.gpiece[p].visible, 0) << p;
    run_loop({key('G'), tick()});
    EXPECT_EQ(gpuzzle.gpiece[6].visible, 1);
    EXPECT_EQ(gpuzzle.gpiece[10].visible, 0);
}

namespace {
struct ReplayCase { const char* name; bool show; };
void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }
class Replay : public ::testing::TestWithParam<ReplayCase> {};
}  // namespace

// The end of a replay (cut short here by a click, which skips the flight but not the
// show) writes the celebration text for one puzzle only, then returns to the table.
TEST_P(Replay, EndsInTheShowOnlyForItsPuzzle) {
    fresh_game();
    grid(2, 2);
    gpuzzle.gname = GetParam().name;
    gloop.gstart = 0;
    gloop.gfinale = 1;
    wow();
    gwaits.clear();
    gnow = gstep = 0;
    ganim.gflash_clock = fake_clock;
    ganim.gflash_delay = fake_delay;
    run_loop({tick(), Event{EV_MOUSE_DOWN, 1, 0, 0}, tick(), tick()});
    ganim.gflash_clock = millisecs;
    ganim.gflash_delay = delay_ms;
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(complete(), 1);
    // "You have just completed VL number 1000!": 33 characters besides the spaces.
    EXPECT_EQ(gwaits.size(), GetParam().show ? 33u * 9 + 1 : 0u);
    if (GetParam().show) {
        EXPECT_EQ(gwaits.back().ms, 5000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, Replay,
                         ::testing::Values(ReplayCase{"4975red_mixer", true}, ReplayCase{"4974red_mixer", false}),
                         [](const auto& info) { return std::string(info.param.show ? "show" : "none"); });
