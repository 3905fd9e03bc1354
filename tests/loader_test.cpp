// SPDX-License-Identifier: GPL-3.0-or-later
// loader_test.cpp — load_fixed on small puzzle folders written by the tests: the grid,
// the neighbours and edges, the table colour, the masking of pictures without alpha, and
// what each failure shows and leaves behind.
#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>

#include "app/startup.h"
#include "colour_reference.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "shell/state.h"
#include "test_support.h"

namespace {

// ---- fixtures ---------------------------------------------------------------------

// Piece n of a fixture: a w x h picture, its size and colour told by n, with a
// transparent black border around a coloured block.
static int32_t fixture_w(int32_t n) { return 20 + n % 3; }
static int32_t fixture_h(int32_t n) { return 17 + n % 4; }
static uint32_t fixture_colour(int32_t n) {
    return 0xff000000u | (uint32_t)(10 + n) << 16 | (uint32_t)(200 - n) << 8 | (uint32_t)(3 * n);
}
static int32_t fixture_x0(int32_t n) { return 100 + 31 * n; }
static int32_t fixture_y0(int32_t n) { return 50 + 17 * n; }

static void write_piece_png(const std::string& path, int32_t n) {
    PixelMap* pm = create_pixmap(fixture_w(n), fixture_h(n));
    for (int32_t y = 2; y < pm->h - 2; y++)
        for (int32_t x = 2; x < pm->w - 2; x++) write_pixel(pm, x, y, fixture_colour(n));
    ASSERT_TRUE(save_png(pm, path, 1));
    free_pixmap(pm);
}

// An RGB file (no alpha): opaque pure black around a block of colour. The game only
// writes RGBA, so this one is put together by hand: an IHDR of colour type 2 and the rows
// in one stored (uncompressed) deflate block, which needs only the two checksums.
static uint32_t png_crc(const uint8_t* p, size_t n, uint32_t crc = 0xffffffffu) {
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return crc;
}

static void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back((uint8_t)(v >> s));
}

static void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put_be32(out, (uint32_t)data.size());
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, png_crc(&out[start], out.size() - start) ^ 0xffffffffu);
}

static void write_rgb_png(const std::string& path, int32_t w, int32_t h, uint32_t rgb) {
    std::vector<uint8_t> raw;                                  // filter byte 0, then RGB
    for (int32_t y = 0; y < h; y++) {
        raw.push_back(0);
        for (int32_t x = 0; x < w; x++) {
            bool inside = y >= 2 && y < h - 2 && x >= 2 && x < w - 2;
            for (int s = 16; s >= 0; s -= 8) raw.push_back(inside ? (uint8_t)(rgb >> s) : 0);
        }
    }
    ASSERT_LT(raw.size(), 65536u);                             // one stored block
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) { a = (a + v) % 65521; b = (b + a) % 65521; }
    std::vector<uint8_t> z = {0x78, 0x01, 0x01, (uint8_t)raw.size(), (uint8_t)(raw.size() >> 8),
                              (uint8_t)~raw.size(), (uint8_t)(~raw.size() >> 8)};
    z.insert(z.end(), raw.begin(), raw.end());
    put_be32(z, b << 16 | a);
    std::vector<uint8_t> ihdr;
    put_be32(ihdr, (uint32_t)w);
    put_be32(ihdr, (uint32_t)h);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});                  // 8 bits, RGB, no interlace
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    put_chunk(file, "IHDR", ihdr);
    put_chunk(file, "IDAT", z);
    put_chunk(file, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    ASSERT_EQ(std::fclose(f), 0);
}

