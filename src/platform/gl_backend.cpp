// SPDX-License-Identifier: GPL-3.0-or-later
// gl_backend.cpp — the OpenGL back-end: a window (or full screen) over SDL2, drawing the
// front's command lists with the fixed-function pipeline of a compatibility context.
//
// Sections: the record; entry points past GL 1.1; the texture atlas; the window and its
// modes; the game frame; GL state; building vertices; gl_execute; present, grab and the
// pointer mapping.
//
// How it matches the software renderer pixel for pixel:
//   * The game's frame is an off-screen frame buffer of exactly the game's size whose
//     row 0 is the game's top row, with an orthographic projection that puts pixel
//     (px, py) at [px, px+1) x [py, py+1): pixel centres sit at +0.5 as in xform.h, so a
//     quad built with map_to_screen covers the pixels the software loop visits, and the
//     interpolated texture coordinate at a centre is map_to_image of that centre.
//   * The blends are the software renderer's: MASK is an alpha test at 0.5 on the texel
//     (current alpha ignored), SOLID writes tinted rgb, ALPHA and LIGHT weight the source
//     by texel alpha x current alpha, SHADE multiplies.
//   * Lines are rasterised here on the CPU with the software renderer's steps, one
//     quad per pixel.
// Presenting copies the game frame to the window, scaled and centred when the window (or
// the full-screen desktop mode) is not the game's size. The frame buffer also keeps the frame between
// presents, which the window's back buffer does not promise.
//
// Speed: with Mesa's llvmpipe every change of bound texture costs about 0.1 ms, so images
// share big atlas pages, and each run of commands with the same page, blend, clip and
// filter is one glDrawArrays. One GL context lives for the whole run, so textures survive
// reopening the display. Image::tex therefore holds the image's atlas slot number + 1, not
// a GL texture name; gl_release_image (through free_image) gives the slot back.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/window.h"
#include "platform/xform.h"

namespace {

// One corner of a quad: game pixel position, atlas texel position, tint and alpha.
struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
};

// A shelf of the atlas: a strip of rows [y, y + h) filled from the left up to x.
struct Shelf { int32_t y, h, x; };

struct Page {
    GLuint tex = 0;
    int32_t w = 0, h = 0;
    bool atlas = false;             // shared page with a white block; else one big image
    std::vector<Shelf> shelves;
    int32_t next_y = 0;             // first row no shelf uses yet
    int32_t live = 0;               // images placed here and not yet released
    bool linear = false;            // the filter the texture is set to
};

// Where an image lives: its pixels start at (x, y) in the page, framed by one texel
// repeating its edge so that linear filtering clamps like the software renderer.
struct Slot {
    int32_t page = -1;
    int32_t x = 0, y = 0;
    const Image* owner = nullptr;   // nullptr = free
};

// What one glDrawArrays shares.
struct RunKey {
    int32_t page = -1;
    Blend blend = BLEND_MASK;
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    bool linear = false;
    bool operator==(const RunKey&) const = default;
};

constexpr int32_t ATLAS_SIZE = 2048;
constexpr int32_t ATLAS_MAX_IMAGE = 512;    // larger images get a texture of their own

}  // namespace

// ---- the record -----------------------------------------------------------------------
struct gl_state {
    SDL_Window* window = nullptr;               // created by the first gl_open, kept; gl_shutdown
    SDL_GLContext context = nullptr;            // the one context of the run; gl_shutdown
    uint32_t gen = 0;                           // context generation, for Image::tex_gen
    bool open = false;                          // between gl_open and gl_close
    std::string title = "Velmora";              // gl_set_title
    int32_t game_w = 0, game_h = 0;             // the game frame; gl_open
    int32_t depth = 0, rate = 0;                // what gl_open got; depth 0 = window
    int swap_interval = -1;                     // last value given to SDL; gl_present
    GLuint fbo = 0, fbo_colour = 0;             // the game frame; make_game_frame
    std::vector<Page> pages;                    // atlas pages and big-image textures
    std::vector<Slot> slots;                    // Image::tex = slot index + 1
    std::vector<int32_t> free_slots;
    std::vector<Vertex> verts;                  // the run being built by gl_execute
    RunKey run;                                 // its key
    RunKey applied;                             // what GL is set to now
    bool applied_valid = false;                 // false after anything else touched GL state
    // Entry points past GL 1.1, loaded with each context.
    PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer = nullptr;
    PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer = nullptr;
};
static gl_state ggl;

