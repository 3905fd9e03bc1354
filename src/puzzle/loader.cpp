// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/loader.cpp — reading a puzzle folder into the piece table.
//
// Everything is read into records of the loader's own first; only a puzzle that was read
// whole is copied into the piece table, which keeps each piece's x, y, a and box.
#include "puzzle/loader.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/gfx.h"
#include "puzzle/colour.h"
#include "puzzle/model.h"
#include "shell/screen.h"
#include "shell/state.h"

// The table colour of a puzzle whose pieces.txt names none.
static const int32_t DEFAULT_RED = 115, DEFAULT_GREEN = 8, DEFAULT_BLUE = 33;

// A puzzle read but not yet on the table.
struct staged_puzzle {
    int32_t rows = 0, cols = 0;
    std::vector<piece_type> piece;   // 1..rows * cols: img, x0, y0, wd, ht and the colours
    int32_t red = 0, grn = 0, blue = 0;
    Image* pic = nullptr;
    std::string why;                 // what is wrong, when something is
    bool missing = false;            // pieces.txt cannot be opened: no such puzzle

    ~staged_puzzle() {
        for (piece_type& p : piece) free_image(p.img);
        free_image(pic);
    }
};

// The piece table has MAX_PIECES records; a grid that does not fit is refused at the door.
static bool grid_fits(int32_t rows, int32_t cols) {
    return rows >= 1 && cols >= 1 && (int64_t)rows * cols <= MAX_PIECES;
}

static bool near_table(int32_t v) { return v >= -FAR_OFF_TABLE && v <= FAR_OFF_TABLE; }

// A picture of the puzzle folder, decoded: the file's PNG, else its BMP (or what the fuzz
// targets put in gread_picture).
static bool read_picture(const std::string& path, PixelMap& pm, bool* has_alpha) {
    if (gpuzzle.gread_picture) return gpuzzle.gread_picture(path, pm, has_alpha);
    return decode_game_picture(path, pm, has_alpha);
}

// Decodes one piece file once, for both its colour measures and its image. nullptr when
// the file cannot be read.
static Image* load_piece_image(const std::string& path, piece_type* p) {
    PixelMap pm;
    bool has_alpha = false;
    if (!read_picture(path, pm, &has_alpha)) return nullptr;
    measure_colour(&pm, p);
    return image_from_decoded(std::move(pm), has_alpha, IMG_MASK | IMG_FILTER);
}

// The grid and every piece's assembled place, then the optional table colour. The puzzle's
// own colour is read whatever gbgd_save says; the callers put the player's kept colour
// back afterwards.
static bool read_pieces_file(const std::string& path, staged_puzzle* s) {
    LineReader f;
    if (!open_read(&f, path)) {
        s->why = "can't find " + path;
        s->missing = true;
        return false;
    }
    s->rows = to_int(read_line(&f));
    s->cols = to_int(read_line(&f));
    bool ok = grid_fits(s->rows, s->cols);
    if (!ok)
        s->why = "can't load " + path + ": " + std::to_string(s->rows) + " rows by " + std::to_string(s->cols) +
                 " columns (a puzzle has 1 to " + std::to_string(MAX_PIECES) + " pieces)";
    if (ok) {
        read_line(&f);          // lines 3 and 4 carry nothing the game uses
        read_line(&f);
        s->piece.assign((size_t)(s->rows * s->cols) + 1, piece_type());
    }
    for (size_t n = 1; ok && n < s->piece.size(); n++) {
        if (eof(&f)) {
            s->why = path + " ends before the place of piece " + std::to_string(n);
            ok = false;
            break;
        }
        s->piece[n].x0 = to_int(read_line(&f));
        s->piece[n].y0 = to_int(read_line(&f));
        if (!near_table(s->piece[n].x0) || !near_table(s->piece[n].y0)) {
            s->why = path + " puts piece " + std::to_string(n) + " far off the table";
            ok = false;
        }
    }
    s->red = gshell.gbgd_save == 0 ? DEFAULT_RED : gshell.gred;
    s->grn = gshell.gbgd_save == 0 ? DEFAULT_GREEN : gshell.green;
    s->blue = gshell.gbgd_save == 0 ? DEFAULT_BLUE : gshell.gblue;
    if (ok && !eof(&f)) {
        s->red = to_int(read_line(&f));
        s->grn = to_int(read_line(&f));
        s->blue = to_int(read_line(&f));
    }
    close_read(&f);
    return ok;
}

// A picture that is not there, or one that is there but damaged or too large.
static std::string unreadable(const std::string& path) {
    return (path_taken(path) ? "can't read " : "can't find ") + path;
}

// Every piece's picture and the preview, decoded side by side on the machine's cores;
// the one named when some cannot be read is the first in order, as one by one would find.
// A reader set in gread_picture (the fuzz targets') is called from this thread only.
static bool read_pictures(const std::string& dir, staged_puzzle* s) {
    std::atomic<size_t> next{1};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (size_t n; !failed && (n = next++) < s->piece.size();) {
            piece_type& p = s->piece[n];
            p.img = load_piece_image(dir + "/" + std::to_string(n) + ".png", &p);
            if (!p.img) failed = true;
        }
    };
    int32_t helpers = std::clamp((int32_t)std::thread::hardware_concurrency(), 1, 4) - 1;
    helpers = gpuzzle.gread_picture ? 0 : std::min(helpers, (int32_t)s->piece.size() - 2);
    std::vector<std::thread> threads;
    for (int32_t k = 0; k < helpers; k++) threads.emplace_back(work);
    PixelMap tn;
    bool tn_alpha = false;
    Image* pic = read_picture(dir + "/tn.png", tn, &tn_alpha) ? image_from_decoded(std::move(tn), tn_alpha, 0) : nullptr;
    work();
    for (std::thread& t : threads) t.join();
    s->pic = pic;
    for (size_t n = 1; n < s->piece.size(); n++) {
        piece_type& p = s->piece[n];
        if (!p.img) {
            s->why = unreadable(dir + "/" + std::to_string(n) + ".png");
            return false;
        }
        p.wd = image_width(p.img);
        p.ht = image_height(p.img);
        mid_handle(p.img);      // drawn and turned about the centre of its image
    }
    if (!s->pic) s->why = unreadable(dir + "/tn.png");
    return s->pic != nullptr;
}

