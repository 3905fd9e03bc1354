// SPDX-License-Identifier: GPL-3.0-or-later
// Play at the table, on a 15 x 20 puzzle made in memory (pieces of about 52 x 52 with
// two knobs and two holes, homes 40 pixels apart):
//
// - which with the 300 pieces scattered over 1024 x 768 at random quarter turns: the
//   pointer over empty table (every piece is tested and missed) and over the bottom-most
//   piece (every piece above it is tested first). Target: at most 20 us.
// - process for the drop of a 150-piece group (columns 1 to 10) beside a 149-piece group
//   (columns 11 to 20 without the last piece), 3 pixels off: 15 joins. Target: at most
//   200 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "app/reset_all.h"
#include "bench_support.h"
#include "platform/gfx.h"
#include "puzzle/model.h"
#include "shell/state.h"
#include "table/join.h"
#include "table/pickup.h"
#include "table/state.h"

namespace {

const int32_t ROWS = 15, COLS = 20, PITCH = 40;

// A knobbed piece shape of one colour; its corners and holes are transparent.
Image* piece_image(int32_t n, std::mt19937& rng) {
    int32_t w = 50 + (int32_t)(rng() % 5), h = 50 + (int32_t)(rng() % 5);
    PixelMap* pm = create_pixmap(w, h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            if (bench::knobbed_shape(x, y, w, h)) write_pixel(pm, x, y, 0xFF000000u | (uint32_t)(n * 811));
        }
    Image* img = image_from_pixmap(pm, IMG_MASK);
    free_pixmap(pm);
    mid_handle(img);
    return img;
}

// The grid as the loader leaves it: neighbours, homes, loose and upright, visible.
void make_grid(bool images) {
    reset_all_globals();
    gshell.gsound = 0;
    gpuzzle.gnr = ROWS;
    gpuzzle.gnc = COLS;
    gpuzzle.gtot = ROWS * COLS;
    std::mt19937 rng(7);
    for (int32_t r = 1; r <= ROWS; r++)
        for (int32_t c = 1; c <= COLS; c++) {
            int32_t n = num(r, c);
            piece_type& p = gpuzzle.gpiece[n];
            if (images) p.img = piece_image(n, rng);
            p.x0 = 20 + PITCH * c;
            p.y0 = 20 + PITCH * r;
            p.x = p.x0;
            p.y = p.y0;
            p.visible = 1;
            gpuzzle.gz[n] = n;
        }
    grid_wire_all();
}

// A pointer position where which() gives want, searched on a 3-pixel grid; false when
// there is none.
bool find_point(int32_t want) {
    for (int32_t y = 2; y < 768; y += 3)
        for (int32_t x = 2; x < 1024; x += 3) {
            gloop.g_mx = x;
            gloop.g_my = y;
            if (which() == want) return true;
        }
    return false;
}

// The 300 pieces at random places and quarter turns over 1024 x 768, in a random
// drawing order. Then the pointer goes where the case asks.
void scatter_for_which(bool over_bottom_piece) {
    make_grid(true);
    std::mt19937 rng(3);
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) {
        gpuzzle.gpiece[n].x = 30 + (int32_t)(rng() % 964);
        gpuzzle.gpiece[n].y = 30 + (int32_t)(rng() % 708);
        gpuzzle.gpiece[n].a = (int32_t)(rng() % 4);
    }
    std::shuffle(gpuzzle.gz + 1, gpuzzle.gz + gpuzzle.gtot + 1, rng);
    if (!find_point(0)) return;
    if (!over_bottom_piece) return;
    // The bottom piece is moved onto the empty spot, so nothing above it covers the pointer.
    piece_type& b = gpuzzle.gpiece[gpuzzle.gz[1]];
    int32_t px = gloop.g_mx, py = gloop.g_my;
    b.x = px;
    b.y = py;
    b.a = 0;
    gloop.g_mx = px + 1;
    gloop.g_my = py + 1;
}

void BM_which(benchmark::State& state) {
    bool bottom = state.range(0) != 0;
    gfx_set_backend(BACKEND_SOFTWARE);
    scatter_for_which(bottom);
    int32_t want = bottom ? gpuzzle.gz[1] : 0;
    if (which() != want) {
        state.SkipWithError("no pointer position for this case");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(which());
    state.SetLabel(bottom ? "over the bottom-most piece" : "over empty table");
}
BENCHMARK(BM_which)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Columns 1..10 in group 1, carried and dropped 3 pixels off; columns 11..20 without
// piece 300 in group 2 at home.
void set_two_halves() {
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) {
        piece_type& p = gpuzzle.gpiece[n];
        int32_t c = (n - 1) % COLS + 1;
        p.gp = c <= 10 ? 1 : 2;
        p.x = p.x0 + (c <= 10 ? 3 : 0);
        p.y = p.y0 + (c <= 10 ? -2 : 0);
        p.a = 0;
    }
    gpuzzle.gpiece[gpuzzle.gtot].gp = 0;
    gpuzzle.gpiece[gpuzzle.gtot].x = 900;
    gpuzzle.gp_curr = 2;
    gtable.gmov = num(8, 10);
}

void BM_process(benchmark::State& state) {
    make_grid(false);
    for (auto _ : state) {
        state.PauseTiming();
        set_two_halves();
        state.ResumeTiming();
        process();
    }
    if (gpuzzle.gpiece[1].gp != 3 || gpuzzle.gpiece[gpuzzle.gtot - 1].gp != 3 || gpuzzle.gpiece[gpuzzle.gtot].gp != 0)
        state.SkipWithError("the two halves did not join");
}
BENCHMARK(BM_process)->Unit(benchmark::kMicrosecond);

}  // namespace
