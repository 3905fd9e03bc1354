// SPDX-License-Identifier: GPL-3.0-or-later
// x11_wait.cpp — kept apart because Xlib's header names (Font, Window, Display) would
// collide with the platform layer's own.
#include "platform/x11_wait.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlibint.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>

static Display* x11_display(SDL_Window* win) {
    if (!win) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

bool x11_window(SDL_Window* win) { return x11_display(win) != nullptr; }

X11Wait x11_wait(SDL_Window* win, int wake_fd, int ms) {
    Display* dpy = x11_display(win);
    if (!dpy) return X11_NONE;
    if (XEventsQueued(dpy, QueuedAlready) > 0) return X11_READABLE;   // Xlib holds some already
    // Requests still in Xlib's buffer go before the sleep, or the server would not see
    // them until something else is sent. Flushing also reads the connection, so it is
    // done only when there is something to send (SDL's own calls mostly flush at once).
    if (dpy->bufptr != dpy->buffer) {
        XFlush(dpy);
        if (XEventsQueued(dpy, QueuedAlready) > 0) return X11_READABLE;
    }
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
