// test_support.h — temporary folders, small files and a fresh game state for the tests.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/app.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"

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

inline std::string shared_testdata() { return std::string(VELMORA_SOURCE_DIR) + "/../shared/testdata"; }

// Every global back to its start value, the software renderer at the given size, and no
// scripted events left over.
inline void fresh_game(int32_t w = 800, int32_t h = 600) {
    reset_all_globals();
    gfx_set_backend(BACKEND_SOFTWARE);
    open_display(w, h, 0, 60);
    script_events({});
}

inline Event key(int32_t code) { return Event{EV_KEY_DOWN, code, 0, 0}; }
inline Event tick() { return Event{EV_TIMER, 0, 0, 0}; }
