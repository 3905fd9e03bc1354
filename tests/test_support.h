// SPDX-License-Identifier: GPL-3.0-or-later
// test_support.h — temporary folders, small files and a fresh game state for the tests.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/loop.h"
#include "app/reset_all.h"
#include "app/startup.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "platform/reset.h"
#include "shell/state.h"

#ifndef VELMORA_SOURCE_DIR
#define VELMORA_SOURCE_DIR "."
#endif

// A temporary folder, removed with everything in it when the test ends.
struct TempDir {
    std::string path;
    TempDir() {
        char buf[] = "/tmp/velmora_test_XXXXXX";
        char* p = mkdtemp(buf);
        path = p ? p : "/tmp";
    }
    ~TempDir() { delete_tree(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline uint32_t mode_of(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// What a shell command printed (standard output and error together) and its exit status.
struct Outcome {
    int status = -1;
    std::string out;
};

inline Outcome run_command(const std::string& cmd) {
    Outcome r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Every global back to its start value, the software renderer at the given size, and no
// scripted events left over.
inline void fresh_game(int32_t w = 800, int32_t h = 600) {
    reset_all_globals();
    gfx_set_backend(BACKEND_SOFTWARE);
    open_display(w, h, 0, 60);
    script_events({});
}

// Points HOME at `home` and makes the game's save folder in it, with every folder on
// the way; gives the save folder's path.
inline std::string enter_home(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    std::string path = home;
    for (const char* sub : {"", "/Library", "/Application Support", "/Tarrowind", "/Velmora"}) {
        path += sub;
        create_dir(path);
    }
    return path;
}

// The real start-up sequence over the data folder `data` (ending in a slash) and the
// shared root `shared`; then the timer is stopped, so that a test's script is the only
// source of events, and the random numbers are seeded alike every run.
inline void start_up_scripted(const std::string& data, const std::string& shared) {
    gshell.gdata = data;
    gshell.gshared_root = shared;
    startup();
    stop_timer();
    seed_rnd(11);
}

// A w x h pixel map of one opaque colour.
inline PixelMap* filled(int32_t w, int32_t h, uint32_t rgb) {
    PixelMap* pm = create_pixmap(w, h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) write_pixel(pm, x, y, 0xFF000000u | rgb);
    return pm;
}

// A w x h image of one opaque colour, masked, its handle at the top-left corner.
inline Image* solid_image(int32_t w, int32_t h, uint32_t rgb) {
    PixelMap* pm = filled(w, h, rgb);
    Image* img = image_from_pixmap(pm, IMG_MASK);
    free_pixmap(pm);
    return img;
}

// The colour of one pixel of the frame being drawn, 0xDEADBEEF when it cannot be read.
inline uint32_t frame_pixel(int32_t x, int32_t y) {
    PixelMap* pm = grab_frame(x, y, 1, 1);
    uint32_t p = pm ? read_pixel(pm, 0, 0) & 0xFFFFFF : 0xDEADBEEF;
    free_pixmap(pm);
    return p;
}

// The pointer at (x, y), both where the platform reads it and where the loop samples it,
// as after a pass of the loop with the pointer there.
inline void point_at(int32_t x, int32_t y) {
    move_pointer(x, y);
    gloop.g_mx = x;
    gloop.g_my = y;
}

// Writes pm as a PNG and frees it.
inline void write_png(const std::string& path, PixelMap* pm) {
    ASSERT_TRUE(save_png(pm, path, 5)) << path;
    free_pixmap(pm);
}

// The colours of the fixture title puzzle's four pieces (slot 0 unused). No green in
// them, so the half-cyan message panel stands out over them.
inline const uint32_t FIXTURE_RGB[5] = {0, 0xC80000, 0x0000C8, 0x960096, 0x640032};

// A 2 x 2 "0000quill" in the data folder data (ending in "/"): flat 40 x 30 pieces with
// transparent corners, homes 40 and 30 apart around the middle of the table, and a grey
// preview picture. Makes the data folder's images/, sounds/ and jigsaws/ as well.
inline void write_fixture_quill(const std::string& data) {
    for (const char* d : {"", "images", "sounds", "jigsaws", "jigsaws/0000quill"}) create_dir(data + d);
    std::string quill = data + "jigsaws/0000quill/";
    std::string lines = "2\r\n2\r\n0\r\n0\r\n";
    for (int32_t n = 1; n <= 4; n++) {
        int32_t r = (n - 1) / 2, c = (n - 1) % 2;
        lines += std::to_string(380 + 40 * c) + "\r\n" + std::to_string(285 + 30 * r) + "\r\n";
        PixelMap* pm = filled(40, 30, FIXTURE_RGB[n]);
        for (int32_t x : {0, 39})
            for (int32_t y : {0, 29}) write_pixel(pm, x, y, 0);
        write_png(quill + std::to_string(n) + ".png", pm);
    }
    write_file(quill + "pieces.txt", lines);
    write_png(quill + "tn.png", filled(80, 60, 0x808080));
}

// A clock that moves one millisecond each time it is read. The fly-together pauses for a
// stretch of its clock; scripted passes may run faster than that stretch lasts, so the
// scenario tests give the animation this clock, whatever the machine's speed.
inline uint32_t stepping_clock() {
    static uint32_t t = 0;
    return t += 1;
}

// Runs the game's main loop over the scripted events until the program ends.
inline void run_main_loop(const std::deque<Event>& script) {
    script_events(script);
    try {
        main_loop();
    } catch (const ProgramEnd&) {
    }
}

inline Event key(int32_t code) { return Event{EV_KEY_DOWN, code, 0, 0}; }
inline Event tick() { return Event{EV_TIMER, 0, 0, 0}; }
