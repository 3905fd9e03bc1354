// SPDX-License-Identifier: GPL-3.0-or-later
// image.cpp — images: the pixels the game draws, with a handle and the overlap mask.
//
// An image is built once, when loaded, and never changes its pixels afterwards: the
// mask and the `opaque` flag that the overlap test reads are made here, and the
// OpenGL back-end uploads the pixels to a texture the first time the image is drawn
// (it keeps its own record of textures, so freeing an image leaves `tex` to it).
#include "platform/gfx.h"
#include "platform/backend.h"
#include "platform/pointer.h"

// Pictures without alpha mark their see-through parts with pure black (the key
// colour of masked images).
static void key_out_black(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i] == 0 && rgba[i + 1] == 0 && rgba[i + 2] == 0) rgba[i + 3] = 0;
}

static bool all_alpha_full(const std::vector<uint8_t>& rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

// Takes the pixels over and makes the overlap mask and its extent along every row and
// column (see Image::spans); the handle starts at the top-left.
static Image* build_image(int32_t w, int32_t h, std::vector<uint8_t>&& rgba, int32_t flags) {
    if (w <= 0 || h <= 0 || rgba.size() != (size_t)w * h * 4) return nullptr;
    Image* img = new Image;
    img->w = w;
    img->h = h;
    img->flags = flags;
    img->rgba = std::move(rgba);
    img->mask.resize((size_t)w * h);
    img->spans.assign(2 * ((size_t)w + h), 0);
    int32_t* rows = img->spans.data();
    int32_t* cols = rows + 2 * (size_t)h;
    for (int32_t u = 0; u < w; u++) cols[2 * u] = h;
    uint8_t all = 255;
    for (int32_t v = 0; v < h; v++) {
        const uint8_t* a = &img->rgba[(size_t)v * w * 4 + 3];
        uint8_t* m = &img->mask[(size_t)v * w];
        int32_t first = w, end = 0;
        for (int32_t u = 0; u < w; u++) {
            all &= a[4 * u];
            m[u] = a[4 * u] >= 128;
            if (!m[u]) continue;
            if (first == w) first = u;
            end = u + 1;
            if (cols[2 * u] == h) cols[2 * u] = v;
            cols[2 * u + 1] = v + 1;
        }
        rows[2 * v] = first < end ? first : 0;
        rows[2 * v + 1] = end;
    }
    for (int32_t u = 0; u < w; u++)
        if (cols[2 * u + 1] == 0) cols[2 * u] = 0;
    img->opaque = all == 255;
    return img;
}

Image* load_image(const std::string& path, int32_t flags) {
    PixelMap pm;
    bool has_alpha = false;
    if (!decode_game_picture(path, pm, &has_alpha)) return nullptr;
    if ((flags & IMG_MASK) && !has_alpha) key_out_black(pm.rgba);
    return build_image(pm.w, pm.h, std::move(pm.rgba), flags);
}

bool decode_game_picture(const std::string& path, PixelMap& out, bool* has_alpha) {
    return decode_png_file(path, out, has_alpha, GAME_PICTURE_MAX_SIDE) ||
           decode_bmp_file(path, out, has_alpha, GAME_PICTURE_MAX_SIDE);
}

// A pixel map does not remember whether its file had alpha; one whose every pixel is
// fully opaque is taken as a picture without alpha, so IMG_MASK keys out its black.
Image* image_from_pixmap(const PixelMap* pm, int32_t flags) {
    if (!pm) return nullptr;
    std::vector<uint8_t> rgba = pm->rgba;
    if ((flags & IMG_MASK) && all_alpha_full(rgba)) key_out_black(rgba);
    return build_image(pm->w, pm->h, std::move(rgba), flags);
}

Image* image_from_decoded(PixelMap&& pm, bool has_alpha, int32_t flags) {
    if ((flags & IMG_MASK) && !has_alpha) key_out_black(pm.rgba);
    return build_image(pm.w, pm.h, std::move(pm.rgba), flags);
}

// A pending draw of the image runs first, its texture is given back, and a system
// pointer made from it goes.
void free_image(Image* img) {
    if (!img) return;
    gfx_release_image(img);
    forget_pointer_image(img);
    delete img;
}

void set_handle(Image* img, int32_t x, int32_t y) {
    if (!img) return;
    img->hx = x;
    img->hy = y;
}

void mid_handle(Image* img) {
    if (!img) return;
    img->hx = img->w / 2;
    img->hy = img->h / 2;
}
