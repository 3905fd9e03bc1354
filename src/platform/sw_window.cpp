// SPDX-License-Identifier: GPL-3.0-or-later
// sw_window.cpp — the software renderer's frame shown in a real window, through SDL's
// window surface (shared memory with the X server, no OpenGL underneath: the platform
// layer sets SDL's framebuffer-acceleration hint to "0" before video starts).
//
// Only the rectangles the drawing front redrew are copied and updated. A full-screen
// window larger than the frame shows it scaled to fit (nearest pixel) and centred on black.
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

bool swwin_open(int32_t w, int32_t h, int32_t depth, int32_t rate) {
    if (w <= 0 || h <= 0 || !gl_available()) return false;
    if (!g_swin) {
        g_swin = SDL_CreateWindow(g_swin_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_HIDDEN);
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

// The window rectangle that shows game rectangle r, and fills it from the frame, each
// window pixel taking the game pixel under its centre.
static SDL_Rect copy_scaled(SDL_Surface* s, const Rect& r, const Letterbox& lb) {
    int32_t wx0 = std::max(0, (int32_t)std::floor(lb.ox + r.x0 * lb.scale));
    int32_t wy0 = std::max(0, (int32_t)std::floor(lb.oy + r.y0 * lb.scale));
    int32_t wx1 = std::min(s->w, (int32_t)std::ceil(lb.ox + r.x1 * lb.scale));
    int32_t wy1 = std::min(s->h, (int32_t)std::ceil(lb.oy + r.y1 * lb.scale));
    const uint32_t* frame = sw_frame();
    int32_t fw = sw_width(), fh = sw_height();
    static std::vector<int32_t> cols;
    cols.resize((size_t)std::max(wx1 - wx0, 0));
    for (int32_t x = wx0; x < wx1; x++)
        cols[x - wx0] = std::clamp((int32_t)std::floor((x + 0.5f - lb.ox) / lb.scale), 0, fw - 1);
    bool plain = same_layout(s);
    for (int32_t y = wy0; y < wy1; y++) {
        int32_t gy = std::clamp((int32_t)std::floor((y + 0.5f - lb.oy) / lb.scale), 0, fh - 1);
        const uint32_t* src = frame + (size_t)gy * fw;
        uint32_t* dst = (uint32_t*)((uint8_t*)s->pixels + (size_t)y * s->pitch) + wx0;
        for (int32_t x = wx0; x < wx1; x++) {
            uint32_t p = src[cols[x - wx0]];
            dst[x - wx0] = plain ? p : SDL_MapRGB(s->format, (uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p);
        }
    }
    return SDL_Rect{wx0, wy0, std::max(wx1 - wx0, 0), std::max(wy1 - wy0, 0)};
}

// Where the frame sits in a surface of sw x sh: the surface is what is really drawn on.
static Letterbox fit(int32_t sw, int32_t sh) {
    int32_t fw = sw_width(), fh = sw_height();
    if (sw == fw && sh == fh) return Letterbox{1, 0, 0, true};
    float k = std::min((float)sw / fw, (float)sh / fh);
    return Letterbox{k, std::floor((sw - fw * k) / 2), std::floor((sh - fh * k) / 2), false};
}

// Shows the game rectangles (the whole frame when whole is set) in the window.
void swwin_present(const std::vector<Rect>& rects, bool whole) {
    if (!g_swin_open || sw_width() <= 0) return;
    SDL_Surface* s = SDL_GetWindowSurface(g_swin);
    if (!s || s->format->BytesPerPixel != 4) return;
    Letterbox lb = fit(s->w, s->h);
    if (!lb.exact && !g_swin_bars_drawn) whole = true;
    std::vector<Rect> todo = whole ? std::vector<Rect>{Rect{0, 0, sw_width(), sw_height()}} : rects;
    std::vector<SDL_Rect> shown;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    if (!lb.exact && whole) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        g_swin_bars_drawn = true;
    }
    for (const Rect& r : todo) {
        if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
        if (lb.exact) {
            copy_exact(s, r, 0, 0);
            shown.push_back(SDL_Rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
        } else {
            shown.push_back(copy_scaled(s, r, lb));
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (whole) SDL_UpdateWindowSurface(g_swin);
    else if (!shown.empty()) SDL_UpdateWindowSurfaceRects(g_swin, shown.data(), (int)shown.size());
}
