// SPDX-License-Identifier: GPL-3.0-or-later
// scale.cpp — the game frame scaled into a window larger (or smaller) than it, for the
// software window. Only what changed is scaled: the front hands over the damaged game
// rectangles, and each becomes the block of window pixels that shows it.
//
// A whole-number scale repeats each game pixel as a square block, so the picture stays
// as sharp as the frame; any other scale samples the frame bilinearly at each window
// pixel's centre, which would otherwise leave rows and columns of uneven width.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/backend.h"

Letterbox letterbox_for(int32_t frame_w, int32_t frame_h, int32_t out_w, int32_t out_h) {
    if (frame_w <= 0 || frame_h <= 0 || out_w <= 0 || out_h <= 0 || (out_w == frame_w && out_h == frame_h))
        return Letterbox{1, 0, 0, true, true};
    float s = std::min((float)out_w / frame_w, (float)out_h / frame_h);
    // A scale within a hair of a whole number is that number: sharp, with no seam from
    // rounding at the last row.
    float whole = std::round(s);
    bool sharp = whole >= 1 && std::fabs(s - whole) < 1e-4f;
    if (sharp) s = whole;
    // The bars are whole pixels, so that float rounding never leaves a seam of one.
    int32_t w = (int32_t)std::lround(frame_w * s), h = (int32_t)std::lround(frame_h * s);
    return Letterbox{s, (float)((out_w - w) / 2), (float)((out_h - h) / 2), false, sharp};
}

Rect letterbox_area(const Letterbox& lb, int32_t frame_w, int32_t frame_h, int32_t out_w, int32_t out_h) {
    if (lb.exact) return Rect{0, 0, std::min(frame_w, out_w), std::min(frame_h, out_h)};
    int32_t ox = (int32_t)lb.ox, oy = (int32_t)lb.oy;
    return Rect{std::clamp(ox, 0, out_w), std::clamp(oy, 0, out_h),
                std::clamp(ox + (int32_t)std::lround(frame_w * lb.scale), 0, out_w),
                std::clamp(oy + (int32_t)std::lround(frame_h * lb.scale), 0, out_h)};
}

// ---- whole-number scales --------------------------------------------------------------
static Rect scale_sharp(const uint32_t* frame, int32_t fw, const Rect& r, const Letterbox& lb, uint32_t* out,
                        int32_t pitch, const Rect& area) {
    int32_t k = (int32_t)lb.scale, ox = (int32_t)lb.ox, oy = (int32_t)lb.oy;
    Rect w{std::max(ox + r.x0 * k, area.x0), std::max(oy + r.y0 * k, area.y0), std::min(ox + r.x1 * k, area.x1),
           std::min(oy + r.y1 * k, area.y1)};
    if (w.x0 >= w.x1 || w.y0 >= w.y1) return Rect{0, 0, 0, 0};
    for (int32_t y = w.y0; y < w.y1;) {
        int32_t gy = (y - oy) / k;
        const uint32_t* src = frame + (size_t)gy * fw;
        uint32_t* first = out + (size_t)y * pitch;
        // Each game pixel written k times across, without a division per window pixel.
        int32_t gx = (w.x0 - ox) / k, left = k - (w.x0 - ox) % k;
        for (int32_t x = w.x0; x < w.x1; gx++, left = k) {
            uint32_t v = src[gx] | 0xFF000000u;
            for (int32_t end = std::min(x + left, w.x1); x < end; x++) first[x] = v;
        }
        // The other rows of the block are copies of the first.
        int32_t rows_end = std::min(oy + (gy + 1) * k, w.y1);
        for (int32_t y2 = y + 1; y2 < rows_end; y2++)
            std::memcpy(out + (size_t)y2 * pitch + w.x0, first + w.x0, (size_t)(w.x1 - w.x0) * 4);
        y = rows_end;
    }
    return w;
}

