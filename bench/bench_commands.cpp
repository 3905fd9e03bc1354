// SPDX-License-Identifier: GPL-3.0-or-later
// The table commands: tidy of 300 loose pieces (15 x 20, about 52 x 52 each) on a
// 1024 x 768 screen, the pointer in the centre zone (a few rows, the rest on the pile)
// and in the top zone (rows across the whole width). Each call shuffles the list anew
// (30,000 swaps) and lays every piece out. Target: at most 1 ms.
#include <benchmark/benchmark.h>

#include "app/reset_all.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/state.h"
#include "table/commands.h"
#include "table/state.h"

namespace {

// 300 loose, shown pieces of 50 to 54 pixels a side; tidy reads only their sizes.
void make_loose_300() {
    reset_all_globals();
    gfx_set_backend(BACKEND_SOFTWARE);
    open_display(1024, 768, 0, 60);
    gpuzzle.gnr = 15;
    gpuzzle.gnc = 20;
    gpuzzle.gtot = MAX_PIECES;
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        piece_type& c = gpuzzle.gpiece[p];
        c.wd = 50 + p % 5;
        c.ht = 50 + (p / 5) % 5;
        c.visible = 1;
        gpuzzle.gz[p] = p;
    }
    seed_rnd(7);
}

}  // namespace

// Arg 0: pointer in the centre zone; 1: in the top zone.
static void BM_tidy300(benchmark::State& state) {
    make_loose_300();
    if (state.range(0) == 0) move_pointer(512, 384);
    else move_pointer(512, 20);
    for (auto _ : state) {
        gloop.gmx = -1;
        tidy();
        benchmark::DoNotOptimize(gpuzzle.gpiece[1].x);
    }
    state.counters["pile"] = gtable.gtidy.k;
}
BENCHMARK(BM_tidy300)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
