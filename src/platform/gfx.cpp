// SPDX-License-Identifier: GPL-3.0-or-later
// gfx.cpp — the drawing front: chooses the back-end, keeps the display and the drawing
// state, and records every drawing call of a frame as a DrawCmd with that state folded in.
// The back-end runs the recorded list when the frame is presented or grabbed, so OpenGL
// and the software renderer are handed exactly the same work.
//
// Rectangles and lines are drawn in screen pixels: the front records them with rotation 0
// and scale 1 whatever the current state, so no back-end has to turn them. Images and
// text follow the rotation and scale (text about its top-left corner).
//
// Sections: back-end choice; display; drawing state; the command list; drawing; text;
// grabbing the frame.
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/backend.h"
#include "platform/font_internal.h"
#include "platform/input.h"
#include "platform/window.h"
#include "platform/xform.h"

// ---- back-end choice --------------------------------------------------------------

static Backend g_want = BACKEND_AUTO;        // set by gfx_set_backend, read at every open
static Backend g_used = BACKEND_SOFTWARE;    // the back-end of the open (or last) display
static bool g_ever_opened = false;           // gfx_backend answers g_want until the first open
static Backend g_auto = BACKEND_AUTO;        // what AUTO settled on, once per run

void gfx_set_backend(Backend b) { g_want = b; }

Backend gfx_backend() { return g_ever_opened ? g_used : g_want; }

static bool on_screen(Backend b) { return b == BACKEND_OPENGL || b == BACKEND_SOFTWARE_WINDOW; }

// A graphics device the system could render on with a real GPU. Without one OpenGL can
// only be a software rasteriser, so there is no need to load it to ask its name.
static bool gpu_device_present() {
    for (const char* dev : {"/dev/dri/renderD128", "/dev/dri/card0", "/dev/dri/card1", "/dev/nvidia0"})
        if (access(dev, F_OK) == 0) return true;
    return false;
}

// The back-end to open. AUTO with a display and a GPU device answers OpenGL for now;
// open_display then asks the renderer's name and may settle on the software window.
static Backend resolve_backend() {
    if (g_want != BACKEND_AUTO) return g_want;
    if (g_auto != BACKEND_AUTO) return g_auto;
    if (!gl_available()) return BACKEND_SOFTWARE;
    return gpu_device_present() ? BACKEND_OPENGL : BACKEND_SOFTWARE_WINDOW;
}

// ---- display ----------------------------------------------------------------------

static bool g_open = false;                  // set by open_display, cleared by close_display
static int32_t g_w = 0, g_h = 0;             // the game's frame size
static int32_t g_depth = 0, g_rate = 0;      // of the software display (OpenGL answers its own)

static std::vector<DrawCmd> g_cmds;          // this frame's commands not yet run
static int32_t g_frame_cmds = 0;             // commands recorded since the frame began

static void reset_drawing_state();
static void forget_shown_frame();
static void close_backend();

std::vector<DisplayMode> display_modes() {
    return on_screen(resolve_backend()) ? gl_modes() : sw_modes();
}

// The software display is a CPU frame: it takes any size, and its depth and rate are
// whatever was asked (a window runs at 60 Hz).
static bool open_software(int32_t w, int32_t h, int32_t depth, int32_t rate) {
    if (w > 16384 || h > 16384) return false;
    sw_resize(w, h);
    g_depth = std::max(depth, 0);
    g_rate = (depth == 0 || rate <= 0) ? 60 : rate;
    return true;
}