// The staged puzzle takes the place of the one on the table; the old pictures go.
static void put_on_table(const std::string& dir, staged_puzzle* s) {
    gpuzzle.gjigsaw_dir = dir;
    gpuzzle.gnr = s->rows;
    gpuzzle.gnc = s->cols;
    gpuzzle.gtot = s->rows * s->cols;
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) {
        piece_type& p = gpuzzle.gpiece[n];
        piece_type& from = s->piece[(size_t)n];
        free_image(p.img);
        p.img = from.img;
        from.img = nullptr;
        p.x0 = from.x0;
        p.y0 = from.y0;
        p.wd = from.wd;
        p.ht = from.ht;
        p.r = from.r;
        p.g = from.g;
        p.b = from.b;
        p.intensity = from.intensity;
        p.complexity = from.complexity;
        p.gp = 0;
        p.visible = 1;
        gpuzzle.gz[n] = n;
    }
    grid_wire_all();
    set_table_colour(s->red, s->grn, s->blue);

    // The preview starts hidden, top-left corner at (10, 10).
    free_image(gpuzzle.gpic_img);
    gpuzzle.gpic_img = s->pic;
    s->pic = nullptr;
    gpuzzle.gpic_visible = 0;
    gpuzzle.gpic_w = image_width(gpuzzle.gpic_img);
    gpuzzle.gpic_h = image_height(gpuzzle.gpic_img);
    gpuzzle.gpic_x = 10;
    gpuzzle.gpic_y = 10;
    gpuzzle.gpic_dx = gpuzzle.gpic_dy = 0;
    gpuzzle.gpic_carrying = 0;
    gpuzzle.gp_curr = 0;
}

std::string puzzle_folder(const std::string& name) {
    if (!gshell.gown_jigsaws.empty() && is_dir(gshell.gown_jigsaws + name)) return gshell.gown_jigsaws + name;
    return gshell.gnew + "jigsaws/" + name;
}

// The game works from the folder that holds its bundle, so its data paths are relative.
std::string path_from_root(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return path;
    return std::string(here) + (here[1] ? "/" : "") + path;
}

int32_t load_fixed(const std::string& name, std::string* why) {
    std::string dir = puzzle_folder(name);
    staged_puzzle s;
    bool whole = read_pieces_file(dir + "/pieces.txt", &s) && read_pictures(dir, &s);
    if (!whole) {
        if (why) *why = "The jigsaw " + name + (s.missing ? " is missing: " : " is damaged: ") + s.why;
        // The path the player reads starts from the root.
        std::string shown = path_from_root(dir);
        size_t at = why ? why->find(dir + "/") : std::string::npos;
        if (at != std::string::npos) why->replace(at, dir.size(), shown);
        return 0;
    }
    put_on_table(dir, &s);
    return 1;
}

void clear_puzzle() {
    if (gshell.gbgd_save == 0) {   // an empty table is never black
        set_table_colour(DEFAULT_RED, DEFAULT_GREEN, DEFAULT_BLUE);
    }
    gpuzzle.gnr = gpuzzle.gnc = gpuzzle.gtot = 0;
    gpuzzle.gp_curr = 0;
    gpuzzle.gname.clear();
    gpuzzle.gjigsaw_dir.clear();
    free_image(gpuzzle.gpic_img);
    gpuzzle.gpic_img = nullptr;
    gpuzzle.gpic_visible = 0;
    gpuzzle.gpic_carrying = 0;
}

// ---- what the browsers tell of a puzzle ------------------------------------------------

std::string title_of_folder(const std::string& name) {
    size_t i = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') i++;
    if (i == name.size()) return name;
    std::string t = name.substr(i);
    for (char& c : t)
        if (c == '_') c = ' ';
    return t;
}

// title.txt is outside input that is drawn as text: one line, no control characters,
// cut at a character boundary so it fits the heading line.
std::string puzzle_title(const std::string& name) {
    LineReader f;
    std::string line;
    if (open_read(&f, puzzle_folder(name) + "/title.txt")) {
        line = read_line(&f);
        close_read(&f);
    }
    std::string t;
    for (unsigned char c : line)
        if (c >= 0x20 && c != 0x7F) t.push_back((char)c);
    if (t.size() > TITLE_MAX) {
        size_t cut = TITLE_MAX;
        while (cut > 0 && ((uint8_t)t[cut] & 0xC0) == 0x80) cut--;
        t.resize(cut);
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t.empty() ? title_of_folder(name) : t;
}

int32_t puzzle_pieces(const std::string& name) {
    LineReader f;
    if (!open_read(&f, puzzle_folder(name) + "/pieces.txt")) return 0;
    int32_t rows = to_int(read_line(&f));
    int32_t cols = to_int(read_line(&f));
    close_read(&f);
    return grid_fits(rows, cols) ? rows * cols : 0;
}