// ---- entry points past GL 1.1 -------------------------------------------------------
template <class T>
static bool load_proc(T* p, const char* name) {
    *p = (T)SDL_GL_GetProcAddress(name);
    return *p != nullptr;
}

static bool load_entry_points() {
    return load_proc(&ggl.glGenFramebuffers, "glGenFramebuffers") &&
           load_proc(&ggl.glBindFramebuffer, "glBindFramebuffer") &&
           load_proc(&ggl.glCheckFramebufferStatus, "glCheckFramebufferStatus") &&
           load_proc(&ggl.glGenRenderbuffers, "glGenRenderbuffers") &&
           load_proc(&ggl.glBindRenderbuffer, "glBindRenderbuffer") &&
           load_proc(&ggl.glRenderbufferStorage, "glRenderbufferStorage") &&
           load_proc(&ggl.glFramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           load_proc(&ggl.glBlitFramebuffer, "glBlitFramebuffer");
}

// ---- the texture atlas --------------------------------------------------------------
static Page make_page(int32_t w, int32_t h, bool atlas) {
    Page pg;
    pg.w = w;
    pg.h = h;
    pg.atlas = atlas;
    glGenTextures(1, &pg.tex);
    glBindTexture(GL_TEXTURE_2D, pg.tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ggl.applied_valid = false;
    return pg;
}

// Rectangles and lines sample the 3x3 white block at the corner of every atlas page, so
// they join the run of the images around them.
static void reset_atlas_page(Page& pg) {
    static const uint8_t white[3 * 3 * 4] = {
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, pg.tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, white);
    ggl.applied_valid = false;
    pg.shelves.assign(1, Shelf{0, 3, 3});
    pg.next_y = 3;
}

static int32_t new_atlas_page() {
    ggl.pages.push_back(make_page(ATLAS_SIZE, ATLAS_SIZE, true));
    reset_atlas_page(ggl.pages.back());
    return (int32_t)ggl.pages.size() - 1;
}

// Finds room for a pw x ph block in an atlas page: the snuggest shelf that fits, or a new
// shelf when the snuggest would waste more than a third of its height.
static bool place_in_page(Page& pg, int32_t pw, int32_t ph, int32_t* x, int32_t* y) {
    Shelf* best = nullptr;
    for (Shelf& s : pg.shelves)
        if (s.h >= ph && pg.w - s.x >= pw && (!best || s.h < best->h)) best = &s;
    bool roomy = pg.h - pg.next_y >= ph;
    if (roomy && (!best || (best->h - ph) * 3 > best->h)) {
        pg.shelves.push_back(Shelf{pg.next_y, ph, 0});
        pg.next_y += ph;
        best = &pg.shelves.back();
    }
    if (!best) return false;
    *x = best->x;
    *y = best->y;
    best->x += pw;
    return true;
}

static int32_t max_texture_size() {
    GLint n = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &n);
    return n;
}

// A page and the top-left of a pw x ph block in it; page -1 when there is no room.
static int32_t allocate_block(int32_t pw, int32_t ph, int32_t* x, int32_t* y) {
    if (pw > ATLAS_MAX_IMAGE + 2 || ph > ATLAS_MAX_IMAGE + 2) {
        if (pw > max_texture_size() || ph > max_texture_size()) return -1;
        *x = *y = 0;
        for (size_t i = 0; i < ggl.pages.size(); i++)      // the record of a deleted one
            if (!ggl.pages[i].atlas && ggl.pages[i].tex == 0) {
                ggl.pages[i] = make_page(pw, ph, false);
                return (int32_t)i;
            }
        ggl.pages.push_back(make_page(pw, ph, false));
        return (int32_t)ggl.pages.size() - 1;
    }
    for (size_t i = 0; i < ggl.pages.size(); i++)
        if (ggl.pages[i].atlas && place_in_page(ggl.pages[i], pw, ph, x, y)) return (int32_t)i;
    int32_t p = new_atlas_page();
    return place_in_page(ggl.pages[p], pw, ph, x, y) ? p : -1;
}

// The image's pixels with a one-texel frame that repeats the edge pixels.
static std::vector<uint8_t> framed_pixels(const Image* img) {
    int32_t fw = img->w + 2, fh = img->h + 2;
    std::vector<uint8_t> out((size_t)fw * fh * 4);
    for (int32_t y = 0; y < fh; y++) {
        int32_t sy = std::clamp(y - 1, 0, img->h - 1);
        const uint8_t* row = img->rgba.data() + (size_t)sy * img->w * 4;
        uint8_t* dst = out.data() + (size_t)y * fw * 4;
        std::memcpy(dst + 4, row, (size_t)img->w * 4);
        std::memcpy(dst, row, 4);
        std::memcpy(dst + (size_t)(fw - 1) * 4, row + (size_t)(img->w - 1) * 4, 4);
    }
    return out;
}

static bool slot_valid(const Image* img) {
    if (img->tex == 0 || img->tex_gen != ggl.gen || img->tex > ggl.slots.size()) return false;
    return ggl.slots[img->tex - 1].owner == img;
}

// The slot of an image, uploading it on first use. Images never change their pixels
// after loading, so an upload stays good until the image is released.
static const Slot* image_slot(const Image* img) {
    if (slot_valid(img)) return &ggl.slots[img->tex - 1];
    int32_t x, y;
    int32_t page = allocate_block(img->w + 2, img->h + 2, &x, &y);
    if (page < 0) return nullptr;
    std::vector<uint8_t> px = framed_pixels(img);
    glBindTexture(GL_TEXTURE_2D, ggl.pages[page].tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, img->w + 2, img->h + 2, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    ggl.applied_valid = false;
    ggl.pages[page].live++;
    int32_t idx;
    if (!ggl.free_slots.empty()) { idx = ggl.free_slots.back(); ggl.free_slots.pop_back(); }
    else { idx = (int32_t)ggl.slots.size(); ggl.slots.emplace_back(); }
    ggl.slots[idx] = Slot{page, x + 1, y + 1, img};
    Image* mut = const_cast<Image*>(img);      // the texture slot is the back-end's to fill
    mut->tex = (uint32_t)idx + 1;
    mut->tex_gen = ggl.gen;
    return &ggl.slots[idx];
}

// An atlas page whose last image goes is emptied for reuse, its texture kept; a big
// image's own texture is deleted (their sizes seldom repeat).
void gl_release_image(const Image* img) {
    if (!img || !ggl.context || !slot_valid(img)) return;
    int32_t idx = (int32_t)img->tex - 1;
    Page& pg = ggl.pages[ggl.slots[idx].page];
    ggl.slots[idx].owner = nullptr;
    ggl.free_slots.push_back(idx);
    if (--pg.live > 0) return;
    if (pg.atlas) {
        reset_atlas_page(pg);
        return;
    }
    glDeleteTextures(1, &pg.tex);
    pg = Page{};
    ggl.applied_valid = false;
}

// ---- the window and its modes -------------------------------------------------------
std::vector<DisplayMode> gl_modes() {
    std::vector<DisplayMode> out;
    if (!gl_available()) return out;
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; i++) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0)
            out.push_back(DisplayMode{m.w, m.h, (int32_t)SDL_BITSPERPIXEL(m.format), m.refresh_rate});
    }
    return out;
}