bool open_display(int32_t w, int32_t h, int32_t depth, int32_t rate) {
    if (w <= 0 || h <= 0) return false;
    Backend b = resolve_backend();
    if (g_open && g_used != b) close_backend();
    forget_shown_frame();
    g_cmds.clear();
    g_frame_cmds = 0;
    bool ok = false;
    if (b == BACKEND_OPENGL) {
        ok = gl_open(w, h, depth, rate);
        if (g_want == BACKEND_AUTO && g_auto == BACKEND_AUTO) {
            // The first open of the run: a software rasteriser behind OpenGL (or none at
            // all) costs more than drawing ourselves, so the software window takes over.
            g_auto = ok && !renderer_is_software(gl_renderer()) ? BACKEND_OPENGL : BACKEND_SOFTWARE_WINDOW;
            if (g_auto != BACKEND_OPENGL) {
                gl_shutdown();
                b = BACKEND_SOFTWARE_WINDOW;
            }
        }
    }
    if (b == BACKEND_SOFTWARE_WINDOW) {
        if (g_want == BACKEND_AUTO) g_auto = BACKEND_SOFTWARE_WINDOW;
        ok = open_software(w, h, depth, rate) && swwin_open(w, h, depth, rate);
    } else if (b == BACKEND_SOFTWARE) {
        ok = open_software(w, h, depth, rate);
    }
    g_used = b;
    g_ever_opened = true;
    g_open = ok;
    g_w = ok ? w : 0;
    g_h = ok ? h : 0;
    reset_drawing_state();
    return ok;
}

// Closing the display ends the window: the next one opens at the frame's size unless
// told otherwise. Only replacing the back-end (open_display) keeps the window's size.
void close_display() {
    close_backend();
    set_window_size(0, 0);
}

static void close_backend() {
    g_cmds.clear();
    g_frame_cmds = 0;
    if (g_open && g_used == BACKEND_OPENGL) gl_close();
    if (g_open && g_used == BACKEND_SOFTWARE_WINDOW) swwin_close();
    g_open = false;
    g_w = g_h = 0;
}

int32_t display_width() { return g_w; }
int32_t display_height() { return g_h; }

int32_t display_depth() {
    if (!g_open) return 0;
    if (g_used == BACKEND_SOFTWARE_WINDOW) return swwin_depth();
    return g_used == BACKEND_OPENGL ? gl_depth() : g_depth;
}

int32_t display_rate() {
    if (!g_open) return 0;
    if (g_used == BACKEND_SOFTWARE_WINDOW) return swwin_rate();
    return g_used == BACKEND_OPENGL ? gl_rate() : g_rate;
}

bool display_is_window() {
    if (g_open && g_used == BACKEND_OPENGL) return gl_is_window();
    if (g_open && g_used == BACKEND_SOFTWARE_WINDOW) return swwin_depth() == 0;
    return g_depth == 0;
}

// Asks for video only where a window could be opened, so the CPU frame alone never
// starts it.
bool desktop_size(int32_t* w, int32_t* h) {
    *w = *h = 0;
    return on_screen(resolve_backend()) && window_desktop_size(w, h);
}

// The title may be set before the display opens; the window takes it when it is made.
void set_window_title(const std::string& title) {
    gl_set_title(title);
    swwin_set_title(title);
}

static void execute(const std::vector<DrawCmd>& cmds) {
    if (cmds.empty() || !g_open) return;
    if (g_used == BACKEND_OPENGL) gl_execute(cmds.data(), cmds.size());
    else sw_execute(cmds.data(), cmds.size());
}

// Runs the commands recorded so far on the back-end, in order.
static void run_pending() {
    execute(g_cmds);
    g_cmds.clear();
}

// Runs the frame's commands inside each damaged rectangle only: every command that
// reaches a rectangle runs with its clip narrowed to it, so each back-end's own clipping
// does the work.
static void run_inside(const std::vector<DrawCmd>& cmds, const std::vector<Rect>& rects) {
    std::vector<Rect> bounds(cmds.size());
    for (size_t i = 0; i < cmds.size(); i++) bounds[i] = cmd_bounds(cmds[i], g_w, g_h);
    std::vector<DrawCmd> part;
    for (const Rect& r : rects) {
        part.clear();
        for (size_t i = 0; i < cmds.size(); i++) {
            const Rect& b = bounds[i];
            if (b.x0 >= r.x1 || r.x0 >= b.x1 || b.y0 >= r.y1 || r.y0 >= b.y1) continue;
            DrawCmd c = cmds[i];
            int32_t x0 = std::max(c.vx, r.x0), y0 = std::max(c.vy, r.y0);
            int32_t x1 = (int32_t)std::min<int64_t>((int64_t)c.vx + c.vw, r.x1);
            int32_t y1 = (int32_t)std::min<int64_t>((int64_t)c.vy + c.vh, r.y1);
            if (x0 >= x1 || y0 >= y1) continue;
            c.vx = x0; c.vy = y0; c.vw = x1 - x0; c.vh = y1 - y0;
            part.push_back(c);
        }
        execute(part);
    }
}

