// SPDX-License-Identifier: GPL-3.0-or-later
// The puzzle browser, on the included puzzles of the built data folder, at 1024 x 768
// (90 thumbnails to a page) with the software renderer the game uses without a GPU:
//
// - BM_BrowserFirstPageCold: the list built from the folder names and its first page
//   drawn and presented, every "tn.png" decoded; what the N key costs the first time.
// - BM_BrowserPageLoaded: the same page again, its thumbnails already in memory.
// - BM_BrowserClickTo300Table: a click on a 300-piece puzzle's thumbnail until its
//   scattered table is presented: the browser's pass (hit test, please wait, load,
//   scatter) and the table's pass that follows.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/colour_reference.h"
#include "app/reset_all.h"
#include "browser/browser.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/state.h"
#include "table/table.h"

namespace {

// The data folder that holds the included puzzles, ending in "/"; "" when none is built.
std::string included_data() {
    std::vector<std::string> roots = included_jigsaw_roots();
    if (roots.empty()) return "";
    return roots[0].substr(0, roots[0].size() - std::string("jigsaws").size());
}

bool open_browser(benchmark::State& state) {
    reset_all_globals();
    gshell.gdata = gshell.gnew = included_data();
    if (gshell.gnew.empty()) {
        state.SkipWithError("no data folder built");
        return false;
    }
    gfx_set_backend(BACKEND_SOFTWARE);
    gshell.gfull_screen = 1;
    open_display(1024, 768, 0, 60);
    gloop.gstate = "new1";
    return true;
}

void BM_BrowserFirstPageCold(benchmark::State& state) {
    if (!open_browser(state)) return;
    for (auto _ : state) {
        browser_reset();   // every thumbnail freed, the list unbuilt
        gshell.gnew_page = 0;
        new_display("new1");
        present(false);
    }
    int32_t shown = 0;
    for (const tn3_type& t : gbrowser.gnew_list) shown += t.img != nullptr;
    state.counters["thumbnails"] = shown;
    state.counters["puzzles"] = gbrowser.gnew_last;
    reset_all_globals();
}
BENCHMARK(BM_BrowserFirstPageCold)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_BrowserPageLoaded(benchmark::State& state) {
    if (!open_browser(state)) return;
    new_display("new1");
    present(false);
    for (auto _ : state) {
        new_display("new1");
        present(false);
    }
    reset_all_globals();
}
BENCHMARK(BM_BrowserPageLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BrowserClickTo300Table(benchmark::State& state) {
    if (!open_browser(state)) return;
    new_init();
    std::string name;
    int32_t index = 0;
    for (const tn3_type& t : gbrowser.gnew_list)
        if (name.empty() && announced_pieces(gshell.gnew + "jigsaws/" + t.vl) == MAX_PIECES) {
            name = t.vl;
            index = t.n;
        }
    if (name.empty()) {
        state.SkipWithError("no 300-piece puzzle included");
        return;
    }
    gshell.gnew_page = (index - 1) / 90 + 1;
    for (auto _ : state) {
        state.PauseTiming();
        gloop.gstate = "new1";
        new_display("new1");
        present(false);
        const tn3_type& t = gbrowser.gnew_list[(size_t)index - 1];
        move_pointer(t.x + 20, t.y + 20);
        gloop.gleft_click = 1;
        state.ResumeTiming();
        new1();             // the browser's pass: the click starts the puzzle
        present(false);
        jigsaw();           // the next pass draws the scattered table
        present(false);
    }
    if (gpuzzle.gname != name || gpuzzle.gtot != MAX_PIECES) state.SkipWithError("the puzzle did not start");
    state.SetLabel(name);
    reset_all_globals();
}
BENCHMARK(BM_BrowserClickTo300Table)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