// The lines of a pieces.txt for a rows x cols grid, then any extra lines.
static std::vector<std::string> pieces_lines(int32_t rows, int32_t cols, const std::vector<std::string>& extra) {
    std::vector<std::string> lines = {std::to_string(rows), std::to_string(cols), "9", "9"};
    for (int32_t n = 1; n <= rows * cols; n++) {
        lines.push_back(std::to_string(fixture_x0(n)));
        lines.push_back(std::to_string(fixture_y0(n)));
    }
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

static std::string joined(const std::vector<std::string>& lines, const std::string& eol) {
    std::string s;
    for (const std::string& l : lines) s += l + eol;
    return s;
}

// A data folder in a temporary folder; gnew points at it.
struct Puzzles {
    TempDir root;
    Puzzles() {
        create_dir(root / "jigsaws");
        gshell.gnew = root.path + "/";
    }
    std::string dir(const std::string& name) const { return root.path + "/jigsaws/" + name; }
    // Writes a whole puzzle; pieces.txt holds `text` when given, else the grid's lines.
    void add(const std::string& name, int32_t rows, int32_t cols, const std::string& text = "") {
        create_dir(dir(name));
        write_file(dir(name) + "/pieces.txt", text.empty() ? joined(pieces_lines(rows, cols, {}), "\n") : text);
        for (int32_t n = 1; n <= rows * cols; n++) write_piece_png(dir(name) + "/" + std::to_string(n) + ".png", n);
        PixelMap* tn = create_pixmap(40 + rows, 30 + cols);
        save_png(tn, dir(name) + "/tn.png", 1);
        free_pixmap(tn);
    }
};

// ---- what the player sees of a failure ----------------------------------------------

static std::vector<uint8_t> frame() {
    PixelMap* pm = grab_frame(0, 0, display_width(), display_height());
    std::vector<uint8_t> px = pm ? pm->rgba : std::vector<uint8_t>();
    free_pixmap(pm);
    return px;
}

static bool frame_is_blank(const std::vector<uint8_t>& px) {
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i] | px[i + 1] | px[i + 2]) return false;
    return true;
}

// Every field of the game the loader may write, to compare before and after.
static auto piece_fields(const piece_type& p) {
    return std::make_tuple(p.img, p.x0, p.y0, p.x, p.y, p.a, p.n, p.e, p.w, p.s, p.gp, p.edge, p.visible, p.box,
                           p.wd, p.ht, p.r, p.g, p.b, p.intensity, p.complexity);
}

struct Snapshot {
    std::vector<decltype(piece_fields(piece_type()))> pieces;
    std::vector<int32_t> z;
    std::vector<int32_t> globals;
    Image* pic = nullptr;
};

static Snapshot snapshot() {
    Snapshot s;
    for (const piece_type& p : gpuzzle.gpiece) s.pieces.push_back(piece_fields(p));
    s.z.assign(gpuzzle.gz, gpuzzle.gz + MAX_PIECES + 1);
    s.globals = {gpuzzle.gnr, gpuzzle.gnc, gpuzzle.gtot, gpuzzle.gp_curr, gshell.gred, gshell.green, gshell.gblue, gpuzzle.gpic_visible, gpuzzle.gpic_w, gpuzzle.gpic_h,
                 gpuzzle.gpic_x, gpuzzle.gpic_y, gpuzzle.gpic_dx, gpuzzle.gpic_dy, gpuzzle.gpic_carrying};
    s.pic = gpuzzle.gpic_img;
    return s;
}

static void expect_unchanged(const Snapshot& before) {
    Snapshot now = snapshot();
    for (size_t i = 0; i < before.pieces.size(); i++) EXPECT_TRUE(before.pieces[i] == now.pieces[i]) << "piece " << i;
    EXPECT_EQ(before.z, now.z);
    EXPECT_EQ(before.globals, now.globals);
    EXPECT_EQ(before.pic, now.pic);
}

// A game that has played a 3 x 4 puzzle "old", with pieces moved, turned, boxed and
// joined, a coloured table and the preview moved: what a later load must overwrite or keep.
static void play_old_puzzle(Puzzles& p) {
    p.add("old", 3, 4);
    load_fixed("old");
    ASSERT_EQ(gpuzzle.gtot, 12);
    for (int32_t n = 1; n <= 12; n++) {
        gpuzzle.gpiece[n].x = 7 * n; gpuzzle.gpiece[n].y = 5 * n; gpuzzle.gpiece[n].a = n % 4; gpuzzle.gpiece[n].box = n % 6; gpuzzle.gpiece[n].gp = 2;
    }
    gpuzzle.gz[1] = 12; gpuzzle.gz[12] = 1;
    gpuzzle.gp_curr = 7;
    gshell.gred = 1; gshell.green = 2; gshell.gblue = 3;
    gpuzzle.gpic_x = 300; gpuzzle.gpic_y = 200; gpuzzle.gpic_visible = 1; gpuzzle.gpic_carrying = 1;
}