// ---- what changed -------------------------------------------------------------------
// The loop draws a frame for every event, 50 a second even when nothing moves, and one
// for every pointer move. The frame's commands are compared with those of the frame on
// screen (damage.cpp): an equal frame is neither drawn nor shown, and a frame that
// changed in a few places is redrawn and shown in those places only. Anything that may
// change the picture without changing the commands (a reopened display, an exposed
// window, a freed image whose address comes back, a frame partly run early by a grab)
// makes the next frame whole.
static std::vector<DrawCmd> g_shown;          // the commands of the frame on screen
static bool g_shown_valid = false;            // g_shown is what the screen shows
static bool g_frame_partial = false;          // part of this frame already ran (grab, free)
static int32_t g_skipped = 0;                 // frames not shown again, for the tests
static int32_t g_presented = 0;               // frames drawn and shown
static Damage g_last_damage = DAMAGE_WHOLE;   // what the last present did
static std::vector<Rect> g_last_rects;

void gfx_invalidate() { g_shown_valid = false; }

// A new display starts with no frame on it: also a frame left partly run on the old one
// (a grab or a free with nothing presented after it) makes no difference to the next.
static void forget_shown_frame() {
    g_shown.clear();
    g_shown_valid = false;
    g_frame_partial = false;
}
int32_t frames_skipped() { return g_skipped; }
int32_t frames_presented() { return g_presented; }

Damage last_present_damage(std::vector<Rect>* rects) {
    if (rects) *rects = g_last_rects;
    return g_last_damage;
}

static void show(bool vsync) {
    if (g_used == BACKEND_OPENGL) gl_present(vsync);
    else if (g_used == BACKEND_SOFTWARE_WINDOW) swwin_present(g_last_rects, g_last_damage == DAMAGE_WHOLE);
}

void present(bool vsync) {
    g_last_rects.clear();
    g_last_damage = DAMAGE_WHOLE;
    if (g_open && g_shown_valid && !g_frame_partial)
        g_last_damage = frame_damage(g_shown, g_cmds, g_w, g_h, &g_last_rects);
    if (g_last_damage == DAMAGE_NONE) {
        g_skipped++;
    } else if (g_open) {
        if (g_last_damage == DAMAGE_WHOLE) execute(g_cmds);
        else run_inside(g_cmds, g_last_rects);
        show(vsync);
        g_presented++;
    }
    g_shown.swap(g_cmds);
    g_cmds.clear();
    g_shown_valid = g_open && !g_frame_partial;
    g_frame_partial = false;
    g_frame_cmds = 0;
}

// ---- drawing state ----------------------------------------------------------------

// What every drawing call reads; open_display puts it back to these values.
struct DrawState {
    uint8_t r = 255, g = 255, b = 255;
    float alpha = 1.0f;
    Blend blend = BLEND_MASK;
    float rot = 0.0f;
    float scx = 1.0f, scy = 1.0f;
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;  // viewport; the whole display after a reset
    uint8_t cr = 0, cg = 0, cb = 0;          // clear colour
    Font* font = nullptr;                    // nullptr = the built-in font
};
static DrawState g_state;                    // written by the set_ functions below

static void reset_drawing_state() {
    g_state = DrawState{};
    g_state.vw = g_w;
    g_state.vh = g_h;
}

static uint8_t channel(int32_t v) { return (uint8_t)std::clamp(v, 0, 255); }

void set_colour(int32_t r, int32_t g, int32_t b) {
    g_state.r = channel(r); g_state.g = channel(g); g_state.b = channel(b);
}

