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
// Sections: the record; back-end choice; display; drawing state; the command list;
// drawing; grabbing the frame. Text is drawn by font.cpp through draw_image_rect.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/backend.h"
#include "platform/window.h"
#include "platform/xform.h"

// ---- the record -------------------------------------------------------------------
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

struct display_state {
    Backend want = BACKEND_AUTO;                // gfx_set_backend; read at every open
    Backend used = BACKEND_SOFTWARE;            // the back-end of the open (or last) display; open_display
    bool ever_opened = false;                   // gfx_backend answers want until the first open
    Backend auto_choice = BACKEND_AUTO;         // what AUTO settled on, once per run; open_display
    bool open = false;                          // set by open_display, cleared by close_backend
    int32_t w = 0, h = 0;                       // the game's frame size
    int32_t depth = 0, rate = 0;                // of the software display (OpenGL answers its own)
    std::vector<DrawCmd> cmds;                  // this frame's commands not yet run; record, present
    int32_t frame_cmds = 0;                     // commands recorded since the frame began
    std::vector<DrawCmd> shown;                 // the commands of the frame on screen; present
    bool shown_valid = false;                   // shown is what the screen shows
    bool frame_partial = false;                 // part of this frame already ran (grab, free)
    int32_t skipped = 0;                        // frames not shown again, for the tests
    int32_t presented = 0;                      // frames drawn and shown
    Damage last_damage = DAMAGE_WHOLE;          // what the last present did
    std::vector<Rect> last_rects;
    bool reshow = false;                        // the window must be shown whole again; gfx_reshow
    int32_t reshown = 0;                        // presents that showed the kept frame whole
    int32_t refresh_hz = 60;                    // of the screen the window is on; open_display
    std::chrono::steady_clock::time_point last_shown{};   // when a frame last reached the screen
    bool paced = true;                          // shown frames keep to the refresh; gfx_pace_frames
    DrawState draw;                             // written by the set_ functions
};
static display_state gdisplay;

// ---- back-end choice --------------------------------------------------------------


void gfx_set_backend(Backend b) { gdisplay.want = b; }

Backend gfx_backend() { return gdisplay.ever_opened ? gdisplay.used : gdisplay.want; }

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
    if (gdisplay.want != BACKEND_AUTO) return gdisplay.want;
    if (gdisplay.auto_choice != BACKEND_AUTO) return gdisplay.auto_choice;
    if (!gl_available()) return BACKEND_SOFTWARE;
    return gpu_device_present() ? BACKEND_OPENGL : BACKEND_SOFTWARE_WINDOW;
}

// ---- display ----------------------------------------------------------------------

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
    gdisplay.depth = std::max(depth, 0);
    gdisplay.rate = (depth == 0 || rate <= 0) ? 60 : rate;
    return true;
}

bool open_display(int32_t w, int32_t h, int32_t depth, int32_t rate) {
    if (w <= 0 || h <= 0) return false;
    Backend b = resolve_backend();
    if (gdisplay.open && gdisplay.used != b) close_backend();
    forget_shown_frame();
    gdisplay.cmds.clear();
    gdisplay.frame_cmds = 0;
    bool ok = false;
    if (b == BACKEND_OPENGL) {
        ok = gl_open(w, h, depth, rate);
        if (gdisplay.want == BACKEND_AUTO && gdisplay.auto_choice == BACKEND_AUTO) {
            // The first open of the run: a software rasteriser behind OpenGL (or none at
            // all) costs more than drawing ourselves, so the software window takes over.
            gdisplay.auto_choice = ok && !renderer_is_software(gl_renderer()) ? BACKEND_OPENGL : BACKEND_SOFTWARE_WINDOW;
            if (gdisplay.auto_choice != BACKEND_OPENGL) {
                gl_shutdown();
                b = BACKEND_SOFTWARE_WINDOW;
            }
        }
    }
    if (b == BACKEND_SOFTWARE_WINDOW) {
        if (gdisplay.want == BACKEND_AUTO) gdisplay.auto_choice = BACKEND_SOFTWARE_WINDOW;
        ok = open_software(w, h, depth, rate) && swwin_open(w, h, depth, rate);
    } else if (b == BACKEND_SOFTWARE) {
        ok = open_software(w, h, depth, rate);
    }
    gdisplay.used = b;
    gdisplay.ever_opened = true;
    gdisplay.open = ok;
    gdisplay.w = ok ? w : 0;
    gdisplay.h = ok ? h : 0;
    gdisplay.refresh_hz = ok && on_screen(b) ? window_refresh_hz() : 60;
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
    gdisplay.cmds.clear();
    gdisplay.frame_cmds = 0;
    if (gdisplay.open && gdisplay.used == BACKEND_OPENGL) gl_close();
    if (gdisplay.open && gdisplay.used == BACKEND_SOFTWARE_WINDOW) swwin_close();
    gdisplay.open = false;
    gdisplay.w = gdisplay.h = 0;
}