static bool create_window(int32_t w, int32_t h) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    ggl.window = SDL_CreateWindow(ggl.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!ggl.window) return false;
    ggl.context = SDL_GL_CreateContext(ggl.window);
    if (!ggl.context || !load_entry_points()) {
        if (ggl.context) SDL_GL_DeleteContext(ggl.context);
        SDL_DestroyWindow(ggl.window);
        ggl.window = nullptr;
        ggl.context = nullptr;
        return false;
    }
    ggl.gen++;
    ggl.swap_interval = -1;
    return true;
}

void gl_set_title(const std::string& title) {
    ggl.title = title;
    if (ggl.window) SDL_SetWindowTitle(ggl.window, title.c_str());
}

int32_t gl_depth() { return ggl.depth; }
int32_t gl_rate() { return ggl.rate; }
bool gl_is_window() { return ggl.depth == 0; }

// ---- the game frame -----------------------------------------------------------------
// A frame buffer of the game's size; a new display starts black, as in software.
static bool make_game_frame(int32_t w, int32_t h) {
    if (!ggl.fbo) {
        ggl.glGenFramebuffers(1, &ggl.fbo);
        ggl.glGenRenderbuffers(1, &ggl.fbo_colour);
    }
    ggl.glBindRenderbuffer(GL_RENDERBUFFER, ggl.fbo_colour);
    ggl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    ggl.glBindFramebuffer(GL_FRAMEBUFFER, ggl.fbo);
    ggl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ggl.fbo_colour);
    if (ggl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

// ---- GL state -----------------------------------------------------------------------
// The fixed state of all drawing into the game frame; row 0 of the frame is the top.
static void set_frame_state() {
    glViewport(0, 0, ggl.game_w, ggl.game_h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, ggl.game_w, 0, ggl.game_h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    ggl.applied_valid = false;
}

static void apply_blend(Blend b) {
    glAlphaFunc(GL_GEQUAL, 0.5f);
    b == BLEND_MASK ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
    if (b == BLEND_MASK || b == BLEND_SOLID) { glDisable(GL_BLEND); return; }
    glEnable(GL_BLEND);
    if (b == BLEND_ALPHA) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (b == BLEND_LIGHT) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else glBlendFunc(GL_DST_COLOR, GL_ZERO);
}

static void apply_clip(int32_t vx, int32_t vy, int32_t vw, int32_t vh) {
    glScissor(vx, vy, std::max(vw, 0), std::max(vh, 0));
}

// Sets only what differs from the last run.
static void apply_run_state(const RunKey& k) {
    bool all = !ggl.applied_valid;
    Page& pg = ggl.pages[k.page];
    if (all || k.page != ggl.applied.page) glBindTexture(GL_TEXTURE_2D, pg.tex);
    if (pg.linear != k.linear) {
        GLint f = k.linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        pg.linear = k.linear;
    }
    if (all || k.blend != ggl.applied.blend) apply_blend(k.blend);
    if (all || k.vx != ggl.applied.vx || k.vy != ggl.applied.vy || k.vw != ggl.applied.vw || k.vh != ggl.applied.vh)
        apply_clip(k.vx, k.vy, k.vw, k.vh);
    ggl.applied = k;
    ggl.applied_valid = true;
}

// ---- building vertices --------------------------------------------------------------
static void flush_run() {
    if (ggl.verts.empty()) return;
    apply_run_state(ggl.run);
    const Vertex* v = ggl.verts.data();
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &v->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v->r);
    glDrawArrays(GL_QUADS, 0, (GLsizei)ggl.verts.size());
    ggl.verts.clear();
}

// Starts a new run when the command cannot join the one being built.
static void join_run(const RunKey& k) {
    if (!ggl.verts.empty() && !(k == ggl.run)) flush_run();
    ggl.run = k;
}

static RunKey key_of(const DrawCmd& c, int32_t page, bool linear) {
    return RunKey{page, c.blend, c.vx, c.vy, c.vw, c.vh, linear};
}

// MASK and SOLID ignore the current alpha; the others weight the source by it.
static uint8_t vertex_alpha(const DrawCmd& c) {
    if (c.blend != BLEND_ALPHA && c.blend != BLEND_LIGHT) return 255;
    return (uint8_t)std::lround(std::clamp(c.alpha, 0.0f, 1.0f) * 255.0f);
}

// The atlas page whose white block plain shapes use: the current run's if it has one.
static int32_t white_page() {
    if (!ggl.verts.empty() && ggl.pages[ggl.run.page].atlas) return ggl.run.page;
    for (size_t i = 0; i < ggl.pages.size(); i++)
        if (ggl.pages[i].atlas) return (int32_t)i;
    return new_atlas_page();
}

// A plain axis-aligned quad [x0, x1) x [y0, y1) in the command's colour.
static void push_plain_quad(const DrawCmd& c, int32_t page, float x0, float y0, float x1, float y1) {
    const Page& pg = ggl.pages[page];
    float u = 1.5f / (float)pg.w, v = 1.5f / (float)pg.h;
    uint8_t a = vertex_alpha(c);
    ggl.verts.push_back(Vertex{x0, y0, u, v, c.r, c.g, c.b, a});
    ggl.verts.push_back(Vertex{x1, y0, u, v, c.r, c.g, c.b, a});
    ggl.verts.push_back(Vertex{x1, y1, u, v, c.r, c.g, c.b, a});
    ggl.verts.push_back(Vertex{x0, y1, u, v, c.r, c.g, c.b, a});
}

// Plain colour does not care about the filter, so it takes the one the run already has.
static RunKey plain_key(const DrawCmd& c, int32_t page) {
    bool same = !ggl.verts.empty() && ggl.run.page == page;
    return key_of(c, page, same ? ggl.run.linear : ggl.pages[page].linear);
}

static void build_rect(const DrawCmd& c) {
    int32_t page = white_page();
    join_run(plain_key(c, page));
    push_plain_quad(c, page, c.x, c.y, c.x + c.x2, c.y + c.y2);
}

// The software renderer's line: one pixel per step along the longer axis, both ends in.
static void build_line(const DrawCmd& c) {
    float fx = std::floor(c.x), fy = std::floor(c.y);
    float dx = c.x2 - c.x, dy = c.y2 - c.y;
    float steps = std::max(std::fabs(std::floor(c.x2) - fx), std::fabs(std::floor(c.y2) - fy));
    if (!(steps < 1e6f)) return;
    int32_t n = (int32_t)steps;
    int32_t page = white_page();
    join_run(plain_key(c, page));
    float cx0 = (float)std::max(c.vx, 0), cy0 = (float)std::max(c.vy, 0);
    float cx1 = (float)std::min<int64_t>((int64_t)c.vx + c.vw, ggl.game_w);
    float cy1 = (float)std::min<int64_t>((int64_t)c.vy + c.vh, ggl.game_h);
    for (int32_t i = 0; i <= n; i++) {
        float t = n ? (float)i / n : 0.0f;
        float px = std::floor(c.x + dx * t), py = std::floor(c.y + dy * t);
        if (px < cx0 || px >= cx1 || py < cy0 || py >= cy1) continue;
        push_plain_quad(c, page, px, py, px + 1, py + 1);
    }
}

// The same guards as the software renderer: nothing is drawn from outside the image.
static bool sane_image_cmd(const DrawCmd& c) {
    const Image* img = c.img;
    if (!img || c.sw <= 0 || c.sh <= 0 || img->w <= 0 || img->h <= 0) return false;
    if (c.sx < 0 || c.sy < 0 || c.sx + c.sw > img->w || c.sy + c.sh > img->h) return false;
    if (img->rgba.size() < (size_t)img->w * img->h * 4) return false;
    const float far = 1e7f;
    return std::fabs(c.x) < far && std::fabs(c.y) < far && c.scx != 0 && c.scy != 0 &&
           std::fabs(c.scx) < 1e4f && std::fabs(c.scy) < 1e4f;
}

// Filtered images are smoothed unless drawn at a quarter turn and unit size (mirrored
// or not), where every pixel takes one image pixel whole.
static bool wants_linear(const DrawCmd& c, const Placement& p) {
    if (!(c.img->flags & IMG_FILTER)) return false;
    bool quarter = p.c == 0.0f || p.s == 0.0f;
    return !(quarter && std::fabs(c.scx) == 1.0f && std::fabs(c.scy) == 1.0f);
}

static void build_image(const DrawCmd& c) {
    if (!sane_image_cmd(c)) return;
    const Slot* slot = image_slot(c.img);
    if (!slot) return;
    Placement p = make_placement(c.x, c.y, (float)c.hx, (float)c.hy, c.rot, c.scx, c.scy, c.sw, c.sh);
    join_run(key_of(c, slot->page, wants_linear(c, p)));
    const Page& pg = ggl.pages[slot->page];
    float iw = 1.0f / (float)pg.w, ih = 1.0f / (float)pg.h;
    // A centre that falls exactly on a texel edge takes the texel after it in software
    // (floor); the nudge keeps GL's interpolation from landing just short of the edge.
    const float nudge = 1.0f / 64.0f;
    float u0 = (float)(slot->x + c.sx) + nudge, v0 = (float)(slot->y + c.sy) + nudge;
    uint8_t a = vertex_alpha(c);
    static const float corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& k : corner) {
        float u = k[0] * (float)c.sw, v = k[1] * (float)c.sh;
        Vertex vx{0, 0, (u0 + u) * iw, (v0 + v) * ih, c.r, c.g, c.b, a};
        map_to_screen(p, u, v, &vx.x, &vx.y);
        ggl.verts.push_back(vx);
    }
}

