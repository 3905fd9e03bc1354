// SPDX-License-Identifier: GPL-3.0-or-later
// cutter_test.cpp — the puzzle cutter: grids, the folder it writes, how its pieces fit,
// and every way it refuses bad input.
//
// Pictures are generated here (gradients with noise) and cut into a temporary folder.
// A picture of exactly the assembled size is scaled 1:1, so each piece can be compared
// with the very pixels it was cut from.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <jpeglib.h>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>
#include <filesystem>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/gfx.h"
#include "tools/collection.h"
#include "cut/cutter.h"
#include "tools/measures.h"
#include "tools/paint.h"

namespace {

using PixelMapPtr = std::unique_ptr<PixelMap, void (*)(PixelMap*)>;
PixelMapPtr own(PixelMap* pm) { return PixelMapPtr(pm, free_pixmap); }

// A folder under /tmp that lives as long as the test.
struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/velmora_cut_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { delete_tree(path); }
};

// A smooth colour field with a little noise, so that every pixel is told apart.
PixelMapPtr make_picture(int32_t w, int32_t h, uint32_t seed) {
    PixelMapPtr pm = own(create_pixmap(w, h));
    uint32_t s = seed * 2654435761u + 1;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            s = s * 1664525u + 1013904223u;
            int32_t noise = (int32_t)(s >> 28) - 8;
            uint8_t* p = &pm->rgba[((size_t)y * w + x) * 4];
            p[0] = (uint8_t)std::clamp(40 + 180 * x / w + noise, 0, 255);
            p[1] = (uint8_t)std::clamp(60 + 150 * y / h - noise, 0, 255);
            p[2] = (uint8_t)std::clamp(200 - 120 * (x + y) / (w + h) + noise, 0, 255);
            p[3] = 255;
        }
    }
    return pm;
}

// A picture fit for the collection (measures.h): small tiles of random colours.
PixelMapPtr make_busy_picture(int32_t w, int32_t h, uint32_t seed) {
    PixelMapPtr pm = own(create_pixmap(w, h));
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            uint32_t t = ((uint32_t)(y / 10) * 7919u + (uint32_t)(x / 10)) * 2654435761u + seed * 40503u;
            t ^= t >> 15; t *= 2246822519u; t ^= t >> 13;
            write_pixel(pm.get(), x, y, 0xFF000000u | (t & 0xFFFFFFu));
        }
    return pm;
}

std::string write_picture(const TempDir& dir, const std::string& name, const PixelMap* pm) {
    std::string path = dir.path + "/" + name;
    EXPECT_TRUE(save_png(pm, path, 1));
    return path;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A puzzle folder read back: the numbers of pieces.txt and every piece image.
struct Folder {
    std::vector<int32_t> numbers;
    std::vector<PixelMapPtr> pieces;
    int32_t rows = 0, cols = 0, w = 0, h = 0;
    int32_t x0(int32_t i) const { return numbers[4 + 2 * i]; }
    int32_t y0(int32_t i) const { return numbers[5 + 2 * i]; }
};

Folder read_folder(const std::string& dir) {
    Folder f;
    std::vector<std::string> lines;
    EXPECT_TRUE(read_lines(dir + "/pieces.txt", &lines));
    for (const std::string& l : lines) f.numbers.push_back(to_int(l));
    if (f.numbers.size() < 4) return f;
    f.rows = f.numbers[0]; f.cols = f.numbers[1]; f.w = f.numbers[2]; f.h = f.numbers[3];
    for (int32_t i = 1; i <= f.rows * f.cols; i++) f.pieces.push_back(own(load_pixmap(dir + "/" + std::to_string(i) + ".png")));
    return f;
}

CutOptions grid_options(const std::string& picture, const TempDir& out, const std::string& name, int32_t rows, int32_t cols, uint32_t seed) {
    CutOptions opt;
    opt.picture = picture;
    opt.rows = rows;
    opt.cols = cols;
    opt.name = name;
    opt.out_dir = out.path;
    opt.seed = seed;
    return opt;
}

// A puzzle cut from a picture of exactly its assembled size (so scaled 1:1).
struct CutFixture {
    TempDir tmp;
    PixelMapPtr pic = own(nullptr);
    Folder f;
    void cut(int32_t rows, int32_t cols, uint32_t seed) {
        int32_t w, h;
        picture_size(rows, cols, &w, &h);
        pic = make_picture(w, h, seed);
        std::string error;
        CutOptions opt = grid_options(write_picture(tmp, "pic.png", pic.get()), tmp, "p", rows, cols, seed);
        ASSERT_TRUE(cut_puzzle(opt, &error)) << error;
        f = read_folder(tmp.path + "/p");
        ASSERT_EQ((int32_t)f.pieces.size(), rows * cols);
        for (const PixelMapPtr& p : f.pieces) ASSERT_TRUE(p);
    }
    // Picture coordinates of a piece image's top-left corner.
    int32_t left(int32_t i) const { return f.x0(i) - (CUT_PLAY_W - f.w) / 2 - f.pieces[i]->w / 2; }
    int32_t top(int32_t i) const { return f.y0(i) - (CUT_PLAY_H - f.h) / 2 - f.pieces[i]->h / 2; }
};

// Each grid is cut once and shared by the tests that only read it.
const CutFixture& shared_cut(int32_t rows, int32_t cols) {
    static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<CutFixture>> cuts;
    std::unique_ptr<CutFixture>& slot = cuts[{rows, cols}];
    if (!slot) {
        slot = std::make_unique<CutFixture>();
        slot->cut(rows, cols, 11);
    }
    return *slot;
}

uint8_t alpha_at(const PixelMap* pm, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= pm->w || y >= pm->h) return 0;
    return pm->rgba[((size_t)y * pm->w + x) * 4 + 3];
}

// Per pixel: no pixel within `band` (a square) is less than fully opaque, nor outside
// the image. Rows first, then columns.
std::vector<char> deep_inside(const PixelMap* pm, int32_t band) {
    int32_t w = pm->w, h = pm->h;
    std::vector<char> across((size_t)w * h, 0), deep((size_t)w * h, 0);
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            bool all = x >= band && x + band < w;
            for (int32_t k = x - band; all && k <= x + band; k++) all = alpha_at(pm, k, y) == 255;
            across[(size_t)y * w + x] = all;
        }
    }
    for (int32_t y = band; y + band < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            bool all = true;
            for (int32_t k = y - band; all && k <= y + band; k++) all = across[(size_t)k * w + x];
            deep[(size_t)y * w + x] = all;
        }
    }
    return deep;
}

double luma(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

}  // namespace

// ---- grids and sizes -------------------------------------------------------------------

TEST(CutterGrid, NearSquareGridClosestToCount) {
    struct Case { int32_t n, rows, cols; } cases[] = {
        {2, 1, 2}, {12, 3, 4}, {20, 4, 5}, {48, 6, 8}, {63, 7, 9}, {80, 8, 10},
        {100, 9, 11}, {192, 12, 16}, {299, 15, 20}, {300, 15, 20},
    };
    for (const Case& c : cases) {
        int32_t r = 0, k = 0;
        ASSERT_TRUE(choose_grid(c.n, &r, &k)) << c.n;
        EXPECT_EQ(r, c.rows) << c.n;
        EXPECT_EQ(k, c.cols) << c.n;
    }
}

