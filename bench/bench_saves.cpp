// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and resuming a 300-piece game.
//
// - save1: working_on.txt, the table drawn into the frame, the saved game and its
//   264 x 198 thumbnail grabbed, scaled and written as PNG, each file written to a
//   temporary file, flushed to disk and renamed over the old one. First argument: 0 draws
//   with the software renderer, 1 with OpenGL. Second argument: 0 saves to the disk
//   under /tmp, 1 to /dev/shm (memory), where the flushes cost nothing: the difference
//   is the time the disk takes.
// - load_it: the saved game read, checked and applied to the loaded puzzle, with the box
//   lists, the order list and the edge marks rebuilt.
//
// The included 300-piece puzzle when a data folder has been built, else a 15 x 20 puzzle
// of 52 x 52 blocks written to a temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "../tests/colour_reference.h"
#include "app/reset_all.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/saves.h"
#include "shell/state.h"

namespace {

struct SaveBench {
    std::string temp;   // removed at the end: the save folder and any generated puzzle
    bool ok = false;
    std::string label;

    SaveBench(Backend backend, bool in_memory) {
        temp = std::string(in_memory ? "/dev/shm" : "/tmp") + "/velmora_bench_saves_" + std::to_string(getpid());
        create_dir(temp);
        create_dir(temp + "/save");
        reset_all_globals();
        gshell.gsound = 0;
        gfx_set_backend(backend);
        if (!open_display(800, 600, 0, 60)) return;
        gshell.gsave_dir = temp + "/save/";
        if (!use_included() && !write_generated()) return;
        load_fixed(gpuzzle.gname);
        seed_rnd(3);
        shuffle();
        ok = gpuzzle.gtot == MAX_PIECES;
    }
    ~SaveBench() {
        reset_all_globals();
        delete_tree(temp);
    }

    bool use_included() {
        for (const std::string& root : included_jigsaw_roots()) {
            std::vector<std::string> names;
            if (!list_dir(root, &names)) continue;
            for (const std::string& name : names)
                if (announced_pieces(root + "/" + name) == MAX_PIECES) {
                    gshell.gnew = root.substr(0, root.size() - std::string("jigsaws").size());
                    gpuzzle.gname = name;
                    label = "included " + name;
                    return true;
                }
        }
        return false;
    }

    bool write_generated() {
        gshell.gnew = temp + "/data/";
        gpuzzle.gname = "0300generated";
        std::string dir = gshell.gnew + "jigsaws/" + gpuzzle.gname;
        if (!create_dir(temp + "/data") || !create_dir(gshell.gnew + "jigsaws") || !create_dir(dir)) return false;
        std::vector<std::string> lines = {"15", "20", "0", "0"};
        for (int32_t n = 1; n <= MAX_PIECES; n++) {
            PixelMap* pm = create_pixmap(52, 52);
            for (int32_t y = 0; y < 52; y++)
                for (int32_t x = 0; x < 52; x++) write_pixel(pm, x, y, 0xFF000000u | (uint32_t)(n * 7 + x) << 16 | (uint32_t)y << 8);
            bool written = save_png(pm, dir + "/" + std::to_string(n) + ".png", 1);
            free_pixmap(pm);
            if (!written) return false;
            lines.push_back(std::to_string(20 + 40 * ((n - 1) % 20)));
            lines.push_back(std::to_string(20 + 40 * ((n - 1) / 20)));
        }
        PixelMap* tn = create_pixmap(264, 198);
        bool written = save_png(tn, dir + "/tn.png", 1);
        free_pixmap(tn);
        label = "generated 15x20";
        return written && write_lines_atomic(dir + "/pieces.txt", lines, 0644);
    }
};

static void BM_Save1_300(benchmark::State& state) {
    SaveBench b(state.range(0) == 0 ? BACKEND_SOFTWARE : BACKEND_OPENGL, state.range(1) != 0);
    if (!b.ok) {
        state.SkipWithError("could not set up the 300-piece game");
        return;
    }
    for (auto _ : state) {
        save1();
        state.PauseTiming();
        present(false);   // the loop's next pass draws its own frame over the table
        state.ResumeTiming();
    }
    if (!file_readable(gshell.gsave_dir + gpuzzle.gname + ".png")) state.SkipWithError("nothing was saved");
    state.SetLabel(b.label + (state.range(0) == 0 ? ", software" : ", OpenGL") +
                   (state.range(1) == 0 ? ", disk" : ", memory"));
}
BENCHMARK(BM_Save1_300)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// What leaving adds to quitting a 300-piece game: save_before_leaving after one piece has
// moved (the whole save, as S writes it), and with nothing changed (the comparison alone).
// First argument as BM_Save1_300; second: 1 when a piece moved before each leaving.
static void BM_LeaveSave300(benchmark::State& state) {
    SaveBench b(state.range(0) == 0 ? BACKEND_SOFTWARE : BACKEND_OPENGL, false);
    if (!b.ok) {
        state.SkipWithError("could not set up the 300-piece game");
        return;
    }
    mark_unchanged();
    bool moved = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (moved) gpuzzle.gpiece[1].x = gpuzzle.gpiece[1].x == 100 ? 101 : 100;
        state.ResumeTiming();
        save_before_leaving();
        state.PauseTiming();
        present(false);
        state.ResumeTiming();
    }
    if (moved != file_readable(gshell.gsave_dir + gpuzzle.gname + ".txt")) state.SkipWithError("saved when it should not, or not when it should");
    state.SetLabel(b.label + (state.range(0) == 0 ? ", software" : ", OpenGL") + (moved ? ", a piece moved" : ", nothing changed"));
}
BENCHMARK(BM_LeaveSave300)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);

static void BM_LoadIt300(benchmark::State& state) {
    SaveBench b(BACKEND_SOFTWARE, false);
    if (!b.ok) {
        state.SkipWithError("could not set up the 300-piece game");
        return;
    }
    for (int32_t p = 1; p <= 150; p++) gpuzzle.gpiece[p].gp = 1 + p % 20;   // groups and boxes to rebuild
    for (int32_t p = 151; p <= 200; p++) gpuzzle.gpiece[p].box = 1 + p % 5;
    gpuzzle.gp_curr = 20;
    save();
    int32_t applied = 1;
    for (auto _ : state) applied &= load_it();
    if (applied != 1) state.SkipWithError("the saved game was refused");
    state.SetLabel(b.label);
}
BENCHMARK(BM_LoadIt300)->Unit(benchmark::kMicrosecond);

}  // namespace