void get_colour(int32_t* r, int32_t* g, int32_t* b) {
    if (r) *r = g_state.r;
    if (g) *g = g_state.g;
    if (b) *b = g_state.b;
}

void set_alpha(float a) { g_state.alpha = std::isnan(a) ? 1.0f : std::clamp(a, 0.0f, 1.0f); }
float get_alpha() { return g_state.alpha; }

void set_blend(Blend b) {
    if (b >= BLEND_MASK && b <= BLEND_SHADE) g_state.blend = b;
}
Blend get_blend() { return g_state.blend; }

void set_rotation(float degrees) { g_state.rot = std::isfinite(degrees) ? degrees : 0.0f; }
float get_rotation() { return g_state.rot; }

void set_scale(float sx, float sy) { g_state.scx = sx; g_state.scy = sy; }
void get_scale(float* sx, float* sy) {
    if (sx) *sx = g_state.scx;
    if (sy) *sy = g_state.scy;
}

void set_viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    g_state.vx = x; g_state.vy = y;
    g_state.vw = std::max(w, 0); g_state.vh = std::max(h, 0);
}

void set_clear_colour(int32_t r, int32_t g, int32_t b) {
    g_state.cr = channel(r); g_state.cg = channel(g); g_state.cb = channel(b);
}

void set_font(Font* f) { g_state.font = f; }
Font* get_font() { return g_state.font ? g_state.font : builtin_font(); }

void gfx_forget_font(const Font* f) {
    if (g_state.font == f) g_state.font = nullptr;
}

// ---- the command list -------------------------------------------------------------

// A command of the given kind with the drawing state of this moment folded in.
static DrawCmd state_cmd(CmdKind kind) {
    DrawCmd c{};
    c.kind = kind;
    c.rot = g_state.rot;
    c.scx = g_state.scx; c.scy = g_state.scy;
    c.r = g_state.r; c.g = g_state.g; c.b = g_state.b;
    c.alpha = g_state.alpha;
    c.blend = g_state.blend;
    c.vx = g_state.vx; c.vy = g_state.vy; c.vw = g_state.vw; c.vh = g_state.vh;
    return c;
}

static void record(const DrawCmd& c) {
    if (!g_open) return;
    g_cmds.push_back(c);
    g_frame_cmds++;
}

// Called by free_image and free_font before the pixels go: a pending command that draws
// img runs now, while its pixels still exist, and OpenGL gets its texture space back.
void gfx_release_image(const Image* img) {
    if (!img) return;
    for (const DrawCmd& c : g_cmds)
        if (c.img == img) { g_frame_partial = true; run_pending(); break; }
    g_shown_valid = false;
    gl_release_image(img);
    forget_pointer_image(img);
}

int32_t frame_command_count() { return g_frame_cmds; }

// ---- drawing ----------------------------------------------------------------------

void cls() {
    DrawCmd c = state_cmd(CMD_CLEAR);
    c.r = g_state.cr; c.g = g_state.cg; c.b = g_state.cb;
    record(c);
}

// One image command for the source rectangle (sx, sy, sw, sh) of img, with source pixel
// (hx, hy) of that rectangle at (x, y).
static void image_cmd(const Image* img, float x, float y, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                      int32_t hx, int32_t hy) {
    DrawCmd c = state_cmd(CMD_IMAGE);
    c.img = img;
    c.x = x; c.y = y;
    c.sx = sx; c.sy = sy; c.sw = sw; c.sh = sh;
    c.hx = hx; c.hy = hy;
    record(c);
}

void draw_image(const Image* img, float x, float y) {
    if (!img || img->w <= 0 || img->h <= 0) return;
    image_cmd(img, x, y, 0, 0, img->w, img->h, img->hx, img->hy);
}

