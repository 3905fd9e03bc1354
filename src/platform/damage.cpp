// SPDX-License-Identifier: GPL-3.0-or-later
// damage.cpp — which parts of the frame on screen a new frame changes. Both back-ends
// redraw only those parts, clipped, into the frame they keep between presents.
//
// Why a pixel outside the damage needs no redraw: its final value depends only on the
// commands that cover it, in order. Where the two lists have the same length, a command
// that differs damages its old and its new bounds; every pixel outside those sees the
// same commands in the same order as before. Where the lengths differ, everything between
// the common beginning and the common end counts as changed.
#include <algorithm>
#include <cmath>

#include "platform/backend.h"
#include "platform/xform.h"

bool same_cmd(const DrawCmd& a, const DrawCmd& b) {
    return a.kind == b.kind && a.img == b.img && a.x == b.x && a.y == b.y && a.x2 == b.x2 && a.y2 == b.y2 &&
           a.sx == b.sx && a.sy == b.sy && a.sw == b.sw && a.sh == b.sh && a.hx == b.hx && a.hy == b.hy &&
           a.rot == b.rot && a.scx == b.scx && a.scy == b.scy && a.r == b.r && a.g == b.g && a.b == b.b &&
           a.alpha == b.alpha && a.blend == b.blend && a.vx == b.vx && a.vy == b.vy && a.vw == b.vw &&
           a.vh == b.vh;
}

static int32_t clamp_coord(double v) { return (int32_t)std::clamp(v, -1e8, 1e8); }

static Rect intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

static bool empty(const Rect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

Rect cmd_bounds(const DrawCmd& c, int32_t w, int32_t h) {
    int64_t vx1 = (int64_t)c.vx + std::max(c.vw, 0), vy1 = (int64_t)c.vy + std::max(c.vh, 0);
    Rect clip = intersect(Rect{c.vx, c.vy, (int32_t)std::min<int64_t>(vx1, w), (int32_t)std::min<int64_t>(vy1, h)},
                          Rect{0, 0, w, h});
    Rect r = clip;
    switch (c.kind) {
    case CMD_CLEAR:
        break;
    case CMD_IMAGE: {
        if (!c.img || c.sw <= 0 || c.sh <= 0 || !std::isfinite(c.x) || !std::isfinite(c.y) ||
            std::fabs(c.x) > 1e7f || std::fabs(c.y) > 1e7f || std::fabs(c.scx) > 1e4f || std::fabs(c.scy) > 1e4f)
            return Rect{0, 0, 0, 0};
        Placement p = make_placement(c.x, c.y, (float)c.hx, (float)c.hy, c.rot, c.scx, c.scy, c.sw, c.sh);
        screen_bounds(p, &r.x0, &r.y0, &r.x1, &r.y1);
        r = Rect{r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1};
        break;
    }
    case CMD_RECT: {
        double x0 = std::min(c.x, c.x + c.x2), x1 = std::max(c.x, c.x + c.x2);
        double y0 = std::min(c.y, c.y + c.y2), y1 = std::max(c.y, c.y + c.y2);
        r = Rect{clamp_coord(std::floor(x0)) - 1, clamp_coord(std::floor(y0)) - 1, clamp_coord(std::ceil(x1)) + 1,
                 clamp_coord(std::ceil(y1)) + 1};
        break;
    }
    case CMD_LINE: {
        double x0 = std::min(c.x, c.x2), x1 = std::max(c.x, c.x2);
        double y0 = std::min(c.y, c.y2), y1 = std::max(c.y, c.y2);
        r = Rect{clamp_coord(std::floor(x0)) - 1, clamp_coord(std::floor(y0)) - 1, clamp_coord(std::floor(x1)) + 2,
                 clamp_coord(std::floor(y1)) + 2};
        break;
    }
    }
    r = intersect(r, clip);
    return empty(r) ? Rect{0, 0, 0, 0} : r;
}

static bool overlap(const Rect& a, const Rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Adds r to the list, merging it with every rectangle it overlaps into their common
// bounds, until it overlaps none. Gives the area of the rectangle it ends in.
static int64_t add_damage(std::vector<Rect>& list, Rect r) {
    if (empty(r)) return 0;
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < list.size(); i++)
            if (overlap(list[i], r)) {
                r = Rect{std::min(r.x0, list[i].x0), std::min(r.y0, list[i].y0), std::max(r.x1, list[i].x1),
                         std::max(r.y1, list[i].y1)};
                list[i] = list.back();
                list.pop_back();
                merged = true;
                break;
            }
    }
    list.push_back(r);
    return (int64_t)(r.x1 - r.x0) * (r.y1 - r.y0);
}

// Rectangles only grow as they merge, so once one covers more than half the frame the
// answer is the whole frame, whatever else changed: the rest is not measured (a frame
// that starts with a clear of the screen, a new screen, stops at its first command).
Damage frame_damage(const std::vector<DrawCmd>& shown, const std::vector<DrawCmd>& now, int32_t w, int32_t h,
                    std::vector<Rect>* rects) {
    rects->clear();
    const int64_t frame_area = (int64_t)w * h;
    auto damage = [&](const DrawCmd& c) { return add_damage(*rects, cmd_bounds(c, w, h)) * 2 > frame_area; };
    bool whole = false;
    if (shown.size() == now.size()) {
        for (size_t i = 0; i < now.size() && !whole; i++)
            if (!same_cmd(shown[i], now[i])) whole = damage(shown[i]) || damage(now[i]);
    } else {
        size_t n = std::min(shown.size(), now.size()), head = 0, tail = 0;
        while (head < n && same_cmd(shown[head], now[head])) head++;
        while (tail < n - head && same_cmd(shown[shown.size() - 1 - tail], now[now.size() - 1 - tail])) tail++;
        for (size_t i = head; i < shown.size() - tail && !whole; i++) whole = damage(shown[i]);
        for (size_t i = head; i < now.size() - tail && !whole; i++) whole = damage(now[i]);
    }
    if (rects->empty()) return DAMAGE_NONE;      // no change, or none that can show
    int64_t area = 0;
    for (const Rect& r : *rects) area += (int64_t)(r.x1 - r.x0) * (r.y1 - r.y0);
    if (whole || area * 2 > frame_area) {
        rects->clear();
        return DAMAGE_WHOLE;
    }
    return DAMAGE_RECTS;
}

// Mesa's software rasterisers name themselves in the renderer string.
bool renderer_is_software(const std::string& name) {
    if (name.empty()) return true;
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return (char)std::tolower(ch); });
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"})
        if (n.find(soft) != std::string::npos) return true;
    return false;
}
