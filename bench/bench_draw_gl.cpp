// SPDX-License-Identifier: GPL-3.0-or-later
// A table of 300 pieces (70 x 70 each, every one its own image) drawn turned at 1024 x 768
// with the OpenGL back-end. Needs an X display (run under xvfb-run); skipped without one.
//
// BM_GlPieces300      CPU time to build and submit one frame (gl_execute) and to present it
//                     without vsync; counters split the two.
// BM_GlPieces300Finish  the same frame: wall time from the start of the frame until
//                     glFinish returns (to_finish_ms), and the wait inside glFinish alone
//                     (finish_wait_ms): what the GPU (llvmpipe's threads under Xvfb) needs
//                     to draw it. The present follows outside these counters.
// BM_GlFrontPieces300 the whole path the game takes: draw_image x 300 and present(false).
// The argument picks the turns: 0 = quarter turns (the game's), 1 = any angle.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "platform/backend.h"
#include "platform/gfx.h"

namespace {

constexpr int kPieces = 300;
constexpr int kSize = 70;

double thread_cpu_ms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wall_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Image* make_piece(int index) { return bench::knob_piece(index, IMG_FILTER); }

struct Table {
    std::vector<Image*> pieces;
    std::vector<DrawCmd> cmds;
};

// The frame as the front records it: a clear, then one command per piece.
void build_commands(Table& t, bool any_angle, int frame) {
    t.cmds.clear();
    DrawCmd clear{};
    clear.kind = CMD_CLEAR;
    clear.r = 20; clear.g = 60; clear.b = 30;
    clear.vw = 1024; clear.vh = 768;
    t.cmds.push_back(clear);
    for (int i = 0; i < kPieces; i++) {
        DrawCmd c{};
        c.kind = CMD_IMAGE;
        c.img = t.pieces[i];
        c.x = 40.0f + (float)((i % 20) * 48 + frame % 7);
        c.y = 40.0f + (float)((i / 20) * 46);
        c.sw = c.sh = kSize;
        c.hx = c.hy = kSize / 2;
        c.rot = any_angle ? (float)((i * 37 + frame) % 360) : 90.0f * (float)(i % 4);
        c.scx = c.scy = 1.0f;
        c.r = c.g = c.b = 255;
        c.alpha = 1.0f;
        c.blend = BLEND_MASK;
        c.vw = 1024; c.vh = 768;
        t.cmds.push_back(c);
    }
}

bool open_table(benchmark::State& state, Table& t) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d || !gl_available()) {
        state.SkipWithError("no X display");
        return false;
    }
    gfx_set_backend(BACKEND_OPENGL);
    if (!open_display(1024, 768, 0, 60)) {
        state.SkipWithError("OpenGL display did not open");
        return false;
    }
    for (int i = 0; i < kPieces; i++) t.pieces.push_back(make_piece(i));
    build_commands(t, false, 0);
    gl_execute(t.cmds.data(), t.cmds.size());     // uploads outside the timing
    gl_present(false);
    gl_finish();
    return true;
}

void close_table(Table& t) {
    close_display();
    for (Image* img : t.pieces) free_image(img);
    gfx_set_backend(BACKEND_SOFTWARE);
}

void BM_GlPieces300(benchmark::State& state) {
    Table t;
    if (!open_table(state, t)) return;
    double submit = 0, show = 0;
    int frame = 0;
    for (auto _ : state) {
        double t0 = thread_cpu_ms();
        build_commands(t, state.range(0) != 0, frame++);
        gl_execute(t.cmds.data(), t.cmds.size());
        double t1 = thread_cpu_ms();
        gl_present(false);
        double t2 = thread_cpu_ms();
        submit += t1 - t0;
        show += t2 - t1;
    }
    state.counters["submit_cpu_ms"] = benchmark::Counter(submit, benchmark::Counter::kAvgIterations);
    state.counters["present_cpu_ms"] = benchmark::Counter(show, benchmark::Counter::kAvgIterations);
    close_table(t);
}

void BM_GlPieces300Finish(benchmark::State& state) {
    Table t;
    if (!open_table(state, t)) return;
    double draw = 0, wait = 0;
    int frame = 0;
    for (auto _ : state) {
        double t0 = wall_ms();
        build_commands(t, state.range(0) != 0, frame++);
        gl_execute(t.cmds.data(), t.cmds.size());
        double t1 = wall_ms();
        gl_finish();
        double t2 = wall_ms();
        draw += t2 - t0;
        wait += t2 - t1;
        gl_present(false);
        gl_finish();
    }
    state.counters["to_finish_ms"] = benchmark::Counter(draw, benchmark::Counter::kAvgIterations);
    state.counters["finish_wait_ms"] = benchmark::Counter(wait, benchmark::Counter::kAvgIterations);
    close_table(t);
}

void BM_GlFrontPieces300(benchmark::State& state) {
    Table t;
    if (!open_table(state, t)) return;
    int frame = 0;
    for (auto _ : state) {
        set_clear_colour(20, 60, 30);
        cls();
        for (int i = 0; i < kPieces; i++) {
            set_rotation(state.range(0) ? (float)((i * 37 + frame) % 360) : 90.0f * (float)(i % 4));
            draw_image(t.pieces[i], 40.0f + (float)((i % 20) * 48), 40.0f + (float)((i / 20) * 46));
        }
        set_rotation(0);
        gfx_invalidate();   // the quarter-turn scene repeats: draw it every time all the same
        present(false);
        frame++;
    }
    close_table(t);
}

}  // namespace

BENCHMARK(BM_GlPieces300)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlPieces300Finish)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlFrontPieces300)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
