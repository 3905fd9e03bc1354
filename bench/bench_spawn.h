// SPDX-License-Identifier: GPL-3.0-or-later
// bench_spawn.h — the game started as a player starts it, for the whole-process benchmarks
// that read its trace lines.
#pragma once
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace bench {

// The monotonic clock in nanoseconds, the clock the game's trace lines are stamped with.
inline int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Starts EXE with only HOME, DISPLAY and XAUTHORITY set, its standard error (the trace lines) on a pipe
// whose read end goes to *trace_fd and its standard output to /dev/null; *t0 is the clock
// just before the start. Gives the child's pid, or 0 when it could not be started.
inline pid_t spawn_traced(const std::string& exe, const std::string& home, int* trace_fd, int64_t* t0) {
    std::string home_var = "HOME=" + home;
    const char* shown = std::getenv("DISPLAY");
    std::string display = std::string("DISPLAY=") + (shown ? shown : "");
    // Without the X server's key (xvfb-run makes one) the game finds no display and runs
    // with no window at all.
    const char* key = std::getenv("XAUTHORITY");
    std::string xauth = std::string("XAUTHORITY=") + (key ? key : "");
    char* envp[] = {home_var.data(), display.data(), key ? xauth.data() : nullptr, nullptr};
    int fds[2];
    if (pipe(fds) != 0) return 0;
    posix_spawn_file_actions_t acts;
    posix_spawn_file_actions_init(&acts);
    posix_spawn_file_actions_adddup2(&acts, fds[1], 2);
    posix_spawn_file_actions_addclose(&acts, fds[0]);
    posix_spawn_file_actions_addopen(&acts, 1, "/dev/null", 0, 0);
    char* argv[] = {(char*)exe.c_str(), nullptr};
    pid_t pid = 0;
    *t0 = monotonic_ns();
    int rc = posix_spawn(&pid, exe.c_str(), &acts, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&acts);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return 0;
    }
    *trace_fd = fds[0];
    return pid;
}

}  // namespace bench