// ---- loading --------------------------------------------------------------------------

struct Neighbours { int32_t piece, n, e, w, s, edge; };

TEST(ReadersLoader, ThreeByFourGridHasItsNeighboursEdgesAndPictures) {
    fresh_game();
    Puzzles p;
    p.add("grid", 3, 4);
    gpuzzle.gpiece[6].x = 11; gpuzzle.gpiece[6].y = 12; gpuzzle.gpiece[6].a = 3; gpuzzle.gpiece[6].box = 4;
    gpuzzle.gpiece[13].x0 = 99;                                   // beyond the puzzle: never touched
    gpuzzle.gp_curr = 5;
    load_fixed("grid");

    EXPECT_TRUE(frame_is_blank(frame()));
    EXPECT_EQ(gpuzzle.gjigsaw_dir, p.dir("grid"));
    EXPECT_EQ(std::make_tuple(gpuzzle.gnr, gpuzzle.gnc, gpuzzle.gtot, gpuzzle.gp_curr), std::make_tuple(3, 4, 12, 0));
    const Neighbours cases[] = {
        {1, 0, 2, 0, 5, 1}, {2, 0, 3, 1, 6, 1}, {4, 0, 0, 3, 8, 1}, {5, 1, 6, 0, 9, 1}, {6, 2, 7, 5, 10, 0},
        {7, 3, 8, 6, 11, 0}, {8, 4, 0, 7, 12, 1}, {9, 5, 10, 0, 0, 1}, {12, 8, 0, 11, 0, 1},
    };
    for (const Neighbours& c : cases) {
        const piece_type& q = gpuzzle.gpiece[c.piece];
        EXPECT_EQ(std::make_tuple(q.n, q.e, q.w, q.s, q.edge), std::make_tuple(c.n, c.e, c.w, c.s, c.edge))
            << "piece " << c.piece;
    }
    for (int32_t n = 1; n <= 12; n++) {
        const piece_type& q = gpuzzle.gpiece[n];
        ASSERT_NE(q.img, nullptr);
        EXPECT_EQ(gpuzzle.gz[n], n);
        EXPECT_EQ(std::make_tuple(q.x0, q.y0, q.wd, q.ht, q.gp, q.visible),
                  std::make_tuple(fixture_x0(n), fixture_y0(n), fixture_w(n), fixture_h(n), 0, 1));
        EXPECT_EQ(std::make_tuple(q.img->hx, q.img->hy), std::make_tuple(fixture_w(n) / 2, fixture_h(n) / 2));
        uint32_t c = fixture_colour(n);
        EXPECT_EQ(std::make_tuple(q.r, q.g, q.b), std::make_tuple((int32_t)(c >> 16 & 255), (int32_t)(c >> 8 & 255),
                                                                   (int32_t)(c & 255)));
        EXPECT_EQ(q.img->rgba[3], 0);                     // the transparent corner stays transparent
    }
    EXPECT_EQ(std::make_tuple(gpuzzle.gpiece[6].x, gpuzzle.gpiece[6].y, gpuzzle.gpiece[6].a, gpuzzle.gpiece[6].box), std::make_tuple(11, 12, 3, 4));
    EXPECT_EQ(gpuzzle.gpiece[13].x0, 99);
    ASSERT_NE(gpuzzle.gpic_img, nullptr);
    EXPECT_EQ(std::make_tuple(gpuzzle.gpic_w, gpuzzle.gpic_h, gpuzzle.gpic_x, gpuzzle.gpic_y, gpuzzle.gpic_visible), std::make_tuple(43, 34, 10, 10, 0));
}

TEST(ReadersLoader, OneRowGridIsAllEdgeWithoutNorthOrSouth) {
    fresh_game();
    Puzzles p;
    p.add("row", 1, 5);
    load_fixed("row");
    ASSERT_EQ(gpuzzle.gtot, 5);
    for (int32_t n = 1; n <= 5; n++) {
        EXPECT_EQ(std::make_tuple(gpuzzle.gpiece[n].n, gpuzzle.gpiece[n].s, gpuzzle.gpiece[n].edge), std::make_tuple(0, 0, 1)) << n;
        EXPECT_EQ(gpuzzle.gpiece[n].w, n - 1);
        EXPECT_EQ(gpuzzle.gpiece[n].e, n < 5 ? n + 1 : 0);
    }
}

