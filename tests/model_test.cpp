// SPDX-License-Identifier: GPL-3.0-or-later
// The puzzle model: grid numbers, solved offsets, groups, edges and completion.
#include <gtest/gtest.h>

#include "app/reset_all.h"
#include "puzzle/model.h"

// A 3 x 4 grid laid out on 50-pixel cells, every piece loose and upright.
static void grid(int32_t rows, int32_t cols) {
    // Each test starts from reset globals, so the pieces laid out here are the whole state; gtot
    // is rows times cols, 12 for a 3 x 4 grid.
    reset_all_globals();
    gpuzzle.gnr = rows; gpuzzle.gnc = cols; gpuzzle.gtot = rows * cols;
    for (int32_t r = 1; r <= rows; r++)
        for (int32_t c = 1; c <= cols; c++) {
            piece_type& p = gpuzzle.gpiece[num(r, c)];
            // The solved place puts column c at x = 100 + 50c and row r at y = 100 + 50r, so
            // neighbours lie exactly 50 px apart.
            p.x0 = 100 + 50 * c; p.y0 = 100 + 50 * r;
            // Every piece starts at its solved place, so only the fields a test changes differ
            // from x0 and y0.
            p.x = p.x0; p.y = p.y0;
            p.visible = 1;
        }
    grid_wire_all();
}

TEST(Model, NumIsZeroOutsideTheGrid) {
    grid(3, 4);
    // Row or column 0, or past the 3 x 4 grid, gives 0; inside, the number runs along rows, so (2,
    // 3) is 4 + 3 = 7.
    struct { int32_t r, c, want; } cases[] = {
        {0, 1, 0}, {1, 0, 0}, {4, 1, 0}, {1, 5, 0}, {1, 1, 1}, {2, 3, 7}, {3, 4, 12},
    };
    for (auto& k : cases) EXPECT_EQ(num(k.r, k.c), k.want) << k.r << "," << k.c;
}

TEST(Model, SolvedOffsetTurnsClockwise) {
    grid(3, 4);
    // Piece 2 lies 50 px right of piece 1 when upright.
    struct { int32_t a, dx, dy; } cases[] = {{0, 50, 0}, {1, 0, 50}, {2, -50, 0}, {3, 0, -50}};
    for (auto& k : cases) {
        int32_t dx, dy;
        solved_offset(2, 1, k.a, &dx, &dy);
        EXPECT_EQ(dx, k.dx) << "a=" << k.a;
        EXPECT_EQ(dy, k.dy) << "a=" << k.a;
    }
}

TEST(Model, AlignOnALoosePieceChangesNothing) {
    grid(3, 4);
    // Piece 5 belongs to no group, so align must leave its own odd place and its neighbour's
    // alone.
    gpuzzle.gpiece[5].x = 333; gpuzzle.gpiece[5].a = 2;
    gpuzzle.gpiece[6].x = 444;
    align(5);
    EXPECT_EQ(gpuzzle.gpiece[5].x, 333);
    EXPECT_EQ(gpuzzle.gpiece[6].x, 444);
    EXPECT_EQ(gpuzzle.gpiece[6].a, 0);
}

TEST(Model, AlignPlacesTheGroupAroundOnePiece) {
    grid(3, 4);
    for (int32_t m : {2, 3, 6, 7}) gpuzzle.gpiece[m].gp = 4;
    gpuzzle.gpiece[9].gp = 5;
    // Under a half turn each member lands at the reflected offset: piece 7, solved 50 px right of
    // 6, ends at x = 400 - 50 = 350.
    gpuzzle.gpiece[6].x = 400; gpuzzle.gpiece[6].y = 300; gpuzzle.gpiece[6].a = 2;
    align(6);
    for (int32_t m : {2, 3, 6, 7}) {
        EXPECT_EQ(gpuzzle.gpiece[m].a, 2);
        EXPECT_EQ(gpuzzle.gpiece[m].x, 400 - (gpuzzle.gpiece[m].x0 - gpuzzle.gpiece[6].x0));
        EXPECT_EQ(gpuzzle.gpiece[m].y, 300 - (gpuzzle.gpiece[m].y0 - gpuzzle.gpiece[6].y0));
    }
    EXPECT_EQ(gpuzzle.gpiece[9].x, gpuzzle.gpiece[9].x0);  // another group stays put
}

TEST(Model, EdgeMarkSpreadsThroughGroupsOnly) {
    grid(4, 4);
    // In a 4 x 4 grid piece 3 lies on the top row, and inner pieces 6, 7 and 11 share its group.
    gpuzzle.gpiece[6].gp = 1; gpuzzle.gpiece[7].gp = 1; gpuzzle.gpiece[11].gp = 1; gpuzzle.gpiece[3].gp = 1;  // 3 is a border piece
    gpuzzle.gpiece[10].gp = 2;                                                       // inner, no border member
    edge_check();
    for (int32_t m : {3, 6, 7, 11}) EXPECT_EQ(gpuzzle.gpiece[m].edge, 1) << m;
    EXPECT_EQ(gpuzzle.gpiece[10].edge, 0);
}

TEST(Model, CompleteNeedsOneUprightGroup) {
    grid(2, 2);
    EXPECT_EQ(complete(), 0);                 // all loose
    for (int32_t m = 1; m <= 4; m++) gpuzzle.gpiece[m].gp = 3;
    EXPECT_EQ(complete(), 1);
    for (int32_t m = 1; m <= 4; m++) gpuzzle.gpiece[m].a = 1;
    EXPECT_EQ(complete(), 0);                 // one group, turned a quarter
    for (int32_t m = 1; m <= 4; m++) gpuzzle.gpiece[m].a = 0;
    // Putting one piece back to group 0 leaves it loose while the rest stay joined.
    gpuzzle.gpiece[4].gp = 0;
    EXPECT_EQ(complete(), 0);                 // one piece loose
}
