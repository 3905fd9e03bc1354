// SPDX-License-Identifier: GPL-3.0-or-later
// cut/cutter.cpp — the puzzle cutter: one picture in, one puzzle folder out.
//
// Sections:
//   1. names, grids and sizes
//   2. the picture: crop to the puzzle's shape, scale by area averaging
//   3. edge shapes: moved corners, one curve per inner edge shared by the two pieces beside it
//   4. rasterising a piece: coverage from 5×5 samples, ownership by the pixel centre
//   5. the bevel and the rim
//   6. the table colour
//   7. writing the folder
//
// Exactness. Each inner edge is flattened once, and both pieces use the very same points;
// no knob comes near another edge (a knob that would is drawn again), so the edges never
// cross and the pieces' outlines partition the picture. A pixel belongs to the one piece whose
// outline holds the pixel's centre: that piece gives it alpha >= 128 and every other
// piece alpha < 128, so pieces drawn in the masked mode tile the picture with no gap and
// no overlap, while the alpha still carries the anti-aliased coverage.
#include "cut/cutter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/gfx.h"

namespace {

const int32_t TARGET_W = 760, TARGET_H = 570;   // the assembled picture, about
const int32_t MIN_CELL = 16;                    // smallest cell side, in pixels
const int32_t SUB = 5;                          // samples per pixel side; the middle one is the centre
const int32_t PNG_LEVEL = 3;

// ---- random numbers: our own, so that a seed gives the same shapes everywhere ------------
struct Rng {
    uint64_t s = 0;
};

uint64_t rng_next(Rng* r) {                     // splitmix64
    uint64_t z = (r->s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double rng_range(Rng* r, double lo, double hi) {
    return lo + (hi - lo) * (double)(rng_next(r) >> 11) * 0x1.0p-53;
}

using PixelMapPtr = std::unique_ptr<PixelMap, void (*)(PixelMap*)>;
PixelMapPtr own(PixelMap* pm) { return PixelMapPtr(pm, free_pixmap); }

}  // namespace

// ---- 1. names, grids and sizes ---------------------------------------------------------

bool valid_puzzle_name(const std::string& name, std::string* error) {
    std::string why;
    if (name.empty()) why = "the puzzle name is empty";
    else if (name.find('/') != std::string::npos) why = "the puzzle name '" + name + "' contains '/'";
    else if (name == "." || name == "..") why = "the puzzle name cannot be '" + name + "'";
    if (why.empty()) return true;
    if (error) *error = why;
    return false;
}

// Scores every grid by how far its count is from n and how far its cells are from square
// (a 4:3 picture cut r × c has cells 4r : 3c); the count weighs twice as much as the shape.
bool choose_grid(int32_t n, int32_t* rows, int32_t* cols) {
    if (n < CUT_MIN_PIECES || n > CUT_MAX_PIECES) return false;
    double best = 1e30;
    for (int32_t r = 1; r <= CUT_MAX_PIECES; r++) {
        for (int32_t c = 1; r * c <= CUT_MAX_PIECES; c++) {
            if (r * c < CUT_MIN_PIECES) continue;
            double count_off = std::fabs(std::log((double)(r * c) / n));
            double shape_off = std::fabs(std::log(4.0 * r / (3.0 * c)));
            double score = count_off + 0.5 * shape_off;
            if (score < best - 1e-9) { best = score; *rows = r; *cols = c; }
        }
    }
    return true;
}

// A cell side is the even number nearest the target share, so that cell centres (and so
// the pieces' x0, y0) are whole pixels; the picture never outgrows the play area.
static int32_t cell_side(int32_t target, int32_t limit, int32_t n) {
    int32_t side = std::max<int32_t>(2, 2 * (int32_t)std::lround(target / (2.0 * n)));
    while (side * n > limit && side > 2) side -= 2;
    return side;
}

void picture_size(int32_t rows, int32_t cols, int32_t* w, int32_t* h) {
    *w = cell_side(TARGET_W, CUT_PLAY_W, cols) * cols;
    *h = cell_side(TARGET_H, CUT_PLAY_H, rows) * rows;
}

namespace {

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The grid the options ask for, checked.
bool options_grid(const CutOptions& opt, int32_t* rows, int32_t* cols, std::string* error) {
    if (opt.rows > 0 || opt.cols > 0) {
        std::string g = std::to_string(opt.rows) + "x" + std::to_string(opt.cols);
        int64_t n = (int64_t)opt.rows * opt.cols;
        if (opt.rows < 1 || opt.cols < 1 || n < CUT_MIN_PIECES || n > CUT_MAX_PIECES)
            return fail(error, "the grid " + g + " gives " + std::to_string(n) +
                               " pieces; a puzzle has 2 to 300 pieces");
        *rows = opt.rows;
        *cols = opt.cols;
    } else if (!choose_grid(opt.pieces, rows, cols)) {
        return fail(error, "the piece count " + std::to_string(opt.pieces) + " is outside 2..300");
    }
    int32_t w, h;
    picture_size(*rows, *cols, &w, &h);
    if (w / *cols < MIN_CELL || h / *rows < MIN_CELL)
        return fail(error, "the grid " + std::to_string(*rows) + "x" + std::to_string(*cols) +
                           " makes pieces narrower than " + std::to_string(MIN_CELL) + " pixels");
    return true;
}

// ---- 2. the picture ----------------------------------------------------------------------

struct Tap {
    int32_t src;
    float w;
};

// One axis of the scaler: the source pixels (and weights) behind each destination pixel,
// for the source span [start, start + span). Shrinking averages the covered area;
// enlarging interpolates linearly between the two nearest pixels.
std::vector<std::vector<Tap>> axis_taps(double start, double span, int32_t src_n, int32_t dst_n) {
    std::vector<std::vector<Tap>> taps(dst_n);
    double scale = span / dst_n;
    auto clampi = [src_n](int32_t k) { return std::clamp<int32_t>(k, 0, src_n - 1); };
    for (int32_t i = 0; i < dst_n; i++) {
        if (scale >= 1.0) {
            double a = start + i * scale, b = a + scale;
            for (int32_t k = (int32_t)std::floor(a); k < (int32_t)std::ceil(b); k++) {
                double part = std::min(b, k + 1.0) - std::max(a, (double)k);
                if (part > 0) taps[i].push_back({clampi(k), (float)(part / scale)});
            }
        } else {
            double p = start + (i + 0.5) * scale - 0.5;
            int32_t k = (int32_t)std::floor(p);
            float f = (float)(p - k);
            taps[i].push_back({clampi(k), 1.0f - f});
            taps[i].push_back({clampi(k + 1), f});
        }
    }
    return taps;
}

// One source row as opaque RGB floats; transparent parts of a PNG show a neutral grey.
void source_row(const PixelMap* src, int32_t y, int32_t x0, int32_t x1, std::vector<float>* out) {
    const uint8_t* p = &src->rgba[((size_t)y * src->w + x0) * 4];
    float* o = out->data() + (size_t)x0 * 3;
    for (int32_t x = x0; x <= x1; x++, p += 4, o += 3) {
        if (p[3] == 255) {
            o[0] = p[0]; o[1] = p[1]; o[2] = p[2];
            continue;
        }
        float a = p[3] / 255.0f;
        for (int32_t ch = 0; ch < 3; ch++) o[ch] = p[ch] * a + 128.0f * (1.0f - a);
    }
}

// Scales the source rectangle (x0, y0, sw, sh), given in fractional source pixels, to an
// opaque w × h pixel map: rows first (only the rows the columns will need), then columns.
PixelMap* scale_area(const PixelMap* src, double x0, double y0, double sw, double sh, int32_t w, int32_t h) {
    std::vector<std::vector<Tap>> tx = axis_taps(x0, sw, src->w, w);
    std::vector<std::vector<Tap>> ty = axis_taps(y0, sh, src->h, h);
    int32_t first = src->h, last = -1, left = src->w, right = -1;
    for (const auto& t : ty)
        for (const Tap& k : t) { first = std::min(first, k.src); last = std::max(last, k.src); }
    for (const auto& t : tx)
        for (const Tap& k : t) { left = std::min(left, k.src); right = std::max(right, k.src); }
    std::vector<float> rows((size_t)(last - first + 1) * w * 3);
    std::vector<float> line((size_t)src->w * 3);
    for (int32_t y = first; y <= last; y++) {
        source_row(src, y, left, right, &line);
        float* out = &rows[(size_t)(y - first) * w * 3];
        for (int32_t i = 0; i < w; i++) {
            float acc[3] = {0, 0, 0};
            for (const Tap& k : tx[i])
                for (int32_t ch = 0; ch < 3; ch++) acc[ch] += line[k.src * 3 + ch] * k.w;
            for (int32_t ch = 0; ch < 3; ch++) out[i * 3 + ch] = acc[ch];
        }
    }
    PixelMap* dst = create_pixmap(w, h);
    for (int32_t j = 0; j < h; j++) {
        for (int32_t i = 0; i < w; i++) {
            float acc[3] = {0, 0, 0};
            for (const Tap& k : ty[j])
                for (int32_t ch = 0; ch < 3; ch++) acc[ch] += rows[((size_t)(k.src - first) * w + i) * 3 + ch] * k.w;
            uint8_t* p = &dst->rgba[((size_t)j * w + i) * 4];
            for (int32_t ch = 0; ch < 3; ch++) p[ch] = (uint8_t)std::clamp(std::lround(acc[ch]), 0l, 255l);
            p[3] = 255;
        }
    }
    return dst;
}

// The largest rectangle of the puzzle's shape about the source's centre, scaled to w × h.
PixelMap* crop_and_scale(const PixelMap* src, int32_t w, int32_t h) {
    double sw = src->w, sh = src->h;
    if (sw * h > sh * w) sw = sh * w / h;
    else sh = sw * h / w;
    return scale_area(src, (src->w - sw) / 2.0, (src->h - sh) / 2.0, sw, sh, w, h);
}

// ---- 3. edge shapes ------------------------------------------------------------------------

struct Pt {
    double x, y;
};
using Path = std::vector<Pt>;       // flattened edge, from its start point to its end point

void flatten_cubic(Pt p0, Pt c1, Pt c2, Pt p1, Path* out) {
    auto dist = [](Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); };
    double len = dist(p0, c1) + dist(c1, c2) + dist(c2, p1);
    int32_t n = std::clamp<int32_t>((int32_t)std::ceil(len / 1.5), 3, 48);
    for (int32_t i = 1; i <= n; i++) {
        double t = (double)i / n, s = 1.0 - t;
        double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        out->push_back({a * p0.x + b * c1.x + c * c2.x + d * p1.x, a * p0.y + b * c1.y + c * c2.y + d * p1.y});
    }
}

// The knob of one inner edge, in the edge's own frame: t runs along the chord between
// the edge's two corners (0..len), h is the height towards the side the knob sticks out
// to. Sizes scale with u, the shorter cell side, so knobs of crossing edges keep apart
// however long the cell is.
struct TabShape {
    double c, nb, nw, hw, nh, hh, th, skew, wob1, wob2, bow1, bow2;
};

// The ranges are wide, so that two pieces with the same pattern of knobs and holes are
// still told apart by shape. `calm` (0..1) narrows every range towards a plain knob in
// the middle of a straight edge: the redraws of a knob that came too close to another
// grow calmer one by one.
TabShape random_tab(Rng* rng, double len, double u, double calm) {
    double wild = 1.0 - calm;
    auto vary = [&](double mid, double spread) { return mid + wild * rng_range(rng, -spread, spread); };
    double k = vary(1.0, 0.16) * u;                         // the knob's size
    TabShape s;
    s.c = vary(0.5, 0.13) * len;                            // where along the edge
    s.nw = vary(0.085, 0.015) * k;                          // neck, half its narrowest width
    s.nb = s.nw + vary(0.035, 0.012) * k;                   // where the neck leaves the edge
    s.hw = std::max(vary(0.14, 0.025) * k, s.nw + 0.035 * k);   // head, half its widest width
    s.nh = vary(0.06, 0.018) * k;                           // height of the narrowest neck
    s.hh = s.nh + vary(0.085, 0.02) * k;                    // height of the widest head
    s.th = s.hh + vary(0.12, 0.02) * k;                     // height of the top: a round head
    s.skew = vary(0.0, 0.055) * k;                          // the head leans to one side
    s.wob1 = vary(0.0, 0.015) * u;                          // the shoulders are not ruler-straight
    s.wob2 = vary(0.0, 0.015) * u;
    s.bow1 = vary(0.0, 0.03) * u;                           // the whole edge bends gently,
    s.bow2 = vary(0.0, 0.015) * u;                          // in one arc or a slight S
    return s;
}

// The knob as eight cubic pieces in the edge frame: shoulder, neck, head side, top,
// and the same back down. Tangents match at every joint, so the outline is smooth.
std::vector<Pt> tab_controls(const TabShape& s, double len) {
    Pt b1 = {s.c - s.nb, 0}, n1 = {s.c - s.nw + 0.3 * s.skew, s.nh}, h1 = {s.c - s.hw + s.skew, s.hh};
    Pt top = {s.c + s.skew, s.th};
    Pt h2 = {s.c + s.hw + s.skew, s.hh}, n2 = {s.c + s.nw + 0.3 * s.skew, s.nh}, b2 = {s.c + s.nb, 0};
    double neck_in = 0.8 * (s.nb - s.nw), neck_up = 0.5 * s.nh, flare = 0.5 * (s.hh - s.nh);
    double round_up = 0.55 * (s.th - s.hh), round_l = 0.55 * (top.x - h1.x), round_r = 0.55 * (h2.x - top.x);
    return {
        {0, 0}, {0.35 * b1.x, s.wob1}, {0.7 * b1.x, 0}, b1,
        {b1.x + neck_in, 0}, {n1.x, n1.y - neck_up}, n1,
        {n1.x, n1.y + flare}, {h1.x, h1.y - flare}, h1,
        {h1.x, h1.y + round_up}, {top.x - round_l, top.y}, top,
        {top.x + round_r, top.y}, {h2.x, h2.y + round_up}, h2,
        {h2.x, h2.y - flare}, {n2.x, n2.y + flare}, n2,
        {n2.x, n2.y - neck_up}, {b2.x - neck_in, 0}, b2,
        {b2.x + 0.3 * (len - b2.x), 0}, {len - 0.35 * (len - b2.x), s.wob2}, {len, 0},
    };
}

// Points along a path no more than a pixel apart, for the distance checks between edges.
Path densify(const Path& p, size_t from, size_t to) {
    Path out;
    for (size_t i = from; i + 1 < to; i++) {
        int32_t n = std::max<int32_t>(1, (int32_t)std::ceil(std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y)));
        for (int32_t k = 0; k < n; k++)
            out.push_back({p[i].x + (p[i + 1].x - p[i].x) * k / n, p[i].y + (p[i + 1].y - p[i].y) * k / n});
    }
    if (to > from) out.push_back(p[to - 1]);
    return out;
}

// One edge of the grid: its flattened path, and for the checks its points a pixel
// apart, the knob's part of them and that part's box. `side` is the knob's direction
// (the normal's sign across the edge); border edges have no knob.
struct Edge {
    Path path, probe, knob;
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int8_t side = 0;
    bool made = false;
};

Edge straight_edge(Pt a, Pt b) {
    Edge e;
    e.path = {a, b};
    e.probe = densify(e.path, 0, 2);
    e.made = true;
    return e;
}

// One inner edge from corner a to corner b, its knob to the left or the right of the
// direction of travel. Knob and shoulders are drawn on the chord and then bent by the
// edge's gentle curve. The end points are set exactly, so every edge meeting at a grid
// corner meets in the very same point.
Edge make_edge(Pt a, Pt b, double u, double calm, Rng* rng) {
    double len = std::hypot(b.x - a.x, b.y - a.y);
    Pt d = {(b.x - a.x) / len, (b.y - a.y) / len};
    double side = (rng_next(rng) & 1) ? 1.0 : -1.0;
    Pt nrm = {d.y * side, -d.x * side};
    TabShape s = random_tab(rng, len, u, calm);
    std::vector<Pt> local = tab_controls(s, len);
    Path flat = {local[0]};
    size_t k0 = 0, k1 = 0;
    for (size_t i = 0; i + 3 < local.size(); i += 3) {
        if (i == 3) k0 = flat.size() - 1;                       // the knob: all but the shoulders
        flatten_cubic(local[i], local[i + 1], local[i + 2], local[i + 3], &flat);
        if (i + 7 == local.size()) k1 = flat.size();
    }
    const double pi = 3.14159265358979323846;
    Edge e;
    for (const Pt& p : flat) {
        double t = p.x / len, h = p.y + s.bow1 * std::sin(pi * t) + s.bow2 * std::sin(2 * pi * t);
        e.path.push_back({a.x + d.x * p.x + nrm.x * h, a.y + d.y * p.x + nrm.y * h});
    }
    e.path.front() = a;
    e.path.back() = b;
    e.probe = densify(e.path, 0, e.path.size());
    e.knob = densify(e.path, k0, k1);
    e.x0 = e.x1 = e.knob[0].x;
    e.y0 = e.y1 = e.knob[0].y;
    for (const Pt& p : e.knob) {
        e.x0 = std::min(e.x0, p.x); e.x1 = std::max(e.x1, p.x);
        e.y0 = std::min(e.y0, p.y); e.y1 = std::max(e.y1, p.y);
    }
    double across = std::fabs(nrm.x) > std::fabs(nrm.y) ? nrm.x : nrm.y;
    e.side = across > 0 ? 1 : -1;
    e.made = true;
    return e;
}

// Whether a's knob comes within `clear` of any point of b.
bool knob_near(const Edge& a, const Edge& b, double clear) {
    if (a.knob.empty()) return false;
    for (const Pt& q : b.probe) {
        if (q.x < a.x0 - clear || q.x > a.x1 + clear || q.y < a.y0 - clear || q.y > a.y1 + clear) continue;
        for (const Pt& p : a.knob)
            if ((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) < clear * clear) return true;
    }
    return false;
}

// Every edge of the grid, between corners moved at random. Horizontal edge (r, c) runs
// left to right above row r under column c (r = 0..rows); vertical edge (r, c) runs top
// to bottom left of column c beside row r (c = 0..cols). Border edges are straight.
struct Cuts {
    int32_t rows = 0, cols = 0, cw = 0, ch = 0;
    std::vector<Pt> corner;                 // (rows + 1) × (cols + 1), row by row
    std::vector<Edge> hedge, vedge;
    Pt at(int32_t r, int32_t c) const { return corner[(size_t)r * (cols + 1) + c]; }
    Edge& hx(int32_t r, int32_t c) { return hedge[(size_t)r * cols + c]; }
    Edge& vx(int32_t r, int32_t c) { return vedge[(size_t)r * (cols + 1) + c]; }
    const Path& h(int32_t r, int32_t c) const { return hedge[(size_t)r * cols + c].path; }
    const Path& v(int32_t r, int32_t c) const { return vedge[(size_t)r * (cols + 1) + c].path; }
};

// Inner corners move up to a tenth of a cell each way, so that no cut runs straight
// across the puzzle; corners on the border slide along it; the picture's own corners stay.
void move_corners(Cuts* k, Rng* rng) {
    const double jitter = 0.1;
    for (int32_t r = 0; r <= k->rows; r++) {
        for (int32_t c = 0; c <= k->cols; c++) {
            Pt p = {(double)c * k->cw, (double)r * k->ch};
            if (c > 0 && c < k->cols) p.x += rng_range(rng, -jitter, jitter) * k->cw;
            if (r > 0 && r < k->rows) p.y += rng_range(rng, -jitter, jitter) * k->ch;
            k->corner.push_back(p);
        }
    }
}

// An inner edge drawn until its knob keeps clear of every edge already drawn around the
// two cells it separates, and their knobs keep clear of it; each redraw is calmer, and
// the last is a plain knob in the middle, which is kept whatever happens.
void draw_inner_edge(Edge* e, Pt a, Pt b, const std::vector<const Edge*>& around, double u, Rng* rng) {
    const int32_t tries = 12;
    double clear = std::max(2.5, 0.07 * u);
    for (int32_t t = 0; t < tries; t++) {
        *e = make_edge(a, b, u, (double)t / (tries - 1), rng);
        bool near = false;
        for (const Edge* o : around)
            if (o->made && (knob_near(*e, *o, clear) || knob_near(*o, *e, clear))) { near = true; break; }
        if (!near) return;
    }
}

Cuts make_cuts(int32_t rows, int32_t cols, int32_t cw, int32_t ch, uint32_t seed) {
    Cuts k;
    k.rows = rows; k.cols = cols; k.cw = cw; k.ch = ch;
    Rng rng;
    rng.s = ((uint64_t)seed << 32) ^ ((uint64_t)rows << 16) ^ (uint64_t)cols ^ 0x5EED0F0ECE5ull;
    double u = std::min(cw, ch);
    move_corners(&k, &rng);
    k.hedge.resize((size_t)(rows + 1) * cols);
    k.vedge.resize((size_t)rows * (cols + 1));
    for (int32_t c = 0; c < cols; c++)
        for (int32_t r : {0, rows}) k.hx(r, c) = straight_edge(k.at(r, c), k.at(r, c + 1));
    for (int32_t r = 0; r < rows; r++)
        for (int32_t c : {0, cols}) k.vx(r, c) = straight_edge(k.at(r, c), k.at(r + 1, c));
    // Each inner edge is checked against the other edges of the two cells beside it.
    for (int32_t r = 1; r < rows; r++)
        for (int32_t c = 0; c < cols; c++)
            draw_inner_edge(&k.hx(r, c), k.at(r, c), k.at(r, c + 1),
                            {&k.hx(r - 1, c), &k.hx(r + 1, c), &k.vx(r - 1, c), &k.vx(r - 1, c + 1), &k.vx(r, c), &k.vx(r, c + 1)},
                            u, &rng);
    for (int32_t r = 0; r < rows; r++)
        for (int32_t c = 1; c < cols; c++)
            draw_inner_edge(&k.vx(r, c), k.at(r, c), k.at(r + 1, c),
                            {&k.vx(r, c - 1), &k.vx(r, c + 1), &k.hx(r, c - 1), &k.hx(r + 1, c - 1), &k.hx(r, c), &k.hx(r + 1, c)},
                            u, &rng);
    return k;
}

// The closed outline of piece (r, c), clockwise on screen: top, right, bottom, left.
Path piece_outline(const Cuts& k, int32_t r, int32_t c) {
    Path out;
    auto add = [&out](const Path& p, bool reversed) {
        for (size_t i = 0; i + 1 < p.size(); i++) out.push_back(reversed ? p[p.size() - 1 - i] : p[i]);
    };
    add(k.h(r, c), false);
    add(k.v(r, c + 1), false);
    add(k.h(r + 1, c), true);
    add(k.v(r, c), true);
    return out;
}

// ---- 4. rasterising a piece ------------------------------------------------------------------

// A segment with its ends ordered by y, so that the two pieces sharing it compute the very
// same crossing for the same scan line.
struct Seg {
    double x1, y1, x2, y2;
};

std::vector<Seg> outline_segments(const Path& p) {
    std::vector<Seg> segs;
    for (size_t i = 0; i < p.size(); i++) {
        Pt a = p[i], b = p[(i + 1) % p.size()];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        segs.push_back({a.x, a.y, b.x, b.y});
    }
    return segs;
}

// A piece image: its top-left corner in picture pixels, its size, and per pixel the
// number of covered samples (0..SUB²) and whether the pixel's centre is inside.
struct Raster {
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<uint8_t> cover, centre;
};

// Image bounds: the cell grown by the same margin on both sides (so the cell's centre is
// the image's centre), just enough to hold the knobs.
void raster_bounds(const Path& outline, int32_t cx, int32_t cy, int32_t cw, int32_t ch, Raster* ras) {
    double minx = cx, maxx = cx + cw, miny = cy, maxy = cy + ch;
    for (const Pt& p : outline) {
        minx = std::min(minx, p.x); maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y); maxy = std::max(maxy, p.y);
    }
    int32_t mx = std::max<int32_t>(cx - (int32_t)std::floor(minx), (int32_t)std::ceil(maxx) - (cx + cw));
    int32_t my = std::max<int32_t>(cy - (int32_t)std::floor(miny), (int32_t)std::ceil(maxy) - (cy + ch));
    ras->x0 = cx - mx; ras->y0 = cy - my;
    ras->w = cw + 2 * mx; ras->h = ch + 2 * my;
}