TEST(ReadersLoader, CarriageReturnsReadTheSameAsBareLineFeeds) {
    fresh_game();
    Puzzles p;
    std::vector<std::string> lines = pieces_lines(2, 3, {"17", "34", "51"});
    p.add("lf", 2, 3, joined(lines, "\n"));
    p.add("crlf", 2, 3, joined(lines, "\r\n"));
    load_fixed("lf");
    Snapshot lf = snapshot();
    load_fixed("crlf");
    Snapshot crlf = snapshot();
    for (int32_t n = 1; n <= 6; n++) {
        EXPECT_EQ(std::get<1>(lf.pieces[n]), std::get<1>(crlf.pieces[n]));
        EXPECT_EQ(std::get<2>(lf.pieces[n]), std::get<2>(crlf.pieces[n]));
        EXPECT_EQ(std::get<1>(crlf.pieces[n]), fixture_x0(n));
    }
    EXPECT_EQ(std::make_tuple(gpuzzle.gnr, gpuzzle.gnc, gshell.gred, gshell.green, gshell.gblue), std::make_tuple(2, 3, 17, 34, 51));
    EXPECT_EQ(lf.globals, crlf.globals);
}

struct TableColourCase {
    const char* what;
    int32_t keep;                       // gbgd_save
    std::vector<std::string> colour;    // lines after the last y0
    const char* eol;
    int32_t r, g, b;
};
static void PrintTo(const TableColourCase& c, std::ostream* os) { *os << c.what; }

class LoaderTableColour : public ::testing::TestWithParam<TableColourCase> {};

TEST_P(LoaderTableColour, FollowsTheFileOrTheSetting) {
    const TableColourCase& c = GetParam();
    fresh_game();
    Puzzles p;
    p.add("c", 2, 2, joined(pieces_lines(2, 2, c.colour), c.eol));
    gshell.gbgd_save = c.keep;
    gshell.gred = 60; gshell.green = 70; gshell.gblue = 80;           // the table colour before the load
    load_fixed("c");
    EXPECT_EQ(std::make_tuple(gshell.gred, gshell.green, gshell.gblue), std::make_tuple(c.r, c.g, c.b));
}

static const TableColourCase TABLE_COLOUR_CASES[] = {
    {"no colour, default", 0, {}, "\n", 115, 8, 33},
    {"no colour, kept", 1, {}, "\n", 60, 70, 80},
    {"no colour, crlf, kept", 1, {}, "\r\n", 60, 70, 80},
    {"file colour", 0, {"1", "2", "3"}, "\n", 1, 2, 3},
    {"file colour over the kept one", 1, {"200", "100", "50"}, "\r\n", 200, 100, 50},
    {"one colour line", 0, {"9"}, "\n", 9, 0, 0},
    {"two colour lines, kept", 1, {"9", "8"}, "\n", 9, 8, 0},
};

INSTANTIATE_TEST_SUITE_P(ReadersLoader, LoaderTableColour, ::testing::ValuesIn(TABLE_COLOUR_CASES),
                         [](const ::testing::TestParamInfo<TableColourCase>& info) {
                             std::string s = info.param.what;
                             for (char& ch : s) if (!isalnum((unsigned char)ch)) ch = '_';
                             return s;
                         });

