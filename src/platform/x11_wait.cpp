// SPDX-License-Identifier: GPL-3.0-or-later
// x11_wait.cpp — kept apart because Xlib's header names (Font, Window, Display) would
// collide with the platform layer's own.
#include "platform/x11_wait.h"

#include <SDL2/SDL_syswm.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>

X11Wait x11_wait(SDL_Window* win, int wake_fd, int ms) {
    if (!win) return X11_NONE;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return X11_NONE;
    Display* dpy = info.info.x11.display;
    if (XEventsQueued(dpy, QueuedAlready) > 0) return X11_READABLE;   // Xlib holds some already
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    int n = poll(fds, 2, ms < 0 ? -1 : ms);
    // A signal cut the sleep short: SDL turns a terminate signal into its quit event only
    // when it reads the connection, so it is read.
    if (n < 0) return errno == EINTR ? X11_READABLE : X11_QUIET;
    if (n == 0) return X11_QUIET;
    if (fds[1].revents & POLLIN) {
        uint64_t n;
        if (read(wake_fd, &n, sizeof n) < 0) n = 0;   // the read only resets the count
    }
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ? X11_READABLE : X11_QUIET;
}
