// SPDX-License-Identifier: GPL-3.0-or-later
// What play costs the whole process, measured as a player would meet it: the real
// start-up and main loop on the included 300-piece puzzle "0135fig_bowl_300" at 1024 x 768
// in a window, fed real pointer moves through the X server by xdotool at 100 a second
// (a circle of radius 150 once a second), with the game's own 50 Hz timer running.
// Needs an X display (run under xvfb-run), xdotool and the data folder.
//
// BM_PlayPointerOver300/B     the pointer moving over the still table
// BM_PlayCarryPiece300/B      carrying one piece across the table
// BM_PlayCarryGroup100/B      carrying a group of 100 joined pieces (the top five rows)
//
// B is the back-end: 0 the game's own choice, 2 OpenGL forced. Counters: cpu_pct, the
// process's user + system CPU time (every thread) per second of play, in per cent of one
// core; rss_mb, the resident memory at the end with the 300 pieces on the table (this
// process runs the game in place of the game's executable); presented, the frames drawn
// and shown per second (the pick-up included); moves, the hand's moves per second.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/loop.h"
#include "app/reset_all.h"
#include "app/startup.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/reload.h"
#include "shell/state.h"
#include "table/pickup.h"
#include "table/state.h"

namespace {

enum Carry { CARRY_NOTHING, CARRY_PIECE, CARRY_GROUP };

const double PLAY_SECONDS = 3.0;

double cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec / 1e6;
}

double resident_mb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void run_loop_until_end() {
    try {
        main_loop();
    } catch (const ProgramEnd&) {
    }
}

// Runs the loop over a script (the start animation cut short, and so on).
void run_script(const std::deque<Event>& script) {
    script_events(script);
    run_loop_until_end();
    script_end();
}

// The game started in a window at 1024 x 768 with a fresh HOME, then the 300-piece
// puzzle scattered on the table. False (and the benchmark skipped) without a display or
// data folder.
bool start_game(benchmark::State& state, Backend backend, const std::string& home) {
    const char* d = std::getenv("DISPLAY");
    std::string data = std::string(VELMORA_BINARY_DIR) + "/velmora.app/Contents/Resources/data/";
    if (!d || !*d) {
        state.SkipWithError("no X display");
        return false;
    }
    if (!file_readable(data + "jigsaws/0135fig_bowl_300/pieces.txt")) {
        state.SkipWithError("no data folder in the bundle: run make data");
        return false;
    }
    reset_all_globals();
    gfx_set_backend(backend);
    delete_tree(home);
    std::string save = home + "/Library/Application Support/Tarrowind/Velmora";
    for (std::string p : {home, home + "/Library", home + "/Library/Application Support",
                          home + "/Library/Application Support/Tarrowind", save})
        create_dir(p);
    std::ofstream(save + "/prefer.txt") << "0\r\n1\r\n1\r\n1\r\n0\r\n";   // no auto help, large, sound, window
    setenv("HOME", home.c_str(), 1);
    gshell.gdata = data;
    gshell.gshared_root = home + "/Shared";
    script_events({});
    startup();
    run_script({Event{EV_TIMER, 0, 0, 0}, Event{EV_MOUSE_DOWN, 1, 0, 0}, Event{EV_TIMER, 0, 0, 0}});
    reset();
    gpuzzle.gname = "0135fig_bowl_300";
    load_fixed(gpuzzle.gname);
    seed_rnd(5);
    shuffle();
    gloop.gstate = "jigsaw";
    run_script({Event{EV_TIMER, 0, 0, 0}, Event{EV_TIMER, 0, 0, 0}});
    // What the window system sent meanwhile (the window appearing under the X pointer
    // moves it) goes, so that the hand's moves are the only ones.
    for (int32_t i = 0; i < 20; i++) {
        Event e;
        while (poll_event(&e)) {}
        delay_ms(10);
    }
    return gpuzzle.gtot == 300;
}

// The top five rows joined into group 1 around piece 1, upright, at (300, 250).
void join_top_rows() {
    gpuzzle.gp_curr = 1;
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) {
        gpuzzle.gpiece[n].gp = (n - 1) / gpuzzle.gnc < 5 ? 1 : 0;
        if (gpuzzle.gpiece[n].gp) gpuzzle.gpiece[n].a = 0;
    }
    gpuzzle.gpiece[1].x = 300;
    gpuzzle.gpiece[1].y = 250;
    align(1);
}