TEST(ReadersLoader, PictureWithoutAlphaHasItsBlackMaskedAndPictureWithAlphaKeepsIt) {
    fresh_game();
    Puzzles p;
    p.add("mask", 1, 2);
    write_rgb_png(p.dir("mask") + "/1.png", 9, 8, 0x405060);
    PixelMap* opaque = create_pixmap(7, 6);                  // alpha everywhere, black inside
    for (int32_t y = 0; y < 6; y++)
        for (int32_t x = 0; x < 7; x++) write_pixel(opaque, x, y, x < 3 ? 0xff000000u : 0xff102030u);
    ASSERT_TRUE(save_png(opaque, p.dir("mask") + "/2.png", 1));
    free_pixmap(opaque);
    load_fixed("mask");

    const Image* rgb = gpuzzle.gpiece[1].img;
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->rgba[3], 0);                              // black corner keyed out
    EXPECT_EQ(rgb->rgba[(4 * 9 + 4) * 4 + 3], 255);          // coloured middle opaque
    EXPECT_EQ(std::make_tuple(gpuzzle.gpiece[1].r, gpuzzle.gpiece[1].g, gpuzzle.gpiece[1].b), std::make_tuple(0x40, 0x50, 0x60));
    const Image* rgba = gpuzzle.gpiece[2].img;
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->rgba[3], 255);                           // its own alpha says opaque black
    EXPECT_EQ(std::make_tuple(gpuzzle.gpiece[2].r, gpuzzle.gpiece[2].g, gpuzzle.gpiece[2].b), std::make_tuple(0x10, 0x20, 0x30));
}

// The loader's colours come from the same decode as its images, and match the long way.
TEST(ReadersLoader, PieceColoursMatchTheSortedTextsOfTheirFiles) {
    fresh_game();
    Puzzles p;
    p.add("colours", 2, 3);
    load_fixed("colours");
    for (int32_t n = 1; n <= 6; n++) {
        PixelMap* pm = load_pixmap(p.dir("colours") + "/" + std::to_string(n) + ".png");
        ASSERT_NE(pm, nullptr);
        ColourMeasures want = reference_colour(pm);
        free_pixmap(pm);
        const piece_type& q = gpuzzle.gpiece[n];
        EXPECT_EQ(std::make_tuple(q.r, q.g, q.b, q.intensity, q.complexity),
                  std::make_tuple(want.r, want.g, want.b, want.intensity, want.complexity));
    }
}

// ---- failures ---------------------------------------------------------------------

// A puzzle that cannot be loaded whole changes nothing at all: the old puzzle keeps every
// piece, its picture, its folder, its colour and its preview's place, and the caller is
// given the sentence that names what is wrong.
static void expect_refused(const std::string& name, const std::string& why) {
    Snapshot before = snapshot();
    std::string dir = gpuzzle.gjigsaw_dir, told;
    script_events({});
    EXPECT_EQ(load_fixed(name, &told), 0);
    EXPECT_EQ(told, why);
    expect_unchanged(before);
    EXPECT_EQ(gpuzzle.gjigsaw_dir, dir);
    EXPECT_TRUE(frame_is_blank(frame()));   // the loader shows nothing itself
}

TEST(ReadersLoaderFailure, MissingPiecesFileChangesNothing) {
    fresh_game();
    Puzzles p;
    play_old_puzzle(p);
    create_dir(p.dir("empty"));
    expect_refused("empty", "The jigsaw empty is missing: can't find " + p.dir("empty") + "/pieces.txt");
}

TEST(ReadersLoaderFailure, MissingPiecePictureChangesNothing) {
    fresh_game();
    Puzzles p;
    play_old_puzzle(p);
    p.add("holed", 2, 3, joined(pieces_lines(2, 3, {"1", "2", "3"}), "\n"));
    delete_file(p.dir("holed") + "/4.png");
    expect_refused("holed", "The jigsaw holed is damaged: can't find " + p.dir("holed") + "/4.png");
}

TEST(ReadersLoaderFailure, MissingPreviewChangesNothing) {
    fresh_game();
    Puzzles p;
    play_old_puzzle(p);
    p.add("nopic", 2, 2, joined(pieces_lines(2, 2, {"40", "50", "60"}), "\n"));
    delete_file(p.dir("nopic") + "/tn.png");
    expect_refused("nopic", "The jigsaw nopic is damaged: can't find " + p.dir("nopic") + "/tn.png");
}

struct RefusedGrid { const char* what; int32_t rows, cols; };
static void PrintTo(const RefusedGrid& g, std::ostream* os) { *os << g.rows << " x " << g.cols; }

class LoaderRefusedGrid : public ::testing::TestWithParam<RefusedGrid> {};

