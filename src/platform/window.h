// SPDX-License-Identifier: GPL-3.0-or-later
// window.h — the SDL window both on-screen back-ends show the game's frame in: its shape
// (a window, an exact full-screen mode, or the desktop with the frame scaled to fit),
// where the frame sits in it, and the mapping of pointer positions. Internal to the
// platform layer.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>

#include "platform/backend.h"


// Puts win into the asked shape and makes it the window the pointer is mapped through.
// depth 0 asks for a window; otherwise the exact full-screen mode when the display has
// one, else a borderless window over the whole desktop (made so by hand, so it also holds
// without a window manager). The depth and rate to report come back in *depth_out and
// *rate_out.
void window_shape(SDL_Window* win, int32_t w, int32_t h, int32_t depth, int32_t rate, int32_t* depth_out,
                  int32_t* rate_out);
// The window is hidden or gone: pointer positions pass through unchanged.
void window_forget(SDL_Window* win);
// The window's real size changed (the player or a window manager resized it).
void window_resized(SDL_Window* win, int32_t w, int32_t h);
// The desktop's size in its own units; false without video.
bool window_desktop_size(int32_t* w, int32_t* h);
SDL_Window* window_active();
int32_t window_refresh_hz();       // the refresh rate of the screen under it, 60 if unknown
Letterbox window_letterbox();      // in real pixels of the active window
int32_t window_w();                // the active window's size in the desktop's units
int32_t window_h();
int32_t window_pixel_w();          // and in real pixels
int32_t window_pixel_h();
void window_reset();               // no window, no size asked for, no hook
