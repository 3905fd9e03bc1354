// SPDX-License-Identifier: GPL-3.0-or-later
// window.cpp — the shape of the game's window and the mapping between window and game
// pixels, shared by the OpenGL and the software window back-ends.
//
// Full screen at a size the display does not offer: SDL's "desktop full screen" asks the
// window manager, and without one the window kept its size while SDL believed it covered
// the desktop, so the frame was scaled for the wrong size and the pointer mapped wrongly.
// The window is therefore made borderless and sized to the desktop by hand first; the
// size used for the mapping is the one set here (or reported later by a resize event).
//
// A window can be resized: the frame is scaled to fill it, keeping its shape, centred.
// Its size is kept across reopening the display, so the frame size switch and a trip to
// full screen and back leave it as the player made it. Sizes of the window come in the
// desktop's units, which a high-density desktop counts larger than pixels; the letterbox
// is worked out in real pixels, and pointer positions are taken from units to pixels
// before they are mapped to the frame.
#include "platform/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/queue.h"

struct window_state {
    int video = 0;                              // SDL's video: 0 untried, 1 works, -1 failed; gl_available
    SDL_Window* active = nullptr;               // the window shown now; window_shape, window_forget
    bool windowed = false;                      // it is a window, not full screen; window_shape
    int32_t win_w = 0, win_h = 0;               // its size in the desktop's units; window_shape, window_resized
    int32_t frame_w = 0, frame_h = 0;           // the game frame it shows; window_shape
    int32_t want_w = 0, want_h = 0;             // the size a window takes, 0 = the frame's own;
                                                // set_window_size, window_resized
    void (*resize_hook)(int32_t, int32_t) = nullptr;   // told of the player's resizing; set_window_resize_hook
};
static window_state gwindow;

// A window smaller than this shows too little to play with.
static const int32_t MIN_WINDOW_W = 200, MIN_WINDOW_H = 150;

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
    // A window that stays a window of the same size (the frame size switch) stays where
    // the player put it.
    int32_t ww = gwindow.want_w > 0 ? gwindow.want_w : w, wh = gwindow.want_h > 0 ? gwindow.want_h : h;
    bool stays = depth == 0 && gwindow.windowed && gwindow.active == win && gwindow.win_w == ww && gwindow.win_h == wh;
    SDL_SetWindowFullscreen(win, 0);
    SDL_SetWindowBordered(win, SDL_TRUE);
    SDL_SetWindowResizable(win, depth == 0 ? SDL_TRUE : SDL_FALSE);
    SDL_DisplayMode mode;
    gwindow.frame_w = w;
    gwindow.frame_h = h;
    gwindow.windowed = depth == 0;
    if (depth == 0) {
        SDL_SetWindowMinimumSize(win, std::min(ww, MIN_WINDOW_W), std::min(wh, MIN_WINDOW_H));
        if (!stays) {
            SDL_SetWindowSize(win, ww, wh);
            SDL_SetWindowPosition(win, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        gwindow.win_w = ww;
        gwindow.win_h = wh;
        *depth_out = 0;
        *rate_out = rate;   // a window reports the rate it was opened with
    } else if (exact_mode(w, h, depth, rate, &mode)) {
        SDL_SetWindowSize(win, w, h);
        SDL_SetWindowDisplayMode(win, &mode);
        SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN);
        gwindow.win_w = w;
        gwindow.win_h = h;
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
        gwindow.win_w = bounds.w;
        gwindow.win_h = bounds.h;
        *depth_out = depth;
        *rate_out = known && mode.refresh_rate > 0 ? mode.refresh_rate : rate;
    }
    SDL_ShowWindow(win);
    SDL_RaiseWindow(win);
    gwindow.active = win;
}

void window_forget(SDL_Window* win) {
    if (gwindow.active == win) gwindow.active = nullptr;
}

// A size the window got that the game did not ask for is the player's (or their window
// manager's, which is the same to the player): it is kept, and the hook is told.
void window_resized(SDL_Window* win, int32_t w, int32_t h) {
    if (win != gwindow.active || w <= 0 || h <= 0) return;
    gwindow.win_w = w;
    gwindow.win_h = h;
    if (!gwindow.windowed || (w == gwindow.want_w && h == gwindow.want_h)) return;
    if (gwindow.want_w <= 0 && w == gwindow.frame_w && h == gwindow.frame_h) return;
    gwindow.want_w = w;
    gwindow.want_h = h;
    if (gwindow.resize_hook) gwindow.resize_hook(w, h);
}

SDL_Window* window_active() { return gwindow.active; }

