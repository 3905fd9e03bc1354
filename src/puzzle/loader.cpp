// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/loader.cpp — reading a puzzle folder into the piece table.
//
// Everything is read into records of the loader's own first; only a puzzle that was read
// whole is copied into the piece table, which keeps each piece's x, y, a and box.
//
// Sections: reading a folder; reading ahead; putting it on the table; what the browsers
// tell of a puzzle.
#include "puzzle/loader.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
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
    bool own_colour = false;         // pieces.txt names the table colour (red, grn, blue)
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
// back afterwards. Reads no record of the game's, so a thread may call it.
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
    if (ok && !eof(&f)) {
        s->red = to_int(read_line(&f));
        s->grn = to_int(read_line(&f));
        s->blue = to_int(read_line(&f));
        s->own_colour = true;
    }
    close_read(&f);
    return ok;
}

// A picture that is not there, or one that is there but damaged or too large.
static std::string unreadable(const std::string& path) {
    return (path_taken(path) ? "can't read " : "can't find ") + path;
}

// Every piece's picture and the preview, decoded side by side on up to `helpers` more of
// the machine's cores; the one named when some cannot be read is the first in order, as
// one by one would find. A reader set in gread_picture (the fuzz targets') is called
// from this thread only. A stop (when given) that is raised ends the reading unfinished.
static bool read_pictures(const std::string& dir, staged_puzzle* s, int32_t helpers, const std::atomic<bool>* stop) {
    std::atomic<size_t> next{1};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (size_t n; !failed && !(stop && *stop) && (n = next++) < s->piece.size();) {
            piece_type& p = s->piece[n];
            p.img = load_piece_image(dir + "/" + std::to_string(n) + ".png", &p);
            if (!p.img) failed = true;
        }
    };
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

// A whole folder: its pieces.txt, then every picture.
static bool read_folder(const std::string& dir, staged_puzzle* s, int32_t helpers, const std::atomic<bool>* stop) {
    return read_pieces_file(dir + "/pieces.txt", s) && read_pictures(dir, s, helpers, stop);
}

// ---- reading ahead ------------------------------------------------------------------
// A puzzle the player is about to see is read on a thread of its own while other work
// goes on: start-up reads the title puzzle while the window opens, and the title reads
// the puzzle of the saved game that = fetches. load_fixed takes what was read when it
// asks for the same folder; a read that failed is done again the usual way, so what the
// player is told is what one read alone would tell. What was read ahead is let go at the
// next load, when a piece is carried (the player plays the puzzle on the table) and
// before a puzzle is deleted.
struct read_ahead_job {
    std::string dir;                          // the folder read
    staged_puzzle staged;                     // the thread's alone until it is joined
    bool whole = false;                       // read whole; set by the thread
    std::atomic<bool> stop{false};            // asks the thread to end early
    std::thread thread;
    ~read_ahead_job() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

struct read_ahead_state {
    std::unique_ptr<read_ahead_job> job;      // the read under way or done; read_ahead, taken by load_fixed
};
static read_ahead_state gread_ahead;

void read_ahead(const std::string& name) {
    drop_read_ahead();
    if (gpuzzle.gread_picture) return;        // the fuzz targets' reader stays on their thread
    auto job = std::make_unique<read_ahead_job>();
    job->dir = puzzle_folder(name);
    read_ahead_job* j = job.get();
    // One thread: the main thread keeps a core for the window and the start animation.
    j->thread = std::thread([j] { j->whole = read_folder(j->dir, &j->staged, 0, &j->stop); });
    gread_ahead.job = std::move(job);
}

void drop_read_ahead() { gread_ahead = read_ahead_state{}; }

// What was read ahead of dir, waited for; nullptr when nothing was, or not whole.
static std::unique_ptr<read_ahead_job> take_read_ahead(const std::string& dir) {
    std::unique_ptr<read_ahead_job> job = std::move(gread_ahead.job);
    if (!job) return nullptr;
    job->thread.join();
    if (job->dir != dir || !job->whole) return nullptr;
    return job;
}

// ---- putting it on the table ----------------------------------------------------------

// What a fresh load sets of the puzzle on the table, from the records it holds already:
// every piece loose and visible in the identity drawing order, the grid's neighbours, the
// table colour, and the preview hidden at (10, 10).
static void lay_out_afresh() {
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) {
        piece_type& p = gpuzzle.gpiece[n];
        p.gp = 0;
        p.visible = 1;
        gpuzzle.gz[n] = n;
    }
    grid_wire_all();
    // A puzzle without a colour of its own takes the player's kept colour, or the default.
    if (!gpuzzle.gown_colour && gshell.gbgd_save == 0) set_table_colour(DEFAULT_RED, DEFAULT_GREEN, DEFAULT_BLUE);
    else if (!gpuzzle.gown_colour) set_table_colour(gshell.gred, gshell.green, gshell.gblue);
    else set_table_colour(gpuzzle.gown_red, gpuzzle.gown_green, gpuzzle.gown_blue);

    gpuzzle.gpic_visible = 0;
    gpuzzle.gpic_x = 10;
    gpuzzle.gpic_y = 10;
    gpuzzle.gpic_dx = gpuzzle.gpic_dy = 0;
    gpuzzle.gpic_carrying = 0;
    gpuzzle.gp_curr = 0;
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
    }
    gpuzzle.gown_colour = s->own_colour;
    gpuzzle.gown_red = s->red;
    gpuzzle.gown_green = s->grn;
    gpuzzle.gown_blue = s->blue;
    free_image(gpuzzle.gpic_img);
    gpuzzle.gpic_img = s->pic;
    s->pic = nullptr;
    gpuzzle.gpic_w = image_width(gpuzzle.gpic_img);
    gpuzzle.gpic_h = image_height(gpuzzle.gpic_img);
    lay_out_afresh();
}

bool title_on_table_again(const std::string& name) {
    const std::string dir = gshell.gnew + "jigsaws/" + name;
    if (gpuzzle.gtot < 1 || gpuzzle.gjigsaw_dir != dir || puzzle_folder(name) != dir || !gpuzzle.gpic_img) return false;
    for (int32_t n = 1; n <= gpuzzle.gtot; n++)
        if (!gpuzzle.gpiece[n].img) return false;
    drop_read_ahead();   // as any load lets it go
    lay_out_afresh();
    return true;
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
    std::unique_ptr<read_ahead_job> ahead = take_read_ahead(dir);
    if (ahead) {
        put_on_table(dir, &ahead->staged);
        return 1;
    }
    staged_puzzle s;
    // The number of cores is read from the system once: the system reads it from files.
    static const int32_t helpers = std::clamp((int32_t)std::thread::hardware_concurrency(), 1, 4) - 1;
    bool whole = read_folder(dir, &s, helpers, nullptr);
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
