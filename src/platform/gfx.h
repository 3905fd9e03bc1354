// SPDX-License-Identifier: GPL-3.0-or-later
// gfx.h — display, 2D drawing, images, pixel maps, fonts and the pixel-overlap test.
//
// The game draws through these free functions only. Two renderers sit behind them:
// OpenGL, and a software renderer into a CPU frame, shown in a real window (where OpenGL
// would only be a software rasteriser) or in none (no display, and the tests). Every
// drawing call is recorded as a command in the frame's command list; at present the list
// is compared with the one on screen and the back-end redraws only the rectangles that
// changed (nothing when the frame is the same), so both renderers see the same work.
//
// Geometry: an image is drawn with its handle at (x, y), turned clockwise on screen by
// the current rotation and scaled by the current scale about that handle. Source pixel
// (u, v) covers the square [u, u+1) x [v, v+1) in image space; a screen pixel takes the
// image pixel under its centre (see map_to_image in xform.h), which both back-ends and
// images_collide share, so quarter turns are exact.
//
// Failure contract: loaders return nullptr when a file is missing or damaged; nothing
// here throws or ends the program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- pixel maps -------------------------------------------------------------------
// RGBA, 8 bits per channel, rows top to bottom, no padding.
struct PixelMap {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;      // w * h * 4 bytes
};

PixelMap* load_pixmap(const std::string& path);              // PNG or BMP; nullptr on failure
PixelMap* create_pixmap(int32_t w, int32_t h);               // transparent black
void free_pixmap(PixelMap* pm);
uint32_t read_pixel(const PixelMap* pm, int32_t x, int32_t y);  // 0xAARRGGBB; 0 outside
void write_pixel(PixelMap* pm, int32_t x, int32_t y, uint32_t argb);
PixelMap* scale_pixmap(const PixelMap* pm, int32_t w, int32_t h);  // smooth (area/bilinear)
bool save_png(const PixelMap* pm, const std::string& path, int32_t level);  // zlib level 0..9
bool encode_png(const PixelMap* pm, int32_t level, std::vector<uint8_t>* out);  // the file's bytes

// Decoders used by the loaders above (and by the tests directly).
// The readers refuse a picture wider or taller than max_side (the cutter's own limit
// unless a caller asks for less) before allocating its pixels.
constexpr int32_t PICTURE_MAX_SIDE = 16384;
// The largest picture the game itself draws: a piece, a puzzle picture or an interface
// picture, each no larger than the screens it is drawn on.
constexpr int32_t GAME_PICTURE_MAX_SIDE = 4096;
bool decode_png_file(const std::string& path, PixelMap& out, bool* has_alpha, int32_t max_side = PICTURE_MAX_SIDE);
bool decode_png_memory(const uint8_t* data, size_t size, PixelMap& out, bool* has_alpha,
                       int32_t max_side = PICTURE_MAX_SIDE);
bool decode_bmp_file(const std::string& path, PixelMap& out, bool* has_alpha, int32_t max_side = PICTURE_MAX_SIDE);
// A picture file of the game's own (a piece, a preview, an interface picture): its PNG,
// else its BMP, each at most GAME_PICTURE_MAX_SIDE a side.
bool decode_game_picture(const std::string& path, PixelMap& out, bool* has_alpha);

// ---- images -----------------------------------------------------------------------
enum : int32_t {
    IMG_MASK = 1,       // pure black becomes transparent in a file without alpha
    IMG_FILTER = 2,     // smooth when drawn scaled or turned by a non-quarter angle
};

struct Image {
    int32_t w = 0, h = 0;
    int32_t hx = 0, hy = 0;             // handle, in image pixels from the top-left
    int32_t flags = 0;                  // IMG_MASK | IMG_FILTER
    std::vector<uint8_t> rgba;          // w * h * 4, straight (not premultiplied) alpha
    std::vector<uint8_t> mask;          // w * h, 1 where alpha >= 128 (the overlap test)
    bool opaque = true;                 // no alpha anywhere: the overlap test skips the mask
    // Where the mask is set along each row and each column: for row v, [spans[2v],
    // spans[2v + 1]) in x; for column u, [spans[2h + 2u], spans[2h + 2u + 1]) in y; an empty
    // row or column is [0, 0). The masked drawing visits only these. Empty when not made.
    std::vector<int32_t> spans;
    uint32_t tex = 0;                   // OpenGL texture, 0 until first drawn
    uint32_t tex_gen = 0;               // context generation the texture belongs to
};

Image* load_image(const std::string& path, int32_t flags);    // nullptr on failure
Image* image_from_pixmap(const PixelMap* pm, int32_t flags);
// Takes over the pixels of a freshly decoded file, as load_image would have built them:
// IMG_MASK keys out pure black only when the file had no alpha. For loaders that also
// read the pixels themselves, so that each file is decoded once.
Image* image_from_decoded(PixelMap&& pm, bool has_alpha, int32_t flags);
void free_image(Image* img);
void set_handle(Image* img, int32_t x, int32_t y);
void mid_handle(Image* img);                                   // handle = (w / 2, h / 2)
inline int32_t image_width(const Image* img) { return img ? img->w : 0; }
inline int32_t image_height(const Image* img) { return img ? img->h : 0; }

