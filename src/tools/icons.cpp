// SPDX-License-Identifier: GPL-3.0-or-later
// icons.cpp — the desktop icons, drawn from the title puzzle's largest piece.
#include "tools/icons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/files.h"
#include "platform/gfx.h"
#include "tools/paint.h"

namespace {

using PixelMapPtr = std::unique_ptr<PixelMap, void (*)(PixelMap*)>;
PixelMapPtr own(PixelMap* pm) { return PixelMapPtr(pm, free_pixmap); }

const char* const TITLE_FOLDER = "jigsaws/0000quill/";

// Premultiplied RGBA of a source pixel; clear outside the piece.
void premul_at(const PixelMap* pm, int32_t x, int32_t y, float out[4]) {
    if (x < 0 || y < 0 || x >= pm->w || y >= pm->h) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const uint8_t* p = &pm->rgba[((size_t)y * pm->w + x) * 4];
    float a = p[3] / 255.0f;
    for (int32_t c = 0; c < 3; c++) out[c] = p[c] * a;
    out[3] = a;
}

// Bilinear sample in premultiplied alpha, so the black of transparent pixels never bleeds
// into the edge; (fx, fy) in source pixels, pixel centres at .5.
void sample(const PixelMap* pm, float fx, float fy, float acc[4]) {
    float x = fx - 0.5f, y = fy - 0.5f;
    int32_t x0 = (int32_t)std::floor(x), y0 = (int32_t)std::floor(y);
    float tx = x - x0, ty = y - y0;
    float p[4][4];
    premul_at(pm, x0, y0, p[0]);
    premul_at(pm, x0 + 1, y0, p[1]);
    premul_at(pm, x0, y0 + 1, p[2]);
    premul_at(pm, x0 + 1, y0 + 1, p[3]);
    for (int32_t c = 0; c < 4; c++)
        acc[c] += (p[0][c] * (1 - tx) + p[1][c] * tx) * (1 - ty) + (p[2][c] * (1 - tx) + p[3][c] * tx) * ty;
}

// The piece scaled by `scale` with its top-left at (ox, oy), premultiplied, k x k samples
// a pixel: each output pixel averages the area it covers.
std::vector<float> place_piece(const PixelMap* piece, int32_t size, float scale, float ox, float oy) {
    std::vector<float> out((size_t)size * size * 4, 0.0f);
    int32_t k = std::clamp((int32_t)std::ceil(2.0f / scale), 2, 16);
    for (int32_t y = 0; y < size; y++)
        for (int32_t x = 0; x < size; x++) {
            float acc[4] = {0, 0, 0, 0};
            for (int32_t j = 0; j < k; j++)
                for (int32_t i = 0; i < k; i++)
                    sample(piece, (x + (i + 0.5f) / k - ox) / scale, (y + (j + 0.5f) / k - oy) / scale, acc);
            for (int32_t c = 0; c < 4; c++) out[((size_t)y * size + x) * 4 + c] = acc[c] / (float)(k * k);
        }
    return out;
}

// A box blur of one channel, radius r, run twice (close to a soft Gaussian edge).
std::vector<float> blur(std::vector<float> a, int32_t size, int32_t r) {
    if (r < 1) return a;
    std::vector<float> t(a.size());
    for (int32_t pass = 0; pass < 2; pass++) {
        for (int32_t y = 0; y < size; y++)
            for (int32_t x = 0; x < size; x++) {
                float s = 0;
                for (int32_t d = -r; d <= r; d++) s += a[(size_t)y * size + std::clamp(x + d, 0, size - 1)];
                t[(size_t)y * size + x] = s / (2 * r + 1);
            }
        for (int32_t y = 0; y < size; y++)
            for (int32_t x = 0; x < size; x++) {
                float s = 0;
                for (int32_t d = -r; d <= r; d++) s += t[(size_t)std::clamp(y + d, 0, size - 1) * size + x];
                a[(size_t)y * size + x] = s / (2 * r + 1);
            }
    }
    return a;
}

// The piece image of the title puzzle with the largest area: the piece with the most knobs
// out. The lowest number wins a tie, so the choice is the same every time.
PixelMapPtr largest_piece(const std::string& folder) {
    PixelMapPtr best = own(nullptr);
    for (int32_t n = 1; n <= 300; n++) {
        std::string path = folder + std::to_string(n) + ".png";
        if (!file_readable(path)) break;
        PixelMapPtr pm = own(load_pixmap(path));
        if (pm && (!best || (int64_t)pm->w * pm->h > (int64_t)best->w * best->h)) best = std::move(pm);
    }
    return best;
}

}  // namespace

