// The help pages over a full table, on the OpenGL back-end with 300 scattered pieces. They
// need an X display (run under xvfb-run) and the data folder's help page
// (build/velmora.app/.../images/help0.png); they are skipped without them.
//
// BM_HelpPass300      one pass of the state "help" over the table at 1024 x 768, the
//                     pointer on an entry (so the green frame is drawn), every pass drawn:
//                     help() then present without the vertical-blank wait. CPU time.
// BM_HelpOpen         the first pass after H at 800 x 600: the page read from the data
//                     folder, the table, the page and the frame drawn and shown, until
//                     glFinish returns. Wall time per opening; "max_ms" is the longest.
// BM_ZoomFirstPass    the zoom of page 0 cut short by a click after its first step: the
//                     table drawn and shown, the page read, the first step drawn and shown.
//                     This is the zoom's longest pass; the other steps only draw the page.
// BM_ZoomLastStep     the body of the zoom's last (largest) step: the whole page drawn at
//                     scale 1 about the screen's middle and shown, until glFinish returns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/reset_all.h"
#include "bench_support.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "screens/help.h"
#include "screens/state.h"
#include "shell/state.h"
#include "table/table.h"

namespace {

constexpr int kPieces = 300;

std::string data_folder() { return std::string(VELMORA_BINARY_DIR) + "/velmora.app/Contents/Resources/data/"; }

// 300 scattered pieces on the OpenGL display of w x h, the data folder of the bundle.
bool open_help_table(benchmark::State& state, int32_t w, int32_t h) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) {
        state.SkipWithError("no X display");
        return false;
    }
    if (!file_readable(data_folder() + "images/help0.png")) {
        state.SkipWithError("no data folder in the bundle: run make data");
        return false;
    }
    reset_all_globals();
    gfx_set_backend(BACKEND_OPENGL);
    if (!open_display(w, h, 0, 60)) {
        state.SkipWithError("OpenGL display did not open");
        return false;
    }
    gshell.gdata = data_folder();
    gpuzzle.gnr = 15; gpuzzle.gnc = 20; gpuzzle.gtot = kPieces;
    for (int n = 1; n <= kPieces; n++) {
        gpuzzle.gpiece[n].img = bench::knob_piece(n, IMG_MASK | IMG_FILTER);
        gpuzzle.gpiece[n].x0 = 40 + ((n - 1) % 20) * 48;
        gpuzzle.gpiece[n].y0 = 40 + ((n - 1) / 20) * 46;
        gpuzzle.gz[n] = n;
    }
    gshell.gred = 115; gshell.green = 8; gshell.gblue = 33;
    seed_rnd(1);
    shuffle();
    gloop.gstate = "help";
    gloop.gstate1 = "jigsaw";
    move_pointer(w / 2 - 150, h / 2);   // on an entry of column 1
    help();                             // the textures are made outside the timing
    present(false);
    gl_finish();
    return true;
}

void close_help_table() {
    reset_all_globals();
    close_display();
    gfx_set_backend(BACKEND_SOFTWARE);
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_HelpPass300(benchmark::State& state) {
    if (!open_help_table(state, 1024, 768)) return;
    for (auto _ : state) {
        gfx_invalidate();
        help();
        present(false);
    }
    close_help_table();
}

// The page is dropped before each opening, so each one reads it from the data folder.
void BM_HelpOpen(benchmark::State& state) {
    if (!open_help_table(state, 800, 600)) return;
    double longest = 0;
    for (auto _ : state) {
        free_image(gshell.ghelp[0]);
        gshell.ghelp[0] = nullptr;
        gscreens.ghelp_tried[0] = 0;
        gfx_invalidate();
        auto t0 = std::chrono::steady_clock::now();
        help();
        present(false);
        gl_finish();
        double ms = ms_since(t0);
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["max_ms"] = longest;
    close_help_table();
}

void BM_ZoomFirstPass(benchmark::State& state) {
    if (!open_help_table(state, 800, 600)) return;
    double longest = 0;
    for (auto _ : state) {
        script_events({Event{EV_MOUSE_DOWN, 1, 0, 0}});   // the click ends the zoom after one step
        gfx_invalidate();
        auto t0 = std::chrono::steady_clock::now();
        zoom();
        gl_finish();
        double ms = ms_since(t0);
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    script_end();
    state.counters["max_ms"] = longest;
    close_help_table();
}

void BM_ZoomLastStep(benchmark::State& state) {
    if (!open_help_table(state, 800, 600)) return;
    Image* page = load_image(gshell.gdata + "images/help0.png", 0);
    mid_handle(page);
    double longest = 0;
    for (auto _ : state) {
        gfx_invalidate();
        auto t0 = std::chrono::steady_clock::now();
        set_scale(1.0f, 1.0f);
        draw_image(page, 400.0f, 300.0f);
        present(false);
        gl_finish();
        double ms = ms_since(t0);
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["max_ms"] = longest;
    free_image(page);
    close_help_table();
}

}  // namespace

BENCHMARK(BM_HelpPass300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelpOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ZoomFirstPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ZoomLastStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
