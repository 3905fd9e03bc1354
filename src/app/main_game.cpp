// SPDX-License-Identifier: GPL-3.0-or-later
// The game's entry point.
//
// Built a second time with VELMORA_FIRST_FRAME_TRACE defined for the start-up benchmark
// (the target velmora-trace): that build writes one line with the monotonic clock to
// standard error when it presents its first animation frame. The game itself has no such
// line and reads nothing to decide it.
#include "app/reset_all.h"
#include "app/startup.h"
#include "platform/input.h"

#ifdef VELMORA_FIRST_FRAME_TRACE
#include <chrono>
#include <cstdio>

#include "app/loop.h"
#include "shell/state.h"

static void trace_first_frame() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "velmora: first animation frame at monotonic ns %lld\n", (long long)ns);
}
#endif

int main(int argc, char** argv) {
#ifdef VELMORA_FIRST_FRAME_TRACE
    gloop.gfirst_frame_hook = trace_first_frame;
#endif
    try {
        run_game(argc > 0 ? argv[0] : "velmora");
    } catch (const ProgramEnd&) {
    }
    // What the run loaded (thumbnails, pieces, images, fonts, sounds) is given back, so a
    // leak check at exit reports only what was truly lost.
    reset_all_globals();
    return 0;
}
