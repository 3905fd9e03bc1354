// SPDX-License-Identifier: GPL-3.0-or-later
// Launch to a 300-piece table ready for a click, as a whole process and by the routes a
// player takes. The game's trace build (build/trace/velmora.app/..., and
// build/trace-gl/velmora.app/... which draws with OpenGL) prints a line at its first
// animation frame, at each change of screen or question, and at the first frame of each
// puzzle's table, each with the monotonic clock and the process's CPU time. As soon as
// the first frame shows, xdotool (a process of its own) gives the route's input:
//
// BM_LaunchToSavedTable300/B/0   "=" and Y: the saved game fetched from the start animation
// BM_LaunchToSavedTable300/B/1   L and a click on the saved game's thumbnail
//
// B is the back-end: 0 the game's own choice, 2 OpenGL forced. The HOME holds one saved
// game of the included 300-piece puzzle "0135fig_bowl_300", scattered and saved by the
// game's own save1 at the first size (no prefer.txt). The time is launch to the table's
// first frame; counters: cpu_ms, the game's CPU time (every thread) by then; first_ms,
// launch to the first frame; input_ms, the time xdotool takes to start (which a player's
// hand does not cost): from the first frame to the first screen the click changed and, on
// the "=" route, from the table shown to the question "=" opened (the keys are sent once
// the table shows: typed during the fly-together's last passes they would reach no
// screen's keys); game_ms, the time less input_ms. VELMORA_BENCH_TRACE=1 prints every
// trace line, timed from the launch.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_spawn.h"
#include "app/loop.h"
#include "app/reset_all.h"
#include "app/startup.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/loader.h"
#include "puzzle/state.h"
#include "puzzle/scatter.h"
#include "saves/reload.h"
#include "saves/saves.h"
#include "shell/state.h"

extern char** environ;

