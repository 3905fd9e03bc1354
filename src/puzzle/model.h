// puzzle/model.h — the puzzle being played: piece records, the drawing order, the grid,
// the carried piece, the pending clicks, the visibility toggles, and the model helpers
// shared by every screen.
#pragma once
#include <cstdint>
#include <string>

struct Image;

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
};

// A piece number with a position: box and order-list entries.
struct pce_type {
    int32_t n = 0, x = 0, y = 0;
};

// The number left on the table by the tidy command.
struct tidy_type {
    int32_t k = 0, x = 0, y = 0;
};

constexpr int32_t MAX_PIECES = 300;

extern piece_type gpiece[MAX_PIECES + 1];  // slot 0 unused; filled by the loader
extern int32_t gz[MAX_PIECES + 1];         // drawing order, slot 1 bottom .. gtot top
extern int32_t gnr, gnc, gtot;             // grid of the current puzzle; set by the loader
extern int32_t gp_curr;                    // highest group number handed out
extern int32_t gmov;                       // the piece being carried, 0 = none; set by pick-up, cleared by drop
extern int32_t gmdx, gmdy;                 // pointer minus the carried piece's centre at pick-up
extern const int32_t glim;                 // the snap tolerance
extern int32_t gleft_click, gright_click;  // pending clicks; set by the loop, cleared by whoever acts
extern int32_t gcontrol;                   // a Control key is held
extern int32_t g_mx, g_my;                 // pointer, sampled once per pass of the loop
extern int32_t gmx, gmy;                   // pointer when help was opened; gmx = -1 marks a keyed tidy
extern int32_t group_vis, gorphan_vis;     // joined / loose pieces shown
extern tidy_type gtidy;
extern int32_t gred, green, gblue;         // the table colour
extern std::string gjigsaw_dir;            // folder of the current puzzle
extern std::string gname;                  // name of the current puzzle

void model_reset();

int32_t num(int32_t r, int32_t c);          // grid position to piece number, 0 outside
// Where piece p sits relative to piece q when both are turned by a and joined.
void solved_offset(int32_t p, int32_t q, int32_t a, int32_t* dx, int32_t* dy);
void align(int32_t p);                      // re-place p's group around p
void edge_check();                          // spread the edge mark through groups
int32_t complete();                         // one group, upright
