// SPDX-License-Identifier: GPL-3.0-or-later
// backend.h — what the drawing front (gfx.cpp) hands to a back-end. Internal to the
// platform layer.
//
// The front records every drawing call of a frame as a DrawCmd, with the drawing state
// of that moment folded in. A back-end executes a list of commands into its frame.
#pragma once
#include "gfx.h"

enum CmdKind : int32_t { CMD_CLEAR, CMD_IMAGE, CMD_RECT, CMD_LINE };

struct DrawCmd {
    CmdKind kind;
    const Image* img;            // CMD_IMAGE
    float x, y;                  // image handle position; rect top-left; line start
    float x2, y2;                // line end; rect size (w, h)
    int32_t sx, sy, sw, sh;      // source rectangle inside img (whole image by default)
    int32_t hx, hy;              // handle relative to the source rectangle's top-left
    float rot;                   // degrees, clockwise
    float scx, scy;              // scale
    uint8_t r, g, b;             // tint / colour (clear colour for CMD_CLEAR)
    float alpha;
    Blend blend;
    int32_t vx, vy, vw, vh;      // viewport (clip) in game pixels
};

// The software back-end: executes commands into a CPU frame (0xFFRRGGBB per pixel).
void sw_resize(int32_t w, int32_t h);
void sw_execute(const DrawCmd* cmds, size_t n);
const uint32_t* sw_frame();             // w * h pixels
int32_t sw_width();
int32_t sw_height();
// The full-screen modes the software display offers (tests of mode selection set their own;
// an empty list puts back the default: 800x600 and 1024x768, 32 and 16 bits, 60 Hz).
void sw_set_modes(const std::vector<DisplayMode>& modes);
std::vector<DisplayMode> sw_modes();
void sw_reset();                        // no frame, the default modes

// Called by free_image (and free_font) before the pixels go: runs the frame's pending
// commands now if any of them draws img, so no command is left pointing at freed pixels.
void gfx_release_image(const Image* img);
// The next frame is drawn and shown even if its commands equal those on screen (a
// reopened display). frames_skipped counts idle frames.
void gfx_invalidate();
int32_t frames_skipped();
void display_reset();                   // the display closed, every drawing value its start one
// The window lost what it showed (resized or exposed) but the kept game frame is whole:
// the next present redraws only what changed in the frame and shows all of it again.
// frames_reshown counts the presents that showed the whole frame this way.
void gfx_reshow();
// Whether a shown frame waits for the rest of the screen's refresh after the last one (on
// by default; a test's script of events turns it off, as its events do not wait either).
void gfx_pace_frames(bool paced);
int32_t frames_reshown();

// The OpenGL back-end (gl_backend.cpp). Only present when linked with a display.
bool gl_open(int32_t w, int32_t h, int32_t depth, int32_t rate);
void gl_close();
void gl_execute(const DrawCmd* cmds, size_t n);
void gl_present(bool vsync);
void gl_grab(int32_t x, int32_t y, int32_t w, int32_t h, PixelMap& out);   // from the game frame
void gl_set_title(const std::string& title);
std::vector<DisplayMode> gl_modes();
int32_t gl_depth();
int32_t gl_rate();
bool gl_is_window();
// Blocks until the GPU has finished every command sent so far (benchmarks).
void gl_finish();
// Gives back the texture space of an image that is about to be freed; gfx_release_image
// passes it on. Harmless for an image never drawn with OpenGL.
void gl_release_image(const Image* img);
// The renderer's name ("" without a context), and giving up the context and its window.
std::string gl_renderer();
void gl_shutdown();
void gl_reset();                        // gl_shutdown, and every value its start one

// ---- the window (window.cpp) --------------------------------------------------------
// A display can be opened: SDL's video works (started here, once, for both on-screen
// back-ends).
bool gl_available();
// Maps a window pixel position to game pixels (full-screen scaling); unchanged without a
// window.
void window_to_game(int32_t wx, int32_t wy, int32_t* gx, int32_t* gy);
void game_to_window(int32_t gx, int32_t gy, int32_t* wx, int32_t* wy);
// Puts the pointer at a game pixel (through the full-screen scaling); no-op without a window.
void window_warp_pointer(int32_t gx, int32_t gy);

// ---- the frame comparison (damage.cpp) ------------------------------------------------
struct Rect { int32_t x0, y0, x1, y1; };    // [x0, x1) x [y0, y1) in game pixels

enum Damage : int32_t {
    DAMAGE_NONE = 0,     // the frame equals the one on screen: nothing is drawn or shown
    DAMAGE_RECTS = 1,    // only the rectangles are redrawn, clipped, into the kept frame
    DAMAGE_WHOLE = 2,    // everything is redrawn
};

bool same_cmd(const DrawCmd& a, const DrawCmd& b);
// The pixels a command may write, inside its clip and the w x h frame (a pixel to spare
// around images and shapes, for the rounding of either back-end).
Rect cmd_bounds(const DrawCmd& c, int32_t w, int32_t h);
// Compares the frame to draw with the one on screen. Commands that differ at the same
// place in the two lists (or, when the lists differ in length, every command between
// their common beginning and end) damage their old and new bounds; overlapping damage is
// merged. When the damage covers more than a half of the frame the whole is redrawn.
Damage frame_damage(const std::vector<DrawCmd>& shown, const std::vector<DrawCmd>& now, int32_t w, int32_t h,
                    std::vector<Rect>* rects);

// What the last present did, for the tests and the benchmarks.
Damage last_present_damage(std::vector<Rect>* rects);

// ---- scaling the frame into a window (scale.cpp) ----------------------------------------
// Where the game frame sits in a window: scaled by `scale`, its top-left at (ox, oy), in
// the window's real pixels.
struct Letterbox {
    float scale, ox, oy;
    bool exact;                 // one game pixel is one window pixel, no offset
    bool sharp;                 // a whole-number scale: each game pixel a square block
};

// Where a frame_w x frame_h frame sits, scaled to fit out_w x out_h pixels keeping its
// shape and centred.
Letterbox letterbox_for(int32_t frame_w, int32_t frame_h, int32_t out_w, int32_t out_h);
// The window pixels [x0, x1) x [y0, y1) the frame covers: those whose centre lies on it.
Rect letterbox_area(const Letterbox& lb, int32_t frame_w, int32_t frame_h, int32_t out_w, int32_t out_h);
// Shows game rectangle r of the frame (0xFFRRGGBB, fw x fh) in a window of out_w x out_h
// pixels (0x..RRGGBB, pitch in pixels): each game pixel a square block at a whole-number
// scale, bilinear otherwise. Gives the window pixels written.
Rect scale_frame_rect(const uint32_t* frame, int32_t fw, int32_t fh, const Rect& r, const Letterbox& lb,
                      uint32_t* out, int32_t pitch, int32_t out_w, int32_t out_h);
void scale_reset();                     // the working rows given back

// ---- the software window (sw_window.cpp) ---------------------------------------------
bool swwin_open(int32_t w, int32_t h, int32_t depth, int32_t rate);
void swwin_close();
void swwin_present(const std::vector<Rect>& rects, bool whole);
void swwin_set_title(const std::string& title);
int32_t swwin_depth();
int32_t swwin_rate();
void swwin_reset();                     // the window destroyed, the title the game's

// Whether a renderer name is a software rasteriser (Mesa's llvmpipe, softpipe, swrast,
// or no renderer at all), for which the software window is cheaper than OpenGL.
bool renderer_is_software(const std::string& name);
