// SPDX-License-Identifier: GPL-3.0-or-later
// sw_backend.cpp — the software renderer: executes a frame's draw commands into a CPU
// frame of 0xFFRRGGBB pixels. Shown in a window by sw_window.cpp where OpenGL is only a
// software rasteriser; used alone when there is no display and by the tests; and the
// reference the OpenGL output is compared with.
//
// Placement follows xform.h exactly: a screen pixel takes the image pixel under its
// centre, floor(map_to_image(px + 0.5, py + 0.5)), so what is drawn is what the overlap
// test hits. Pieces are drawn turned by quarter turns at scale 1 every frame, so that
// case steps through the source with a constant pointer stride and no float per pixel.
//
// Sections: frame and modes; pixel arithmetic and blends; clip; clear, rectangles and
// lines; images (quarter turns, any placement, bilinear filter); the command loop.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/backend.h"
#include "platform/xform.h"

// ---- frame and modes --------------------------------------------------------------

// The full-screen modes the software display claims to offer; tests replace them.
static const std::vector<DisplayMode> k_sw_default_modes = {
    {800, 600, 32, 60}, {800, 600, 16, 60}, {1024, 768, 32, 60}, {1024, 768, 16, 60}};

struct Clip { int32_t x0, y0, x1, y1; };    // [x0, x1) x [y0, y1), inside the frame

struct soft_state {
    std::vector<uint32_t> frame;                // sized by sw_resize, drawn by sw_execute
    int32_t w = 0, h = 0;                       // sw_resize
    std::vector<DisplayMode> modes = k_sw_default_modes;   // sw_set_modes
    std::vector<int32_t> last_of;               // sw_execute's table of the images drawn later
    std::vector<uint8_t> hidden;                // sw_execute: commands a later copy covers
    // What the frame is known to hold: every pixel outside `drawn` has the colour `ground`
    // of the last clear of the whole frame (black on a new frame), and `drawn` bounds
    // everything drawn since. A screen cleared in the same colour as the frame before it
    // (the table, a message on black) then refills only what was drawn on it.
    uint32_t ground = 0xFF000000u;
    Clip drawn{0, 0, 0, 0};
};
static soft_state gsoft;

void sw_reset() { gsoft = soft_state{}; }

// Called by open_display: a new display starts black.
void sw_resize(int32_t w, int32_t h) {
    gsoft.w = std::max(w, 0);
    gsoft.h = std::max(h, 0);
    gsoft.frame.assign((size_t)gsoft.w * gsoft.h, 0xFF000000u);
    gsoft.ground = 0xFF000000u;
    gsoft.drawn = Clip{0, 0, 0, 0};
}

const uint32_t* sw_frame() { return gsoft.frame.data(); }
int32_t sw_width() { return gsoft.w; }
int32_t sw_height() { return gsoft.h; }
void sw_set_modes(const std::vector<DisplayMode>& modes) { gsoft.modes = modes.empty() ? k_sw_default_modes : modes; }
std::vector<DisplayMode> sw_modes() { return gsoft.modes; }

// ---- pixel arithmetic and blends --------------------------------------------------

// a * b / 255, rounded, for a, b in 0..255 (and sums of such products up to 255 * 255).
static inline uint32_t div255(uint32_t t) {
    t += 128;
    return (t + (t >> 8)) >> 8;
}

// Image bytes R, G, B, A read as one little-endian word -> 0xAARRGGBB.
static inline uint32_t rgba_to_argb(uint32_t p) {
    return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}

