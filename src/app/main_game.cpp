// SPDX-License-Identifier: GPL-3.0-or-later
// The game's entry point.
//
// Built a second time with VELMORA_FIRST_FRAME_TRACE defined for the start-up benchmarks
// (the targets velmora-trace and velmora-trace-gl): that build writes a line with the
// monotonic clock and the process's CPU time to standard error when it presents its
// first animation frame, and when it presents the first table of each puzzle. With
// VELMORA_FORCE_OPENGL as well it draws with OpenGL whatever the machine. The game itself
// has no such lines and reads nothing to decide them.
#include "app/reset_all.h"
#include "app/startup.h"
#include "platform/input.h"
#include "screens/photo.h"

#include <unistd.h>

#include <string>

#ifdef VELMORA_FIRST_FRAME_TRACE
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/loop.h"
#include "platform/gfx.h"
#include "puzzle/state.h"
#include "shell/state.h"

static void trace_line(const std::string& what) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::steady_clock::now().time_since_epoch()).count();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    long long cpu_us = (long long)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 + ru.ru_utime.tv_usec +
                       ru.ru_stime.tv_usec;
    std::fprintf(stderr, "velmora: %s at monotonic ns %lld, cpu us %lld\n", what.c_str(), (long long)ns, cpu_us);
}

static void trace_first_frame() { trace_line("first animation frame"); }

// After every pass: each change of screen or question, and the first table drawn of each
// puzzle, ready for a click.
static void trace_pass() {
    static std::string screen, table;
    if (gloop.gstate + " " + gloop.gpop != screen) {
        screen = gloop.gstate + " " + gloop.gpop;
        trace_line("screen " + screen);
    }
    if (gloop.gstate != "jigsaw" || gpuzzle.gname == table) return;
    table = gpuzzle.gname;
    trace_line("table of " + std::to_string(gpuzzle.gtot) + " pieces of " + table + " ready");
}
#endif

static std::string absolute_path(const std::string& path) {
    if (path[0] == '/') return path;
    char here[4096];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

int main(int argc, char** argv) {
#ifdef VELMORA_FIRST_FRAME_TRACE
    gloop.gfirst_frame_hook = trace_first_frame;
    gloop.gpass_hook = trace_pass;
#endif
#ifdef VELMORA_FORCE_OPENGL
    gfx_set_backend(BACKEND_OPENGL);
#endif
    // velmora PICTURE ("Open with Velmora"): once the start animation is over, the picture
    // is asked about as if it had been dropped on the window. The game works in its
    // bundle's folder, so a relative path is taken from where it was started.
    if (argc > 1 && argv[1][0] != '\0') photo_given(absolute_path(argv[1]));
    try {
        run_game(argc > 0 ? argv[0] : "velmora");
    } catch (const ProgramEnd&) {
    }
    // What the run loaded (thumbnails, pieces, images, fonts, sounds) is given back, so a
    // leak check at exit reports only what was truly lost.
    reset_all_globals();
    return 0;
}