// Samples sit at ((g + 0.5) / SUB, (G + 0.5) / SUB) for whole g, G in picture space. A
// sample is inside when it lies in [x_2i, x_2i+1) of the sorted crossings of its scan line.
void rasterise(const Path& outline, Raster* ras) {
    std::vector<Seg> segs = outline_segments(outline);
    ras->cover.assign((size_t)ras->w * ras->h, 0);
    ras->centre.assign((size_t)ras->w * ras->h, 0);
    // The segments each pixel row meets, so that a scan line looks at a few, not all.
    std::vector<std::vector<const Seg*>> by_row(ras->h);
    for (const Seg& s : segs) {
        int32_t j0 = std::max(0, (int32_t)std::floor(s.y1) - ras->y0);
        int32_t j1 = std::min(ras->h - 1, (int32_t)std::floor(s.y2) - ras->y0);
        for (int32_t j = j0; j <= j1; j++) by_row[j].push_back(&s);
    }
    std::vector<double> xs;
    int64_t gmin = (int64_t)ras->x0 * SUB, gmax = (int64_t)(ras->x0 + ras->w) * SUB;
    for (int32_t j = 0; j < ras->h; j++) {
        for (int32_t sub = 0; sub < SUB; sub++) {
            double y = ((int64_t)(ras->y0 + j) * SUB + sub + 0.5) / SUB;
            xs.clear();
            for (const Seg* s : by_row[j])
                if (s->y1 <= y && y < s->y2) xs.push_back(s->x1 + (y - s->y1) * (s->x2 - s->x1) / (s->y2 - s->y1));
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                int64_t g0 = std::max(gmin, (int64_t)std::ceil(SUB * xs[i] - 0.5));
                int64_t g1 = std::min(gmax, (int64_t)std::ceil(SUB * xs[i + 1] - 0.5));
                for (int64_t g = g0; g < g1; g++) {
                    size_t px = (size_t)j * ras->w + (size_t)(g / SUB - ras->x0);
                    ras->cover[px]++;
                    if (sub == SUB / 2 && g % SUB == SUB / 2) ras->centre[px] = 1;
                }
            }
        }
    }
}

