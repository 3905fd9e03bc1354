// SPDX-License-Identifier: GPL-3.0-or-later
// bench_table.h — a full table to measure the game's passes over: 300 loose pieces,
// scattered and turned as the loader and shuffle leave them, on the OpenGL display.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "app/reset_all.h"
#include "bench_support.h"
#include "platform/backend.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "shell/state.h"

namespace bench {

constexpr int kTablePieces = 300;

// False, with the benchmark skipped, when there is no X display to draw on.
inline bool have_display(benchmark::State& state) {
    const char* d = std::getenv("DISPLAY");
    if (d && *d) return true;
    state.SkipWithError("no X display");
    return false;
}

// Opens the OpenGL display at w x h and lays out the 300 scattered pieces on a table of
// the game's default colour; nothing is drawn yet. False, with the benchmark skipped,
// when the display cannot be opened.
inline bool open_gl_table(benchmark::State& state, int32_t w, int32_t h) {
    if (!have_display(state)) return false;
    reset_all_globals();
    gfx_set_backend(BACKEND_OPENGL);
    if (!open_display(w, h, 0, 60)) {
        state.SkipWithError("OpenGL display did not open");
        return false;
    }
    gpuzzle.gnr = 15; gpuzzle.gnc = 20; gpuzzle.gtot = kTablePieces;
    for (int n = 1; n <= kTablePieces; n++) {
        gpuzzle.gpiece[n].img = knob_piece(n, IMG_MASK | IMG_FILTER);
        gpuzzle.gpiece[n].x0 = 40 + ((n - 1) % 20) * 48;
        gpuzzle.gpiece[n].y0 = 40 + ((n - 1) / 20) * 46;
        gpuzzle.gz[n] = n;
    }
    gshell.gred = 115; gshell.green = 8; gshell.gblue = 33;
    seed_rnd(1);
    shuffle();
    return true;
}

inline void close_gl_table() {
    reset_all_globals();
    close_display();
    gfx_set_backend(BACKEND_SOFTWARE);
}

// One timed pass per iteration: prepare() outside the timing, then pass() until glFinish
// returns, in wall time. The counter "max_ms" is the longest pass.
template <class Prepare, class Pass>
void time_each_pass(benchmark::State& state, Prepare prepare, Pass pass) {
    double longest = 0;
    for (auto _ : state) {
        prepare();
        auto t0 = std::chrono::steady_clock::now();
        pass();
        gl_finish();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["max_ms"] = longest;
}

}  // namespace bench
