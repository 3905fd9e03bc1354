// SPDX-License-Identifier: GPL-3.0-or-later
// sw_window.cpp — the software renderer's frame shown in a real window, through SDL's
// window surface (shared memory with the X server, no OpenGL underneath: the platform
// layer sets SDL's framebuffer-acceleration hint to "0" before video starts).
//
// Only the rectangles the drawing front redrew are copied and updated. A window of
// another size than the frame shows it scaled to fit and centred on black (scale.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/backend.h"
#include "platform/window.h"

static SDL_Window* g_swin = nullptr;       // made by swwin_open, destroyed by swwin_close
static bool g_swin_open = false;           // between swwin_open and swwin_close
static int32_t g_swin_depth = 0, g_swin_rate = 0;
static std::string g_swin_title = "Velmora";
static bool g_swin_bars_drawn = false;     // the black around a scaled frame is on screen
static SDL_Surface* g_swin_surface = nullptr;   // the surface last drawn on, and its size
static int32_t g_swin_surface_w = 0, g_swin_surface_h = 0;

bool swwin_open(int32_t w, int32_t h, int32_t depth, int32_t rate) {
    if (w <= 0 || h <= 0 || !gl_available()) return false;
    if (!g_swin) {
        g_swin = SDL_CreateWindow(g_swin_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!g_swin) return false;
    }
    window_shape(g_swin, w, h, depth, rate, &g_swin_depth, &g_swin_rate);
    g_swin_bars_drawn = false;
    g_swin_open = true;
    return true;
}

// The window goes with the display: unlike OpenGL's it holds nothing worth keeping.
void swwin_close() {
    if (!g_swin) return;
    window_forget(g_swin);
    SDL_DestroyWindow(g_swin);
    g_swin = nullptr;
    g_swin_surface = nullptr;
    g_swin_open = false;
}

void swwin_set_title(const std::string& title) {
    g_swin_title = title;
    if (g_swin) SDL_SetWindowTitle(g_swin, title.c_str());
}

int32_t swwin_depth() { return g_swin_depth; }
int32_t swwin_rate() { return g_swin_rate; }

// Frame pixels are 0xFFRRGGBB, which is SDL's ARGB8888 and, ignoring the top byte, RGB888.
static bool same_layout(const SDL_Surface* s) {
    return s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888;
}

// Copies game rectangle r one to one into the surface at the letterbox offset.
static void copy_exact(SDL_Surface* s, const Rect& r, int32_t ox, int32_t oy) {
    const uint32_t* frame = sw_frame();
    int32_t fw = sw_width();
    int32_t w = r.x1 - r.x0;
    uint8_t* dst = (uint8_t*)s->pixels + (size_t)(r.y0 + oy) * s->pitch + (size_t)(r.x0 + ox) * 4;
    const uint32_t* src = frame + (size_t)r.y0 * fw + r.x0;
    if (same_layout(s)) {
        for (int32_t y = r.y0; y < r.y1; y++, dst += s->pitch, src += fw) std::memcpy(dst, src, (size_t)w * 4);
    } else {
        SDL_ConvertPixels(w, r.y1 - r.y0, SDL_PIXELFORMAT_ARGB8888, src, fw * 4, s->format->format, dst, s->pitch);
    }
}

// The bars around a scaled frame, black.
static void fill_bars(SDL_Surface* s, const Rect& a) {
    Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    SDL_Rect bars[4] = {{0, 0, s->w, a.y0}, {0, a.y1, s->w, s->h - a.y1}, {0, a.y0, a.x0, a.y1 - a.y0},
                        {a.x1, a.y0, s->w - a.x1, a.y1 - a.y0}};
    for (SDL_Rect& b : bars)
        if (b.w > 0 && b.h > 0) SDL_FillRect(s, &b, black);
}

// Scales game rectangle r into the surface; a surface of another pixel layout gets it
// through a buffer of the frame's layout.
static SDL_Rect show_scaled(SDL_Surface* s, const Rect& r, const Letterbox& lb) {
    Rect w;
    if (same_layout(s)) {
        w = scale_frame_rect(sw_frame(), sw_width(), sw_height(), r, lb, (uint32_t*)s->pixels, s->pitch / 4, s->w,
                             s->h);
    } else {
        static std::vector<uint32_t> buf;
        buf.resize((size_t)s->w * s->h);
        w = scale_frame_rect(sw_frame(), sw_width(), sw_height(), r, lb, buf.data(), s->w, s->w, s->h);
        if (w.x1 > w.x0 && w.y1 > w.y0)
            SDL_ConvertPixels(w.x1 - w.x0, w.y1 - w.y0, SDL_PIXELFORMAT_ARGB8888, buf.data() + (size_t)w.y0 * s->w + w.x0,
                              s->w * 4, s->format->format, (uint8_t*)s->pixels + (size_t)w.y0 * s->pitch + w.x0 * 4,
                              s->pitch);
    }
    return SDL_Rect{w.x0, w.y0, std::max(w.x1 - w.x0, 0), std::max(w.y1 - w.y0, 0)};
}

// Shows the game rectangles (the whole frame when whole is set) in the window. A surface
// of a new size (the window was resized) is filled whole, its bars with it.
void swwin_present(const std::vector<Rect>& rects, bool whole) {
    if (!g_swin_open || sw_width() <= 0) return;
    SDL_Surface* s = SDL_GetWindowSurface(g_swin);
    if (!s || s->format->BytesPerPixel != 4) return;
    Letterbox lb = letterbox_for(sw_width(), sw_height(), s->w, s->h);
    if (s != g_swin_surface || s->w != g_swin_surface_w || s->h != g_swin_surface_h) {
        g_swin_surface = s;
        g_swin_surface_w = s->w;
        g_swin_surface_h = s->h;
        g_swin_bars_drawn = false;
    }
    if (!lb.exact && !g_swin_bars_drawn) whole = true;
    std::vector<Rect> todo = whole ? std::vector<Rect>{Rect{0, 0, sw_width(), sw_height()}} : rects;
    std::vector<SDL_Rect> shown;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    if (!lb.exact && whole) {
        fill_bars(s, letterbox_area(lb, sw_width(), sw_height(), s->w, s->h));
        g_swin_bars_drawn = true;
    }
    for (const Rect& r0 : todo) {
        Rect r{std::max(r0.x0, 0), std::max(r0.y0, 0), std::min(r0.x1, std::min(sw_width(), s->w)),
               std::min(r0.y1, std::min(sw_height(), s->h))};
        if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
        if (lb.exact) {
            copy_exact(s, r, 0, 0);
            shown.push_back(SDL_Rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
        } else {
            shown.push_back(show_scaled(s, r0, lb));
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (whole) SDL_UpdateWindowSurface(g_swin);
    else if (!shown.empty()) SDL_UpdateWindowSurfaceRects(g_swin, shown.data(), (int)shown.size());
}
