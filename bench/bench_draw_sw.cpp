// SPDX-License-Identifier: GPL-3.0-or-later
// bench_draw_sw.cpp — the software renderer drawing a full table: 300 pieces of 70 x 70
// with jigsaw-shaped transparency, each at a random quarter turn, masked, at 1024 x 768,
// as the game draws the table every frame. Time per frame includes the clear and present.
// Target: 8 ms per frame for the quarter-turn table.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/backend.h"
#include "platform/gfx.h"

namespace {

constexpr int kPieces = 300, kSide = 70;

// A 50 x 50 body in the middle of the 70 x 70 image with a round tab or blank on each
// side; colours vary across the piece so no two rows are alike.
Image* piece_image(std::mt19937& rng) {
    Image* img = new Image;
    img->w = img->h = kSide;
    img->opaque = false;
    img->rgba.resize(kSide * kSide * 4);
    img->mask.resize(kSide * kSide);
    const int tab_x[4] = {35, 60, 35, 10}, tab_y[4] = {10, 35, 60, 35};
    bool out[4];
    for (bool& o : out) o = rng() & 1;
    uint8_t base = (uint8_t)(rng() & 0x7F);
    for (int v = 0; v < kSide; v++)
        for (int u = 0; u < kSide; u++) {
            bool in = u >= 10 && u < 60 && v >= 10 && v < 60;
            for (int k = 0; k < 4; k++) {
                int dx = u - tab_x[k] - (k == 1 ? 4 : k == 3 ? -4 : 0);
                int dy = v - tab_y[k] - (k == 2 ? 4 : k == 0 ? -4 : 0);
                if (dx * dx + dy * dy < 64) in = out[k];
            }
            uint8_t* p = &img->rgba[(v * kSide + u) * 4];
            p[0] = (uint8_t)(base + u); p[1] = (uint8_t)(base + v); p[2] = (uint8_t)(u ^ v); p[3] = in ? 255 : 0;
            img->mask[v * kSide + u] = in;
        }
    mid_handle(img);
    return img;
}

struct Table {
    std::vector<Image*> imgs;
    std::vector<float> x, y, deg;
};

// Random places and random quarter turns, each turn plus offset degrees.
Table scattered_table(float offset) {
    std::mt19937 rng(1234);
    Table t;
    for (int i = 0; i < kPieces; i++) {
        t.imgs.push_back(piece_image(rng));
        t.x.push_back((float)(35 + rng() % (1024 - 70)));
        t.y.push_back((float)(35 + rng() % (768 - 70)));
        t.deg.push_back((float)(rng() % 4) * 90.0f + offset);
    }
    return t;
}

// One frame of the table, as the game's display step draws it.
void draw_table(const Table& t) {
    set_clear_colour(40, 60, 40);
    cls();
    for (int i = 0; i < kPieces; i++) {
        set_rotation(t.deg[i]);
        draw_image(t.imgs[i], t.x[i], t.y[i]);
    }
    set_rotation(0);
    present();
}

void run_table(benchmark::State& state, float offset, int32_t flags) {
    gfx_set_backend(BACKEND_SOFTWARE);
    if (!open_display(1024, 768, 0, 0)) { state.SkipWithError("no software display"); return; }
    Table t = scattered_table(offset);
    for (Image* img : t.imgs) img->flags = flags;
    for (auto _ : state) draw_table(t);
    state.counters["pieces"] = kPieces;
    for (Image* img : t.imgs) free_image(img);
    close_display();
}

// The game's table: quarter turns at scale 1, masked.
void BM_SwTable300QuarterTurns(benchmark::State& state) { run_table(state, 0.0f, IMG_FILTER); }
BENCHMARK(BM_SwTable300QuarterTurns)->Unit(benchmark::kMillisecond);

// For comparison: every piece turned 30 degrees past its quarter turn, smoothed.
void BM_SwTable300Turned30Filtered(benchmark::State& state) { run_table(state, 30.0f, IMG_FILTER); }
BENCHMARK(BM_SwTable300Turned30Filtered)->Unit(benchmark::kMillisecond);

// The whole 800 x 600 frame scaled into a window, as after a resize: range(0) x 100 is the
// window's width (1600: twice, sharp; 1500: 1.67 times, smooth), its height in shape.
void BM_ScaleFrameWhole(benchmark::State& state) {
    const int32_t fw = 800, fh = 600;
    int32_t ww = (int32_t)state.range(0) * 100, wh = ww * 3 / 4;
    std::vector<uint32_t> frame((size_t)fw * fh), window((size_t)ww * wh);
    std::mt19937 rng(3);
    for (uint32_t& p : frame) p = 0xFF000000u | (rng() & 0xFFFFFFu);
    Letterbox lb = letterbox_for(fw, fh, ww, wh);
    for (auto _ : state) {
        Rect w = scale_frame_rect(frame.data(), fw, fh, Rect{0, 0, fw, fh}, lb, window.data(), ww, ww, wh);
        benchmark::DoNotOptimize(w);
        benchmark::ClobberMemory();
    }
    state.counters["sharp"] = lb.sharp;
}
BENCHMARK(BM_ScaleFrameWhole)->Arg(16)->Arg(15)->Unit(benchmark::kMillisecond);

}  // namespace
