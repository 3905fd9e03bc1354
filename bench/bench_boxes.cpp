// SPDX-License-Identifier: GPL-3.0-or-later
// bench_boxes.cpp — the box screen's bulk commands on a full 300-piece puzzle at 800 x 600.
//
// - ord_init with 300 order-list pieces: the list built, shuffled (30,000 swaps) and laid
//   out, as when the box screen opens. Target: 200 µs.
// - colour_match with a sample in box 1 and the other 299 pieces in the order list, about
//   one in five of them close in colour: the matching, the order list rebuilt and the box screen
//   drawn (recorded). The state is restored and the frame dropped outside the timing.
//   Target: 200 µs.
// - One pass of the box screen with the OpenGL back-end: 100 pieces in the strip, the
//   other 200 in the order list, a click that hits nothing (so every piece is tested),
//   and the frame drawn in full (never skipped as idle) and presented without vsync. CPU time of the game's thread. Needs an X
//   display (run under xvfb-run); skipped without one. Target: 2 ms.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "app/reset_all.h"
#include "boxes/box_screen.h"
#include "boxes/boxes.h"
#include "boxes/colour_sort.h"
#include "platform/backend.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/state.h"

namespace {

Image* plain_piece(int32_t w, int32_t h, uint32_t argb) {
    PixelMap* pm = create_pixmap(w, h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) write_pixel(pm, x, y, argb);
    Image* img = image_from_pixmap(pm, 0);
    free_pixmap(pm);
    mid_handle(img);
    return img;
}

// 300 loose inner pieces 44 to 56 wide, with colour measures spread around the sample's.
bool full_puzzle(Backend backend = BACKEND_SOFTWARE) {
    reset_all_globals();
    gfx_set_backend(backend);
    if (!open_display(800, 600, 0, 60)) return false;
    seed_rnd(7);
    std::mt19937 rng(3);
    for (int32_t p = 1; p <= MAX_PIECES; p++) {
        piece_type& c = gpuzzle.gpiece[p];
        c.wd = 44 + (int32_t)(rng() % 13);
        c.ht = 50;
        c.img = plain_piece(c.wd, c.ht, 0xFF000000u | (uint32_t)rng());
        c.visible = 1;
        c.intensity = 100 + (int32_t)(rng() % 200);
        c.complexity = (float)(rng() % 800) / 10.0f;
        gpuzzle.gz[p] = p;
    }
    gpuzzle.gtot = MAX_PIECES;
    gpuzzle.gpiece[1].intensity = 200;
    gpuzzle.gpiece[1].complexity = 20.0f;
    return true;
}

double thread_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_OrdInit300(benchmark::State& state) {
    full_puzzle();
    for (auto _ : state) {
        ord_init();
        benchmark::DoNotOptimize(gboxes.gord_pce[1]);
    }
    state.counters["pieces"] = gboxes.gord_pce_n;
    state.counters["corner"] = gboxes.gord_k;
}
BENCHMARK(BM_OrdInit300)->Unit(benchmark::kMicrosecond);

void BM_ColourMatch299(benchmark::State& state) {
    full_puzzle();
    int32_t taken = 0;
    for (auto _ : state) {
        for (int32_t p = 2; p <= gpuzzle.gtot; p++) gpuzzle.gpiece[p].box = 0;
        gboxes.gbox = 1;
        gboxes.gbox_pce_n[1] = 1;
        gboxes.gbox_pce[1][1].n = 1;
        gpuzzle.gpiece[1].box = 1;
        ord_init();
        present(false);   // drops the previous pass's drawing
        auto t0 = std::chrono::steady_clock::now();
        colour_match();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        taken = gboxes.gbox_pce_n[1] - 1;
    }
    state.counters["taken"] = taken;
}
BENCHMARK(BM_ColourMatch299)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BoxScreenPassGl(benchmark::State& state) {
    const char* d = std::getenv("DISPLAY");
    if (d == nullptr || *d == 0) {
        state.SkipWithError("no X display");
        return;
    }
    if (!full_puzzle(BACKEND_OPENGL)) {
        state.SkipWithError("OpenGL display did not open");
        return;
    }
    for (int32_t p = 1; p <= 100; p++) {
        gboxes.gbox_pce[1][p].n = p;
        gpuzzle.gpiece[p].box = 1;
    }
    gboxes.gbox_pce_n[1] = 100;
    ord_init();
    gloop.g_mx = 790;   // between the strip and the order area: no piece there
    gloop.g_my = 75;
    move_pointer(790, 75);
    box1();       // the textures are made on the first frame
    present(false);
    for (auto _ : state) {
        gloop.gleft_click = 1;
        gfx_invalidate();   // draw every frame, as when something on the screen moved
        double t0 = thread_cpu_seconds();
        box1();
        present(false);
        state.SetIterationTime(thread_cpu_seconds() - t0);
    }
    state.counters["strip"] = gboxes.gbox_pce_n[1];
    state.counters["order"] = gboxes.gord_pce_n;
    state.counters["click_left"] = gloop.gleft_click;   // 1: the click hit nothing, as meant
    close_display();
}
BENCHMARK(BM_BoxScreenPassGl)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
