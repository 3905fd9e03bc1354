// SPDX-License-Identifier: GPL-3.0-or-later
// What play costs the whole process, measured as a player would meet it: the real
// start-up and main loop on the included 300-piece puzzle "0135fig_bowl_300" at 1024 x 768
// in a window, fed real pointer moves through the X server by xdotool at 100 a second
// (a circle of radius 150 once a second), with the game's own 50 Hz timer running.
// Needs an X display (run under xvfb-run), xdotool and the data folder.
//
// BM_PlayStillTable300/B      the table left alone for 10 s, the pointer still
// BM_PlayPointerOver300/B     the pointer moving over the still table
// BM_PlayCarryPiece300/B      carrying one piece across the table
// BM_PlayCarryGroup100/B      carrying a group of 100 joined pieces (the top five rows)
// BM_PlayPointerOver300Window2x/B, BM_PlayCarryPiece300Window2x/B: the same with the
//                             800 x 600 frame in a 1600 x 1200 window (needs a screen that
//                             large: xvfb-run -s "-screen 0 2560x1440x24")
// BM_FirstFrameAfterResize/B  the pass that follows a resize of that window
//
// B is the back-end: 0 the game's own choice, 2 OpenGL forced. Counters: cpu_pct, the
// process's user + system CPU time (every thread) per second of play, in per cent of one
// core; rss_mb, the resident memory at the end with the 300 pieces on the table (this
// process runs the game in place of the game's executable); presented, the frames drawn
// and shown per second (the pick-up included); moves, the hand's moves per second;
// passes, the loop's passes per second; wakeups, the times per second the loop's thread
// went to sleep and was woken (its voluntary context switches).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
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

enum Carry { CARRY_STILL, CARRY_NOTHING, CARRY_PIECE, CARRY_GROUP };

const double PLAY_SECONDS = 3.0;
const double STILL_SECONDS = 10.0;

int32_t g_passes = 0;                     // the loop's passes, counted by its pass hook
void count_pass() { g_passes++; }

long thread_wakeups() {
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    return ru.ru_nvcsw;
}

double cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec / 1e6;
}

// The CPU time of the calling thread alone: what the game's own pass costs, whatever the
// load of the machine.
double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + ts.tv_nsec / 1e9;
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
// A window of win_w x win_h (window.txt) holds the 800 x 600 frame instead when win_w > 0.
bool start_game(benchmark::State& state, Backend backend, const std::string& home, int32_t win_w = 0,
                int32_t win_h = 0) {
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
    if (win_w > 0) {
        std::ofstream(save + "/prefer.txt") << "0\r\n0\r\n1\r\n1\r\n0\r\n";   // no auto help, small, sound, window
        std::ofstream(save + "/window.txt") << win_w << "\r\n" << win_h << "\r\n";
    } else {
        std::ofstream(save + "/prefer.txt") << "0\r\n1\r\n1\r\n1\r\n0\r\n";   // no auto help, large, sound, window
        std::ofstream(save + "/window.txt") << 1024 << "\r\n" << 768 << "\r\n";    // the frame's own size
    }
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
    int32_t w = 0, h = 0;
    get_window_size(&w, &h);
    if (win_w > 0 && (w != win_w || h != win_h)) {
        state.SkipWithError("the screen is smaller than the window: run under xvfb-run -s '-screen 0 2560x1440x24'");
        return false;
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

// The game stopped and its HOME removed; HOME, the globals and the back-end as before.
void end_game(const std::string& home, const std::string& old_home) {
    stop_timer();
    close_display();
    setenv("HOME", old_home.c_str(), 1);
    delete_tree(home);
    reset_all_globals();
    gfx_set_backend(BACKEND_SOFTWARE);
}

struct Play {
    double cpu = 0, wall = 0;
    int32_t moves = 0;
};

// The hand: a click at (px, py) when carrying, then real pointer moves through the X
// server, 100 a second round a circle, from a process of its own (xdotool), so the game
// meets them as it meets a player's and their posting costs this process nothing.
bool hand(Carry carry, int32_t px, int32_t py, int32_t cx, int32_t cy, int32_t scale, Play* out) {
    using clock = std::chrono::steady_clock;
    if (carry == CARRY_STILL) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the table settles
        double cpu0 = cpu_seconds();
        auto t0 = clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(STILL_SECONDS));
        out->cpu = cpu_seconds() - cpu0;
        out->wall = std::chrono::duration<double>(clock::now() - t0).count();
        post_event(Event{EV_QUIT, 0, 0, 0});
        return true;
    }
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
                              std::to_string(scale * (cx + (int32_t)std::lround(150 * std::cos(a)))),
                              std::to_string(scale * (cy + (int32_t)std::lround(150 * std::sin(a)))), "sleep", "0.009"})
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