TEST_P(LoaderRefusedGrid, GridOutsideThePieceTableIsRefusedBeforeAnythingIsWritten) {
    const RefusedGrid& g = GetParam();
    fresh_game();
    Puzzles p;
    play_old_puzzle(p);
    int32_t pictures = std::max(0, std::min(g.rows * g.cols, MAX_PIECES + 1));
    p.add("big", 0, 0, joined(pieces_lines(g.rows, g.cols, {"1", "2", "3"}), "\n"));
    for (int32_t n = 1; n <= pictures; n++) write_piece_png(p.dir("big") + "/" + std::to_string(n) + ".png", n);
    std::string path = p.dir("big") + "/pieces.txt";
    expect_refused("big", "The jigsaw big is damaged: can't load " + path + ": " + std::to_string(g.rows) + " rows by " +
                              std::to_string(g.cols) + " columns (a puzzle has 1 to 300 pieces)");
}

INSTANTIATE_TEST_SUITE_P(ReadersLoader, LoaderRefusedGrid,
                         ::testing::Values(RefusedGrid{"no_rows", 0, 4}, RefusedGrid{"no_columns", 3, 0},
                                           RefusedGrid{"pieces_301", 7, 43}, RefusedGrid{"negative", -2, -3}),
                         [](const ::testing::TestParamInfo<RefusedGrid>& info) { return std::string(info.param.what); });

TEST(ReadersLoader, ThreeHundredPiecesFitAndLoad) {
    fresh_game();
    Puzzles p;
    p.add("full", 15, 20);
    load_fixed("full");
    EXPECT_EQ(gpuzzle.gtot, 300);
    EXPECT_NE(gpuzzle.gpiece[300].img, nullptr);
    EXPECT_EQ(gpuzzle.gpiece[300].edge, 1);
    EXPECT_EQ(gpuzzle.gpiece[281].n, 261);
}

// The first included puzzle, the one the game opens with, loads whole and silently.
TEST(ReadersLoader, FirstIncludedPuzzleLoadsWhole) {
    std::vector<std::string> roots = included_jigsaw_roots();
    if (roots.empty()) GTEST_SKIP() << "no data folder built yet (velmora-data)";
    fresh_game();
    gshell.gnew = roots[0].substr(0, roots[0].size() - std::string("jigsaws").size());
    load_fixed("0000quill");
    EXPECT_TRUE(frame_is_blank(frame()));
    ASSERT_EQ(gpuzzle.gtot, announced_pieces(roots[0] + "/0000quill"));
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) {
        ASSERT_NE(gpuzzle.gpiece[n].img, nullptr) << n;
        EXPECT_EQ(gpuzzle.gpiece[n].wd, gpuzzle.gpiece[n].img->w);
        EXPECT_EQ(gpuzzle.gpiece[n].visible, 1);
    }
    EXPECT_NE(gpuzzle.gpic_img, nullptr);
}

// ---- reading ahead ------------------------------------------------------------------

// Everything a load puts on the table, with each picture's pixels in place of its address.
static auto loaded_table() {
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t, float, std::vector<uint8_t>>>
        pieces;
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) {
        const piece_type& q = gpuzzle.gpiece[n];
        pieces.emplace_back(q.x0, q.y0, q.n, q.e, q.w, q.s, q.edge, q.wd, q.ht, q.r * 65536 + q.g * 256 + q.b,
                            q.intensity, q.complexity, q.img ? q.img->rgba : std::vector<uint8_t>());
    }
    std::vector<int32_t> globals = {gpuzzle.gnr, gpuzzle.gnc, gpuzzle.gtot, gshell.gred, gshell.green, gshell.gblue,
                                    gpuzzle.gpic_w, gpuzzle.gpic_h, gpuzzle.gpic_x, gpuzzle.gpic_y};
    return std::make_tuple(pieces, globals, gpuzzle.gjigsaw_dir,
                           gpuzzle.gpic_img ? gpuzzle.gpic_img->rgba : std::vector<uint8_t>());
}

