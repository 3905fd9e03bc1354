// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel maps and the overlap test: the costs the player feels.
//
// - Decoding one 70x70 piece PNG (the cutter writes one per piece; a puzzle loads
//   hundreds of them when it opens).
// - The overlap test of one pointer position against 300 pieces scattered on a
//   1024x768 table with random quarter turns: what a click on a full table asks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/gfx.h"

// Everything here is local to this file: other test files use the same short type names.
namespace {

static const int PIECE = 70;

// A piece-like shape: a square body with a knob out of two sides and a hole in the
// other two, so the corners and the holes are transparent as in a real cut piece.
static bool inside_piece(int x, int y) {
    auto in_disc = [](int x, int y, float cx, float cy, float r) {
        float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
        return dx * dx + dy * dy < r * r;
    };
    bool body = x >= 12 && x < 58 && y >= 12 && y < 58;
    bool knobs = in_disc(x, y, 35, 8, 8) || in_disc(x, y, 62, 35, 8);
    bool holes = in_disc(x, y, 35, 62, 8) || in_disc(x, y, 8, 35, 8);
    return (body && !holes) || knobs;
}

static PixelMap* piece_pixmap(uint32_t seed) {
    PixelMap* pm = create_pixmap(PIECE, PIECE);
    std::mt19937 rng(seed);
    for (int y = 0; y < PIECE; y++)
        for (int x = 0; x < PIECE; x++) {
            uint32_t rgb = (uint32_t)(x * 3 + (rng() & 15)) << 16 | (uint32_t)(y * 3) << 8 | (uint32_t)((x + y) & 255);
            write_pixel(pm, x, y, inside_piece(x, y) ? 0xff000000 | rgb : 0);
        }
    return pm;
}

static void BM_DecodePiecePng(benchmark::State& state) {
    PixelMap* pm = piece_pixmap(1);
    std::string path = "/tmp/velmora_bench_piece_" + std::to_string(getpid()) + ".png";
    if (!save_png(pm, path, 6)) state.SkipWithError("save_png failed");
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    std::remove(path.c_str());
    free_pixmap(pm);
    for (auto _ : state) {
        PixelMap out;
        bool alpha = false;
        bool ok = decode_png_memory(bytes.data(), bytes.size(), out, &alpha);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.rgba.data());
    }
    state.counters["file_bytes"] = (double)bytes.size();
}
BENCHMARK(BM_DecodePiecePng);

struct Table {
    std::vector<Image*> pieces;
    std::vector<float> x, y, rot;
    Image* marker = nullptr;
};

static Table scatter_pieces(int n) {
    Table t;
    std::mt19937 rng(42);
    PixelMap* dot = create_pixmap(2, 2);
    for (int i = 0; i < 4; i++) write_pixel(dot, i % 2, i / 2, 0xffffffff);
    t.marker = image_from_pixmap(dot, 0);
    free_pixmap(dot);
    for (int i = 0; i < n; i++) {
        PixelMap* pm = piece_pixmap((uint32_t)i);
        Image* img = image_from_pixmap(pm, 0);
        free_pixmap(pm);
        mid_handle(img);
        t.pieces.push_back(img);
        t.x.push_back((float)(PIECE / 2 + rng() % (1024 - PIECE)));
        t.y.push_back((float)(PIECE / 2 + rng() % (768 - PIECE)));
        t.rot.push_back((float)(90 * (rng() % 4)));
    }
    return t;
}

// One iteration = one pointer position tested against all 300 pieces, each with its
// own turn set first, as the table does when it looks for the piece under the pointer.
static void BM_PointerOver300Pieces(benchmark::State& state) {
    Table t = scatter_pieces(300);
    std::mt19937 rng(7);
    std::vector<std::pair<float, float>> pointer;
    for (int i = 0; i < 256; i++) pointer.push_back({(float)(rng() % 1024), (float)(rng() % 768)});
    size_t next = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        auto [px, py] = pointer[next++ & 255];
        for (size_t i = 0; i < t.pieces.size(); i++) {
            set_rotation(t.rot[i]);
            hits += images_collide(t.marker, px, py, t.pieces[i], t.x[i], t.y[i]);
        }
    }
    set_rotation(0);
    state.counters["hits_per_position"] = (double)hits / (double)state.iterations();
    for (Image* img : t.pieces) free_image(img);
    free_image(t.marker);
}
BENCHMARK(BM_PointerOver300Pieces)->Unit(benchmark::kMicrosecond);

}  // namespace
