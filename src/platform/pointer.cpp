// SPDX-License-Identifier: GPL-3.0-or-later
// pointer.cpp — the system pointer over SDL.
#include "platform/pointer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx.h"
#include "platform/window.h"

struct pointer_state {
    SDL_Cursor* cursor = nullptr;               // made by system_pointer from cursor_img
    const Image* cursor_img = nullptr;          // the image cursor was made from (or failed for)
    float cursor_scale = 1;                     // and the window's scale it was made for
    int shown = -1;                             // what SDL was last told (-1 unknown); hide_pointer, show_pointer
    bool allowed = true;                        // allow_system_pointer
};
static pointer_state gpointer;

static bool video_up() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

void hide_pointer() {
    if (!video_up()) return;
    SDL_ShowCursor(SDL_DISABLE);
    gpointer.shown = 0;
}

void show_pointer() {
    if (!video_up()) return;
    SDL_ShowCursor(SDL_ENABLE);
    gpointer.shown = 1;
}

void allow_system_pointer(bool allowed) {
    gpointer.allowed = allowed;
    if (!allowed && gpointer.shown != 0) hide_pointer();
}

// A colour cursor from the image's pixels, at the size the image has in the scaled
// frame: opaque where the image's mask is set, clear elsewhere, so it looks as the
// masked image drawn by the game; hot spot at the top-left.
static SDL_Cursor* make_cursor(const Image* img, float scale) {
    if (!img || img->w <= 0 || img->h <= 0 || img->rgba.size() < (size_t)img->w * img->h * 4) return nullptr;
    int32_t w = std::max(1, (int32_t)std::lround(img->w * scale)), h = std::max(1, (int32_t)std::lround(img->h * scale));
    std::vector<uint8_t> px((size_t)w * h * 4);
    bool masked = img->mask.size() == (size_t)img->w * img->h;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            size_t from = (size_t)std::min((int32_t)(y / scale), img->h - 1) * img->w +
                          (size_t)std::min((int32_t)(x / scale), img->w - 1);
            uint8_t* p = &px[((size_t)y * w + x) * 4];
            std::memcpy(p, &img->rgba[from * 4], 3);
            p[3] = !masked || img->mask[from] ? 255 : 0;
        }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_Cursor* c = SDL_CreateColorCursor(s, 0, 0);
    SDL_FreeSurface(s);
    return c;
}

// The cursor is made again when the image or the window's scale changes.
bool system_pointer(const Image* img, bool shown) {
    if (!gpointer.allowed || !img || !window_active() || !video_up()) return false;
    float scale = window_letterbox().scale;
    if (img != gpointer.cursor_img || scale != gpointer.cursor_scale) {
        if (gpointer.cursor) SDL_FreeCursor(gpointer.cursor);
        gpointer.cursor = make_cursor(img, scale);
        gpointer.cursor_img = img;
        gpointer.cursor_scale = scale;
        if (gpointer.cursor) SDL_SetCursor(gpointer.cursor);
    }
    if (!gpointer.cursor) return false;
    if ((int)shown != gpointer.shown) shown ? show_pointer() : hide_pointer();
    return true;
}

// Called by free_image: a cursor made from a freed image is let go.
void forget_pointer_image(const Image* img) {
    if (img != gpointer.cursor_img) return;
    if (gpointer.cursor) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(gpointer.cursor);
    }
    gpointer.cursor = nullptr;
    gpointer.cursor_img = nullptr;
    if (gpointer.shown != 0) hide_pointer();
}

void pointer_reset() {
    if (gpointer.cursor && video_up()) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(gpointer.cursor);
    }
    gpointer = pointer_state{};
}
