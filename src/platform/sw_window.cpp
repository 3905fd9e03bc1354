// SPDX-License-Identifier: GPL-3.0-or-later
// sw_window.cpp — the software renderer's frame shown in a real window, through SDL's
// window surface (shared memory with the X server, no OpenGL underneath: the platform
// layer sets SDL's framebuffer-acceleration hint to "0" before video starts).
//
// Only the rectangles the drawing front redrew are copied and updated. A window of
// another size than the frame shows it scaled to fit and centred on black (scale.cpp).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/backend.h"
#include "platform/window.h"

struct swwin_state {
    SDL_Window* win = nullptr;                  // made by swwin_open, destroyed by swwin_close
    bool open = false;                          // between swwin_open and swwin_close
    int32_t depth = 0, rate = 0;                // swwin_open
    std::string title = "Velmora";              // swwin_set_title
    bool bars_drawn = false;                    // the black around a scaled frame is on screen; swwin_present
    SDL_Surface* surface = nullptr;             // the surface last drawn on, and its size; swwin_present
    int32_t surface_w = 0, surface_h = 0;
    std::vector<uint32_t> convert;              // a scaled block for a surface of another layout; show_scaled
};
static swwin_state gswwin;

bool swwin_open(int32_t w, int32_t h, int32_t depth, int32_t rate) {
    if (w <= 0 || h <= 0 || !gl_available()) return false;
    if (!gswwin.win) {
        gswwin.win = SDL_CreateWindow(gswwin.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!gswwin.win) return false;
    }
    window_shape(gswwin.win, w, h, depth, rate, &gswwin.depth, &gswwin.rate);
    gswwin.bars_drawn = false;
    gswwin.open = true;
    return true;
}

// The window goes with the display: unlike OpenGL's it holds nothing worth keeping.
void swwin_close() {
    if (!gswwin.win) return;
    window_forget(gswwin.win);
    SDL_DestroyWindow(gswwin.win);
    gswwin.win = nullptr;
    gswwin.surface = nullptr;
    gswwin.open = false;
}

void swwin_set_title(const std::string& title) {
    gswwin.title = title;
    if (gswwin.win) SDL_SetWindowTitle(gswwin.win, title.c_str());
}

int32_t swwin_depth() { return gswwin.depth; }
int32_t swwin_rate() { return gswwin.rate; }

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
        std::vector<uint32_t>& buf = gswwin.convert;
        buf.resize((size_t)s->w * s->h);
        w = scale_frame_rect(sw_frame(), sw_width(), sw_height(), r, lb, buf.data(), s->w, s->w, s->h);
        if (w.x1 > w.x0 && w.y1 > w.y0)
            SDL_ConvertPixels(w.x1 - w.x0, w.y1 - w.y0, SDL_PIXELFORMAT_ARGB8888, buf.data() + (size_t)w.y0 * s->w + w.x0,
                              s->w * 4, s->format->format, (uint8_t*)s->pixels + (size_t)w.y0 * s->pitch + w.x0 * 4,
                              s->pitch);
    }
    return SDL_Rect{w.x0, w.y0, std::max(w.x1 - w.x0, 0), std::max(w.y1 - w.y0, 0)};
}

// A new window surface is fresh shared memory: touching its pages one by one as the
// frame is scaled into it costs a fault each (some 2,000 at 1600 x 1200), more than the
// scaling. One request maps them all at once; where the system cannot, nothing is lost.
static void map_surface_pages(SDL_Surface* s) {
#ifdef MADV_POPULATE_WRITE
    uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t from = (uintptr_t)s->pixels & ~(page - 1), to = (uintptr_t)s->pixels + (uintptr_t)s->pitch * s->h;
    if (page > 0 && to > from) madvise((void*)from, to - from, MADV_POPULATE_WRITE);
#else
    (void)s;
#endif
}

// Shows the game rectangles (the whole frame when whole is set) in the window. A surface
// of a new size (the window was resized) is filled whole, its bars with it.
void swwin_present(const std::vector<Rect>& rects, bool whole) {
    if (!gswwin.open || sw_width() <= 0) return;
    SDL_Surface* s = SDL_GetWindowSurface(gswwin.win);
    if (!s || s->format->BytesPerPixel != 4) return;
    Letterbox lb = letterbox_for(sw_width(), sw_height(), s->w, s->h);
    if (s != gswwin.surface || s->w != gswwin.surface_w || s->h != gswwin.surface_h) {
        gswwin.surface = s;
        gswwin.surface_w = s->w;
        gswwin.surface_h = s->h;
        gswwin.bars_drawn = false;
        map_surface_pages(s);
    }
    if (!lb.exact && !gswwin.bars_drawn) whole = true;
    std::vector<Rect> todo = whole ? std::vector<Rect>{Rect{0, 0, sw_width(), sw_height()}} : rects;
    std::vector<SDL_Rect> shown;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    if (!lb.exact && whole) {
        fill_bars(s, letterbox_area(lb, sw_width(), sw_height(), s->w, s->h));
        gswwin.bars_drawn = true;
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
    if (whole) SDL_UpdateWindowSurface(gswwin.win);
    else if (!shown.empty()) SDL_UpdateWindowSurfaceRects(gswwin.win, shown.data(), (int)shown.size());
}

void swwin_reset() {
    swwin_close();
    gswwin = swwin_state{};
}