// A clear ends the run before it: it writes straight into the frame.
static void run_clear(const DrawCmd& c) {
    flush_run();
    apply_clip(c.vx, c.vy, c.vw, c.vh);
    ggl.applied.vx = c.vx; ggl.applied.vy = c.vy; ggl.applied.vw = c.vw; ggl.applied.vh = c.vh;
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// ---- gl_execute ---------------------------------------------------------------------
// Called by the front when a frame is presented or grabbed.
void gl_execute(const DrawCmd* cmds, size_t n) {
    if (!ggl.open) return;
    for (size_t i = 0; i < n; i++) {
        const DrawCmd& c = cmds[i];
        switch (c.kind) {
        case CMD_CLEAR: run_clear(c); break;
        case CMD_IMAGE: build_image(c); break;
        case CMD_RECT: build_rect(c); break;
        case CMD_LINE: build_line(c); break;
        }
    }
    flush_run();
}

// ---- opening and closing ------------------------------------------------------------
bool gl_open(int32_t w, int32_t h, int32_t depth, int32_t rate) {
    if (w <= 0 || h <= 0 || !gl_available()) return false;
    if (!ggl.window && !create_window(w, h)) return false;
    SDL_GL_MakeCurrent(ggl.window, ggl.context);
    window_shape(ggl.window, w, h, depth, rate, &ggl.depth, &ggl.rate);
    ggl.game_w = w;
    ggl.game_h = h;
    if (!make_game_frame(w, h)) {
        SDL_HideWindow(ggl.window);
        return false;
    }
    set_frame_state();
    ggl.verts.clear();
    ggl.open = true;
    return true;
}

// The window is hidden, not destroyed: the context, and every texture, stay.
void gl_close() {
    if (!ggl.window) return;
    SDL_SetWindowFullscreen(ggl.window, 0);
    SDL_HideWindow(ggl.window);
    window_forget(ggl.window);
    ggl.open = false;
}

void gl_finish() {
    if (ggl.open) glFinish();
}

// ---- present and grab ---------------------------------------------------------------
// Copies the game frame to the window's back buffer, flipping it upright, scaled to fit
// and centred when the window is not the frame's size (sharp at whole-number scales,
// smooth at others), and shows it. Mesa offers no
// partial swap through SDL, so the whole frame goes every time.
void gl_present(bool vsync) {
    if (!ggl.open) return;
    int interval = vsync ? 1 : 0;
    if (interval != ggl.swap_interval) {
        SDL_GL_SetSwapInterval(interval);
        ggl.swap_interval = interval;
    }
    int ww = window_pixel_w(), wh = window_pixel_h();
    Letterbox lb = window_letterbox();
    int x0 = (int)lb.ox, y0 = (int)lb.oy;
    int x1 = x0 + (int)std::lround(ggl.game_w * lb.scale), y1 = y0 + (int)std::lround(ggl.game_h * lb.scale);
    glDisable(GL_SCISSOR_TEST);
    ggl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    ggl.glBindFramebuffer(GL_READ_FRAMEBUFFER, ggl.fbo);
    glViewport(0, 0, ww, wh);
    if (!lb.exact) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ggl.glBlitFramebuffer(0, 0, ggl.game_w, ggl.game_h, x0, wh - y0, x1, wh - y1, GL_COLOR_BUFFER_BIT,
                        lb.sharp ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(ggl.window);
    ggl.glBindFramebuffer(GL_FRAMEBUFFER, ggl.fbo);
    glViewport(0, 0, ggl.game_w, ggl.game_h);
    glEnable(GL_SCISSOR_TEST);
}

// The frame buffer's rows run top to bottom already. As in software, pixels outside the
// frame come back transparent black and those inside opaque (blending leaves the frame's
// own alpha meaningless).
void gl_grab(int32_t x, int32_t y, int32_t w, int32_t h, PixelMap& out) {
    out.w = std::max(w, 0);
    out.h = std::max(h, 0);
    out.rgba.assign((size_t)out.w * out.h * 4, 0);
    int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    int32_t x1 = (int32_t)std::min<int64_t>((int64_t)x + out.w, ggl.game_w);
    int32_t y1 = (int32_t)std::min<int64_t>((int64_t)y + out.h, ggl.game_h);
    if (ggl.open && x0 < x1 && y0 < y1) {
        std::vector<uint8_t> block((size_t)(x1 - x0) * (y1 - y0) * 4);
        ggl.glBindFramebuffer(GL_READ_FRAMEBUFFER, ggl.fbo);
        glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
        for (size_t i = 3; i < block.size(); i += 4) block[i] = 255;
        for (int32_t r = y0; r < y1; r++)
            std::memcpy(&out.rgba[((size_t)(r - y) * out.w + (x0 - x)) * 4],
                        &block[(size_t)(r - y0) * (x1 - x0) * 4], (size_t)(x1 - x0) * 4);
    }
}

// The renderer's name as OpenGL gives it ("llvmpipe (LLVM 15.0.6, 256 bits)"), "" when
// no context could be made.
std::string gl_renderer() {
    if (!ggl.context) return "";
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? (const char*)name : "";
}

// Gives up the context and the window (and the driver's memory with them, as far as the
// driver lets go): the software window is drawing instead.
void gl_shutdown() {
    if (!ggl.window) return;
    gl_close();
    ggl.pages.clear();
    ggl.slots.clear();
    ggl.free_slots.clear();
    ggl.fbo = 0;                        // the context takes its objects with it
    ggl.fbo_colour = 0;
    SDL_GL_DeleteContext(ggl.context);
    SDL_DestroyWindow(ggl.window);
    ggl.context = nullptr;
    ggl.window = nullptr;
    ggl.gen++;
}

// The context and its window go; the next gl_open makes a new one. Generations only grow,
// so no image keeps a texture of a context before the reset.
void gl_reset() {
    gl_shutdown();
    uint32_t gen = ggl.gen;
    ggl = gl_state{};
    ggl.gen = gen;
}