// The image's handle applies to the rectangle. Only the part of the rectangle inside the
// image is drawn, where it would have been: trimming moves the handle with the pixels.
void draw_image_rect(const Image* img, float x, float y, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    if (!img || sw <= 0 || sh <= 0) return;
    int64_t x0 = sx, y0 = sy, x1 = (int64_t)sx + sw, y1 = (int64_t)sy + sh;
    int64_t cx0 = std::max<int64_t>(x0, 0), cy0 = std::max<int64_t>(y0, 0);
    int64_t cx1 = std::min<int64_t>(x1, img->w), cy1 = std::min<int64_t>(y1, img->h);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    int32_t hx = (int32_t)(img->hx - (cx0 - x0)), hy = (int32_t)(img->hy - (cy0 - y0));
    image_cmd(img, x, y, (int32_t)cx0, (int32_t)cy0, (int32_t)(cx1 - cx0), (int32_t)(cy1 - cy0), hx, hy);
}

void draw_rect(float x, float y, float w, float h) {
    DrawCmd c = state_cmd(CMD_RECT);
    c.x = x; c.y = y; c.x2 = w; c.y2 = h;
    c.rot = 0; c.scx = c.scy = 1;
    record(c);
}

void draw_line(float x1, float y1, float x2, float y2) {
    DrawCmd c = state_cmd(CMD_LINE);
    c.x = x1; c.y = y1; c.x2 = x2; c.y2 = y2;
    c.rot = 0; c.scx = c.scy = 1;
    record(c);
}

// ---- text -------------------------------------------------------------------------

// Each glyph is an image command cut from the font's atlas. Its offset from the text's
// top-left corner is turned and scaled like the glyph itself, so the line stays whole.
void draw_text(const std::string& s, float x, float y) {
    const Font* f = get_font();
    if (!g_open || !f->atlas) return;
    float c, sn;
    rot_cs(g_state.rot, &c, &sn);
    int32_t pen = 0;
    for (size_t i = 0; i < s.size();) {
        const Glyph& g = font_glyph(f, font_next_code(s, &i));
        if (g.w > 0) {
            float dx = (float)(pen + g.bx) * g_state.scx, dy = (float)(f->ascender - g.by) * g_state.scy;
            image_cmd(f->atlas, x + c * dx - sn * dy, y + sn * dx + c * dy, g.x, g.y, g.w, g.h, 0, 0);
        }
        pen += g.adv;
    }
}

int32_t text_width(const std::string& s) {
    const Font* f = get_font();
    int32_t w = 0;
    for (size_t i = 0; i < s.size();) w += font_glyph(f, font_next_code(s, &i)).adv;
    return w;
}

int32_t text_height(const std::string&) { return get_font()->size; }

// ---- grabbing the frame -----------------------------------------------------------

// Runs what is pending first, so the grab holds everything drawn so far. Pixels outside
// the frame come back transparent black.
PixelMap* grab_frame(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!g_open || w <= 0 || h <= 0 || (int64_t)w * h > (int64_t)1 << 28) return nullptr;
    if (!g_cmds.empty()) g_frame_partial = true;
    run_pending();
    PixelMap* pm = new PixelMap;
    if (g_used == BACKEND_OPENGL) {
        gl_grab(x, y, w, h, *pm);
        if (pm->w == w && pm->h == h && pm->rgba.size() == (size_t)w * h * 4) return pm;
    }
    pm->w = w; pm->h = h;
    pm->rgba.assign((size_t)w * h * 4, 0);
    if (g_used == BACKEND_OPENGL) return pm;
    const uint32_t* frame = sw_frame();
    const int64_t fw = sw_width(), fh = sw_height();
    const int64_t c0 = std::clamp<int64_t>(-(int64_t)x, 0, w), c1 = std::clamp<int64_t>(fw - x, 0, w);
    for (int32_t r = 0; r < h; r++) {
        int64_t fy = (int64_t)y + r;
        if (fy < 0 || fy >= fh) continue;
        const int64_t row = fy * fw + x;
        uint8_t* o = &pm->rgba[(size_t)r * w * 4];
        for (int64_t c = c0; c < c1; c++) {
            uint32_t p = frame[row + c];
            uint8_t* q = o + c * 4;
            q[0] = (uint8_t)(p >> 16); q[1] = (uint8_t)(p >> 8); q[2] = (uint8_t)p; q[3] = 255;
        }
    }
    return pm;
}