// Coverage as alpha, pulled to the right side of one half by the centre's owner.
uint8_t raster_alpha(const Raster& ras, size_t i) {
    int32_t a = (ras.cover[i] * 255 + SUB * SUB / 2) / (SUB * SUB);
    return (uint8_t)(ras.centre[i] ? std::max(a, 128) : std::min(a, 127));
}

// ---- 5. the bevel and the rim ----------------------------------------------------------------------

// Box blur along rows or columns; values outside the image count as 0.
void box_blur(std::vector<int32_t>* v, int32_t w, int32_t h, int32_t radius, bool along_rows) {
    std::vector<int32_t> src = *v;
    int32_t n = along_rows ? w : h, lines = along_rows ? h : w;
    size_t step = along_rows ? 1 : (size_t)w, line_step = along_rows ? (size_t)w : 1;
    for (int32_t l = 0; l < lines; l++) {
        for (int32_t i = 0; i < n; i++) {
            int32_t sum = 0;
            for (int32_t k = std::max(0, i - radius); k <= std::min(n - 1, i + radius); k++)
                sum += src[l * line_step + k * step];
            (*v)[l * line_step + i * step] = sum;
        }
    }
}

// Light falls from the top-left: where the blurred shape rises towards the bottom-right
// (the top and left rims) the picture is lightened, where it falls it is darkened. Deep
// inside, the blurred shape is flat, so the picture there is left exactly as it is. The
// rim is about 2 × radius + 1 pixels wide: narrower on small pieces.
void apply_bevel(PixelMap* pm, int32_t radius) {
    int32_t w = pm->w, h = pm->h;
    std::vector<int32_t> b((size_t)w * h);
    for (size_t i = 0; i < b.size(); i++) b[i] = pm->rgba[i * 4 + 3];
    for (int32_t pass = 0; pass < 2; pass++) {
        box_blur(&b, w, h, radius, true);
        box_blur(&b, w, h, radius, false);
    }
    auto at = [&](int32_t x, int32_t y) { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : b[(size_t)y * w + x]; };
    // The steepest slope, across a straight edge, lightens or darkens by `strength`.
    int32_t box = 2 * radius + 1;
    const double steepest = 255.0 * box * box * (4 * radius + 1), strength = 0.32;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            uint8_t* p = &pm->rgba[((size_t)y * w + x) * 4];
            int32_t slope = (at(x + 1, y) - at(x - 1, y)) + (at(x, y + 1) - at(x, y - 1));
            if (p[3] == 0 || slope == 0) continue;
            double l = std::clamp(slope / steepest * strength, -0.5, 0.5);
            for (int32_t ch = 0; ch < 3; ch++)
                p[ch] = (uint8_t)std::lround(l > 0 ? p[ch] + (255 - p[ch]) * l : p[ch] * (1.0 + l));
        }
    }
}

