// SPDX-License-Identifier: GPL-3.0-or-later
// The game's own passes, measured where a player would feel them. Both need an X display
// (run under xvfb-run); they are skipped without one.
//
// BM_JigsawPass300       one pass of the state "jigsaw" with 300 scattered pieces at
//                        1024 x 768 on the OpenGL back-end: jigsaw() then present without
//                        the vertical-blank wait. The time is the game thread's CPU time.
// BM_JigsawPass300Finish the same pass, wall time until glFinish returns: what llvmpipe's
//                        own threads add on a machine without a GPU.
// BM_StartToFirstFrame   the real game, run with a fresh HOME: the time from just before it
//                        is started to the first frame it presents in the state "anim".
//                        It runs the game's trace build (build/trace/velmora.app/..., the
//                        same game with a first-frame hook that prints that moment); the
//                        figure is the difference of two readings of the same monotonic
//                        clock.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_spawn.h"
#include "bench_table.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "shell/state.h"
#include "table/table.h"

extern char** environ;

namespace {

// The table as the loader and shuffle leave it, first drawn outside the timing (the
// textures are made then).
bool open_table(benchmark::State& state) {
    if (!bench::open_gl_table(state, 1024, 768)) return false;
    jigsaw();
    present(false);
    gl_finish();
    return true;
}

// A table whose picture changes every pass (gfx_invalidate stands in for the change), so
// every pass is drawn and shown.
void BM_JigsawPass300(benchmark::State& state) {
    if (!open_table(state)) return;
    for (auto _ : state) {
        gfx_invalidate();
        jigsaw();
        present(false);
    }
    bench::close_gl_table();
}

// An idle table: every pass after the first equals the frame on screen and is skipped.
void BM_JigsawPass300Idle(benchmark::State& state) {
    if (!open_table(state)) return;
    int32_t skipped0 = frames_skipped();
    for (auto _ : state) {
        jigsaw();
        present(false);
    }
    state.counters["skipped_share"] = (double)(frames_skipped() - skipped0) / (double)state.iterations();
    bench::close_gl_table();
}

void BM_JigsawPass300Finish(benchmark::State& state) {
    if (!open_table(state)) return;
    for (auto _ : state) {
        gfx_invalidate();
        jigsaw();
        present(false);
        gl_finish();
    }
    bench::close_gl_table();
}

// ---- start-up ------------------------------------------------------------------------

// Reads the child's stderr until the trace line; the moment it names, or -1.
int64_t read_trace(int fd, pid_t pid) {
    FILE* f = fdopen(fd, "r");
    char line[512];
    const char* mark = "first animation frame at monotonic ns ";
    int64_t at = -1;
    while (at < 0 && std::fgets(line, sizeof line, f)) {
        const char* p = std::strstr(line, mark);
        if (p) at = std::strtoll(p + std::strlen(mark), nullptr, 10);
    }
    kill(pid, SIGTERM);             // a terminate request: the game ends its loop
    std::fclose(f);
    return at;
}

// Starts the game with a fresh HOME; gives the milliseconds to its first animation
// frame, or -1 when it printed none.
double one_start(const std::string& exe, const std::string& home) {
    delete_tree(home);
    create_dir(home);
    int trace_fd = -1;
    int64_t t0 = 0;
    pid_t pid = bench::spawn_traced(exe, home, &trace_fd, &t0);
    if (pid == 0) return -1;
    int64_t at = read_trace(trace_fd, pid);
    int status = 0;
    waitpid(pid, &status, 0);
    return at < 0 ? -1 : (double)(at - t0) / 1e6;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    if (!bench::have_display(state)) return;
    std::string bin = VELMORA_BINARY_DIR;
    std::string exe = bin + "/trace/velmora.app/Contents/MacOS/velmora";
    if (!file_readable(bin + "/velmora.app/Contents/Resources/data/jigsaws/0000quill/pieces.txt")) {
        state.SkipWithError("no data folder in the bundle: run make data");
        return;
    }
    std::string home = "/tmp/velmora_bench_home_" + std::to_string(getpid());
    for (auto _ : state) {
        double ms = one_start(exe, home);
        if (ms < 0) {
            state.SkipWithError("the game presented no animation frame");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    delete_tree(home);
}

}  // namespace

BENCHMARK(BM_JigsawPass300Idle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JigsawPass300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JigsawPass300Finish)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