int32_t display_width() { return gdisplay.w; }
int32_t display_height() { return gdisplay.h; }

int32_t display_depth() {
    if (!gdisplay.open) return 0;
    if (gdisplay.used == BACKEND_SOFTWARE_WINDOW) return swwin_depth();
    return gdisplay.used == BACKEND_OPENGL ? gl_depth() : gdisplay.depth;
}

int32_t display_rate() {
    if (!gdisplay.open) return 0;
    if (gdisplay.used == BACKEND_SOFTWARE_WINDOW) return swwin_rate();
    return gdisplay.used == BACKEND_OPENGL ? gl_rate() : gdisplay.rate;
}

bool display_is_window() {
    if (gdisplay.open && gdisplay.used == BACKEND_OPENGL) return gl_is_window();
    if (gdisplay.open && gdisplay.used == BACKEND_SOFTWARE_WINDOW) return swwin_depth() == 0;
    return gdisplay.depth == 0;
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
    if (cmds.empty() || !gdisplay.open) return;
    if (gdisplay.used == BACKEND_OPENGL) gl_execute(cmds.data(), cmds.size());
    else sw_execute(cmds.data(), cmds.size());
}

// Runs the commands recorded so far on the back-end, in order.
static void run_pending() {
    execute(gdisplay.cmds);
    gdisplay.cmds.clear();
}

// A box holding every pixel a command may write, worked out without placing it: an image
// turned any way about its handle stays within the handle's distance to its farthest
// corner (taken along both axes at once). Only picks the commands that may reach a
// damaged rectangle, where each is clipped anyway, so a larger box changes no pixel.
static Rect rough_bounds(const DrawCmd& c) {
    if (c.kind != CMD_IMAGE || !(std::fabs(c.x) < 1e7f) || !(std::fabs(c.y) < 1e7f) ||
        !(std::fabs(c.scx) < 1e4f) || !(std::fabs(c.scy) < 1e4f))
        return cmd_bounds(c, gdisplay.w, gdisplay.h);
    float reach = (float)(std::max(std::abs(c.hx), std::abs(c.sw - c.hx)) + std::max(std::abs(c.hy), std::abs(c.sh - c.hy))) *
                      std::max(std::fabs(c.scx), std::fabs(c.scy)) + 2.0f;
    Rect r{(int32_t)std::floor(c.x - reach), (int32_t)std::floor(c.y - reach), (int32_t)std::ceil(c.x + reach) + 1,
           (int32_t)std::ceil(c.y + reach) + 1};
    int64_t vx1 = (int64_t)c.vx + std::max(c.vw, 0), vy1 = (int64_t)c.vy + std::max(c.vh, 0);
    r.x0 = std::max(r.x0, c.vx);
    r.y0 = std::max(r.y0, c.vy);
    r.x1 = (int32_t)std::min<int64_t>(r.x1, vx1);
    r.y1 = (int32_t)std::min<int64_t>(r.y1, vy1);
    return r;
}