// The smallest alpha within `radius` of each pixel (a square), outside the image 0.
std::vector<int32_t> min_alpha(const PixelMap* pm, int32_t radius) {
    int32_t w = pm->w, h = pm->h;
    std::vector<int32_t> across((size_t)w * h), out((size_t)w * h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            int32_t m = 255;
            for (int32_t k = x - radius; k <= x + radius; k++)
                m = std::min<int32_t>(m, (k < 0 || k >= w) ? 0 : pm->rgba[((size_t)y * w + k) * 4 + 3]);
            across[(size_t)y * w + x] = m;
        }
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            int32_t m = 255;
            for (int32_t k = y - radius; k <= y + radius; k++)
                m = std::min<int32_t>(m, (k < 0 || k >= h) ? 0 : across[(size_t)k * w + x]);
            out[(size_t)y * w + x] = m;
        }
    return out;
}

// A thin rim along the cut, over the bevel: the pixels on the cut are darkened and the
// ones just inside them lightened a little, like the edge of a cut card. The dark line
// keeps a piece's outline against the picture it lies on and against a light table, the
// light one against a dark table. Pixels three or more away from the cut are untouched.
void apply_rim(PixelMap* pm) {
    std::vector<int32_t> near = min_alpha(pm, 1), next = min_alpha(pm, 2);
    for (size_t i = 0; i < near.size(); i++) {
        uint8_t* p = &pm->rgba[i * 4];
        if (p[3] == 0 || next[i] == 255) continue;
        double outer = (255 - near[i]) / 255.0, inner = (255 - next[i]) / 255.0;
        if (near[i] < 255) {
            double dark = 0.22 * outer + 0.18 * inner;
            for (int32_t ch = 0; ch < 3; ch++) p[ch] = (uint8_t)std::lround(p[ch] * (1.0 - dark));
        } else {
            double light = 0.2 * inner;
            for (int32_t ch = 0; ch < 3; ch++) p[ch] = (uint8_t)std::lround(p[ch] + (255 - p[ch]) * light);
        }
    }
}