TEST(CutterGrid, CountsOutsideTwoToThreeHundredAreRefused) {
    for (int32_t n : {-5, 0, 1, 301, 1000}) {
        int32_t r = 0, k = 0;
        EXPECT_FALSE(choose_grid(n, &r, &k)) << n;
    }
}

TEST(CutterGrid, EveryChosenGridStaysWithinLimitsAndIsNearSquare) {
    for (int32_t n = 2; n <= 300; n++) {
        int32_t r = 0, c = 0;
        ASSERT_TRUE(choose_grid(n, &r, &c));
        EXPECT_GE(r * c, 2);
        EXPECT_LE(r * c, 300);
        EXPECT_LE(std::fabs(r * c - n), 0.12 * n + 1) << n;
        if (n >= 12) {
            EXPECT_LE(std::fabs(std::log(4.0 * r / (3.0 * c))), 0.35) << n << ": " << r << "x" << c;
        }
    }
}

TEST(CutterGrid, PictureSizeHasEvenWholeCellsInsideThePlayArea) {
    for (int32_t rows = 1; rows <= 20; rows++) {
        for (int32_t cols = 1; cols <= 25; cols++) {
            int32_t w, h;
            picture_size(rows, cols, &w, &h);
            ASSERT_EQ(w % cols, 0);
            ASSERT_EQ(h % rows, 0);
            EXPECT_EQ((w / cols) % 2, 0) << rows << "x" << cols;
            EXPECT_EQ((h / rows) % 2, 0) << rows << "x" << cols;
            EXPECT_LE(w, CUT_PLAY_W);
            EXPECT_LE(h, CUT_PLAY_H);
            EXPECT_NEAR(w, 760, cols + 1);
            EXPECT_NEAR(h, 570, rows + 1);
        }
    }
}

// ---- the folder and how the pieces fit -----------------------------------------------------

class CutterPieces : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> {};

// The masked pieces at their assembled places cover every pixel of the picture exactly
// once: no gap, no overlap, nothing outside the picture. And the cuts of neighbours are
// the very same line: where two or more pieces share a pixel, their anti-aliased alphas
// add up to one whole pixel.
TEST_P(CutterPieces, OpaquePixelsTileThePictureExactlyOnceAndCutsMatch) {
    auto [rows, cols] = GetParam();
    const CutFixture& fx = shared_cut(rows, cols);
    ASSERT_EQ((int32_t)fx.f.pieces.size(), rows * cols);
    std::vector<int32_t> count((size_t)fx.f.w * fx.f.h, 0), alpha((size_t)fx.f.w * fx.f.h, 0), touch(count);
    for (size_t i = 0; i < fx.f.pieces.size(); i++) {
        const PixelMap* pm = fx.f.pieces[i].get();
        for (int32_t y = 0; y < pm->h; y++) {
            for (int32_t x = 0; x < pm->w; x++) {
                uint8_t a = alpha_at(pm, x, y);
                if (a == 0) continue;
                int32_t px = fx.left((int32_t)i) + x, py = fx.top((int32_t)i) + y;
                ASSERT_TRUE(px >= 0 && py >= 0 && px < fx.f.w && py < fx.f.h) << "piece " << i + 1 << " at " << x << "," << y;
                alpha[(size_t)py * fx.f.w + px] += a;
                touch[(size_t)py * fx.f.w + px]++;
                if (a >= 128) count[(size_t)py * fx.f.w + px]++;
            }
        }
    }
    // Where three or four pieces meet in one pixel, the owner of the pixel's centre is
    // lifted to 128 and the others' shares stay, so only two pieces must add up exactly.
    for (int32_t y = 0; y < fx.f.h; y++)
        for (int32_t x = 0; x < fx.f.w; x++) {
            size_t i = (size_t)y * fx.f.w + x;
            ASSERT_EQ(count[i], 1) << x << "," << y;
            if (touch[i] <= 2) ASSERT_NEAR(alpha[i], 255, 2) << x << "," << y;
            else ASSERT_GE(alpha[i], 253) << x << "," << y;
        }
}

// Away from the bevelled rim a piece is the picture itself; transparent pixels are black,
// so the colour analysis never counts them.
TEST_P(CutterPieces, PieceEqualsPictureWhereOpaqueAndIsBlackWhereTransparent) {
    auto [rows, cols] = GetParam();
    const CutFixture& fx = shared_cut(rows, cols);
    ASSERT_EQ((int32_t)fx.f.pieces.size(), rows * cols);
    // The bevel and the rim reach about 5 pixels in on cells under 56 pixels (a narrower
    // bevel), about 10 on larger ones.
    int32_t band = std::min(fx.f.w / cols, fx.f.h / rows) < 56 ? 5 : 10;
    int64_t compared = 0;
    for (size_t i = 0; i < fx.f.pieces.size(); i++) {
        const PixelMap* pm = fx.f.pieces[i].get();
        std::vector<char> deep = deep_inside(pm, band);
        for (int32_t y = 0; y < pm->h; y++) {
            for (int32_t x = 0; x < pm->w; x++) {
                const uint8_t* p = &pm->rgba[((size_t)y * pm->w + x) * 4];
                if (p[3] == 0) { ASSERT_EQ(p[0] | p[1] | p[2], 0) << "piece " << i + 1; continue; }
                if (!deep[(size_t)y * pm->w + x]) continue;
                int32_t px = fx.left((int32_t)i) + x, py = fx.top((int32_t)i) + y;
                const uint8_t* q = &fx.pic->rgba[((size_t)py * fx.f.w + px) * 4];
                ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << "piece " << i + 1 << " at " << x << "," << y;
                compared++;
            }
        }
    }
    EXPECT_GT(compared, (int64_t)fx.f.w * fx.f.h / 6);    // the band spares a good part of the picture
}

// pieces.txt: grid, picture size, the centre of every cell as the centre of an
// even-sized image, a table colour; every line ends in CR LF; nothing else in the folder.
TEST_P(CutterPieces, PiecesFileAgreesWithTheImages) {
    auto [rows, cols] = GetParam();
    const CutFixture& fx = shared_cut(rows, cols);
    ASSERT_EQ((int32_t)fx.f.pieces.size(), rows * cols);
    int32_t w, h, n = rows * cols;
    picture_size(rows, cols, &w, &h);
    ASSERT_EQ((int32_t)fx.f.numbers.size(), 4 + 2 * n + 3);
    EXPECT_EQ(fx.f.rows, rows);
    EXPECT_EQ(fx.f.cols, cols);
    EXPECT_EQ(fx.f.w, w);
    EXPECT_EQ(fx.f.h, h);
    int32_t cw = w / cols, ch = h / rows;
    for (int32_t i = 0; i < n; i++) {
        EXPECT_EQ(fx.f.x0(i), (800 - w) / 2 + (i % cols) * cw + cw / 2) << i;
        EXPECT_EQ(fx.f.y0(i), (600 - h) / 2 + (i / cols) * ch + ch / 2) << i;
        EXPECT_EQ(fx.f.pieces[i]->w % 2, 0) << i;
        EXPECT_EQ(fx.f.pieces[i]->h % 2, 0) << i;
        EXPECT_GE(fx.f.pieces[i]->w, cw);
        EXPECT_GE(fx.f.pieces[i]->h, ch);
    }
    std::string text = file_bytes(fx.tmp.path + "/p/pieces.txt");
    size_t lf = 0;
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == '\n') { lf++; EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "line " << lf; }
    EXPECT_EQ(lf, (size_t)(4 + 2 * n + 3));
    PixelMapPtr tn = own(load_pixmap(fx.tmp.path + "/p/tn.png"));
    ASSERT_TRUE(tn);
    EXPECT_EQ(tn->w, CUT_THUMB_W);
    EXPECT_EQ(tn->h, CUT_THUMB_H);
    std::vector<std::string> names;
    ASSERT_TRUE(list_dir(fx.tmp.path + "/p", &names));
    EXPECT_EQ((int32_t)names.size(), n + 2);
}