// A puzzle read ahead lands on the table exactly as one read at the load; a puzzle
// without a colour of its own takes the colour setting as it is at the load, not as it
// was when the reading began.
TEST(ReadersLoaderReadAhead, PuzzleReadAheadLoadsTheSameTableAsOneReadAtTheLoad) {
    for (bool own_colour : {true, false}) {
        SCOPED_TRACE(own_colour ? "own colour" : "kept colour");
        fresh_game();
        Puzzles p;
        p.add("ahead", 3, 4, joined(pieces_lines(3, 4, own_colour ? std::vector<std::string>{"12", "34", "56"} : std::vector<std::string>{}), "\n"));
        gshell.gbgd_save = 1;
        gshell.gred = 60; gshell.green = 70; gshell.gblue = 80;
        ASSERT_EQ(load_fixed("ahead"), 1);
        auto direct = loaded_table();

        fresh_game();
        gshell.gnew = p.root.path + "/";
        gshell.gbgd_save = 0;                 // changed while the puzzle is read
        read_ahead("ahead");
        gshell.gbgd_save = 1;
        gshell.gred = 60; gshell.green = 70; gshell.gblue = 80;
        ASSERT_EQ(load_fixed("ahead"), 1);
        EXPECT_TRUE(loaded_table() == direct);
    }
}

// A puzzle that cannot be read whole tells the same sentence, and changes nothing, whether
// it was read ahead or not.
TEST(ReadersLoaderReadAhead, FailuresReadAheadTellWhatALoadAloneTells) {
    struct Damage { const char* name; std::function<void(Puzzles&)> make; };
    const Damage cases[] = {
        {"nofile", [](Puzzles& p) { create_dir(p.dir("nofile")); }},
        {"holed", [](Puzzles& p) { p.add("holed", 2, 3); delete_file(p.dir("holed") + "/4.png"); }},
        {"broken", [](Puzzles& p) { p.add("broken", 2, 2); write_file(p.dir("broken") + "/3.png", "\x89PNG\r\n\x1a\n broken"); }},
        {"nopic", [](Puzzles& p) { p.add("nopic", 2, 2); delete_file(p.dir("nopic") + "/tn.png"); }},
        {"big", [](Puzzles& p) { p.add("big", 0, 0, joined(pieces_lines(7, 43, {}), "\n")); }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_game();
        Puzzles p;
        play_old_puzzle(p);
        c.make(p);
        std::string alone;
        EXPECT_EQ(load_fixed(c.name, &alone), 0);
        EXPECT_NE(alone, "");
        read_ahead(c.name);
        expect_refused(c.name, alone);
    }
}

// What was read ahead is only ever taken by a load of the same folder: another puzzle, or
// the same name in another folder, is read at its load, and a read let go leaves nothing.
TEST(ReadersLoaderReadAhead, OnlyALoadOfTheSameFolderTakesWhatWasRead) {
    fresh_game();
    Puzzles a, b;
    a.add("one", 2, 2);
    a.add("two", 3, 3);
    b.add("one", 1, 3);

    gshell.gnew = a.root.path + "/";
    read_ahead("one");
    ASSERT_EQ(load_fixed("two"), 1);
    EXPECT_EQ(gpuzzle.gtot, 9);

    read_ahead("one");
    gshell.gnew = b.root.path + "/";
    ASSERT_EQ(load_fixed("one"), 1);
    EXPECT_EQ(std::make_tuple(gpuzzle.gnr, gpuzzle.gnc, gpuzzle.gjigsaw_dir), std::make_tuple(1, 3, b.dir("one")));

    gshell.gnew = a.root.path + "/";
    read_ahead("one");
    drop_read_ahead();
    ASSERT_EQ(load_fixed("one"), 1);
    EXPECT_EQ(std::make_tuple(gpuzzle.gnr, gpuzzle.gnc, gpuzzle.gjigsaw_dir), std::make_tuple(2, 2, a.dir("one")));
}

// The full reset lets a reading still under way go, whatever it was doing.
TEST(ReadersLoaderReadAhead, ResetWhileAPuzzleIsReadEndsCleanly) {
    fresh_game();
    Puzzles p;
    p.add("full", 15, 20);
    for (int round = 0; round < 3; round++) {
        gshell.gnew = p.root.path + "/";
        read_ahead("full");
        reset_all_globals();
    }
    fresh_game();
    gshell.gnew = p.root.path + "/";
    ASSERT_EQ(load_fixed("full"), 1);
    EXPECT_EQ(gpuzzle.gtot, 300);
}

}  // namespace
