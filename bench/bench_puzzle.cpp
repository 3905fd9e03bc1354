// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a puzzle: what the player waits for behind "please wait".
//
// - load_fixed of a 300-piece puzzle: every piece decoded once, its image built and its
//   colours measured, then the preview. An included 300-piece puzzle is used when a data
//   folder has been built; otherwise a 15 x 20 puzzle of about 52 x 52 RGBA pieces is
//   written to a temporary folder first.
// - The colour measures of one piece, by counting values (the game's way) and by the
//   sorted texts they were first taken with; the counter "ratio" is texts / counts.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>

#include "../tests/colour_reference.h"
#include "app/reset_all.h"
#include "bench_support.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "puzzle/colour.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "shell/state.h"

namespace {

// ---- the puzzle to open -------------------------------------------------------------

struct BenchPuzzle {
    std::string data;        // the folder that holds "jigsaws/", ending in "/"
    std::string name;
    bool included = false;
    std::string temp;        // the temporary data folder to remove, if one was written
};

static bool find_included_300(BenchPuzzle* p) {
    for (const std::string& root : included_jigsaw_roots()) {
        std::vector<std::string> names;
        if (!list_dir(root, &names)) continue;
        for (const std::string& name : names) {
            if (announced_pieces(root + "/" + name) != MAX_PIECES) continue;
            p->data = root.substr(0, root.size() - std::string("jigsaws").size());
            p->name = name;
            p->included = true;
            return true;
        }
    }
    return false;
}

// A piece of about 52 x 52 with two knobs and two holes and a photograph-like gradient
// with grain, so that it compresses like a cut photograph rather than a flat colour.
static PixelMap* piece_picture(int32_t n, std::mt19937& rng) {
    int32_t w = 50 + (int32_t)(rng() % 7), h = 50 + (int32_t)(rng() % 7);
    PixelMap* pm = create_pixmap(w, h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            if (!bench::knobbed_shape(x, y, w, h)) continue;
            uint32_t grain = rng() & 15;
            uint32_t r = (uint32_t)(n * 7 + x * 2 + grain) & 255, g = (uint32_t)(n * 3 + y * 3 + grain) & 255;
            uint32_t b = (uint32_t)(128 + 60 * std::sin((x + y + n) * 0.1f)) & 255;
            write_pixel(pm, x, y, 0xff000000u | r << 16 | g << 8 | b);
        }
    return pm;
}

static bool write_generated_300(BenchPuzzle* p) {
    p->temp = "/tmp/velmora_bench_puzzle_" + std::to_string(getpid());
    p->data = p->temp + "/";
    p->name = "0300generated";
    std::string dir = p->data + "jigsaws/" + p->name;
    if (!create_dir(p->temp) || !create_dir(p->data + "jigsaws") || !create_dir(dir)) return false;
    std::vector<std::string> lines = {"15", "20", "0", "0"};
    std::mt19937 rng(300);
    for (int32_t n = 1; n <= MAX_PIECES; n++) {
        PixelMap* pm = piece_picture(n, rng);
        bool ok = save_png(pm, dir + "/" + std::to_string(n) + ".png", 6);
        free_pixmap(pm);
        if (!ok) return false;
        lines.push_back(std::to_string(20 + 40 * ((n - 1) % 20)));
        lines.push_back(std::to_string(20 + 40 * ((n - 1) / 20)));
    }
    PixelMap* tn = create_pixmap(264, 198);
    bool ok = save_png(tn, dir + "/tn.png", 6);
    free_pixmap(tn);
    return ok && write_lines_atomic(dir + "/pieces.txt", lines, 0644);
}

static void BM_LoadFixed300(benchmark::State& state) {
    BenchPuzzle p;
    if (!find_included_300(&p) && !write_generated_300(&p)) {
        state.SkipWithError("could not write the 300-piece puzzle");
        return;
    }
    reset_all_globals();
    gshell.gnew = p.data;
    for (auto _ : state) {
        load_fixed(p.name);
        benchmark::DoNotOptimize(gpuzzle.gpiece[MAX_PIECES].img);
    }
    if (gpuzzle.gtot != MAX_PIECES || !gpuzzle.gpiece[MAX_PIECES].img) state.SkipWithError("the puzzle did not load");
    state.SetLabel(p.included ? "included " + p.name : "generated 15x20");
    reset_all_globals();
    if (!p.temp.empty()) delete_tree(p.temp);
}
BENCHMARK(BM_LoadFixed300)->Unit(benchmark::kMillisecond);

// ---- the colour measures of one piece -------------------------------------------------

// One piece's pixels: piece 1 of an included 300-piece puzzle, else a generated one.
static PixelMap* one_piece() {
    BenchPuzzle p;
    if (find_included_300(&p)) {
        PixelMap* pm = load_pixmap(p.data + "jigsaws/" + p.name + "/1.png");
        if (pm) return pm;
    }
    std::mt19937 rng(1);
    return piece_picture(1, rng);
}

static void BM_ColourCounted(benchmark::State& state) {
    PixelMap* pm = one_piece();
    for (auto _ : state) {
        do_colour_pixels(1, pm);
        benchmark::DoNotOptimize(gpuzzle.gpiece[1].complexity);
    }
    state.counters["pixels"] = (double)pm->w * pm->h;
    free_pixmap(pm);
}
BENCHMARK(BM_ColourCounted)->Unit(benchmark::kMicrosecond);

static void BM_ColourSortedTexts(benchmark::State& state) {
    PixelMap* pm = one_piece();
    for (auto _ : state) {
        ColourMeasures m = reference_colour(pm);
        benchmark::DoNotOptimize(m.complexity);
    }
    state.counters["pixels"] = (double)pm->w * pm->h;
    free_pixmap(pm);
}
BENCHMARK(BM_ColourSortedTexts)->Unit(benchmark::kMicrosecond);

// Both ways timed in one run on the same pixels, alternating, so the ratio does not
// depend on how busy the machine was during either benchmark.
static void BM_ColourRatio(benchmark::State& state) {
    PixelMap* pm = one_piece();
    double counted = 0, texts = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; i++) {
            do_colour_pixels(1, pm);
            benchmark::DoNotOptimize(gpuzzle.gpiece[1].complexity);
        }
        auto t1 = std::chrono::steady_clock::now();
        ColourMeasures m = reference_colour(pm);
        benchmark::DoNotOptimize(m.complexity);
        auto t2 = std::chrono::steady_clock::now();
        counted += std::chrono::duration<double>(t1 - t0).count() / 20;
        texts += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["counted_us"] = counted / state.iterations() * 1e6;
    state.counters["texts_us"] = texts / state.iterations() * 1e6;
    state.counters["ratio"] = texts / counted;
    free_pixmap(pm);
}
BENCHMARK(BM_ColourRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
