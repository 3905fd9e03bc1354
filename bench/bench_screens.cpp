// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <string>

#include "bench_table.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "screens/help.h"
#include "screens/state.h"
#include "shell/state.h"
#include "table/table.h"

namespace {

std::string data_folder() { return std::string(VELMORA_BINARY_DIR) + "/velmora.app/Contents/Resources/data/"; }

// The scattered table at w x h with the help page over it, the data folder that of the
// bundle, and the pointer on an entry of column 1; the first pass is drawn outside the
// timing (the textures are made then).
bool open_help_table(benchmark::State& state, int32_t w, int32_t h) {
    if (!bench::have_display(state)) return false;
    if (!file_readable(data_folder() + "images/help0.png")) {
        state.SkipWithError("no data folder in the bundle: run make data");
        return false;
    }
    if (!bench::open_gl_table(state, w, h)) return false;
    gshell.gdata = data_folder();
    gloop.gstate = "help";
    gloop.gstate1 = "jigsaw";
    move_pointer(w / 2 - 150, h / 2);
    help();
    present(false);
    gl_finish();
    return true;
}

void BM_HelpPass300(benchmark::State& state) {
    if (!open_help_table(state, 1024, 768)) return;
    for (auto _ : state) {
        gfx_invalidate();
        help();
        present(false);
    }
    bench::close_gl_table();
}

// The page is dropped before each opening, so each one reads it from the data folder.
void BM_HelpOpen(benchmark::State& state) {
    if (!open_help_table(state, 800, 600)) return;
    bench::time_each_pass(
        state,
        [] {
            free_image(gshell.ghelp[0]);
            gshell.ghelp[0] = nullptr;
            gscreens.ghelp_tried[0] = 0;
            gfx_invalidate();
        },
        [] {
            help();
            present(false);
        });
    bench::close_gl_table();
}

void BM_ZoomFirstPass(benchmark::State& state) {
    if (!open_help_table(state, 800, 600)) return;
    bench::time_each_pass(
        state,
        [] {
            script_events({Event{EV_MOUSE_DOWN, 1, 0, 0}});   // the click ends the zoom after one step
            gfx_invalidate();
        },
        [] { zoom(); });
    script_end();
    bench::close_gl_table();
}

void BM_ZoomLastStep(benchmark::State& state) {
    if (!open_help_table(state, 800, 600)) return;
    Image* page = load_image(gshell.gdata + "images/help0.png", 0);
    mid_handle(page);
    bench::time_each_pass(
        state, [] { gfx_invalidate(); },
        [page] {
            set_scale(1.0f, 1.0f);
            draw_image(page, 400.0f, 300.0f);
            present(false);
        });
    free_image(page);
    bench::close_gl_table();
}

}  // namespace

BENCHMARK(BM_HelpPass300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelpOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ZoomFirstPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ZoomLastStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