// Along every inner edge one piece's knob reaches well past the straight line between the
// edge's two corners while its neighbour stays (all but the edge's gentle bend) on its own
// side, and the knob is on the side cut_shape names.
TEST_P(CutterPieces, EveryInnerEdgeHasOneKnobAndOneHole) {
    auto [rows, cols] = GetParam();
    const CutFixture& fx = shared_cut(rows, cols);
    ASSERT_EQ((int32_t)fx.f.pieces.size(), rows * cols);
    CutShape shape;
    cut_shape(rows, cols, 11, &shape);
    ASSERT_EQ(shape.cw, fx.f.w / cols);
    double u = std::min(shape.cw, shape.ch);
    auto corner = [&](int32_t r, int32_t c) { return std::make_pair(shape.x[r * (cols + 1) + c], shape.y[r * (cols + 1) + c]); };
    // How far piece i's opaque pixels reach past the line from p to q towards n (unit),
    // between a tenth and nine tenths of the way along.
    auto reach = [&](int32_t i, std::pair<double, double> p, std::pair<double, double> q, double nx, double ny) {
        const PixelMap* pm = fx.f.pieces[i].get();
        double len = std::hypot(q.first - p.first, q.second - p.second);
        double dx = (q.first - p.first) / len, dy = (q.second - p.second) / len, best = -1e9;
        for (int32_t y = 0; y < pm->h; y++)
            for (int32_t x = 0; x < pm->w; x++) {
                if (alpha_at(pm, x, y) < 128) continue;
                double px = fx.left(i) + x + 0.5 - p.first, py = fx.top(i) + y + 0.5 - p.second;
                double t = px * dx + py * dy;
                if (t >= 0.1 * len && t <= 0.9 * len) best = std::max(best, px * nx + py * ny);
            }
        return best;
    };
    // One edge: `first` is the piece above or left; `side` +1 means its knob points into `second`.
    auto check = [&](int32_t first, int32_t second, std::pair<double, double> p, std::pair<double, double> q,
                     bool horizontal, int32_t side) {
        double len = std::hypot(q.first - p.first, q.second - p.second);
        double dx = (q.first - p.first) / len, dy = (q.second - p.second) / len;
        double nx = horizontal ? -dy : dy, ny = horizontal ? dx : -dx;     // towards `second`
        double a = reach(first, p, q, nx, ny), b = reach(second, p, q, -nx, -ny);
        double knob = side > 0 ? a : b, hole = side > 0 ? b : a;
        EXPECT_GE(knob, 0.09 * u) << "pieces " << first + 1 << " and " << second + 1 << ": " << a << " " << b;
        EXPECT_LE(hole, 0.065 * u + 1.0) << "pieces " << first + 1 << " and " << second + 1 << ": " << a << " " << b;
    };
    for (int32_t r = 0; r < rows; r++) {
        for (int32_t c = 0; c < cols; c++) {
            int32_t i = r * cols + c;
            if (c + 1 < cols) check(i, i + 1, corner(r, c + 1), corner(r + 1, c + 1), false, shape.vknob[r * (cols + 1) + c + 1]);
            if (r + 1 < rows) check(i, i + cols, corner(r + 1, c), corner(r + 1, c + 1), true, shape.hknob[(r + 1) * cols + c]);
        }
    }
}

// A few small grids, and every grid the included puzzles are cut on.
std::vector<std::tuple<int32_t, int32_t>> test_grids() {
    std::vector<std::tuple<int32_t, int32_t>> grids = {{3, 4}, {5, 7}, {1, 2}};
    std::vector<CollectionEntry> entries;
    std::string error;
    if (!read_collection(VELMORA_SOURCE_DIR "/data/collection.txt", &entries, &error)) return grids;
    for (const CollectionEntry& e : entries) {
        int32_t r = 0, c = 0;
        choose_grid(e.pieces, &r, &c);
        if (std::find(grids.begin(), grids.end(), std::make_tuple(r, c)) == grids.end()) grids.push_back({r, c});
    }
    return grids;
}

INSTANTIATE_TEST_SUITE_P(Cutter, CutterPieces, ::testing::ValuesIn(test_grids()),
                         [](const ::testing::TestParamInfo<std::tuple<int32_t, int32_t>>& info) {
                             return std::to_string(std::get<0>(info.param)) + "x" + std::to_string(std::get<1>(info.param));
                         });

// Pieces with the same pattern of knobs and holes are told apart by shape: laid over
// each other by their cells, two interior pieces of a 300-piece puzzle with the same
// pattern share at most 85 % of their pixels on average (pixels in both over the mean
// of the two pieces' pixel counts).
TEST(CutterShapes, SamePatternPiecesDifferOnAThreeHundredPiecePuzzle) {
    const int32_t rows = 15, cols = 20;
    const CutFixture& fx = shared_cut(rows, cols);
    ASSERT_EQ((int32_t)fx.f.pieces.size(), rows * cols);
    CutShape shape;
    cut_shape(rows, cols, 11, &shape);
    int32_t cw = shape.cw, ch = shape.ch;
    // Each piece's opaque pixels, by their place relative to the cell's top-left corner.
    auto mask = [&](int32_t i) {
        std::set<std::pair<int32_t, int32_t>> m;
        const PixelMap* pm = fx.f.pieces[i].get();
        for (int32_t y = 0; y < pm->h; y++)
            for (int32_t x = 0; x < pm->w; x++)
                if (alpha_at(pm, x, y) >= 128) m.insert({fx.left(i) + x - (i % cols) * cw, fx.top(i) + y - (i / cols) * ch});
        return m;
    };
    std::map<std::vector<int8_t>, std::vector<int32_t>> by_pattern;
    for (int32_t r = 1; r + 1 < rows; r++)
        for (int32_t c = 1; c + 1 < cols; c++)
            by_pattern[{shape.hknob[r * cols + c], shape.vknob[r * (cols + 1) + c + 1], shape.hknob[(r + 1) * cols + c],
                        shape.vknob[r * (cols + 1) + c]}].push_back(r * cols + c);
    double shared = 0;
    int32_t pairs = 0;
    for (const auto& [pattern, pieces] : by_pattern) {
        for (size_t k = 0; k + 1 < pieces.size(); k++) {
            std::set<std::pair<int32_t, int32_t>> a = mask(pieces[k]), b = mask(pieces[k + 1]);
            size_t both = 0;
            for (const auto& p : a) both += b.count(p);
            shared += 2.0 * both / (a.size() + b.size());
            pairs++;
        }
    }
    ASSERT_GT(pairs, 100);
    EXPECT_LE(shared / pairs, 0.85) << pairs << " pairs";
    std::printf("same-pattern interior pieces share %.1f %% of their pixels on average (%d pairs)\n", 100 * shared / pairs, pairs);
}