static inline uint32_t load_px(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// What one command brings to every pixel it writes: the tint and the current alpha.
struct Ink {
    uint32_t tr, tg, tb;     // tint, 0..255 per channel
    uint32_t a8;             // current alpha, 0..255
};

static inline uint32_t tint(uint32_t s, const Ink& k) {
    uint32_t r = div255(((s >> 16) & 0xFF) * k.tr);
    uint32_t g = div255(((s >> 8) & 0xFF) * k.tg);
    uint32_t b = div255((s & 0xFF) * k.tb);
    return (s & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

static inline uint32_t mix(uint32_t s, uint32_t d, uint32_t a) {
    uint32_t na = 255 - a;
    uint32_t r = div255(((s >> 16) & 0xFF) * a + ((d >> 16) & 0xFF) * na);
    uint32_t g = div255(((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * na);
    uint32_t b = div255((s & 0xFF) * a + (d & 0xFF) * na);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

static inline uint32_t add(uint32_t s, uint32_t d, uint32_t a) {
    uint32_t r = std::min(255u, ((d >> 16) & 0xFF) + div255(((s >> 16) & 0xFF) * a));
    uint32_t g = std::min(255u, ((d >> 8) & 0xFF) + div255(((s >> 8) & 0xFF) * a));
    uint32_t b = std::min(255u, (d & 0xFF) + div255((s & 0xFF) * a));
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

static inline uint32_t multiply(uint32_t s, uint32_t d) {
    uint32_t r = div255(((s >> 16) & 0xFF) * ((d >> 16) & 0xFF));
    uint32_t g = div255(((s >> 8) & 0xFF) * ((d >> 8) & 0xFF));
    uint32_t b = div255((s & 0xFF) * (d & 0xFF));
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Writes source s (0xAARRGGBB, already tinted) onto *d under blend B.
template <Blend B>
static inline void put(uint32_t* d, uint32_t s, uint32_t a8) {
    if constexpr (B == BLEND_MASK) {
        if (s & 0x80000000u) *d = s | 0xFF000000u;
    } else if constexpr (B == BLEND_SOLID) {
        *d = s | 0xFF000000u;
    } else if constexpr (B == BLEND_ALPHA) {
        uint32_t a = div255((s >> 24) * a8);
        if (a == 255) *d = s | 0xFF000000u;      // what mix gives at full alpha, without reading *d
        else if (a) *d = mix(s, *d, a);
    } else if constexpr (B == BLEND_LIGHT) {
        uint32_t a = div255((s >> 24) * a8);
        if (a) *d = add(s, *d, a);
    } else {
        *d = multiply(s, *d);
    }
}

// Four pixels at once, for the rows of the commonest blends.
typedef uint32_t u4 __attribute__((vector_size(16)));
typedef int32_t i4 __attribute__((vector_size(16)));

static inline u4 splat(uint32_t v) { return (u4){v, v, v, v}; }

// div255 on four lanes at once.
static inline u4 div255_4(u4 t) {
    t += 128;
    return (t + (t >> 8)) >> 8;
}

// Four frame pixels blended with four sources under BLEND_ALPHA, exactly as put<BLEND_ALPHA>
// writes each. Sources are split into channels already (red, green, blue, each 0..255)
// with their alpha a (0..255, the current alpha applied). The frame is opaque everywhere,
// so a weight of 255 gives the source and 0 the frame pixel as they were: no lane needs
// a test.
static inline void alpha_four(u4 r, u4 g, u4 b, u4 a, uint32_t* d) {
    u4 o;
    std::memcpy(&o, d, sizeof o);
    u4 na = 255 - a;
    u4 nr = div255_4(r * a + ((o >> 16) & 0xFFu) * na);
    u4 ng = div255_4(g * a + ((o >> 8) & 0xFFu) * na);
    u4 nb = div255_4(b * a + (o & 0xFFu) * na);
    u4 out = 0xFF000000u | (nr << 16) | (ng << 8) | nb;
    std::memcpy(d, &out, sizeof out);
}

// Runs f.template operator()<B, TINT>() for the blend and tint of one command, so that
// each inner loop is compiled once per blend with no test of the blend per pixel.
template <class F>
static void with_blend(Blend b, bool tinted, F&& f) {
    switch (b) {
    case BLEND_SOLID: tinted ? f.template operator()<BLEND_SOLID, true>() : f.template operator()<BLEND_SOLID, false>(); break;
    case BLEND_ALPHA: tinted ? f.template operator()<BLEND_ALPHA, true>() : f.template operator()<BLEND_ALPHA, false>(); break;
    case BLEND_LIGHT: tinted ? f.template operator()<BLEND_LIGHT, true>() : f.template operator()<BLEND_LIGHT, false>(); break;
    case BLEND_SHADE: tinted ? f.template operator()<BLEND_SHADE, true>() : f.template operator()<BLEND_SHADE, false>(); break;
    default:          tinted ? f.template operator()<BLEND_MASK, true>() : f.template operator()<BLEND_MASK, false>(); break;
    }
}

static Ink ink_of(const DrawCmd& c) {
    float a = std::clamp(c.alpha, 0.0f, 1.0f);
    return Ink{c.r, c.g, c.b, (uint32_t)std::lround(a * 255.0f)};
}

// ---- clip -------------------------------------------------------------------------

static Clip clip_of(const DrawCmd& c) {
    int64_t x1 = (int64_t)c.vx + std::max(c.vw, 0), y1 = (int64_t)c.vy + std::max(c.vh, 0);
    Clip k;
    k.x0 = std::max(c.vx, 0);
    k.y0 = std::max(c.vy, 0);
    k.x1 = (int32_t)std::min<int64_t>(x1, gsoft.w);
    k.y1 = (int32_t)std::min<int64_t>(y1, gsoft.h);
    return k;
}

static bool empty(const Clip& k) { return k.x0 >= k.x1 || k.y0 >= k.y1; }

// Whether a clip is the whole frame: a clear with it leaves nothing of what was before.
static bool whole_frame(const Clip& k) { return k.x0 == 0 && k.y0 == 0 && k.x1 == gsoft.w && k.y1 == gsoft.h; }

// Every pixel a command may write lies in [x0, x1) x [y0, y1): it joins the drawn part.
static void touch(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x0 >= x1 || y0 >= y1) return;
    Clip& d = gsoft.drawn;
    if (empty(d)) { d = Clip{x0, y0, x1, y1}; return; }
    d = Clip{std::min(d.x0, x0), std::min(d.y0, y0), std::max(d.x1, x1), std::max(d.y1, y1)};
}

// First pixel whose centre lies at or after coordinate a, clamped to the int range.
static int32_t first_centre(float a) {
    float f = std::ceil(a - 0.5f);
    return (int32_t)std::clamp(f, -1e9f, 1e9f);
}

// ---- clear, rectangles and lines --------------------------------------------------

static void fill(const Clip& k, uint32_t v) {
    for (int32_t y = k.y0; y < k.y1; y++)
        std::fill_n(&gsoft.frame[(size_t)y * gsoft.w + k.x0], k.x1 - k.x0, v);
}

// A clear of the whole frame in the colour it already has outside the drawn part refills
// that part only: the frame comes out the same, pixel for pixel.
static void run_clear(const DrawCmd& c) {
    Clip k = clip_of(c);
    if (empty(k)) return;
    uint32_t v = 0xFF000000u | ((uint32_t)c.r << 16) | ((uint32_t)c.g << 8) | c.b;
    if (!whole_frame(k)) {
        fill(k, v);
        touch(k.x0, k.y0, k.x1, k.y1);
        return;
    }
    fill(v == gsoft.ground ? gsoft.drawn : k, v);
    gsoft.ground = v;
    gsoft.drawn = Clip{0, 0, 0, 0};
}

// A rectangle covers the pixels whose centres lie inside it. Its source is the colour
// itself at full alpha, so there is nothing left to tint.
static void run_rect(const DrawCmd& c) {
    Clip k = clip_of(c);
    float x = c.x, y = c.y, w = c.x2, h = c.y2;
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    int32_t x0 = std::max(first_centre(x), k.x0), x1 = std::min(first_centre(x + w), k.x1);
    int32_t y0 = std::max(first_centre(y), k.y0), y1 = std::min(first_centre(y + h), k.y1);
    if (x0 >= x1 || y0 >= y1) return;
    touch(x0, y0, x1, y1);
    uint32_t s = 0xFF000000u | ((uint32_t)c.r << 16) | ((uint32_t)c.g << 8) | c.b;
    uint32_t a8 = ink_of(c).a8;
    with_blend(c.blend, false, [&]<Blend B, bool T>() {
        for (int32_t py = y0; py < y1; py++) {
            uint32_t* d = &gsoft.frame[(size_t)py * gsoft.w];
            int32_t px = x0;
            if constexpr (B == BLEND_ALPHA) {   // translucent boxes: four pixels a step
                const u4 r = splat(c.r), g = splat(c.g), b = splat(c.b), a = splat(div255(255 * a8));
                for (; px + 4 <= x1; px += 4) alpha_four(r, g, b, a, d + px);
            }
            for (; px < x1; px++) put<B>(d + px, s, a8);
        }
    });
}

// A one-pixel line through the pixels that contain its points, both ends included:
// one pixel per step along the longer axis.
static void run_line(const DrawCmd& c) {
    Clip k = clip_of(c);
    if (empty(k)) return;
    float fx = std::floor(c.x), fy = std::floor(c.y);
    float dx = c.x2 - c.x, dy = c.y2 - c.y;
    float steps = std::max(std::fabs(std::floor(c.x2) - fx), std::fabs(std::floor(c.y2) - fy));
    if (!(steps < 1e6f)) return;            // far off screen, or not a number
    touch(k.x0, k.y0, k.x1, k.y1);
    int32_t n = (int32_t)steps;
    uint32_t s = 0xFF000000u | ((uint32_t)c.r << 16) | ((uint32_t)c.g << 8) | c.b;
    uint32_t a8 = ink_of(c).a8;
    with_blend(c.blend, false, [&]<Blend B, bool T>() {
        for (int32_t i = 0; i <= n; i++) {
            float t = n ? (float)i / n : 0.0f;
            float px = std::floor(c.x + dx * t), py = std::floor(c.y + dy * t);
            if (px < k.x0 || px >= k.x1 || py < k.y0 || py >= k.y1) continue;
            put<B>(&gsoft.frame[(size_t)py * gsoft.w + (size_t)px], s, a8);
        }
    });
}

// ---- images -----------------------------------------------------------------------

// Narrows [lo, hi) to the steps k for which base + d * k lies in [0, limit); d is -1, 0 or 1.
static void narrow(int32_t base, int32_t d, int32_t limit, int32_t* lo, int32_t* hi) {
    int32_t a, b;
    if (d == 0) { a = 0; b = (base >= 0 && base < limit) ? INT32_MAX : 0; }
    else if (d > 0) { a = -base; b = limit - base; }
    else { a = base - limit + 1; b = base + 1; }
    *lo = std::max(*lo, a);
    *hi = std::min(*hi, b);
}

// Everything one image command needs while it walks its pixels.
struct ImageJob {
    const DrawCmd* c;
    const Image* img;
    Placement p;
    int32_t x0, y0, x1, y1;       // screen pixels to visit, already clipped
    Ink ink;
};

// Four source pixels (R, G, B, A bytes) onto four frame pixels under BLEND_MASK.
static inline void mask_four(u4 s, uint32_t* d) {
    u4 o;
    std::memcpy(&o, d, sizeof o);
    u4 argb = (s & 0xFF00FF00u) | ((s & 0xFFu) << 16) | ((s >> 16) & 0xFFu);
    u4 keep = (u4)((i4)argb >> 31);              // all ones where the alpha's top bit is set
    u4 r = ((argb | 0xFF000000u) & keep) | (o & ~keep);
    std::memcpy(d, &r, sizeof r);
}

// A row of a piece at a quarter turn in the masked blend, the pieces' everyday case:
// four pixels a step, each chosen exactly as put<BLEND_MASK> chooses it (the pixels left
// alone are written back as they were). Upright and half-turned rows read their source
// forward or backward in one load; rows turned a quarter read it a column at a time.
static void mask_row(const uint8_t* src, ptrdiff_t step, uint32_t* d, int32_t n) {
    int32_t i = 0;
    if (step == 4) {
        for (; i + 4 <= n; i += 4, src += 16) {
            u4 s;
            std::memcpy(&s, src, sizeof s);
            mask_four(s, d + i);
        }
    } else if (step == -4) {
        for (; i + 4 <= n; i += 4, src -= 16) {
            u4 s;
            std::memcpy(&s, src - 12, sizeof s);
            mask_four(__builtin_shufflevector(s, s, 3, 2, 1, 0), d + i);
        }
    } else {
        for (; i + 4 <= n; i += 4, src += 4 * step)
            mask_four((u4){load_px(src), load_px(src + step), load_px(src + 2 * step), load_px(src + 3 * step)}, d + i);
    }
    for (; i < n; i++, src += step) put<BLEND_MASK>(d + i, rgba_to_argb(load_px(src)), 255);
}

// Narrows the screen pixels [*lo, *hi) of a masked row to those whose source lies within
// the mask's extent along its line of the image: the masked blend leaves the others alone
// anyway. The source of screen pixel i is (u0 + ci * i, v0 - si * i), a row of the image
// when si is 0 and a column when ci is 0.
static void narrow_to_mask(const Image* img, int32_t u0, int32_t v0, int32_t ci, int32_t si, int32_t* lo,
                           int32_t* hi) {
    const int32_t* rows = img->spans.data();
    const int32_t* cols = rows + 2 * (size_t)img->h;
    int32_t a, b;
    if (si == 0) {
        int32_t f = rows[2 * v0], e = rows[2 * v0 + 1];
        a = ci > 0 ? f - u0 : u0 - e + 1;
        b = ci > 0 ? e - u0 : u0 - f + 1;
    } else {
        int32_t f = cols[2 * u0], e = cols[2 * u0 + 1];
        a = si < 0 ? f - v0 : v0 - e + 1;
        b = si < 0 ? e - v0 : v0 - f + 1;
    }
    *lo = std::max(*lo, a);
    *hi = std::min(*hi, b);
}

// A row of an image at a quarter turn under BLEND_ALPHA (text, shades): four pixels a
// step, source pixels read at a constant stride, each tinted (T) and blended exactly as
// the one-pixel loop does it.
template <bool T>
static void alpha_row(const uint8_t* src, ptrdiff_t step, uint32_t* d, int32_t n, const Ink& k) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4, src += 4 * step) {
        u4 s = {load_px(src), load_px(src + step), load_px(src + 2 * step), load_px(src + 3 * step)};
        u4 r = s & 0xFFu, g = (s >> 8) & 0xFFu, b = (s >> 16) & 0xFFu;   // image bytes R, G, B, A
        if constexpr (T) {
            r = div255_4(r * k.tr);
            g = div255_4(g * k.tg);
            b = div255_4(b * k.tb);
        }
        alpha_four(r, g, b, div255_4((s >> 24) * k.a8), d + i);
    }
    for (; i < n; i++, src += step) {
        uint32_t s = rgba_to_argb(load_px(src));
        if constexpr (T) s = tint(s, k);
        put<BLEND_ALPHA>(d + i, s, k.a8);
    }
}

// A quarter turn at scale 1: along a screen row the source moves by (c, -s) pixels, a
// constant pointer stride, so one map_to_image per row is enough. The step agrees with
// mapping every pixel as long as the placement is in whole or half pixels, as the game's
// pieces are (their arithmetic is exact in float).
static void image_quarter(const ImageJob& j) {
    const int32_t iw = j.img->w, ci = (int32_t)j.p.c, si = (int32_t)j.p.s;
    const ptrdiff_t step = ((ptrdiff_t)ci - (ptrdiff_t)si * iw) * 4;
    const uint8_t* base = j.img->rgba.data();
    const bool spans = j.img->spans.size() == 2 * ((size_t)j.img->w + j.img->h);
    with_blend(j.c->blend, j.ink.tr != 255 || j.ink.tg != 255 || j.ink.tb != 255,
               [&]<Blend B, bool T>() {
        for (int32_t py = j.y0; py < j.y1; py++) {
            float u, v;
            map_to_image(j.p, (float)j.x0 + 0.5f, (float)py + 0.5f, &u, &v);
            int32_t iu = (int32_t)std::floor(u), iv = (int32_t)std::floor(v);
            int32_t lo = 0, hi = j.x1 - j.x0;
            narrow(iu, ci, j.p.w, &lo, &hi);
            narrow(iv, -si, j.p.h, &lo, &hi);
            if (lo >= hi) continue;
            if constexpr (B == BLEND_MASK && !T) {
                if (spans) narrow_to_mask(j.img, j.c->sx + iu, j.c->sy + iv, ci, si, &lo, &hi);
                if (lo >= hi) continue;
            }
            int32_t su = j.c->sx + iu + ci * lo, sv = j.c->sy + iv - si * lo;
            const uint8_t* src = base + ((ptrdiff_t)sv * iw + su) * 4;
            uint32_t* d = &gsoft.frame[(size_t)py * gsoft.w + j.x0 + lo];
            if constexpr (B == BLEND_MASK && !T) {
                mask_row(src, step, d, hi - lo);
                continue;
            }
            if constexpr (B == BLEND_ALPHA) {
                alpha_row<T>(src, step, d, hi - lo, j.ink);
                continue;
            }
            for (int32_t n = hi - lo; n > 0; n--, src += step, d++) {
                uint32_t s = rgba_to_argb(load_px(src));
                if constexpr (T) s = tint(s, j.ink);
                put<B>(d, s, j.ink.a8);
            }
        }
    });
}

// Blends two packed words channel by channel; w is the weight of b, 0..256.
static inline uint32_t lerp_px(uint32_t a, uint32_t b, uint32_t w) {
    uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    uint32_t ga = ((((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    return rb | (ga << 8);
}

// The source pixel under an image point given in 16.16 fixed point, clamped to the
// source rectangle (the walk along a row may drift by a hair at its ends).
static inline uint32_t sample_nearest(const ImageJob& j, int64_t fu, int64_t fv) {
    int64_t u = std::clamp<int64_t>(fu >> 16, 0, j.p.w - 1) + j.c->sx;
    int64_t v = std::clamp<int64_t>(fv >> 16, 0, j.p.h - 1) + j.c->sy;
    return load_px(j.img->rgba.data() + (v * j.img->w + u) * 4);
}

// The four source pixels around an image point in 16.16 fixed point, edges clamped to
// the source rectangle.
static inline uint32_t sample_bilinear(const ImageJob& j, int64_t fu, int64_t fv) {
    fu -= 32768;                                       // centres of source pixels
    fv -= 32768;
    int64_t u0 = fu >> 16, v0 = fv >> 16;
    uint32_t wu = (uint32_t)((fu >> 8) & 0xFF), wv = (uint32_t)((fv >> 8) & 0xFF);
    int64_t ua = std::clamp<int64_t>(u0, 0, j.p.w - 1) + j.c->sx, ub = std::clamp<int64_t>(u0 + 1, 0, j.p.w - 1) + j.c->sx;
    int64_t va = std::clamp<int64_t>(v0, 0, j.p.h - 1) + j.c->sy, vb = std::clamp<int64_t>(v0 + 1, 0, j.p.h - 1) + j.c->sy;
    const uint8_t* base = j.img->rgba.data();
    const int64_t iw = j.img->w;
    uint32_t top = lerp_px(load_px(base + (va * iw + ua) * 4), load_px(base + (va * iw + ub) * 4), wu);
    uint32_t bot = lerp_px(load_px(base + (vb * iw + ua) * 4), load_px(base + (vb * iw + ub) * 4), wu);
    return lerp_px(top, bot, wv);
}

// Narrows [lo, hi) to the steps k for which a + d * k may lie in [0, limit), with a
// pixel to spare on each side.
static void narrow_f(double a, double d, double limit, int32_t* lo, int32_t* hi) {
    if (std::fabs(d) < 1e-9) {
        if (a < -1e-3 || a > limit + 1e-3) *hi = *lo;
        return;
    }
    double k0 = -a / d, k1 = (limit - a) / d;
    if (k0 > k1) std::swap(k0, k1);
    *lo = std::max(*lo, (int32_t)std::max(std::floor(k0) - 1.0, -1e9));
    *hi = std::min(*hi, (int32_t)std::min(std::ceil(k1) + 2.0, 1e9));
}

// Whether screen pixel (px, py) takes an image pixel: its centre mapped exactly as the
// overlap test maps it lands inside the source rectangle.
static inline bool covers(const ImageJob& j, int32_t px, int32_t py, float* u, float* v) {
    map_to_image(j.p, (float)px + 0.5f, (float)py + 0.5f, u, v);
    return *u >= 0.0f && *v >= 0.0f && *u < (float)j.p.w && *v < (float)j.p.h;
}

// Any other placement. Along a screen row the image is a straight run of pixels, so each
// row finds its two ends with the exact test and walks between them in fixed point.
template <bool FILTER>
static void image_general(const ImageJob& j) {
    const double du = j.p.c / j.p.sx, dv = -j.p.s / j.p.sy;     // image step per screen pixel
    const int64_t fdu = std::llround(du * 65536.0), fdv = std::llround(dv * 65536.0);
    with_blend(j.c->blend, j.ink.tr != 255 || j.ink.tg != 255 || j.ink.tb != 255,
               [&]<Blend B, bool T>() {
        for (int32_t py = j.y0; py < j.y1; py++) {
            float u, v;
            map_to_image(j.p, (float)j.x0 + 0.5f, (float)py + 0.5f, &u, &v);
            int32_t lo = 0, hi = j.x1 - j.x0;
            narrow_f(u, du, j.p.w, &lo, &hi);
            narrow_f(v, dv, j.p.h, &lo, &hi);
            while (lo < hi && !covers(j, j.x0 + hi - 1, py, &u, &v)) hi--;
            while (lo < hi && !covers(j, j.x0 + lo, py, &u, &v)) lo++;
            if (lo >= hi) continue;
            int64_t fu = std::llround((double)u * 65536.0), fv = std::llround((double)v * 65536.0);
            uint32_t* d = &gsoft.frame[(size_t)py * gsoft.w + j.x0 + lo];
            for (int32_t n = hi - lo; n > 0; n--, d++, fu += fdu, fv += fdv) {
                uint32_t s = rgba_to_argb(FILTER ? sample_bilinear(j, fu, fv) : sample_nearest(j, fu, fv));
                if constexpr (T) s = tint(s, j.ink);
                put<B>(d, s, j.ink.a8);
            }
        }
    });
}

static bool sane_image_cmd(const DrawCmd& c) {
    const Image* img = c.img;
    if (!img || c.sw <= 0 || c.sh <= 0) return false;
    if (c.sx < 0 || c.sy < 0 || c.sx + c.sw > img->w || c.sy + c.sh > img->h) return false;
    if (img->rgba.size() < (size_t)img->w * img->h * 4) return false;
    // Keeps screen_bounds inside the int range; nothing drawn that far off can show.
    const float far = 1e7f;
    return std::fabs(c.x) < far && std::fabs(c.y) < far && c.scx != 0 && c.scy != 0 &&
           std::fabs(c.scx) < 1e4f && std::fabs(c.scy) < 1e4f;
}

static void run_image(const DrawCmd& c) {
    if (!sane_image_cmd(c)) return;
    Clip k = clip_of(c);
    if (empty(k)) return;
    ImageJob j{&c, c.img, make_placement(c.x, c.y, (float)c.hx, (float)c.hy, c.rot, c.scx, c.scy, c.sw, c.sh),
               0, 0, 0, 0, ink_of(c)};
    screen_bounds(j.p, &j.x0, &j.y0, &j.x1, &j.y1);
    j.x0 = std::max(j.x0, k.x0); j.y0 = std::max(j.y0, k.y0);
    j.x1 = std::min(j.x1, k.x1); j.y1 = std::min(j.y1, k.y1);
    if (j.x0 >= j.x1 || j.y0 >= j.y1) return;
    touch(j.x0, j.y0, j.x1, j.y1);
    bool quarter = j.p.c == 0.0f || j.p.s == 0.0f;     // rot_cs is exact for quarter turns
    bool unit = c.scx == 1.0f && c.scy == 1.0f;
    bool pixel_exact = quarter && std::fabs(c.scx) == 1.0f && std::fabs(c.scy) == 1.0f;
    if (quarter && unit) image_quarter(j);
    else if ((j.img->flags & IMG_FILTER) && !pixel_exact) image_general<true>(j);
    else image_general<false>(j);
}

// ---- the command loop -------------------------------------------------------------

// A masked image command followed later in the list by the very same command draws
// nothing that lasts: the later one writes the same pixels, each with the same value,
// over whatever came between. The table draws a carried piece or group twice (in its
// place and again on top), so the first copy is left out. The images are looked up by
// address in a small open table; only an identical later command hides one.
static void find_hidden(const DrawCmd* cmds, size_t n) {
    gsoft.hidden.assign(n, 0);
    size_t size = 64;
    while (size < 2 * n) size *= 2;
    gsoft.last_of.assign(size, -1);
    for (size_t i = n; i-- > 0;) {
        const DrawCmd& c = cmds[i];
        if (c.kind != CMD_IMAGE || !c.img) continue;
        size_t k = ((uintptr_t)c.img >> 4) * 0x9E3779B97F4A7C15ull >> 20 & (size - 1);
        for (;; k = (k + 1) & (size - 1)) {
            int32_t j = gsoft.last_of[k];
            if (j < 0) {
                gsoft.last_of[k] = (int32_t)i;
                break;
            }
            if (cmds[j].img != c.img) continue;
            if (c.blend == BLEND_MASK && same_cmd(c, cmds[j])) gsoft.hidden[i] = 1;
            gsoft.last_of[k] = (int32_t)i;
            break;
        }
    }
}

// Called by the drawing front when a frame is presented or grabbed.
// Nothing drawn before the last clear of the whole frame can show: the run starts there.
void sw_execute(const DrawCmd* cmds, size_t n) {
    if (gsoft.frame.empty()) return;
    size_t from = 0;
    for (size_t i = n; i-- > 0;)
        if (cmds[i].kind == CMD_CLEAR && whole_frame(clip_of(cmds[i]))) {
            from = i;
            break;
        }
    find_hidden(cmds, n);
    for (size_t i = from; i < n; i++) {
        const DrawCmd& c = cmds[i];
        if (gsoft.hidden[i]) continue;
        switch (c.kind) {
        case CMD_CLEAR: run_clear(c); break;
        case CMD_IMAGE: run_image(c); break;
        case CMD_RECT: run_rect(c); break;
        case CMD_LINE: run_line(c); break;
        }
    }
}