struct Play {
    double cpu = 0, wall = 0;
    int32_t moves = 0;
};

// The hand: a click at (px, py) when carrying, then real pointer moves through the X
// server, 100 a second round a circle, from a process of its own (xdotool), so the game
// meets them as it meets a player's and their posting costs this process nothing.
bool hand(Carry carry, int32_t px, int32_t py, Play* out) {
    using clock = std::chrono::steady_clock;
    if (carry != CARRY_NOTHING) {
        post_event(Event{EV_MOUSE_MOVE, 0, px, py});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        post_event(Event{EV_MOUSE_DOWN, 1, px, py});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<std::string> args = {"xdotool", "search", "--limit", "1", "--name", "^Velmora v6\\.9$"};
    int32_t moves = (int32_t)(PLAY_SECONDS * 100);
    for (int32_t i = 0; i < moves; i++) {
        double a = i * 2 * M_PI / 100;
        for (std::string w : std::initializer_list<std::string>{"mousemove", "--window", "%1",
                              std::to_string(512 + (int32_t)std::lround(150 * std::cos(a))),
                              std::to_string(384 + (int32_t)std::lround(150 * std::sin(a))), "sleep", "0.009"})
            args.push_back(w);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    double cpu0 = cpu_seconds();
    auto t0 = clock::now();
    pid_t pid = 0;
    bool ran = posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) == 0;
    int status = 0;
    ran = ran && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    out->cpu = cpu_seconds() - cpu0;
    out->wall = std::chrono::duration<double>(clock::now() - t0).count();
    out->moves = moves;
    post_event(Event{EV_QUIT, 0, 0, 0});
    return ran;
}

void play(benchmark::State& state, Carry carry) {
    std::string home = "/tmp/velmora_bench_frames_" + std::to_string(getpid());
    std::string old_home = get_env("HOME");
    for (auto _ : state) {
        if (!start_game(state, (Backend)state.range(0), home)) break;
        if (carry == CARRY_GROUP) join_top_rows();
        move_to_top(1);                       // piece 1 (and its group) lies on top, to be picked up
        Play p;
        int32_t frames0 = frames_presented();
        bool moved = false;
        std::thread t([&] { moved = hand(carry, gpuzzle.gpiece[1].x, gpuzzle.gpiece[1].y, &p); });
        run_loop_until_end();
        t.join();
        if (!moved) {
            state.SkipWithError("xdotool could not move the pointer over the game's window");
            break;
        }
        int32_t presented = frames_presented() - frames0;
        bool carried = carry == CARRY_PIECE ? gtable.gmov > 0 && gpuzzle.gpiece[gtable.gmov].gp == 0
                                            : carry == CARRY_GROUP ? gtable.gmov > 0 && gpuzzle.gpiece[gtable.gmov].gp == 1 : gtable.gmov == 0;
        if (!carried) {
            state.SkipWithError("the piece or group was not picked up");
            break;
        }
        state.SetIterationTime(p.wall);
        state.counters["cpu_pct"] = 100.0 * p.cpu / p.wall;
        state.counters["presented"] = presented / p.wall;
        state.counters["moves"] = p.moves / p.wall;
        state.counters["rss_mb"] = resident_mb();
        state.counters["backend"] = (double)gfx_backend();
    }
    stop_timer();
    close_display();
    setenv("HOME", old_home.c_str(), 1);
    delete_tree(home);
    reset_all_globals();
    gfx_set_backend(BACKEND_SOFTWARE);
}

void BM_PlayPointerOver300(benchmark::State& state) { play(state, CARRY_NOTHING); }
void BM_PlayCarryPiece300(benchmark::State& state) { play(state, CARRY_PIECE); }
void BM_PlayCarryGroup100(benchmark::State& state) { play(state, CARRY_GROUP); }

}  // namespace

BENCHMARK(BM_PlayPointerOver300)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PlayCarryPiece300)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PlayCarryGroup100)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