// Small pieces get a narrower rim, so that the picture still shows through.
int32_t bevel_radius(int32_t cw, int32_t ch) { return std::min(cw, ch) < 56 ? 1 : 2; }

// A piece image: the picture where the piece is, transparent black elsewhere, bevelled
// and rimmed.
PixelMap* piece_image(const PixelMap* pic, const Raster& ras, int32_t bevel_radius) {
    PixelMap* pm = create_pixmap(ras.w, ras.h);
    for (int32_t j = 0; j < ras.h; j++) {
        for (int32_t i = 0; i < ras.w; i++) {
            size_t k = (size_t)j * ras.w + i;
            uint8_t a = raster_alpha(ras, k);
            if (a == 0) continue;
            const uint8_t* s = &pic->rgba[((size_t)(ras.y0 + j) * pic->w + (ras.x0 + i)) * 4];
            uint8_t* d = &pm->rgba[k * 4];
            d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = a;
        }
    }
    apply_bevel(pm, bevel_radius);
    apply_rim(pm);
    return pm;
}

// ---- 6. the table colour ---------------------------------------------------------------------

// The picture's average hue, its saturation damped, at about half the picture's
// brightness: a calm table that sets the pieces off and is never pure black.
void table_colour(const PixelMap* pic, int32_t rgb[3]) {
    double sum[3] = {0, 0, 0};
    size_t n = (size_t)pic->w * pic->h;
    for (size_t i = 0; i < n; i++)
        for (int32_t ch = 0; ch < 3; ch++) sum[ch] += pic->rgba[i * 4 + ch];
    double m[3];
    for (int32_t ch = 0; ch < 3; ch++) m[ch] = sum[ch] / n / 255.0;
    double hi = std::max({m[0], m[1], m[2]}), lo = std::min({m[0], m[1], m[2]});
    double sat = hi > 0 ? (hi - lo) / hi : 0, keep = std::min(0.45, 0.6 * sat);
    double c[3];
    for (int32_t ch = 0; ch < 3; ch++) {
        double pure = hi > lo ? (m[ch] - lo) / (hi - lo) : 1.0;       // hue at full saturation
        c[ch] = 1.0 - keep * (1.0 - pure);
    }
    double luma = 0.299 * m[0] + 0.587 * m[1] + 0.114 * m[2];
    double target = std::clamp(0.5 * luma, 0.05, 0.32);
    double c_luma = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
    for (int32_t ch = 0; ch < 3; ch++)
        rgb[ch] = std::clamp<int32_t>((int32_t)std::lround(255.0 * c[ch] * target / c_luma), 8, 255);
}

