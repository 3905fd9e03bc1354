// SPDX-License-Identifier: GPL-3.0-or-later
// window.cpp — the shape of the game's window and the mapping between window and game
// pixels, shared by the OpenGL and the software window back-ends.
//
// Full screen at a size the display does not offer: SDL's "desktop full screen" asks the
// window manager, and without one the window kept its size while SDL believed it covered
// the desktop, so the frame was scaled for the wrong size and the pointer mapped wrongly.
// The window is therefore made borderless and sized to the desktop by hand first; the
// size used for the mapping is the one set here (or reported later by a resize event).
#include "platform/window.h"

#include <algorithm>
#include <cmath>

#include "platform/backend.h"

static SDL_Window* g_active = nullptr;     // the window shown now; set by window_shape
static int32_t g_win_w = 0, g_win_h = 0;   // its size in window pixels
static int32_t g_frame_w = 0, g_frame_h = 0;  // the game frame it shows

// The display's mode of exactly w x h that best matches depth and rate, if there is one.
static bool exact_mode(int32_t w, int32_t h, int32_t depth, int32_t rate, SDL_DisplayMode* out) {
    int best_score = -1;
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; i++) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w != w || m.h != h) continue;
        int score = ((int32_t)SDL_BITSPERPIXEL(m.format) == depth ? 2 : 0) + (m.refresh_rate == rate ? 1 : 0);
        if (score > best_score) { best_score = score; *out = m; }
    }
    return best_score >= 0;
}

void window_shape(SDL_Window* win, int32_t w, int32_t h, int32_t depth, int32_t rate, int32_t* depth_out,
                  int32_t* rate_out) {
    SDL_SetWindowFullscreen(win, 0);
    SDL_SetWindowBordered(win, SDL_TRUE);
    SDL_DisplayMode mode;
    g_frame_w = w;
    g_frame_h = h;
    if (depth == 0) {
        SDL_SetWindowSize(win, w, h);
        SDL_SetWindowPosition(win, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        g_win_w = w;
        g_win_h = h;
        *depth_out = 0;
        *rate_out = rate;   // a window reports the rate it was opened with
    } else if (exact_mode(w, h, depth, rate, &mode)) {
        SDL_SetWindowSize(win, w, h);
        SDL_SetWindowDisplayMode(win, &mode);
        SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN);
        g_win_w = w;
        g_win_h = h;
        *depth_out = (int32_t)SDL_BITSPERPIXEL(mode.format);
        *rate_out = mode.refresh_rate > 0 ? mode.refresh_rate : rate;
    } else {
        SDL_Rect bounds{0, 0, w, h};
        SDL_GetDisplayBounds(0, &bounds);
        bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0;
        SDL_SetWindowBordered(win, SDL_FALSE);
        SDL_SetWindowPosition(win, bounds.x, bounds.y);
        SDL_SetWindowSize(win, bounds.w, bounds.h);
        SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
        g_win_w = bounds.w;
        g_win_h = bounds.h;
        *depth_out = depth;
        *rate_out = known && mode.refresh_rate > 0 ? mode.refresh_rate : rate;
    }
    SDL_ShowWindow(win);
    SDL_RaiseWindow(win);
    g_active = win;
}

void window_forget(SDL_Window* win) {
    if (g_active == win) g_active = nullptr;
}

void window_resized(SDL_Window* win, int32_t w, int32_t h) {
    if (win != g_active || w <= 0 || h <= 0) return;
    g_win_w = w;
    g_win_h = h;
}

SDL_Window* window_active() { return g_active; }
int32_t window_w() { return g_win_w; }
int32_t window_h() { return g_win_h; }

Letterbox window_letterbox() {
    if (g_frame_w <= 0 || g_frame_h <= 0 || g_win_w <= 0 || g_win_h <= 0 ||
        (g_win_w == g_frame_w && g_win_h == g_frame_h))
        return Letterbox{1, 0, 0, true};
    float s = std::min((float)g_win_w / g_frame_w, (float)g_win_h / g_frame_h);
    return Letterbox{s, std::floor((g_win_w - g_frame_w * s) / 2), std::floor((g_win_h - g_frame_h * s) / 2), false};
}

// Window points to game pixels. A pointer over the bars beside a scaled frame is held to
// the frame's edge.
void window_to_game(int32_t wx, int32_t wy, int32_t* gx, int32_t* gy) {
    Letterbox lb = window_letterbox();
    if (!g_active || lb.exact) { *gx = wx; *gy = wy; return; }
    *gx = std::clamp((int32_t)std::floor((wx + 0.5f - lb.ox) / lb.scale), 0, g_frame_w - 1);
    *gy = std::clamp((int32_t)std::floor((wy + 0.5f - lb.oy) / lb.scale), 0, g_frame_h - 1);
}

// The window pixel that shows game pixel (gx, gy).
void game_to_window(int32_t gx, int32_t gy, int32_t* wx, int32_t* wy) {
    Letterbox lb = window_letterbox();
    *wx = (int32_t)std::floor(lb.ox + (gx + 0.5f) * lb.scale);
    *wy = (int32_t)std::floor(lb.oy + (gy + 0.5f) * lb.scale);
}

void window_warp_pointer(int32_t gx, int32_t gy) {
    if (!g_active) return;
    int32_t wx, wy;
    game_to_window(gx, gy, &wx, &wy);
    SDL_WarpMouseInWindow(g_active, wx, wy);
}