// ---- other scales -----------------------------------------------------------------------
// a and b mixed, f / 256 of b; the channels are worked two at a time.
static inline uint32_t mix(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t g = 256 - f;
    uint32_t rb = (((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    uint32_t gg = (((a & 0x00FF00u) * g + (b & 0x00FF00u) * f) >> 8) & 0x00FF00u;
    return rb | gg;
}

// Where a window pixel's centre falls in the frame along one axis: the frame pixel at or
// before it, and how far (in 256ths) toward the next one.
struct Tap { int32_t i0, i1; uint32_t f; };

static Tap tap_at(int32_t p, float origin, float scale, int32_t n) {
    float u = std::clamp((p + 0.5f - origin) / scale - 0.5f, 0.0f, (float)(n - 1));
    int32_t i0 = std::min((int32_t)u, n - 1);
    return Tap{i0, std::min(i0 + 1, n - 1), (uint32_t)std::lround((u - (float)i0) * 256.0f)};
}

// The smooth scaling's working rows, kept from call to call so that a present allocates
// nothing.
struct scale_state {
    std::vector<Tap> cols;                      // each window column's two frame columns; scale_smooth
    std::vector<uint32_t> across[2];            // frame rows mixed across; scale_smooth
};
static scale_state gscale;

void scale_reset() { gscale = scale_state{}; }

static Rect scale_smooth(const uint32_t* frame, int32_t fw, int32_t fh, const Rect& r, const Letterbox& lb,
                         uint32_t* out, int32_t pitch, const Rect& area) {
    // A window pixel mixes the frame pixels on either side of its centre, so the block
    // reaches one game pixel past the rectangle.
    Rect w{std::max((int32_t)std::floor(lb.ox + (r.x0 - 1) * lb.scale), area.x0),
           std::max((int32_t)std::floor(lb.oy + (r.y0 - 1) * lb.scale), area.y0),
           std::min((int32_t)std::ceil(lb.ox + (r.x1 + 1) * lb.scale), area.x1),
           std::min((int32_t)std::ceil(lb.oy + (r.y1 + 1) * lb.scale), area.y1)};
    if (w.x0 >= w.x1 || w.y0 >= w.y1) return Rect{0, 0, 0, 0};
    std::vector<Tap>& cols = gscale.cols;
    cols.resize((size_t)(w.x1 - w.x0));
    for (int32_t x = w.x0; x < w.x1; x++) cols[x - w.x0] = tap_at(x, lb.ox, lb.scale, fw);
    // Each frame row mixed across once, kept while the window rows below still use it.
    std::vector<uint32_t>(&across)[2] = gscale.across;
    int32_t held[2] = {-1, -1};
    auto row_across = [&](int32_t gy) -> const uint32_t* {
        for (int32_t k = 0; k < 2; k++)
            if (held[k] == gy) return across[k].data();
        int32_t k = held[0] == -1 || (held[1] != -1 && held[0] < held[1]) ? 0 : 1;
        across[k].resize(cols.size());
        const uint32_t* src = frame + (size_t)gy * fw;
        for (size_t i = 0; i < cols.size(); i++) across[k][i] = mix(src[cols[i].i0], src[cols[i].i1], cols[i].f);
        held[k] = gy;
        return across[k].data();
    };
    for (int32_t y = w.y0; y < w.y1; y++) {
        Tap t = tap_at(y, lb.oy, lb.scale, fh);
        const uint32_t* top = row_across(t.i0);
        const uint32_t* bottom = t.f ? row_across(t.i1) : top;
        uint32_t* dst = out + (size_t)y * pitch + w.x0;
        if (t.f == 0) {
            for (size_t i = 0; i < cols.size(); i++) dst[i] = top[i] | 0xFF000000u;
        } else {
            for (size_t i = 0; i < cols.size(); i++) dst[i] = mix(top[i], bottom[i], t.f) | 0xFF000000u;
        }
    }
    return w;
}

Rect scale_frame_rect(const uint32_t* frame, int32_t fw, int32_t fh, const Rect& r0, const Letterbox& lb,
                      uint32_t* out, int32_t pitch, int32_t out_w, int32_t out_h) {
    Rect r{std::max(r0.x0, 0), std::max(r0.y0, 0), std::min(r0.x1, fw), std::min(r0.y1, fh)};
    if (!frame || fw <= 0 || fh <= 0 || r.x0 >= r.x1 || r.y0 >= r.y1 || !(lb.scale > 0)) return Rect{0, 0, 0, 0};
    Rect area = letterbox_area(lb, fw, fh, out_w, out_h);
    if (lb.sharp) return scale_sharp(frame, fw, r, lb, out, pitch, area);
    return scale_smooth(frame, fw, fh, r, lb, out, pitch, area);
}