// ---- 7. writing the folder ---------------------------------------------------------------------

struct Puzzle {
    int32_t rows = 0, cols = 0, w = 0, h = 0;
    PixelMapPtr pic = own(nullptr);
};

// Modes of what the cutter makes, whatever the umask: a puzzle anyone may play, only its
// maker may change. The folder being cut is the maker's alone (0700) until it is whole.
const uint32_t PUZZLE_DIR_MODE = 0755, PUZZLE_FILE_MODE = 0644;

// A new file in the folder being cut: encoded in memory, then written where nothing was.
bool put_png(const PixelMap* pm, int32_t dir, const std::string& name) {
    std::vector<uint8_t> bytes;
    return encode_png(pm, PNG_LEVEL, &bytes) && write_new_file_at(dir, name, bytes.data(), bytes.size(), PUZZLE_FILE_MODE);
}

// Every piece into the opened folder dir (named path), then pieces.txt and tn.png.
bool write_puzzle(const CutOptions& opt, const Puzzle& pz, int32_t dir, const std::string& path, std::string* error) {
    int32_t cw = pz.w / pz.cols, ch = pz.h / pz.rows;
    int32_t left = (CUT_PLAY_W - pz.w) / 2, top = (CUT_PLAY_H - pz.h) / 2;
    Cuts cuts = make_cuts(pz.rows, pz.cols, cw, ch, opt.seed);
    std::vector<std::string> lines = {std::to_string(pz.rows), std::to_string(pz.cols),
                                      std::to_string(pz.w), std::to_string(pz.h)};
    int32_t total = pz.rows * pz.cols;
    for (int32_t r = 0; r < pz.rows; r++) {
        for (int32_t c = 0; c < pz.cols; c++) {
            Path outline = piece_outline(cuts, r, c);
            Raster ras;
            raster_bounds(outline, c * cw, r * ch, cw, ch, &ras);
            rasterise(outline, &ras);
            PixelMapPtr img = own(piece_image(pz.pic.get(), ras, bevel_radius(cw, ch)));
            int32_t n = r * pz.cols + c + 1;
            std::string name = std::to_string(n) + ".png";
            if (!put_png(img.get(), dir, name)) return fail(error, "cannot write " + path + "/" + name);
            lines.push_back(std::to_string(left + c * cw + cw / 2));
            lines.push_back(std::to_string(top + r * ch + ch / 2));
            if (opt.progress) opt.progress(n, total);
            if (opt.cancel && opt.cancel->load()) return fail(error, "the cut was cancelled");
        }
    }
    int32_t rgb[3];
    table_colour(pz.pic.get(), rgb);
    for (int32_t ch3 : rgb) lines.push_back(std::to_string(ch3));
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    if (!write_new_file_at(dir, "pieces.txt", text.data(), text.size(), PUZZLE_FILE_MODE))
        return fail(error, "cannot write " + path + "/pieces.txt");
    PixelMapPtr tn = own(scale_area(pz.pic.get(), 0, 0, pz.w, pz.h, CUT_THUMB_W, CUT_THUMB_H));
    if (!put_png(tn.get(), dir, "tn.png")) return fail(error, "cannot write " + path + "/tn.png");
    return true;
}

