// SPDX-License-Identifier: GPL-3.0-or-later
// A player's own photo made into a puzzle from inside the game: a 12-megapixel JPEG
// (4000 x 3000, a noisy colour field, so the pieces' PNGs are as costly as a photo's),
// with the software renderer the game uses without a GPU:
//
// - BM_PhotoCountTo300Table: from the choice of 300 in the picture question to the
//   scattered table presented: the cut beside the loop (the picture already read for the
//   question), the puzzle loaded and scattered, and the table's first pass.
// - BM_PhotoEscapeDuringCut: from Escape, 0.2 s into that cut, until the cut has stopped
//   and removed what it had written; the loop itself answers every event meanwhile.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../tests/picture_files.h"
#include "app/reset_all.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/state.h"
#include "screens/photo.h"
#include "screens/state.h"
#include "shell/state.h"
#include "table/table.h"

namespace {

struct PhotoBench {
    std::string root, picture, own;
};

// A folder under /tmp holding the photo and the player's own folder, and the game's
// records pointing there.
bool set_up(benchmark::State& state, PhotoBench* b) {
    char tmpl[] = "/tmp/velmora_photo_bench_XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return false;
    }
    b->root = tmpl;
    b->picture = b->root + "/photo.jpg";
    b->own = b->root + "/xdg/velmora/jigsaws/";
    PixelMap* pm = create_pixmap(4000, 3000);
    uint32_t s = 12345;
    for (int32_t y = 0; y < pm->h; y++)
        for (int32_t x = 0; x < pm->w; x++) {
            s = s * 1664525u + 1013904223u;
            int32_t noise = (int32_t)(s >> 27) - 16;
            uint8_t* p = &pm->rgba[((size_t)y * pm->w + x) * 4];
            p[0] = (uint8_t)std::clamp(40 + 180 * x / pm->w + noise, 0, 255);
            p[1] = (uint8_t)std::clamp(60 + 150 * y / pm->h - noise, 0, 255);
            p[2] = (uint8_t)std::clamp(200 - 120 * (x + y) / (pm->w + pm->h) + noise, 0, 255);
            p[3] = 255;
        }
    std::string jpeg = jpeg_bytes(pm);
    free_pixmap(pm);
    FILE* f = fopen(b->picture.c_str(), "wb");
    if (!f || fwrite(jpeg.data(), 1, jpeg.size(), f) != jpeg.size()) {
        if (f) fclose(f);
        state.SkipWithError("cannot write the photo");
        return false;
    }
    fclose(f);
    create_dir(b->root + "/xdg", 0700);
    reset_all_globals();
    gfx_set_backend(BACKEND_SOFTWARE);
    open_display(800, 600, 0, 60);
    gshell.gdata = gshell.gnew = b->root + "/data/";
    gshell.gown_jigsaws = b->own;
    gloop.gstate = "jigsaw";
    gloop.gstart = 0;
    return true;
}

void tear_down(PhotoBench* b) {
    reset_all_globals();
    delete_tree(b->root);
}

// The question open on the photo, its cut of the last run gone.
bool ask(benchmark::State& state, PhotoBench* b) {
    delete_tree(b->own + "9999photo");
    photo_open(b->picture);
    if (gloop.gpop != "P" || gscreens.gphoto_n != 4) {
        state.SkipWithError(("the question did not open: " + gloop.gmessage).c_str());
        return false;
    }
    return true;
}

void wait_for_cut() {
    while (!photo_cut_finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void BM_PhotoCountTo300Table(benchmark::State& state) {
    PhotoBench b;
    if (!set_up(state, &b)) return;
    for (auto _ : state) {
        state.PauseTiming();
        if (!ask(state, &b)) break;
        state.ResumeTiming();
        photo_key('4');          // 300 pieces
        wait_for_cut();
        photo_pass();            // the next pass: the puzzle loaded and scattered
        jigsaw();                // and its table drawn
        present(false);
    }
    if (gpuzzle.gname != "9999photo" || gpuzzle.gtot != 300) state.SkipWithError("the puzzle did not start");
    tear_down(&b);
}
BENCHMARK(BM_PhotoCountTo300Table)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PhotoEscapeDuringCut(benchmark::State& state) {
    PhotoBench b;
    if (!set_up(state, &b)) return;
    for (auto _ : state) {
        state.PauseTiming();
        if (!ask(state, &b)) break;
        photo_key('4');
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.ResumeTiming();
        photo_key(KEY_ESCAPE);
        wait_for_cut();
        photo_pass();
    }
    if (path_taken(b.own + "9999photo") || gloop.gmessage != "Cutting stopped: nothing was made")
        state.SkipWithError("the cut was not stopped");
    tear_down(&b);
}
BENCHMARK(BM_PhotoEscapeDuringCut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
