// SPDX-License-Identifier: GPL-3.0-or-later
// window.h — the SDL window both on-screen back-ends show the game's frame in: its shape
// (a window, an exact full-screen mode, or the desktop with the frame scaled to fit),
// where the frame sits in it, and the mapping of pointer positions. Internal to the
// platform layer.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>

// Where the game frame sits in the window: scaled by `scale`, its top-left at (ox, oy).
struct Letterbox {
    float scale, ox, oy;
    bool exact;                 // one game pixel is one window pixel, no offset
};

// Puts win into the asked shape and makes it the window the pointer is mapped through.
// depth 0 asks for a window; otherwise the exact full-screen mode when the display has
// one, else a borderless window over the whole desktop (made so by hand, so it also holds
// without a window manager). The depth and rate to report come back in *depth_out and
// *rate_out.
void window_shape(SDL_Window* win, int32_t w, int32_t h, int32_t depth, int32_t rate, int32_t* depth_out,
                  int32_t* rate_out);
// The window is hidden or gone: pointer positions pass through unchanged.
void window_forget(SDL_Window* win);
// The window's real size changed (a window manager resized it).
void window_resized(SDL_Window* win, int32_t w, int32_t h);
SDL_Window* window_active();
Letterbox window_letterbox();
int32_t window_w();
int32_t window_h();

// Quit signals (SIGTERM, SIGINT, SIGHUP) become a quit event that wakes any wait. Called
// once SDL's video is up, in place of SDL's own handlers. Defined in input.cpp.
void catch_quit_signals();