// Runs the frame's commands inside each damaged rectangle only: every command that
// reaches a rectangle runs with its clip narrowed to it, so each back-end's own clipping
// does the work.
static void run_inside(const std::vector<DrawCmd>& cmds, const std::vector<Rect>& rects) {
    std::vector<Rect> bounds(cmds.size());
    for (size_t i = 0; i < cmds.size(); i++) bounds[i] = rough_bounds(cmds[i]);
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
// makes the next frame whole. A window that was resized or exposed still has the kept
// frame behind it (the software frame, OpenGL's frame buffer): the next frame is compared
// and drawn as ever, and then shown whole, scaled to the new window, without drawing the
// table again.

void gfx_invalidate() { gdisplay.shown_valid = false; }
void gfx_reshow() { gdisplay.reshow = true; }
int32_t frames_reshown() { return gdisplay.reshown; }

// A new display starts with no frame on it: also a frame left partly run on the old one
// (a grab or a free with nothing presented after it) makes no difference to the next.
static void forget_shown_frame() {
    gdisplay.shown.clear();
    gdisplay.shown_valid = false;
    gdisplay.frame_partial = false;
}
int32_t frames_skipped() { return gdisplay.skipped; }
int32_t frames_presented() { return gdisplay.presented; }

Damage last_present_damage(std::vector<Rect>* rects) {
    if (rects) *rects = gdisplay.last_rects;
    return gdisplay.last_damage;
}

// A frame that would reach the screen less than one refresh after the last one waits for
// the rest of that refresh, as a swap synchronised to the display does. So the loop makes
// at most one frame a refresh however fast the mouse reports and the timer ticks (the
// moves that come meanwhile are taken as one), also where the system does not hold the
// swap for the blank (a software window; OpenGL under Xvfb). The wait ends a little early,
// so a swap that is held still meets its blank. A test's scripted input is not paced.
static void wait_for_refresh() {
    using namespace std::chrono;
    const auto early = microseconds(1500);
    auto next = gdisplay.last_shown + microseconds(1000000 / gdisplay.refresh_hz) - early;
    if (gdisplay.paced && steady_clock::now() < next) std::this_thread::sleep_until(next);
}

void gfx_pace_frames(bool paced) { gdisplay.paced = paced; }

static void show(bool vsync, bool whole) {
    if (vsync && on_screen(gdisplay.used)) wait_for_refresh();
    if (gdisplay.used == BACKEND_OPENGL) gl_present(vsync);
    else if (gdisplay.used == BACKEND_SOFTWARE_WINDOW) swwin_present(gdisplay.last_rects, whole);
    gdisplay.last_shown = std::chrono::steady_clock::now();
}

void present(bool vsync) {
    gdisplay.last_rects.clear();
    gdisplay.last_damage = DAMAGE_WHOLE;
    if (gdisplay.open && gdisplay.shown_valid && !gdisplay.frame_partial)
        gdisplay.last_damage = frame_damage(gdisplay.shown, gdisplay.cmds, gdisplay.w, gdisplay.h, &gdisplay.last_rects);
    bool reshow = gdisplay.reshow && gdisplay.open && gdisplay.last_damage != DAMAGE_WHOLE;
    if (gdisplay.last_damage == DAMAGE_NONE && !reshow) {
        gdisplay.skipped++;
    } else if (gdisplay.open) {
        if (gdisplay.last_damage == DAMAGE_WHOLE) execute(gdisplay.cmds);
        else if (gdisplay.last_damage == DAMAGE_RECTS) run_inside(gdisplay.cmds, gdisplay.last_rects);
        show(vsync, gdisplay.last_damage == DAMAGE_WHOLE || reshow);
        gdisplay.presented++;
        gdisplay.reshown += reshow ? 1 : 0;
    }
    if (gdisplay.open) gdisplay.reshow = false;
    gdisplay.shown.swap(gdisplay.cmds);
    gdisplay.cmds.clear();
    gdisplay.shown_valid = gdisplay.open && !gdisplay.frame_partial;
    gdisplay.frame_partial = false;
    gdisplay.frame_cmds = 0;
}

// ---- drawing state ----------------------------------------------------------------


static void reset_drawing_state() {
    gdisplay.draw = DrawState{};
    gdisplay.draw.vw = gdisplay.w;
    gdisplay.draw.vh = gdisplay.h;
}

static uint8_t channel(int32_t v) { return (uint8_t)std::clamp(v, 0, 255); }

void set_colour(int32_t r, int32_t g, int32_t b) {
    gdisplay.draw.r = channel(r); gdisplay.draw.g = channel(g); gdisplay.draw.b = channel(b);
}

void get_colour(int32_t* r, int32_t* g, int32_t* b) {
    if (r) *r = gdisplay.draw.r;
    if (g) *g = gdisplay.draw.g;
    if (b) *b = gdisplay.draw.b;
}

void set_alpha(float a) { gdisplay.draw.alpha = std::isnan(a) ? 1.0f : std::clamp(a, 0.0f, 1.0f); }
float get_alpha() { return gdisplay.draw.alpha; }

void set_blend(Blend b) {
    if (b >= BLEND_MASK && b <= BLEND_SHADE) gdisplay.draw.blend = b;
}
Blend get_blend() { return gdisplay.draw.blend; }

void set_rotation(float degrees) { gdisplay.draw.rot = std::isfinite(degrees) ? degrees : 0.0f; }
float get_rotation() { return gdisplay.draw.rot; }

void set_scale(float sx, float sy) { gdisplay.draw.scx = sx; gdisplay.draw.scy = sy; }
void get_scale(float* sx, float* sy) {
    if (sx) *sx = gdisplay.draw.scx;
    if (sy) *sy = gdisplay.draw.scy;
}

void set_viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    gdisplay.draw.vx = x; gdisplay.draw.vy = y;
    gdisplay.draw.vw = std::max(w, 0); gdisplay.draw.vh = std::max(h, 0);
}