// The pixel-overlap test: both images placed with their handles at the given points and
// turned by the current drawing rotation (and scale). True when some screen pixel is
// covered by an opaque (alpha >= 128) pixel of each. Bounding boxes are rejected first.
bool images_collide(const Image* a, float ax, float ay, const Image* b, float bx, float by);

// ---- fonts ------------------------------------------------------------------------
struct Font;
Font* load_font(const std::string& path, int32_t pixel_size, bool smooth);  // nullptr on failure
void free_font(Font* f);
Font* builtin_font();                 // the game's face at 22 pixels, built into the program

// ---- display ----------------------------------------------------------------------
struct DisplayMode { int32_t w, h, depth, rate; };

// AUTO, the game's choice: without a display the software renderer into a CPU frame;
// with one, OpenGL when its renderer is a real GPU, else the software renderer shown in a
// window. Tests and benchmarks force one: SOFTWARE is the CPU frame alone (no window),
// SOFTWARE_WINDOW and OPENGL open a real window.
enum Backend : int32_t { BACKEND_AUTO = 0, BACKEND_SOFTWARE = 1, BACKEND_OPENGL = 2, BACKEND_SOFTWARE_WINDOW = 3 };
void gfx_set_backend(Backend b);      // read at every open_display
Backend gfx_backend();                // the back-end in use (after the first open)

std::vector<DisplayMode> display_modes();          // full-screen modes on offer
// Opens (or replaces) the display. depth = 0 opens a window; otherwise a full-screen
// display. A full-screen size the desktop does not offer opens the desktop's mode and
// scales the game's frame to fit, centred; the pointer is mapped back to game pixels.
bool open_display(int32_t w, int32_t h, int32_t depth, int32_t rate);
void close_display();                // the window goes, and with it the size it was given
int32_t display_width();
int32_t display_height();
int32_t display_depth();              // 0 for a window
int32_t display_rate();
bool display_is_window();
void set_window_title(const std::string& title);
// The window: the player may resize or maximise it, and the frame is scaled to fill it,
// keeping its shape, centred between black bars (sharp at whole-number scales, smooth at
// others); pointer positions are mapped back to frame pixels. Its size, in the desktop's
// units (a high-density desktop counts them larger than pixels), is kept across reopening
// the display, so switching the frame's size or going to full screen and back leaves it
// as it was. 0 x 0, the start, makes the window the frame's own size.
void set_window_size(int32_t w, int32_t h);
void get_window_size(int32_t* w, int32_t* h);
// The desktop's size in the same units; false without a display to open a window on.
bool desktop_size(int32_t* w, int32_t* h);
// Called with the new size whenever the player resizes the window (not when the game does).
void set_window_resize_hook(void (*hook)(int32_t w, int32_t h));
void present(bool vsync = true);      // show the frame; the next frame starts empty of commands
int32_t frames_presented();          // presents that drew and showed something (an unchanged frame is not)

// ---- drawing state (reset to the defaults whenever a display is opened) ------------
enum Blend : int32_t { BLEND_MASK = 1, BLEND_SOLID = 2, BLEND_ALPHA = 3, BLEND_LIGHT = 4, BLEND_SHADE = 5 };

void set_colour(int32_t r, int32_t g, int32_t b);
void get_colour(int32_t* r, int32_t* g, int32_t* b);
void set_alpha(float a);
float get_alpha();
void set_blend(Blend b);
Blend get_blend();
void set_rotation(float degrees);     // clockwise on screen
float get_rotation();
void set_scale(float sx, float sy);
void get_scale(float* sx, float* sy);
void set_viewport(int32_t x, int32_t y, int32_t w, int32_t h);   // clip rectangle
void set_clear_colour(int32_t r, int32_t g, int32_t b);
void set_font(Font* f);               // nullptr = the built-in font
Font* get_font();

// ---- drawing ----------------------------------------------------------------------
void cls();                                         // clear the viewport to the clear colour
void draw_image(const Image* img, float x, float y);
void draw_image_rect(const Image* img, float x, float y, int32_t sx, int32_t sy, int32_t sw, int32_t sh);
// A hint that img is drawn soon. Each image's record lies on its own in the heap, so a
// frame of 300 pieces built after the loop slept meets 300 cold reads of a record one
// after another; a caller that draws many images in a known order names them a few
// draws ahead and the reads overlap.
inline void image_ahead(const Image* img) { __builtin_prefetch(img); }
void draw_rect(float x, float y, float w, float h);
void draw_line(float x1, float y1, float x2, float y2);
void draw_text(const std::string& s, float x, float y);   // top-left corner at (x, y)
int32_t text_width(const std::string& s);
int32_t text_height(const std::string& s);          // the font's pixel size
// Copies a w x h block of the frame being drawn, from (x, y), into a new pixel map.
PixelMap* grab_frame(int32_t x, int32_t y, int32_t w, int32_t h);

// Frame statistics for the benchmarks and the idle-frame skip.
int32_t frame_command_count();