// Inside the darker rim, the bevel is lighter along the top and darker along the bottom
// of a piece.
TEST(CutterBevel, LightFromTheTopLeft) {
    const CutFixture& fx = shared_cut(3, 4);
    ASSERT_EQ(fx.f.pieces.size(), 12u);
    const PixelMap* pm = fx.f.pieces[5].get();      // row 2, column 2: four inner edges
    double top = 0, bottom = 0;
    int32_t x = pm->w / 2;
    // Walk the middle column: the first and last opaque pixels are on the cut; two pixels
    // further in the darker rim has ended and the bevel shows.
    int32_t first = -1, last = -1;
    for (int32_t y = 0; y < pm->h; y++)
        if (alpha_at(pm, x, y) == 255) { if (first < 0) first = y; last = y; }
    ASSERT_GE(first, 0);
    for (int32_t k = 2; k < 5; k++) {
        const uint8_t* a = &pm->rgba[((size_t)(first + k) * pm->w + x) * 4];
        const uint8_t* b = &pm->rgba[((size_t)(last - k) * pm->w + x) * 4];
        const uint8_t* pa = &fx.pic->rgba[((size_t)(fx.top(5) + first + k) * fx.f.w + fx.left(5) + x) * 4];
        const uint8_t* pb = &fx.pic->rgba[((size_t)(fx.top(5) + last - k) * fx.f.w + fx.left(5) + x) * 4];
        top += luma(a) - luma(pa);
        bottom += luma(b) - luma(pb);
    }
    EXPECT_GT(top, 10.0);
    EXPECT_LT(bottom, -10.0);
}

// A thin darker rim runs along the cut on every side, over the bevel's light: where a walk
// from outside first meets the piece, the piece is darker than the picture there.
TEST(CutterRim, CutIsDarkerThanThePictureOnEverySide) {
    const CutFixture& fx = shared_cut(3, 4);
    ASSERT_EQ(fx.f.pieces.size(), 12u);
    const PixelMap* pm = fx.f.pieces[5].get();      // row 2, column 2: four inner edges
    struct Walk { int32_t x, y, dx, dy; } walks[] = {
        {pm->w / 2, 0, 0, 1}, {pm->w / 2, pm->h - 1, 0, -1}, {0, pm->h / 2, 1, 0}, {pm->w - 1, pm->h / 2, -1, 0},
    };
    for (const Walk& w : walks) {
        int32_t x = w.x, y = w.y;
        while (alpha_at(pm, x, y) < 128 && x >= 0 && y >= 0 && x < pm->w && y < pm->h) { x += w.dx; y += w.dy; }
        ASSERT_TRUE(x >= 0 && y >= 0 && x < pm->w && y < pm->h);
        const uint8_t* p = &pm->rgba[((size_t)y * pm->w + x) * 4];
        const uint8_t* q = &fx.pic->rgba[((size_t)(fx.top(5) + y) * fx.f.w + fx.left(5) + x) * 4];
        EXPECT_LT(luma(p), luma(q) - 10.0) << "walk from " << w.x << "," << w.y;
    }
}

// ---- the picture ----------------------------------------------------------------------------

// A wide picture loses its sides: only the middle 4:3 part reaches the pieces.
TEST(CutterPicture, CroppedToTheMiddleAboutItsCentre) {
    TempDir tmp;
    PixelMapPtr wide = own(create_pixmap(800, 300));
    for (int32_t y = 0; y < 300; y++) {
        for (int32_t x = 0; x < 800; x++) {
            bool side = x < 200 || x >= 600;
            uint32_t c = side ? 0xFFFF0000u : 0xFF20A040u;
            write_pixel(wide.get(), x, y, c);
        }
    }
    std::string error;
    CutOptions opt = grid_options(write_picture(tmp, "wide.png", wide.get()), tmp, "w", 2, 2, 1);
    ASSERT_TRUE(cut_puzzle(opt, &error)) << error;
    Folder f = read_folder(tmp.path + "/w");
    ASSERT_EQ(f.pieces.size(), 4u);
    for (const PixelMapPtr& pm : f.pieces) {
        ASSERT_TRUE(pm);
        std::vector<char> deep = deep_inside(pm.get(), 10);
        for (int32_t y = 0; y < pm->h; y++)
            for (int32_t x = 0; x < pm->w; x++)
                if (deep[(size_t)y * pm->w + x]) {
                    ASSERT_EQ(read_pixel(pm.get(), x, y), 0xFF20A040u) << x << "," << y;
                }
    }
}

// Shrinking averages areas: a one-pixel checkerboard at twice the size becomes even grey,
// where point sampling would keep black and white.
TEST(CutterPicture, ShrinkingAveragesTheArea) {
    TempDir tmp;
    int32_t w, h;
    picture_size(3, 4, &w, &h);
    PixelMapPtr board = own(create_pixmap(2 * w, 2 * h));
    for (int32_t y = 0; y < 2 * h; y++)
        for (int32_t x = 0; x < 2 * w; x++) write_pixel(board.get(), x, y, ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u);
    std::string error;
    CutOptions opt = grid_options(write_picture(tmp, "board.png", board.get()), tmp, "b", 3, 4, 1);
    ASSERT_TRUE(cut_puzzle(opt, &error)) << error;
    Folder f = read_folder(tmp.path + "/b");
    ASSERT_EQ(f.pieces.size(), 12u);
    const PixelMap* pm = f.pieces[5].get();
    std::vector<char> deep = deep_inside(pm, 10);
    int32_t checked = 0;
    for (int32_t y = 0; y < pm->h; y++) {
        for (int32_t x = 0; x < pm->w; x++) {
            if (!deep[(size_t)y * pm->w + x]) continue;
            const uint8_t* p = &pm->rgba[((size_t)y * pm->w + x) * 4];
            ASSERT_NEAR(p[0], 128, 2) << x << "," << y;
            checked++;
        }
    }
    EXPECT_GT(checked, 1000);
}

// ---- the same seed, another seed ----------------------------------------------------------------

TEST(CutterSeed, SameSeedSameBytesOtherSeedOtherShapes) {
    TempDir tmp;
    PixelMapPtr pic = make_picture(400, 300, 3);
    std::string path = write_picture(tmp, "pic.png", pic.get());
    std::string error;
    for (auto [name, seed] : {std::pair<const char*, uint32_t>{"a", 5}, {"b", 5}, {"c", 6}}) {
        CutOptions opt = grid_options(path, tmp, name, 0, 0, seed);
        opt.pieces = 12;
        ASSERT_TRUE(cut_puzzle(opt, &error)) << error;
    }
    std::vector<std::string> files;
    ASSERT_TRUE(list_dir(tmp.path + "/a", &files));
    ASSERT_EQ(files.size(), 14u);
    int32_t differ = 0;
    for (const std::string& name : files) {
        std::string a = file_bytes(tmp.path + "/a/" + name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, file_bytes(tmp.path + "/b/" + name)) << name;
        if (a != file_bytes(tmp.path + "/c/" + name)) differ++;
    }
    // Another seed leaves the picture, the grid and the places alone and changes the shapes:
    // every piece has at least one inner edge.
    EXPECT_EQ(file_bytes(tmp.path + "/a/tn.png"), file_bytes(tmp.path + "/c/tn.png"));
    EXPECT_EQ(differ, 12);
}