PixelMap* draw_icon(const PixelMap* piece, int32_t size) {
    if (!piece || piece->w < 1 || piece->h < 1 || size < 1) return nullptr;
    // A margin for the shadow; the piece keeps its shape and sits a little up and left.
    float room = size * (size <= 24 ? 0.94f : 0.86f);
    float scale = room / (float)std::max(piece->w, piece->h);
    float ox = (size - piece->w * scale) / 2 - size * 0.02f, oy = (size - piece->h * scale) / 2 - size * 0.02f;
    std::vector<float> fg = place_piece(piece, size, scale, ox, oy);

    int32_t shift = std::max(1, (int32_t)std::lround(size * 0.035f));
    std::vector<float> shadow((size_t)size * size, 0.0f);
    for (int32_t y = 0; y < size; y++)
        for (int32_t x = 0; x < size; x++)
            if (x >= shift && y >= shift) shadow[(size_t)y * size + x] = fg[((size_t)(y - shift) * size + (x - shift)) * 4 + 3];
    shadow = blur(shadow, size, std::max(0, (int32_t)std::lround(size * 0.025f)));

    PixelMap* icon = create_pixmap(size, size);
    for (size_t i = 0; i < (size_t)size * size; i++) {
        // The piece over a black shadow of 45%, in premultiplied alpha, then straightened.
        float sa = 0.45f * shadow[i], fa = fg[i * 4 + 3];
        float a = fa + sa * (1 - fa);
        uint8_t* p = &icon->rgba[i * 4];
        for (int32_t c = 0; c < 3; c++) p[c] = a > 0 ? (uint8_t)std::clamp(std::lround(fg[i * 4 + c] / a), 0L, 255L) : 0;
        p[3] = (uint8_t)std::clamp(std::lround(a * 255.0f), 0L, 255L);
    }
    return icon;
}

bool write_icons(const std::string& data_dir, const std::string& icons_dir, std::string* error) {
    PixelMapPtr piece = largest_piece(data_dir + "/" + TITLE_FOLDER);
    if (!piece) {
        *error = "cannot read the title puzzle's pieces in " + data_dir + "/" + TITLE_FOLDER + " for the icons";
        return false;
    }
    if (!is_dir(icons_dir) && !create_dir(icons_dir, 0755)) {
        *error = "cannot make the folder " + icons_dir;
        return false;
    }
    for (int32_t size : ICON_SIZES) {
        PixelMapPtr icon = own(draw_icon(piece.get(), size));
        std::vector<uint8_t> bytes;
        bool changed = false;
        std::string path = icons_dir + "/velmora-" + std::to_string(size) + ".png";
        if (!icon || !encode_png(icon.get(), 9, &bytes) || !write_if_changed(path, bytes, &changed)) {
            *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

bool build_icons(const std::string& data_dir) {
    size_t slash = data_dir.find_last_of('/');
    std::string icons_dir = (slash == std::string::npos ? std::string(".") : data_dir.substr(0, slash)) + "/icons";
    std::string error;
    if (!write_icons(data_dir, icons_dir, &error)) {
        std::fprintf(stderr, "velmora-data: %s\n", error.c_str());
        return false;
    }
    std::printf("icons: %zu sizes in %s\n", ICON_SIZES.size(), icons_dir.c_str());
    return true;
}
