// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_support.h — what every fuzz target shares: a private temporary folder that HOME
// points at too (so nothing fuzzed can reach a real save folder), the software renderer
// with no display, and the input written to a file for the readers that take a path.
//
// Each target is one libFuzzer entry point, LLVMFuzzerTestOneInput, in a file of its own;
// `make fuzz` builds them with -fsanitize=fuzzer,address,undefined and runs them.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/reset_all.h"
#include "platform/files.h"
#include "platform/font_sizes.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/state.h"
#include "shell/state.h"

// The target's temporary folder, ending in "/"; made on first use and removed at exit.
inline const std::string& fuzz_dir() {
    static std::string dir;
    if (!dir.empty()) return dir;
    std::string base = get_env("TMPDIR");
    if (base.empty()) base = "/tmp";
    std::string pattern = base + "/velmora_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("velmora fuzz: no temporary folder");
        std::abort();
    }
    dir = pattern + "/";
    std::atexit([] { delete_tree(dir); });
    return dir;
}

// Once per target: HOME inside the temporary folder, no sound device, the software
// renderer at 800 x 600 and every global at its start value.
inline void fuzz_start() {
    const std::string& dir = fuzz_dir();
    create_dir(dir + "home");
    setenv("HOME", (dir + "home").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    reset_all_globals();
    gfx_set_backend(BACKEND_SOFTWARE);
    open_display(800, 600, 0, 60);
    seed_rnd(1);
}

// Writes the input to path, whole; aborts when it cannot, since a target that reads a
// file it failed to write fuzzes nothing. Written straight to the descriptor: a stream's
// buffer would be one more allocation and system call on every input.
inline void write_input(const std::string& path, const uint8_t* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += (size_t)n;
    }
    if (fd >= 0) ok = close(fd) == 0 && ok;
    if (!ok) {
        std::perror(path.c_str());
        std::abort();
    }
}

// A failed property of a reader: named on standard error, then a crash libFuzzer keeps.
inline void fuzz_check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "velmora fuzz: %s\n", what);
    std::abort();
}

// A rows x cols puzzle "name" in the data folder data (ending in "/"): 12 x 10 piece
// pictures with transparent corners, each its own colour, homes 12 and 10 apart, and a
// 24 x 20 preview. The pictures are tiny so that a run spends its time in the reader.
inline void write_tiny_puzzle(const std::string& data, const std::string& name, int32_t rows, int32_t cols) {
    for (const std::string& d : {data, data + "jigsaws", data + "jigsaws/" + name}) create_dir(d);
    std::string dir = data + "jigsaws/" + name + "/";
    std::vector<std::string> lines = {std::to_string(rows), std::to_string(cols), "0", "0"};
    for (int32_t n = 1; n <= rows * cols; n++) {
        PixelMap* pm = create_pixmap(12, 10);
        for (int32_t y = 0; y < 10; y++)
            for (int32_t x = 0; x < 12; x++) {
                bool corner = (x == 0 || x == 11) && (y == 0 || y == 9);
                write_pixel(pm, x, y, corner ? 0 : 0xFF000000u | (uint32_t)(n * 0x251F37));
            }
        save_png(pm, dir + std::to_string(n) + ".png", 1);
        free_pixmap(pm);
        lines.push_back(std::to_string(400 + 12 * ((n - 1) % cols)));
        lines.push_back(std::to_string(300 + 10 * ((n - 1) / cols)));
    }
    PixelMap* tn = create_pixmap(24, 20);
    save_png(tn, dir + "tn.png", 1);
    free_pixmap(tn);
    write_lines_atomic(dir + "pieces.txt", lines, 0644);
}

// The puzzle folders' pictures never change during a run, and decoding seven of them on
// every load would take most of each input's time: each is decoded once, from its file as
// the game does it, and handed back from memory after that (a missing or damaged one as
// unreadable again).
inline bool picture_decoded_once(const std::string& path, PixelMap& out, bool* has_alpha) {
    struct decoded {
        bool ok = false, alpha = false;
        PixelMap pm;
    };
    static std::map<std::string, decoded> seen;
    auto it = seen.find(path);
    if (it == seen.end()) {
        decoded d;
        d.ok = decode_game_picture(path, d.pm, &d.alpha);
        it = seen.emplace(path, std::move(d)).first;
    }
    if (!it->second.ok) return false;
    out = it->second.pm;
    *has_alpha = it->second.alpha;
    return true;
}

// The game's two folders in the target's temporary folder: the data folder (gnew) with
// the tiny 2 x 3 puzzle "fz" and a tiny title puzzle in it (what a refused name falls back
// to), and an empty save folder (gsave_dir). The loader takes their pictures from memory.
// The game's fonts are loaded as the start-up sequence loads them (VELMORA_BUILTIN_FONT_FILE
// is the face the data folder's fonts/Tahoma.ttf is made from), so that a refusal's
// message is wrapped and drawn in the face and size the game shows it in.
inline void fuzz_folders_with_tiny_puzzle() {
    gshell.gnew = fuzz_dir() + "data/";
    gshell.gsave_dir = fuzz_dir() + "save/";
    create_dir(gshell.gsave_dir);
    write_tiny_puzzle(gshell.gnew, "fz", 2, 3);
    write_tiny_puzzle(gshell.gnew, "0000quill", 2, 2);
    gpuzzle.gread_picture = picture_decoded_once;
    std::vector<Font*> tahoma = load_font_sizes(VELMORA_BUILTIN_FONT_FILE, {{22, true}, {14, true}});
    if (!tahoma[0] || !tahoma[1]) {
        std::fprintf(stderr, "velmora fuzz: cannot load the game's font %s\n", VELMORA_BUILTIN_FONT_FILE);
        std::abort();
    }
    gshell.gfont1 = tahoma[0];
    gshell.gfont2 = tahoma[1];
}
