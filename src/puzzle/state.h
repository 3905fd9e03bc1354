// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/state.h — the puzzle being played: its piece records, the drawing order, the grid,
// the visibility toggles and the preview picture. puzzle_reset frees the
// images it owns and puts a fresh record back. Outside puzzle/ (and the program's top)
// the record is changed only through the verbs at the end of puzzle/model.h.
#pragma once
#include <cstdint>
#include <string>

struct Image;
struct PixelMap;

constexpr int32_t MAX_PIECES = 300;
constexpr int32_t NUM_BOXES = 5;
// No place on any table lies this far from the origin: the largest screen is 1024 x 768
// and the largest picture 4096 on a side. Puzzle files and saved games that put a piece
// further out are damaged and refused, so sums of places never come near overflowing.
constexpr int32_t FAR_OFF_TABLE = 16384;

// One puzzle piece. Records 1..300 are created once and reused for every puzzle.
struct piece_type {
    Image* img = nullptr;   // the piece's picture, handle at its centre; owned
    int32_t x0 = 0, y0 = 0; // image centre when assembled (from pieces.txt)
    int32_t x = 0, y = 0;   // image centre on the table now
    int32_t a = 0;          // quarter turns clockwise, 0..3
    int32_t n = 0, e = 0, w = 0, s = 0;  // neighbours (north, east, west, south); 0 = none
    int32_t gp = 0;         // group number; 0 = loose
    int32_t edge = 0;       // border piece, or joined to one
    int32_t visible = 0;    // shown and can be picked up
    int32_t box = 0;        // sorting box 1..5, 0 = none
    int32_t wd = 0, ht = 0; // image size, unrotated
    int32_t r = 0, g = 0, b = 0;    // representative colour
    int32_t intensity = 0;          // |(r, g, b)|, truncated
    float complexity = 0.0f;        // mean of the channel standard deviations
    bool operator==(const piece_type&) const = default;
};

// A piece number with a position: box and order-list entries.
struct pce_type {
    int32_t n = 0, x = 0, y = 0;
    bool operator==(const pce_type&) const = default;
};

// The number left on the table by the tidy command.
struct tidy_type {
    int32_t k = 0, x = 0, y = 0;
    bool operator==(const tidy_type&) const = default;
};

struct puzzle_state {
    // Slot 0 unused; filled by the loader, changed by every screen through place_piece,
    // turn_piece, show_piece, box_piece, group_piece, border_edges and put_back_pieces.
    piece_type gpiece[MAX_PIECES + 1];
    // Drawing order, slot 1 bottom .. gtot top; set by the loader and set_drawing_order (a
    // saved game), raised by move_one_to_top (pick-up).
    int32_t gz[MAX_PIECES + 1] = {};
    int32_t gnr = 0, gnc = 0, gtot = 0;  // rows, columns and pieces of the current puzzle; set by the loader
    int32_t gp_curr = 0;                 // highest group number handed out; set_last_group (a join, a saved game, the very easy start)
    // What the table shows: joined pieces, loose pieces, and each sorting box (slots 1..5).
    // Set through set_group_vis, set_orphan_vis and set_box_vis by all, zap, the
    // show-and-hide keys, a restart and a saved game; the box screen sets gbox_vis too.
    int32_t group_vis = 0, gorphan_vis = 0;
    int32_t gbox_vis[NUM_BOXES + 1] = {};
    std::string gjigsaw_dir;             // folder of the current puzzle; set by the loader
    // The table colour the current puzzle's pieces.txt names, when it names one; set by the loader.
    bool gown_colour = false;
    int32_t gown_red = 0, gown_green = 0, gown_blue = 0;
    std::string gname;                   // name of the current puzzle; set_puzzle_name, by whoever starts one

    // The preview picture: the puzzle's tn.png, loaded and placed at (10, 10) by the loader,
    // shown with P (show_preview) and dragged on the table (carry_preview,
    // follow_with_preview, put_down_preview).
    Image* gpic_img = nullptr;           // unmasked, owned; nullptr when unreadable
    int32_t gpic_visible = 0;            // the preview is shown
    int32_t gpic_w = 0, gpic_h = 0;      // size of gpic_img
    int32_t gpic_x = 0, gpic_y = 0;      // top-left corner on the table
    int32_t gpic_dx = 0, gpic_dy = 0;    // pointer minus the top-left corner while it is carried
    int32_t gpic_carrying = 0;           // the preview is being dragged

    // How the loader turns a picture file of a puzzle folder into pixels; nullptr, the
    // game's own way, reads the file (PNG, else BMP). Set only by the fuzz targets, which
    // load one tiny folder thousands of times a second and hand back what they decoded once.
    bool (*gread_picture)(const std::string& path, PixelMap& out, bool* has_alpha) = nullptr;

    // Field by field; the reset test holds a record against a freshly constructed one.
    bool operator==(const puzzle_state&) const = default;
};
extern puzzle_state gpuzzle;

// Frees the piece images and the preview, then puts a fresh record back.
void puzzle_reset();