// The source picture, from the options or from its file, checked.
bool read_source(const CutOptions& opt, PixelMapPtr* holder, const PixelMap** src, std::string* error) {
    if (opt.source) {
        *src = opt.source;
    } else {
        *holder = own(load_picture(opt.picture));
        if (!*holder)
            return fail(error, "cannot read the picture " + opt.picture +
                               (file_readable(opt.picture) ? ": it is not a PNG or JPEG file, or it is damaged"
                                                           : ": there is no such file"));
        *src = holder->get();
    }
    if ((*src)->w < CUT_MIN_PICTURE || (*src)->h < CUT_MIN_PICTURE)
        return fail(error, "the picture " + opt.picture + " is too small (" + std::to_string((*src)->w) + "x" +
                           std::to_string((*src)->h) + "); it needs at least " + std::to_string(CUT_MIN_PICTURE) +
                           " pixels each way");
    return true;
}

}  // namespace

PixelMap* scale_picture(const PixelMap* src, int32_t w, int32_t h) { return crop_and_scale(src, w, h); }

void cut_shape(int32_t rows, int32_t cols, uint32_t seed, CutShape* out) {
    int32_t w, h;
    picture_size(rows, cols, &w, &h);
    Cuts k = make_cuts(rows, cols, w / cols, h / rows, seed);
    *out = CutShape();
    out->rows = rows; out->cols = cols; out->cw = k.cw; out->ch = k.ch;
    for (const Pt& p : k.corner) { out->x.push_back(p.x); out->y.push_back(p.y); }
    for (const Edge& e : k.hedge) out->hknob.push_back(e.side);
    for (const Edge& e : k.vedge) out->vknob.push_back(e.side);
}