// How often the screen under the active window is refreshed, 60 when the system does not
// say (a window reports the rate the game opened it with, not the monitor's).
int32_t window_refresh_hz() {
    SDL_DisplayMode mode;
    int index = gwindow.active ? SDL_GetWindowDisplayIndex(gwindow.active) : -1;
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0 || mode.refresh_rate <= 0) return 60;
    return std::clamp(mode.refresh_rate, 24, 500);
}

int32_t window_w() { return gwindow.win_w; }
int32_t window_h() { return gwindow.win_h; }

// Real pixels per unit of the desktop, across and down (1 but on a high-density desktop).
static void pixel_ratio(float* rx, float* ry) {
    *rx = *ry = 1;
    if (!gwindow.active) return;
    int uw = 0, uh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(gwindow.active, &uw, &uh);
    SDL_GetWindowSizeInPixels(gwindow.active, &pw, &ph);
    if (uw > 0 && uh > 0 && pw > 0 && ph > 0) {
        *rx = (float)pw / uw;
        *ry = (float)ph / uh;
    }
}

int32_t window_pixel_w() {
    float rx, ry;
    pixel_ratio(&rx, &ry);
    return (int32_t)std::lround(gwindow.win_w * rx);
}

int32_t window_pixel_h() {
    float rx, ry;
    pixel_ratio(&rx, &ry);
    return (int32_t)std::lround(gwindow.win_h * ry);
}

Letterbox window_letterbox() { return letterbox_for(gwindow.frame_w, gwindow.frame_h, window_pixel_w(), window_pixel_h()); }

// Window points to game pixels. A pointer over the bars beside a scaled frame is held to
// the frame's edge.
void window_to_game(int32_t wx, int32_t wy, int32_t* gx, int32_t* gy) {
    Letterbox lb = window_letterbox();
    if (!gwindow.active || lb.exact) { *gx = wx; *gy = wy; return; }
    float rx, ry;
    pixel_ratio(&rx, &ry);
    *gx = std::clamp((int32_t)std::floor(((wx + 0.5f) * rx - lb.ox) / lb.scale), 0, gwindow.frame_w - 1);
    *gy = std::clamp((int32_t)std::floor(((wy + 0.5f) * ry - lb.oy) / lb.scale), 0, gwindow.frame_h - 1);
}

// The window point that shows game pixel (gx, gy).
void game_to_window(int32_t gx, int32_t gy, int32_t* wx, int32_t* wy) {
    Letterbox lb = window_letterbox();
    float rx, ry;
    pixel_ratio(&rx, &ry);
    *wx = (int32_t)std::floor((lb.ox + (gx + 0.5f) * lb.scale) / rx);
    *wy = (int32_t)std::floor((lb.oy + (gy + 0.5f) * lb.scale) / ry);
}

void window_warp_pointer(int32_t gx, int32_t gy) {
    if (!gwindow.active) return;
    int32_t wx, wy;
    game_to_window(gx, gy, &wx, &wy);
    SDL_WarpMouseInWindow(gwindow.active, wx, wy);
}

// ---- SDL's video ------------------------------------------------------------------------
// Started once, for both on-screen back-ends; only where a display is named.
bool gl_available() {
    if (gwindow.video == 0) {
        const char* d = std::getenv("DISPLAY");
        // The software window draws into SDL's own surface, not one SDL draws through
        // OpenGL: under a software rasteriser that is many times cheaper.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");   // ours wake a sleeping wait
        bool ok = d && *d && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (ok) catch_quit_signals();
        gwindow.video = ok ? 1 : -1;
    }
    return gwindow.video > 0;
}

// The windows themselves belong to their back-ends, which close them first. SDL's video
// stays up: the next gl_available asks for it again, which costs nothing.
void window_reset() { gwindow = window_state{}; }

// ---- the window's size, as the game front sees it ---------------------------------------
void set_window_size(int32_t w, int32_t h) {
    gwindow.want_w = std::max(w, 0);
    gwindow.want_h = std::max(h, 0);
}

void get_window_size(int32_t* w, int32_t* h) {
    *w = gwindow.want_w;
    *h = gwindow.want_h;
}

void set_window_resize_hook(void (*hook)(int32_t w, int32_t h)) { gwindow.resize_hook = hook; }

bool window_desktop_size(int32_t* w, int32_t* h) {
    *w = *h = 0;
    if (!gl_available()) return false;
    SDL_Rect b;
    if (SDL_GetDisplayBounds(0, &b) != 0 || b.w <= 0 || b.h <= 0) return false;
    *w = b.w;
    *h = b.h;
    return true;
}

float window_frame_scale() {
    if (!gwindow.active) return 1;
    return window_letterbox().scale;
}
