// SPDX-License-Identifier: GPL-3.0-or-later
// x11_wait.h — sleeping on the X connection itself. Internal to the platform layer.
#pragma once
#include <SDL2/SDL.h>

// Sleeps at most ms milliseconds (without limit when ms < 0) until the X connection of
// win or the eventfd wake_fd has something to read. SDL's own wait reads the connection
// before and after it sleeps, each read a string of system calls; this sleeps on it once,
// and the connection is read (SDL pumped) only when it has something or a signal ended
// the sleep; a wait may so begin without reading the connection at all. X11_NONE when
// win does not draw through X11 (another video driver, no window): the caller then waits
// in SDL.
enum X11Wait { X11_NONE, X11_QUIET, X11_READABLE };
X11Wait x11_wait(SDL_Window* win, int wake_fd, int ms);
// Whether win draws through X11, so that x11_wait can sleep on its connection.
bool x11_window(SDL_Window* win);