namespace {

const char* PUZZLE = "0135fig_bowl_300";

// A fresh HOME with the saved 300-piece game, made by the game's own start-up, loader,
// scattering and save1 in this process (software renderer, no window).
bool make_saved_home(const std::string& home, const std::string& data) {
    reset_all_globals();
    gfx_set_backend(BACKEND_SOFTWARE);
    delete_tree(home);
    create_dir(home);
    std::string old_home = get_env("HOME");
    setenv("HOME", home.c_str(), 1);
    gshell.gdata = data;
    gshell.gshared_root = home + "/Shared";
    script_events({});
    startup();
    stop_timer();
    reset();
    gpuzzle.gname = PUZZLE;
    load_fixed(gpuzzle.gname);
    seed_rnd(5);
    shuffle();
    gloop.gstate = "jigsaw";
    save1();
    bool ok = gpuzzle.gtot == 300 && file_readable(gshell.gsave_dir + "working_on.txt");
    script_end();
    close_display();
    reset_all_globals();
    setenv("HOME", old_home.c_str(), 1);
    return ok;
}

struct Trace {
    int64_t first = -1, input = -1, ready = -1, cpu_us = -1;
    int64_t keys_sent = -1, keys_seen = -1;   // "=" and Y: handed to xdotool, taken by the game
};

int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t number_after(const char* line, const char* mark) {
    const char* p = std::strstr(line, mark);
    return p ? std::strtoll(p + std::strlen(mark), nullptr, 10) : -1;
}

void spawn_quiet(const std::string& cmd) {
    pid_t pid = 0;
    const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
    if (posix_spawnp(&pid, "sh", nullptr, nullptr, (char**)argv, environ) != 0) return;
    // reaped by the caller's waitpid(-1) loop
}

// One launch: the trace lines read as they come, the route's input given at the first
// frame. False when a line never came.
bool one_launch(const std::string& exe, const std::string& home, int route, Trace* t, int64_t* t0) {
    int trace_fd = -1;
    pid_t pid = bench::spawn_traced(exe, home, &trace_fd, t0);
    if (pid == 0) return false;
    FILE* f = fdopen(trace_fd, "r");
    char line[512];
    // Only this child's window: a window of the same name left by an earlier benchmark of
    // this process must not take the input.
    const std::string win = "xdotool search --all --pid " + std::to_string(pid) +
                            " --name '^Velmora v6\\.9$' windowfocus --sync ";
    // "=" is a key of the table: the hand's click cuts the fly-together short first.
    const std::string input = route == 0 ? "mousemove --window %1 400 300 click 1"
                                          : "key l mousemove --window %1 106 140 click 1";
    const bool show = std::getenv("VELMORA_BENCH_TRACE") != nullptr;   // each line, timed from the launch
    while (t->ready < 0 && std::fgets(line, sizeof line, f)) {
        int64_t at = number_after(line, "monotonic ns ");
        if (show) std::fprintf(stderr, "%8.1f ms  %s", (at - *t0) / 1e6, line);
        if (std::strstr(line, "first animation frame")) {
            t->first = at;
            spawn_quiet(win + input + " >/dev/null 2>&1");
        } else if (std::strstr(line, "screen ") && t->first >= 0 && t->input < 0 &&
                   !std::strstr(line, "screen anim \n")) {
            t->input = at;
        } else if (route == 0 && t->keys_sent < 0 && t->input >= 0 && std::strstr(line, "table of ")) {
            t->keys_sent = monotonic_ns();
            spawn_quiet(win + "key equal y >/dev/null 2>&1");
        } else if (t->keys_sent >= 0 && t->keys_seen < 0 && std::strstr(line, "screen jigsaw =")) {
            t->keys_seen = at;
        }
        if (std::strstr(line, "table of 300 pieces")) {
            t->ready = at;
            t->cpu_us = number_after(line, "cpu us ");
        }
    }
    kill(pid, SIGTERM);
    std::fclose(f);
    int status = 0;
    waitpid(pid, &status, 0);
    while (waitpid(-1, &status, WNOHANG) > 0) {}
    return t->first >= 0 && t->ready >= 0;
}

void BM_LaunchToSavedTable300(benchmark::State& state) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) {
        state.SkipWithError("no X display");
        return;
    }
    std::string bin = VELMORA_BINARY_DIR;
    std::string data = bin + "/velmora.app/Contents/Resources/data/";
    std::string exe = bin + (state.range(0) == 2 ? "/trace-gl" : "/trace") + "/velmora.app/Contents/MacOS/velmora";
    if (!file_readable(data + "jigsaws/" + PUZZLE + "/pieces.txt")) {
        state.SkipWithError("no data folder in the bundle: run make data");
        return;
    }
    std::string home = "/tmp/velmora_bench_launch_" + std::to_string(getpid());
    if (!make_saved_home(home, data)) {
        state.SkipWithError("the saved game could not be made");
        return;
    }
    for (auto _ : state) {
        Trace t;
        int64_t t0 = 0;
        if (!one_launch(exe, home, (int)state.range(1), &t, &t0)) {
            state.SkipWithError("the game showed no 300-piece table");
            break;
        }
        double wall_ms = (t.ready - t0) / 1e6;
        double input_ms = t.input > t.first ? (t.input - t.first) / 1e6 : 0;
        if (t.keys_seen > t.keys_sent && t.keys_sent >= 0) input_ms += (t.keys_seen - t.keys_sent) / 1e6;
        state.SetIterationTime(wall_ms / 1000.0);
        state.counters["cpu_ms"] = t.cpu_us / 1000.0;
        state.counters["first_ms"] = (t.first - t0) / 1e6;
        state.counters["input_ms"] = input_ms;
        state.counters["game_ms"] = wall_ms - input_ms;
    }
    delete_tree(home);
}

}  // namespace

BENCHMARK(BM_LaunchToSavedTable300)
    ->Args({0, 0})->Args({0, 1})->Args({2, 0})->Args({2, 1})
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