bool cut_puzzle(const CutOptions& opt, std::string* error) {
    Puzzle pz;
    if (!valid_puzzle_name(opt.name, error)) return false;
    if (!options_grid(opt, &pz.rows, &pz.cols, error)) return false;
    std::string parent = opt.out_dir.empty() ? "." : opt.out_dir;
    std::string target = parent + "/" + opt.name;
    if (!is_dir(parent)) return fail(error, "the output folder " + parent + " does not exist");
    // Another user who can write in the folder could put a link or a folder of their own
    // where the cut is about to write.
    if (!own_closed_dir(parent))
        return fail(error, "the folder " + parent + " is not yours, or other users can write in it; the cutter " +
                           "writes only into a folder of yours");
    if (is_dir(target) || file_readable(target)) return fail(error, target + " already exists");
    PixelMapPtr holder = own(nullptr);
    const PixelMap* src = nullptr;
    if (!read_source(opt, &holder, &src, error)) return false;

    picture_size(pz.rows, pz.cols, &pz.w, &pz.h);
    pz.pic = own(crop_and_scale(src, pz.w, pz.h));
    holder.reset();

    // Everything goes into a hidden sibling, made anew for this cut, each file created where
    // nothing was; only a complete puzzle is opened to others and gets its name.
    std::string temp = parent + "/." + opt.name + ".cutting";
    delete_tree(temp);                  // a cut that was killed; links are removed, not followed
    int32_t dir = make_fresh_dir(temp);
    if (dir < 0) return fail(error, "cannot create " + temp);
    std::string why;
    bool ok = write_puzzle(opt, pz, dir, temp, &why);
    if (ok && !set_dir_mode(dir, PUZZLE_DIR_MODE)) { ok = false; why = "cannot open " + temp + " to other users"; }
    close_dir_handle(dir);
    if (ok && !rename_path(temp, target)) { ok = false; why = "cannot rename " + temp + " to " + target; }
    if (!ok) { delete_tree(temp); return fail(error, why); }
    return true;
}