void set_clear_colour(int32_t r, int32_t g, int32_t b) {
    gdisplay.draw.cr = channel(r); gdisplay.draw.cg = channel(g); gdisplay.draw.cb = channel(b);
}

void set_font(Font* f) { gdisplay.draw.font = f; }
Font* chosen_font() { return gdisplay.draw.font; }

void gfx_forget_font(const Font* f) {
    if (gdisplay.draw.font == f) gdisplay.draw.font = nullptr;
}

// ---- the command list -------------------------------------------------------------

// A command of the given kind with the drawing state of this moment folded in.
static DrawCmd state_cmd(CmdKind kind) {
    DrawCmd c{};
    c.kind = kind;
    c.rot = gdisplay.draw.rot;
    c.scx = gdisplay.draw.scx; c.scy = gdisplay.draw.scy;
    c.r = gdisplay.draw.r; c.g = gdisplay.draw.g; c.b = gdisplay.draw.b;
    c.alpha = gdisplay.draw.alpha;
    c.blend = gdisplay.draw.blend;
    c.vx = gdisplay.draw.vx; c.vy = gdisplay.draw.vy; c.vw = gdisplay.draw.vw; c.vh = gdisplay.draw.vh;
    return c;
}

static void record(const DrawCmd& c) {
    if (!gdisplay.open) return;
    gdisplay.cmds.push_back(c);
    gdisplay.frame_cmds++;
}

// Called by free_image and free_font before the pixels go: a pending command that draws
// img runs now, while its pixels still exist, and OpenGL gets its texture space back.
void gfx_release_image(const Image* img) {
    if (!img) return;
    for (const DrawCmd& c : gdisplay.cmds)
        if (c.img == img) { gdisplay.frame_partial = true; run_pending(); break; }
    gdisplay.shown_valid = false;
    gl_release_image(img);
}

int32_t frame_command_count() { return gdisplay.frame_cmds; }

// ---- drawing ----------------------------------------------------------------------

void cls() {
    DrawCmd c = state_cmd(CMD_CLEAR);
    c.r = gdisplay.draw.cr; c.g = gdisplay.draw.cg; c.b = gdisplay.draw.cb;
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

// ---- grabbing the frame -----------------------------------------------------------

// Runs what is pending first, so the grab holds everything drawn so far. Pixels outside
// the frame come back transparent black.
PixelMap* grab_frame(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!gdisplay.open || w <= 0 || h <= 0 || (int64_t)w * h > (int64_t)1 << 28) return nullptr;
    if (!gdisplay.cmds.empty()) gdisplay.frame_partial = true;
    run_pending();
    PixelMap* pm = new PixelMap;
    if (gdisplay.used == BACKEND_OPENGL) {
        gl_grab(x, y, w, h, *pm);
        if (pm->w == w && pm->h == h && pm->rgba.size() == (size_t)w * h * 4) return pm;
    }
    pm->w = w; pm->h = h;
    pm->rgba.assign((size_t)w * h * 4, 0);
    if (gdisplay.used == BACKEND_OPENGL) return pm;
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

// The display closes (its window with it, through its back-end); the next open chooses
// the back-end afresh.
void display_reset() {
    close_backend();
    gdisplay = display_state{};
}