// ---- progress --------------------------------------------------------------------------------------

TEST(CutterProgress, ReportsEveryPieceInOrder) {
    TempDir tmp;
    PixelMapPtr pic = make_picture(400, 300, 4);
    std::vector<std::pair<int32_t, int32_t>> calls;
    CutOptions opt = grid_options(write_picture(tmp, "pic.png", pic.get()), tmp, "p", 2, 3, 1);
    opt.progress = [&calls](int32_t done, int32_t total) { calls.push_back({done, total}); };
    std::string error;
    ASSERT_TRUE(cut_puzzle(opt, &error)) << error;
    ASSERT_EQ(calls.size(), 6u);
    for (int32_t i = 0; i < 6; i++) EXPECT_EQ(calls[i], std::make_pair(i + 1, 6));
}

// ---- bad input ------------------------------------------------------------------------------------

// Every refusal says why and leaves the output folder as it was: no puzzle, no temporary
// folder, and an existing puzzle of the same name untouched.
TEST(ReadersCutterInput, BadInputIsRefusedWithItsMessageAndLeavesNothing) {
    TempDir tmp;
    PixelMapPtr pic = make_picture(400, 300, 5);
    std::string good = write_picture(tmp, "good.png", pic.get());
    PixelMapPtr tiny = make_picture(40, 30, 5);
    std::string small = write_picture(tmp, "tiny.png", tiny.get());
    std::string text = tmp.path + "/notes.png";
    { std::ofstream(text) << "not a picture\n"; }
    std::string broken = tmp.path + "/broken.jpg";
    { std::ofstream(broken, std::ios::binary) << "\xFF\xD8\xFF\xE0 this is no JPEG at all"; }
    ASSERT_TRUE(create_dir(tmp.path + "/out"));
    ASSERT_TRUE(create_dir(tmp.path + "/out/taken"));
    ASSERT_TRUE(write_lines_atomic(tmp.path + "/out/taken/pieces.txt", {"7"}, 0644));

    struct Case { std::string picture; int32_t pieces, rows, cols; std::string name, out, message; } cases[] = {
        {tmp.path + "/missing.png", 12, 0, 0, "m", "out", "cannot read the picture"},
        {text, 12, 0, 0, "t", "out", "cannot read the picture"},
        {broken, 12, 0, 0, "j", "out", "cannot read the picture"},
        {VELMORA_SOURCE_DIR "/tests/data/jpeg/declares-16384x16384.jpg", 12, 0, 0, "huge", "out",
         "cannot read the picture"},
        {small, 12, 0, 0, "s", "out", "too small"},
        {good, 1, 0, 0, "n1", "out", "outside 2..300"},
        {good, 301, 0, 0, "n301", "out", "outside 2..300"},
        {good, 0, 0, 0, "n0", "out", "outside 2..300"},
        {good, 12, 1, 1, "g1", "out", "a puzzle has 2 to 300 pieces"},
        {good, 12, 16, 20, "g320", "out", "a puzzle has 2 to 300 pieces"},
        {good, 12, 2, 150, "thin", "out", "narrower than"},
        {good, 12, 0, 0, "a/b", "out", "contains '/'"},
        {good, 12, 0, 0, ".", "out", "cannot be '.'"},
        {good, 12, 0, 0, "..", "out", "cannot be '..'"},
        {good, 12, 0, 0, "", "out", "name is empty"},
        {good, 12, 0, 0, "taken", "out", "already exists"},
        {good, 12, 0, 0, "x", "nowhere", "does not exist"},
    };
    for (const Case& c : cases) {
        CutOptions opt;
        opt.picture = c.picture;
        opt.pieces = c.pieces;
        opt.rows = c.rows;
        opt.cols = c.cols;
        opt.name = c.name;
        opt.out_dir = tmp.path + "/" + c.out;
        std::string error;
        EXPECT_FALSE(cut_puzzle(opt, &error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        std::vector<std::string> names;
        ASSERT_TRUE(list_dir(tmp.path + "/out", &names));
        EXPECT_EQ(names, std::vector<std::string>{"taken"}) << c.name;
    }
    std::vector<std::string> kept;
    ASSERT_TRUE(list_dir(tmp.path + "/out/taken", &kept));
    EXPECT_EQ(kept, std::vector<std::string>{"pieces.txt"});
}

// ---- JPEG ---------------------------------------------------------------------------------------

namespace {

// Writes pm as a JPEG of the given quality, colour or grey.
bool write_jpeg(const PixelMap* pm, const std::string& path, bool grey) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = pm->w;
    cinfo.image_height = pm->h;
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(pm->w * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = &pm->rgba[(size_t)cinfo.next_scanline * pm->w * 4];
        for (int32_t x = 0; x < pm->w; x++) {
            if (grey) row[x] = src[x * 4 + 1];
            else for (int32_t ch = 0; ch < 3; ch++) row[x * 3 + ch] = src[x * 4 + ch];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(f);
    return true;
}

}  // namespace

TEST(ReadersCutterJpeg, ColourAndGreyJpegsReadCloseToTheirPixels) {
    TempDir tmp;
    PixelMapPtr pic = make_picture(160, 120, 6);
    for (bool grey : {false, true}) {
        std::string path = tmp.path + (grey ? "/grey.jpg" : "/colour.jpg");
        ASSERT_TRUE(write_jpeg(pic.get(), path, grey));
        PixelMapPtr back = own(load_picture(path));
        ASSERT_TRUE(back) << path;
        ASSERT_EQ(back->w, 160);
        ASSERT_EQ(back->h, 120);
        double err = 0;
        for (size_t i = 0; i < (size_t)160 * 120; i++) {
            EXPECT_EQ(back->rgba[i * 4 + 3], 255);
            for (int32_t ch = 0; ch < 3; ch++) {
                int32_t want = grey ? pic->rgba[i * 4 + 1] : pic->rgba[i * 4 + ch];
                err += std::abs(back->rgba[i * 4 + ch] - want);
            }
        }
        EXPECT_LT(err / (160.0 * 120 * 3), 6.0) << path;
    }
}

TEST(ReadersCutterJpeg, JpegPictureCutsIntoAPuzzle) {
    TempDir tmp;
    PixelMapPtr pic = make_picture(400, 300, 7);
    ASSERT_TRUE(write_jpeg(pic.get(), tmp.path + "/photo.jpg", false));
    CutOptions opt = grid_options(tmp.path + "/photo.jpg", tmp, "photo", 0, 0, 1);
    opt.pieces = 20;
    std::string error;
    ASSERT_TRUE(cut_puzzle(opt, &error)) << error;
    Folder f = read_folder(tmp.path + "/photo");
    EXPECT_EQ(f.rows * f.cols, 20);
    for (const PixelMapPtr& p : f.pieces) EXPECT_TRUE(p);
}

TEST(ReadersCutterJpeg, CutShortOrDamagedJpegsAreRefused) {
    TempDir tmp;
    PixelMapPtr pic = make_picture(64, 48, 8);
    std::string path = tmp.path + "/cut.jpg";
    ASSERT_TRUE(write_jpeg(pic.get(), path, false));
    std::string whole = file_bytes(path);
    for (size_t keep : {(size_t)3, (size_t)20, whole.size() / 3, whole.size() - 10}) {
        std::string part = tmp.path + "/part.jpg";
        { std::ofstream(part, std::ios::binary) << whole.substr(0, keep); }
        EXPECT_FALSE(own(load_jpeg(part))) << keep;        // never a grey-filled picture
    }
    std::string flipped = whole;
    flipped.replace(whole.size() * 2 / 3, 2, "\xFF\xD9");      // an end marker inside the scan
    std::string bad = tmp.path + "/bad.jpg";
    { std::ofstream(bad, std::ios::binary) << flipped; }
    std::string declares_huge = VELMORA_SOURCE_DIR "/tests/data/jpeg/declares-16384x16384.jpg";
    for (const std::string& p : {bad, declares_huge}) EXPECT_FALSE(own(load_picture(p))) << p;
    EXPECT_TRUE(own(load_jpeg(path)));
    EXPECT_FALSE(load_jpeg(tmp.path + "/none.jpg"));
}

// ---- the included puzzles ----------------------------------------------------------------------

TEST(ReadersCollection, MalformedLinesAreRefusedWithTheirLineNumber) {
    TempDir tmp;
    std::string pic = tmp.path + "/p.png";
    struct Case { std::string line, message; } cases[] = {
        {"quill " + pic + " 12 1", "four digits and a word"},
        {"00quill " + pic + " 12 1", "four digits and a word"},
        {"0000Quill " + pic + " 12 1", "four digits and a word"},
        {"0000quill p.png 12 1", "full path"},
        {"0000quill " + pic + " 1 1", "2..300"},
        {"0000quill " + pic + " 301 1", "2..300"},
        {"0000quill " + pic + " twelve 1", "2..300"},
        {"0000quill " + pic + " 12", "seed"},
        {"0000quill " + pic + " 12 1 more", "part=X,Y,W,H"},
        {"0000quill " + pic + " 12 1 part=1,2,300", "part=X,Y,W,H"},
        {"0000quill " + pic + " 12 1 part=0,0,63,100", "part=X,Y,W,H"},
        {"0000quill " + pic + " 12 1 part=0,0,100,100 more", "more than"},
        {"0000quill " + pic + " 12 1 kind=Nature", "lower-case word"},
        {"0000quill " + pic + " 12 1 kind= part=0,0,100,100", "lower-case word"},
        {"0000quill " + pic + " 12 1 part=0,0,100,100 kind=art", "more than"},
        {"0000quill " + pic + " 12 1 kind=art |  ", "title"},
        {"0000quill " + pic + " 12 1 part=0,0,100,100", "must not overlap"},     // 0001first shows it whole
        {"0001first " + pic + " 12 1", "listed twice"},
    };
    for (const Case& c : cases) {
        std::string path = tmp.path + "/collection.txt";
        ASSERT_TRUE(write_lines_atomic(path, {"# comment", "0001first " + pic + " 20 3", "", c.line}, 0644));
        std::vector<CollectionEntry> entries;
        std::string error;
        EXPECT_FALSE(read_collection(path, &entries, &error)) << c.line;
        EXPECT_NE(error.find("line 4"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << ": " << error;
    }
}

// The parts of one picture may repeat (another piece count) but never overlap, so each
// part is a picture of its own; the count of pictures counts each part once.
TEST(ReadersCollection, PartsOfOnePictureMustNotOverlap) {
    TempDir tmp;
    std::string pic = tmp.path + "/p.png", other = tmp.path + "/q.png", path = tmp.path + "/collection.txt";
    std::vector<std::string> lines = {"0000left " + pic + " 12 1 part=0,0,200,150",
                                      "0100right " + pic + " 12 2 part=200,0,200,150",
                                      "0200left_big " + pic + " 99 3 part=0,0,200,150",
                                      "0300whole " + other + " 20 4"};
    ASSERT_TRUE(write_lines_atomic(path, lines, 0644));
    std::vector<CollectionEntry> entries;
    std::string error;
    ASSERT_TRUE(read_collection(path, &entries, &error)) << error;
    EXPECT_EQ(entries[1].part, (PictureRegion{200, 0, 200, 150}));
    EXPECT_TRUE(entries[3].part.whole());
    int32_t parts = 0;
    EXPECT_EQ(count_pictures(entries, &parts), 3);
    EXPECT_EQ(parts, 2);

    for (const std::string& bad : {"0400middle " + pic + " 12 5 part=199,149,100,100", "0400all " + pic + " 12 5"}) {
        std::vector<std::string> more = lines;
        more.push_back(bad);
        ASSERT_TRUE(write_lines_atomic(path, more, 0644));
        EXPECT_FALSE(read_collection(path, &entries, &error)) << bad;
        EXPECT_NE(error.find("line 5"), std::string::npos) << error;
        EXPECT_NE(error.find("0000left"), std::string::npos) << error;
    }
}

// The kind and the title are read, and neither is part of what the cut depends on.
TEST(ReadersCollection, KindAndTitleAreReadApartFromTheCut) {
    TempDir tmp;
    std::string pic = tmp.path + "/p.png", path = tmp.path + "/collection.txt";
    ASSERT_TRUE(write_lines_atomic(path, {"0000quill " + pic + " 12 1 kind=space part=0,0,200,150 | Evening over the lake ",
                                          "0100plain " + pic + " 20 2 part=200,0,200,150",
                                          "0200barred " + pic + " 20 2 kind=art part=400,0,200,150|Fig | bowl"}, 0644));
    std::vector<CollectionEntry> entries;
    std::string error;
    ASSERT_TRUE(read_collection(path, &entries, &error)) << error;
    EXPECT_EQ(entries[0].kind, "space");
    EXPECT_EQ(entries[0].title, "Evening over the lake");
    EXPECT_EQ(entries[0].part, (PictureRegion{0, 0, 200, 150}));
    EXPECT_EQ(entries[0].cut, "0000quill " + pic + " 12 1 part=0,0,200,150");
    EXPECT_EQ(entries[1].kind, "");
    EXPECT_EQ(entries[1].title, "");
    EXPECT_EQ(entries[1].cut, "0100plain " + pic + " 20 2 part=200,0,200,150");
    EXPECT_EQ(entries[2].title, "Fig | bowl");
}

// The included list itself: at least 225 puzzles from at least 75 different picture
// files (a part counts with its photograph) of at least four kinds, from 12 to 300
// pieces, each picture at two or three counts, every puzzle titled, every picture
// credited, and the title, market and celebration puzzles present.
TEST(ReadersCollection, TheIncludedCollectionIsWideEnough) {
    std::vector<CollectionEntry> entries;
    std::string error;
    ASSERT_TRUE(read_collection(VELMORA_SOURCE_DIR "/data/collection.txt", &entries, &error)) << error;
    std::vector<uint8_t> credits_bytes;
    ASSERT_TRUE(read_file_bytes(VELMORA_SOURCE_DIR "/data/CREDITS", &credits_bytes));
    std::string credits(credits_bytes.begin(), credits_bytes.end());
    int32_t parts = 0, smallest = 300, largest = 0;
    EXPECT_GE(entries.size(), 225u);
    EXPECT_GE(count_pictures(entries, &parts), 75);
    EXPECT_GE(count_sources(entries), 75);
    std::set<std::string> names, kinds;
    std::map<std::string, std::set<int32_t>> counts;
    std::map<std::string, int32_t> puzzles;
    for (const CollectionEntry& e : entries) {
        smallest = std::min(smallest, e.pieces);
        largest = std::max(largest, e.pieces);
        names.insert(e.name);
        kinds.insert(e.kind);
        counts[e.picture].insert(e.pieces);
        puzzles[e.picture]++;
        EXPECT_FALSE(e.title.empty()) << e.name << " has no title";
        EXPECT_FALSE(e.kind.empty()) << e.name << " has no kind";
        EXPECT_NE(credits.find(e.picture), std::string::npos) << e.picture << " is not credited";
    }
    EXPECT_EQ(smallest, 12);
    EXPECT_EQ(largest, 300);
    EXPECT_GE(kinds.size(), 4u);
    for (const auto& [picture, n] : puzzles) {
        EXPECT_TRUE(n == 2 || n == 3) << picture << " makes " << n << " puzzles";
        EXPECT_EQ(counts[picture].size(), (size_t)n) << picture << " repeats a piece count";
    }
    for (const char* n : {"0000quill", "9995market1", "8985market2", "4870market3", "4975red_mixer"})
        EXPECT_EQ(names.count(n), 1u) << n;
}

// On the browser's pages (8 columns and 56 a page in the window, 10 and 90 on the full
// screen) no two puzzles of one picture sit side by side or one above the other, and
// every page shows at least three kinds of picture. A page in the window shows each
// picture once (a full-screen page of 90 holds more puzzles than there are pictures).
TEST(ReadersCollection, BrowserPagesMixPicturesAndKinds) {
    std::vector<CollectionEntry> entries;
    std::string error;
    ASSERT_TRUE(read_collection(VELMORA_SOURCE_DIR "/data/collection.txt", &entries, &error)) << error;
    std::vector<const CollectionEntry*> order = browser_order(entries);
    ASSERT_EQ(order.size(), entries.size());
    EXPECT_EQ(order.back()->name, "0000quill");
    struct Grid { size_t columns, per_page; } grids[] = {{8, 56}, {10, 90}};
    for (const Grid& g : grids) {
        for (size_t i = 0; i < order.size(); i++) {
            size_t page = i / g.per_page;
            for (size_t step : {(size_t)1, g.columns}) {
                size_t j = i + step;
                if (j >= order.size() || j / g.per_page != page) continue;
                if (step == 1 && (i % g.per_page) % g.columns == g.columns - 1) continue;   // ends a row
                EXPECT_NE(order[i]->picture, order[j]->picture)
                    << order[i]->name << " and " << order[j]->name << " (" << g.columns << " columns)";
            }
        }
        for (size_t first = 0; first < order.size(); first += g.per_page) {
            std::set<std::string> kinds;
            std::map<std::string, std::string> seen;      // picture -> the name that showed it
            for (size_t i = first; i < std::min(order.size(), first + g.per_page); i++) {
                kinds.insert(order[i]->kind);
                auto [at, fresh] = seen.insert({order[i]->picture, order[i]->name});
                if (g.per_page == 56) {
                    EXPECT_TRUE(fresh) << order[i]->name << " repeats " << at->second << " on its page";
                }
            }
            EXPECT_GE(kinds.size(), 3u) << "page " << first / g.per_page + 1 << " of " << g.per_page;
        }
    }
}

// Sorted as the browser sorts: by name, the title puzzle last.
TEST(ReadersCollection, BrowserOrderIsByNameWithTheTitlePuzzleLast) {
    std::vector<CollectionEntry> entries(4);
    const char* names[] = {"0200b", "0000quill", "0100a", "0100A"};
    for (size_t i = 0; i < entries.size(); i++) entries[i].name = names[i];
    std::vector<std::string> got;
    for (const CollectionEntry* e : browser_order(entries)) got.push_back(e->name);
    EXPECT_EQ(got, (std::vector<std::string>{"0100A", "0100a", "0200b", "0000quill"}));
}

namespace {

uint64_t inode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (uint64_t)st.st_ino : 0;
}

}  // namespace

// A second run cuts nothing; a changed line or a newer picture cuts that puzzle only.
TEST(CollectionBuild, SecondRunRedoesOnlyWhatChanged) {
    TempDir tmp;
    PixelMapPtr a = make_busy_picture(400, 300, 21), b = make_busy_picture(320, 240, 22);
    std::string pa = write_picture(tmp, "a.png", a.get()), pb = write_picture(tmp, "b.png", b.get());
    std::string list = tmp.path + "/collection.txt", jig = tmp.path + "/jigsaws";
    std::vector<std::string> lines = {"0000quill " + pa + " 12 1", "0100other " + pa + " 20 2", "0200third " + pb + " 6 3"};
    ASSERT_TRUE(write_lines_atomic(list, lines, 0644));
    std::string error;
    ASSERT_TRUE(build_puzzles(list, jig, 2, &error)) << error;
    std::vector<std::string> names;
    ASSERT_TRUE(list_dir(jig, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"0000quill", "0100other", "0200third"}));
    Folder f = read_folder(jig + "/0100other");
    EXPECT_EQ(f.rows * f.cols, 20);
    auto inodes = [&]() {
        std::vector<uint64_t> v;
        for (const char* n : {"0000quill", "0100other", "0200third"}) v.push_back(inode_of(jig + "/" + n));
        return v;
    };
    std::vector<uint64_t> before = inodes();

    ASSERT_TRUE(build_puzzles(list, jig, 2, &error)) << error;
    EXPECT_EQ(inodes(), before);

    lines[1] = "0100other " + pa + " 30 2";
    ASSERT_TRUE(write_lines_atomic(list, lines, 0644));
    std::filesystem::last_write_time(pb, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(build_puzzles(list, jig, 2, &error)) << error;
    std::vector<uint64_t> after = inodes();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    f = read_folder(jig + "/0100other");
    EXPECT_EQ(f.rows * f.cols, 30);
    ASSERT_TRUE(list_dir(jig, &names));
    EXPECT_EQ(names.size(), 3u);          // no staging folder left behind
}

// Each puzzle folder's "title.txt" holds its title; a changed title or kind rewrites
// only that file, without cutting the puzzle again, and a title taken away goes.
TEST(CollectionBuild, TitlesFollowTheListWithoutACut) {
    TempDir tmp;
    PixelMapPtr a = make_busy_picture(400, 300, 29);
    std::string pa = write_picture(tmp, "a.png", a.get());
    std::string list = tmp.path + "/collection.txt", jig = tmp.path + "/jigsaws";
    std::vector<std::string> lines = {"0000quill " + pa + " 12 1 kind=nature | Fig bowl", "0100other " + pa + " 6 2 | Evening over the lake"};
    ASSERT_TRUE(write_lines_atomic(list, lines, 0644));
    std::string error;
    ASSERT_TRUE(build_puzzles(list, jig, 2, &error)) << error;
    std::vector<std::string> got;
    ASSERT_TRUE(read_lines(jig + "/0000quill/title.txt", &got));
    EXPECT_EQ(got, std::vector<std::string>{"Fig bowl"});
    ASSERT_TRUE(read_lines(jig + "/0100other/title.txt", &got));
    EXPECT_EQ(got, std::vector<std::string>{"Evening over the lake"});
    uint64_t piece = inode_of(jig + "/0000quill/1.png");

    lines = {"0000quill " + pa + " 12 1 kind=places | Figs in a bowl", "0100other " + pa + " 6 2"};
    ASSERT_TRUE(write_lines_atomic(list, lines, 0644));
    ASSERT_TRUE(build_puzzles(list, jig, 2, &error)) << error;
    ASSERT_TRUE(read_lines(jig + "/0000quill/title.txt", &got));
    EXPECT_EQ(got, std::vector<std::string>{"Figs in a bowl"});
    EXPECT_EQ(inode_of(jig + "/0000quill/1.png"), piece);
    EXPECT_FALSE(file_readable(jig + "/0100other/title.txt"));
}

// A puzzle the list no longer names goes; a folder the builder did not make stays.
TEST(CollectionBuild, PuzzlesNoLongerListedAreRemovedOthersKept) {
    TempDir tmp;
    PixelMapPtr a = make_busy_picture(400, 300, 25);
    std::string pa = write_picture(tmp, "a.png", a.get());
    std::string list = tmp.path + "/collection.txt", jig = tmp.path + "/jigsaws";
    ASSERT_TRUE(write_lines_atomic(list, {"0000quill " + pa + " 12 1", "0100gone " + pa + " 6 2"}, 0644));
    std::string error;
    ASSERT_TRUE(build_puzzles(list, jig, 1, &error)) << error;
    CutOptions own_cut = grid_options(pa, tmp, "mine", 2, 3, 1);
    own_cut.out_dir = jig;
    ASSERT_TRUE(cut_puzzle(own_cut, &error)) << error;
    ASSERT_TRUE(write_lines_atomic(list, {"0000quill " + pa + " 12 1"}, 0644));
    ASSERT_TRUE(build_puzzles(list, jig, 1, &error)) << error;
    std::vector<std::string> names;
    ASSERT_TRUE(list_dir(jig, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"0000quill", "mine"}));
}

// A picture that cannot be read, or one too flat for a puzzle, fails its puzzles and
// names them; the others are cut.
TEST(CollectionBuild, UnreadableOrUnfitPictureFailsOnlyItsOwnPuzzles) {
    TempDir tmp;
    PixelMapPtr a = make_busy_picture(400, 300, 23), flat = own(create_pixmap(400, 300));
    for (int32_t y = 0; y < 300; y++)
        for (int32_t x = 0; x < 400; x++) write_pixel(flat.get(), x, y, 0xFF000000u | (uint32_t)(x * 255 / 399) << 16 | (uint32_t)(y * 255 / 299));
    std::string pa = write_picture(tmp, "a.png", a.get()), pf = write_picture(tmp, "flat.png", flat.get());
    std::string list = tmp.path + "/collection.txt", jig = tmp.path + "/jigsaws";
    ASSERT_TRUE(write_lines_atomic(list, {"0000quill " + pa + " 12 1", "0100lost " + tmp.path + "/gone.png 12 1",
                                          "0200flat " + pf + " 12 1"}, 0644));
    std::string error;
    EXPECT_FALSE(build_puzzles(list, jig, 1, &error));
    EXPECT_NE(error.find("2 of 3"), std::string::npos) << error;
    std::vector<std::string> names;
    ASSERT_TRUE(list_dir(jig, &names));
    EXPECT_EQ(names, std::vector<std::string>{"0000quill"});
}

// A puzzle cut from a part of a picture is the very puzzle that part gives when saved
// as a picture of its own; a part outside the picture fails only its own puzzle.
TEST(CollectionBuild, PartCutsLikeThatPartSavedAlone) {
    TempDir tmp;
    PixelMapPtr a = make_busy_picture(640, 240, 27);
    std::string error;
    PixelMapPtr left = own(copy_region(a.get(), PictureRegion{0, 0, 320, 240}, &error));
    ASSERT_TRUE(left) << error;
    std::string pa = write_picture(tmp, "a.png", a.get()), pl = write_picture(tmp, "left.png", left.get());
    std::string list = tmp.path + "/collection.txt", jig = tmp.path + "/jigsaws";
    ASSERT_TRUE(write_lines_atomic(list, {"0000quill " + pa + " 12 1 part=0,0,320,240", "0100right " + pa + " 12 1 part=320,0,320,240",
                                          "0200alone " + pl + " 12 1", "0300outside " + pa + " 12 1 part=640,0,100,100"}, 0644));
    EXPECT_FALSE(build_puzzles(list, jig, 2, &error));
    EXPECT_NE(error.find("1 of 4"), std::string::npos) << error;
    EXPECT_NE(error.find("does not lie inside the 640x240 picture"), std::string::npos) << error;
    std::vector<uint8_t> quill, right, alone;
    for (const char* file : {"tn.png", "1.png", "12.png"}) {
        ASSERT_TRUE(read_file_bytes(jig + "/0000quill/" + file, &quill));
        ASSERT_TRUE(read_file_bytes(jig + "/0100right/" + file, &right));
        ASSERT_TRUE(read_file_bytes(jig + "/0200alone/" + file, &alone));
        EXPECT_EQ(quill, alone) << file;
        EXPECT_NE(quill, right) << file;
    }
    EXPECT_FALSE(is_dir(jig + "/0300outside"));
}

// ---- picture measures --------------------------------------------------------------------------

namespace {

PixelMapPtr fill_picture(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& colour) {
    PixelMapPtr pm = own(create_pixmap(w, h));
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) write_pixel(pm.get(), x, y, colour(x, y));
    return pm;
}

}  // namespace

// Black, flat grey, a smooth gradient and colourless noise are refused, each for its own
// reason; a real photograph passes.
TEST(PictureMeasures, DarkFlatGreyOrSmoothPicturesAreRefusedAPhotographPasses) {
    uint32_t s = 7;
    auto noise = [&s]() { s = s * 1664525u + 1013904223u; return s >> 24; };
    struct Case { const char* what; PixelMapPtr pm; const char* verdict; };
    Case cases[] = {
        {"black", fill_picture(400, 300, [](int32_t, int32_t) { return 0xFF000000u; }), "too dark"},
        {"grey", fill_picture(400, 300, [](int32_t, int32_t) { return 0xFF808080u; }), "too low in contrast"},
        {"gradient", fill_picture(400, 300, [](int32_t x, int32_t y) {
             return 0xFF000080u | (uint32_t)(255 * x / 399) << 16 | (uint32_t)(255 * y / 299) << 8; }), "too flat"},
        {"grey noise", fill_picture(400, 300, [&](int32_t, int32_t) { uint32_t v = noise(); return 0xFF000000u | v << 16 | v << 8 | v; }),
         "too grey"},
        {"photograph", own(load_jpeg(VELMORA_SOURCE_DIR "/tests/data/photo/dandelions-320x240.jpg")), ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.pm) << c.what;
        PictureMeasures m = measure_picture(c.pm.get());
        std::string verdict = picture_verdict(m);
        if (*c.verdict) EXPECT_EQ(verdict.rfind(c.verdict, 0), 0u) << c.what << ": " << verdict << " / " << measures_text(m);
        else EXPECT_EQ(verdict, "") << c.what << ": " << measures_text(m);
    }
}
