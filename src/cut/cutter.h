// SPDX-License-Identifier: GPL-3.0-or-later
// cut/cutter.h — the puzzle cutter: one picture in, one puzzle folder out.
//
// A puzzle folder holds "pieces.txt" (grid, assembled picture size, the centre of every
// piece when assembled, a table colour), one RGBA PNG per piece ("1.png" … "N.png",
// row by row from the top-left) and "tn.png" (the assembled picture at 264×198).
//
// The picture (PNG or JPEG) is cropped about its centre to the assembled picture's shape
// (4:3 within a pixel or two per cell) and scaled by area averaging to about 760×570,
// centred in the 800×600 play area. The grid's inner corners are moved at random by up
// to a tenth of a cell; border edges are straight; every inner edge is one gently bent
// knob-and-hole curve shared by both pieces, so neighbours interlock exactly, with the
// knob's place, size, neck and lean drawn at random. Each piece is bevelled and carries
// a thin rim along its cut: a darker line on the cut, a lighter one just inside. The
// same picture, grid and seed give the same bytes.
//
// Failure contract: cut_puzzle returns false with one line in *error and leaves no
// folder behind; it writes into a temporary sibling folder and renames it at the end.
// It cuts only into a folder of the caller's that other users cannot write in, makes the
// temporary folder anew (0700) and every file in it new, never through a link; the
// finished folder is 0755 and its files 0644, whatever the umask.
// Used by the game (a picture dropped on its window or given at start-up), by velmora-cut
// and by the data folder builder (collection.h).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PixelMap;

struct CutOptions {
    std::string picture;            // PNG or JPEG file
    int32_t pieces = 0;             // wanted piece count, 2..300; used when rows/cols are 0
    int32_t rows = 0, cols = 0;     // an exact grid instead (rows × cols in 2..300)
    std::string name;               // the puzzle's folder name
    std::string out_dir;            // the folder that receives the puzzle folder (a jigsaws folder)
    uint32_t seed = 1;              // shapes of the edges
    // The picture already decoded (the data builder reads each picture once for all the
    // puzzles cut from it); when set, `picture` only names it in messages.
    const PixelMap* source = nullptr;
    // Called after each piece is written, from the cutting thread: done of total.
    std::function<void(int32_t done, int32_t total)> progress;
    // Raised by another thread to stop the cut after the piece being written: the cut
    // then fails and leaves nothing behind.
    const std::atomic<bool>* cancel = nullptr;
};

enum : int32_t {
    CUT_PLAY_W = 800, CUT_PLAY_H = 600,     // the play area the assembled picture sits in
    CUT_MIN_PIECES = 2, CUT_MAX_PIECES = 300,
    CUT_MIN_PICTURE = 64,                   // smallest picture side accepted
    CUT_THUMB_W = 264, CUT_THUMB_H = 198,
};

bool cut_puzzle(const CutOptions& opt, std::string* error);

// The shape of a cut without the picture, for checking it. Corners row by row,
// (rows + 1) × (cols + 1) of them, in picture pixels, after their random move. The knob
// of each edge: +1 when it sticks out down or right, -1 up or left, 0 on the border.
// Horizontal edge (r, c), r = 0..rows, lies above row r under column c; vertical edge
// (r, c), c = 0..cols, left of column c beside row r.
struct CutShape {
    int32_t rows = 0, cols = 0, cw = 0, ch = 0;     // grid and cell size
    std::vector<double> x, y;                       // the corners
    std::vector<int8_t> hknob, vknob;               // (rows + 1) × cols, rows × (cols + 1)
};
void cut_shape(int32_t rows, int32_t cols, uint32_t seed, CutShape* out);

// The near-square grid closest to n pieces for a 4:3 picture (cells about square),
// with 2 <= rows × cols <= 300. False when n is outside 2..300.
bool choose_grid(int32_t n, int32_t* rows, int32_t* cols);

// The assembled picture's size for a grid: about 760×570, a whole even number of pixels
// per cell in both directions.
void picture_size(int32_t rows, int32_t cols, int32_t* w, int32_t* h);

// A puzzle name is usable as a folder name: not empty, no "/", not "." or "..".
bool valid_puzzle_name(const std::string& name, std::string* error);

// The middle of a picture in the shape w:h, scaled to w × h by area averaging; opaque.
PixelMap* scale_picture(const PixelMap* src, int32_t w, int32_t h);

// The largest picture the cutter reads: it scales its input down to a screen, and 64
// megapixels is far beyond any photo it needs and keeps the decoded picture under 256 MB.
constexpr int64_t MAX_PICTURE_PIXELS = int64_t(1) << 26;
// Reads a JPEG file into RGBA (opaque); nullptr when it is not a readable JPEG.
PixelMap* load_jpeg(const std::string& path);
// Reads a picture by its contents: PNG (or BMP) through the platform, else JPEG.
PixelMap* load_picture(const std::string& path);

// A picture handed to the game, from the file's bytes: a JPEG (turned upright by its
// orientation tag) or a PNG, told by their first bytes. PICTURE_READ with *out the picture
// (the caller frees it); otherwise *out is nullptr and the reason is: not a PNG or JPEG,
// damaged (or ending early), or larger than the cutter reads (MAX_PICTURE_PIXELS, or a
// PNG side beyond PICTURE_MAX_SIDE), found from its header before anything is decoded.
enum PictureRead : int32_t { PICTURE_READ, PICTURE_NOT_ONE, PICTURE_DAMAGED, PICTURE_TOO_LARGE };
int32_t decode_picture(const std::vector<uint8_t>& bytes, PixelMap** out);