void play(benchmark::State& state, Carry carry, int32_t scale = 0) {
    std::string home = "/tmp/velmora_bench_frames_" + std::to_string(getpid());
    std::string old_home = get_env("HOME");
    for (auto _ : state) {
        if (!start_game(state, (Backend)state.range(0), home, 800 * scale, 600 * scale)) break;
        if (carry == CARRY_GROUP) join_top_rows();
        move_to_top(1);                       // piece 1 (and its group) lies on top, to be picked up
        Play p;
        int32_t frames0 = frames_presented();
        bool moved = false;
        int32_t px = gpuzzle.gpiece[1].x, py = gpuzzle.gpiece[1].y;
        int32_t cx = display_width() / 2, cy = display_height() / 2;     // the middle of the frame
        g_passes = 0;
        gloop.gpass_hook = count_pass;
        long wakeups0 = thread_wakeups();
        std::thread t([&] { moved = hand(carry, px, py, cx, cy, std::max(scale, 1), &p); });
        run_loop_until_end();
        long wakeups = thread_wakeups() - wakeups0;
        gloop.gpass_hook = nullptr;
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
        state.counters["passes"] = g_passes / p.wall;
        state.counters["wakeups"] = wakeups / p.wall;
        state.counters["rss_mb"] = resident_mb();
        state.counters["backend"] = (double)gfx_backend();
    }
    end_game(home, old_home);
}

void BM_PlayStillTable300(benchmark::State& state) { play(state, CARRY_STILL); }
void BM_PlayPointerOver300(benchmark::State& state) { play(state, CARRY_NOTHING); }
void BM_PlayCarryPiece300(benchmark::State& state) { play(state, CARRY_PIECE); }
void BM_PlayCarryGroup100(benchmark::State& state) { play(state, CARRY_GROUP); }
// The 800 x 600 frame in a 1600 x 1200 window: every pixel shown is scaled twice over.
void BM_PlayPointerOver300Window2x(benchmark::State& state) { play(state, CARRY_NOTHING, 2); }
void BM_PlayCarryPiece300Window2x(benchmark::State& state) { play(state, CARRY_PIECE, 2); }

// The first frame after the player resizes the window: the 300-piece table in an 800 x
// 600 frame, the window switched by xdotool between 1600 x 1200 (sharp, 2x) and
// 1500 x 1000 (smooth, 1.67x), the resize taken from the window system as the game's
// wait takes it; then the timed pass, which builds the frame, finds it unchanged and
// shows the kept frame whole, scaled to the new size, without drawing the table again. The figure is the pass's wall time; pass_cpu_ms is the CPU time of the
// game's thread in it (OpenGL's llvmpipe rasterises in threads of its own besides).
void BM_FirstFrameAfterResize(benchmark::State& state) {
    std::string home = "/tmp/velmora_bench_resize_" + std::to_string(getpid());
    std::string old_home = get_env("HOME");
    if (start_game(state, (Backend)state.range(0), home, 1600, 1200)) {
        bool wide = false;
        double pass_cpu = 0;
        int32_t passes = 0;
        for (auto _ : state) {
            wide = !wide;
            std::string to = wide ? "1500 1000" : "1600 1200";
            if (std::system(("xdotool search --limit 1 --name '^Velmora v6\\.9$' windowsize --sync " + to).c_str()) != 0) {
                state.SkipWithError("xdotool could not resize the game's window");
                break;
            }
            script_end();
            int32_t w = 0, h = 0;
            for (int32_t i = 0; i < 200 && w != (wide ? 1500 : 1600); i++) {
                Event e;
                while (poll_event(&e)) {}
                get_window_size(&w, &h);
                if (w != (wide ? 1500 : 1600)) delay_ms(2);
            }
            int32_t frames0 = frames_presented(), reshown0 = frames_reshown();
            auto t0 = std::chrono::steady_clock::now();
            double c0 = thread_cpu_seconds();
            run_script({});                   // one pass, then the dry script ends the loop
            pass_cpu += thread_cpu_seconds() - c0;
            passes++;
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            if (frames_presented() == frames0 ||
                (last_present_damage(nullptr) != DAMAGE_WHOLE && frames_reshown() == reshown0)) {
                state.SkipWithError("the pass after the resize did not show the whole frame");
                break;
            }
        }
        state.counters["backend"] = (double)gfx_backend();
        state.counters["pass_cpu_ms"] = passes ? 1000.0 * pass_cpu / passes : 0;
    }
    end_game(home, old_home);
}

}  // namespace

BENCHMARK(BM_PlayStillTable300)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PlayPointerOver300)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PlayCarryPiece300)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PlayCarryGroup100)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PlayPointerOver300Window2x)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PlayCarryPiece300Window2x)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FirstFrameAfterResize)->Arg(0)->Arg(2)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
