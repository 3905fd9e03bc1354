// SPDX-License-Identifier: GPL-3.0-or-later
// saves/saves.cpp — the saved-game files: saving the puzzle on the table (save1, save,
// savebuffer), saving on the way out, and reading a saved game back (load_it,
// working_on_name). Starting a puzzle from them is reload.cpp's.
//
// Sections: the saved-game record, its writer and its reader side by side; the thumbnail;
// saving; leaving a puzzle; reading saved games back.
#include "saves/saves.h"

#include <algorithm>
#include <vector>

#include "boxes/boxes.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/played.h"
#include "shell/save_names.h"
#include "saves/state.h"
#include "shell/error.h"
#include "shell/flow.h"
#include "shell/prefs.h"
#include "shell/screen.h"
#include "shell/sound.h"
#include "shell/state.h"
#include "table/table.h"

// The thumbnail: the top-left 800 x 600 of the frame at a third of its size, 264 x 198.
static const int32_t GRAB_W = 800, GRAB_H = 600;
static const float THUMB_SCALE = 0.33f;
static const int32_t PNG_LEVEL = 5;

// How long a failed save on the way out stays on screen before the game ends.
static const uint32_t QUIT_NOTICE_MS = 1500;

static const char* const NO_SAVE_FOLDER = "There is no save folder, so nothing can be saved";
static const char* const NOTHING_ON_THE_TABLE = "There is no jigsaw on the table to save";

// ---- the saved-game record ------------------------------------------------------------
// gname + ".txt", one value a line, each line ending in CR LF:
//   seven lines for each piece i = 1..gtot: x, y, a, visible, gp, slot i of gz, box
//   then gred, green, gblue, the size flag (1 = 1024 x 768), gp_curr.
// gtot is not stored: the puzzle folder of the same name gives it. game_lines, read_game
// and apply_game change together.

static const int32_t LINES_PER_PIECE = 7;
static const int32_t TAIL_LINES = 5;
// Far more joins than any game makes; every join hands out the next group number, so a
// saved count near the top of its type would overflow at the next one.
static const int32_t MAX_GROUP_NUMBER = 1000000000;

std::vector<std::string> game_lines() {
    std::vector<std::string> lines;
    lines.reserve((size_t)LINES_PER_PIECE * gpuzzle.gtot + TAIL_LINES);
    for (int32_t i = 1; i <= gpuzzle.gtot; i++) {
        const piece_type& p = gpuzzle.gpiece[i];
        for (int32_t v : {p.x, p.y, p.a, p.visible, p.gp, gpuzzle.gz[i], p.box}) lines.push_back(std::to_string(v));
    }
    for (int32_t v : {gshell.gred, gshell.green, gshell.gblue, gshell.gfull_screen, gpuzzle.gp_curr}) lines.push_back(std::to_string(v));
    return lines;
}

// One piece's lines of a saved game, and the whole game, read but not yet used.
struct saved_piece_type {
    int32_t x = 0, y = 0, a = 0, visible = 0, gp = 0, z = 0, box = 0;
};
struct saved_game_type {
    std::vector<saved_piece_type> piece;   // 1..tot; slot 0 unused
    int32_t red = 0, grn = 0, blue = 0, full = 0, top_group = 0;   // the tail lines
};

// The lines of a saved game for a puzzle of tot pieces; a file with fewer or more lines
// belongs to another puzzle or is damaged. At most one line past those is read.
static bool read_game_lines(LineReader* f, int32_t tot, std::vector<std::string>* lines) {
    size_t need = (size_t)LINES_PER_PIECE * tot + TAIL_LINES;
    lines->clear();
    while (lines->size() <= need && !eof(f)) lines->push_back(read_line(f));
    return lines->size() == need;
}

// Every value that indexes a table, ties pieces together or grows is checked at the door:
// a place on or near the table, a rotation 0..3, a box 0..5, a group 0..gp_curr with
// gp_curr far from overflowing, and a drawing order that names every piece exactly once.
// False leaves the game refused whole.
static bool read_game(const std::vector<std::string>& lines, int32_t tot, saved_game_type* g) {
    size_t k = 0;
    auto next = [&]() { return to_int(lines[k++]); };
    g->piece.assign((size_t)tot + 1, saved_piece_type());
    for (int32_t i = 1; i <= tot; i++) {
        saved_piece_type& p = g->piece[i];
        p.x = next();
        p.y = next();
        p.a = next();
        p.visible = next();
        p.gp = next();
        p.z = next();
        p.box = next();
    }
    g->red = next();
    g->grn = next();
    g->blue = next();
    g->full = next();
    g->top_group = next();

    // The fly-together ends with every piece in group 1 and leaves gp_curr as it was, so
    // a finished puzzle may be saved with groups above gp_curr: that one case is whole.
    if (g->top_group < 0 || g->top_group > MAX_GROUP_NUMBER) return false;
    bool all_in_group_1 = std::all_of(g->piece.begin() + 1, g->piece.end(), [](const saved_piece_type& p) { return p.gp == 1; });
    int32_t top_group = all_in_group_1 ? std::max(g->top_group, 1) : g->top_group;
    std::vector<bool> drawn((size_t)tot + 1, false);
    for (int32_t i = 1; i <= tot; i++) {
        const saved_piece_type& p = g->piece[i];
        if (p.x < -FAR_OFF_TABLE || p.x > FAR_OFF_TABLE || p.y < -FAR_OFF_TABLE || p.y > FAR_OFF_TABLE) return false;
        if (p.a < 0 || p.a > 3 || p.box < 0 || p.box > NUM_BOXES) return false;
        if (p.gp < 0 || p.gp > top_group) return false;
        if (p.z < 1 || p.z > tot || drawn[p.z]) return false;
        drawn[p.z] = true;
    }
    return true;
}

// The pieces, the drawing order, the table colour and the screen size of the saved game;
// then the box lists and the order list rebuilt and the edge mark spread through the
// groups. group_vis follows the last joined piece in number order, and keeps its value
// when no piece is joined.
static void apply_game(const saved_game_type& g) {
    for (int32_t i = 1; i <= gpuzzle.gtot; i++) {
        const saved_piece_type& s = g.piece[i];
        place_piece(i, s.x, s.y);
        turn_piece(i, s.a);
        show_piece(i, s.visible);
        group_piece(i, s.gp);
        if (s.gp > 0) set_group_vis(s.visible);
        set_drawing_order(i, s.z);
        box_piece(i, s.box);
    }
    set_table_colour(g.red, g.grn, g.blue);
    if (g.full != gshell.gfull_screen) {
        full_screen();
        ord_init();
    }
    set_last_group(g.top_group);
    boxes_init();
    ord_xy();
    edge_check();
}

// ---- the thumbnail ---------------------------------------------------------------------

static bool write_png_file(const PixelMap* pm, const std::string& file) {
    std::vector<uint8_t> bytes;
    return encode_png(pm, PNG_LEVEL, &bytes) && write_file_atomic(file, bytes.data(), bytes.size(), SAVE_FILE_MODE);
}

bool savebuffer(const std::string& file, int32_t w, int32_t h, float scale) {
    PixelMap* pm = grab_frame(0, 0, w, h);
    if (pm != nullptr && scale < 1.0f) {
        PixelMap* small = scale_pixmap(pm, (int32_t)((float)w * scale), (int32_t)((float)h * scale));
        free_pixmap(pm);
        pm = small;
    }
    bool ok = pm != nullptr && write_png_file(pm, file);
    free_pixmap(pm);
    return ok;
}

// A finished puzzle is shown by its own picture, written again at its own size.
static bool copy_picture(const std::string& from, const std::string& to) {
    PixelMap* pm = load_pixmap(from);
    bool ok = pm != nullptr && write_png_file(pm, to);
    free_pixmap(pm);
    return ok;
}

// ---- saving ----------------------------------------------------------------------------

// Why nothing can be saved now, or "" when a save can go ahead: the game needs a save
// folder, a puzzle on the table, and a name that is not one of the save folder's own files.
static std::string save_refusal() {
    if (!gshell.gno_save.empty()) return gshell.gno_save;   // a folder not the player's alone, or a second copy
    if (gshell.gsave_dir.empty()) return NO_SAVE_FOLDER;
    if (gpuzzle.gtot < 1 || gpuzzle.gname.empty()) return NOTHING_ON_THE_TABLE;
    if (save_folder_own_name(gpuzzle.gname))
        return "The jigsaw " + gpuzzle.gname + " can't be saved: its name is that of one of the game's own files";
    if (!saved_game_name(gpuzzle.gname))
        return "The jigsaw " + gpuzzle.gname + " can't be saved: its name can't be a saved game's file name";
    return "";
}

// S waits for the player to read a failure; a save on the way out keeps the first one for
// a message and goes on, so that nothing ever stops the player leaving.
static void save_failed(const std::string& text) {
    if (gsaves.gleaving == 0) error_exit(text);
    else if (gsaves.gleave_failure.empty()) gsaves.gleave_failure = text;
}

// The saved game first: when it cannot be written, the thumbnail and the time played are
// left as they were. A finished puzzle whose picture cannot be read gets a grab of the
// table instead. Gives true when the saved game was written.
bool save() {
    if (!save_refusal().empty()) return false;
    std::string path = gshell.gsave_dir + gpuzzle.gname + ".txt";
    std::vector<std::string> lines = game_lines();
    if (!write_lines_atomic(path, lines, SAVE_FILE_MODE)) {
        save_failed("Unable to save to " + path);
        return false;
    }
    gsaves.gsaved_lines = std::move(lines);
    std::string png = gshell.gsave_dir + gpuzzle.gname + ".png";
    bool ok = complete() != 0 && copy_picture(gpuzzle.gjigsaw_dir + "/tn.png", png);
    if (!ok) ok = savebuffer(png, GRAB_W, GRAB_H, THUMB_SCALE);
    if (!ok) save_failed("Unable to save to " + png);
    if (!save_played()) save_failed("Unable to save to " + gshell.gsave_dir + gpuzzle.gname + ".time");
    set_load_page(0);   // the saved-games browser builds its list anew
    return true;
}

// S and every way of leaving a puzzle save through here; false when the save was refused
// (said in gmessage by S, kept as the failure by a save on the way out). Whatever screen
// is up, the table is drawn into the frame for the thumbnail; the frame is never
// presented, the loop's next pass draws the current screen over it. Temporary files that
// a killed game left in the save folder go first.
static bool save_table() {
    std::string refusal = save_refusal();
    if (!refusal.empty()) {   // nothing is written
        if (gsaves.gleaving == 0) show_message(refusal);
        else gsaves.gleave_failure = refusal;
        return false;
    }
    delete_stale_temps(gshell.gsave_dir);   // left by a game killed while it saved
    std::string path = gshell.gsave_dir + "working_on.txt";
    if (!write_lines_atomic(path, {gpuzzle.gname}, SAVE_FILE_MODE)) save_failed("Unable to save to " + path);
    // A fly-together (a replay, 7-7-7, the start run) always ends with the picture solved:
    // while one runs, that is the game saved, never the pieces in mid-flight.
    std::vector<piece_type> flying;
    if (gloop.gstate == "anim" || (gloop.gstate == "help" && gloop.gstate1 == "anim")) {
        flying.assign(gpuzzle.gpiece, gpuzzle.gpiece + gpuzzle.gtot + 1);
        solve();
    }
    draw_table_scene(false);   // the thumbnail leaves the swatch out
    save();
    put_back_pieces(flying);
    return true;
}

void save1() {
    if (!save_table()) return;   // the save sound stays quiet
    if (gshell.gsave != 0) show_message("jigsaw saved");
    magic();
}

// ---- leaving a puzzle ------------------------------------------------------------------

void mark_unchanged() {
    gsaves.gsaved_lines = game_lines();
    gsaves.gleave_saves = 1;
}

void mark_not_saved() {
    gsaves.gsaved_lines.clear();
    gsaves.gleave_saves = 0;
}

bool changed_since_save() { return gsaves.gleave_saves != 0 && game_lines() != gsaves.gsaved_lines; }

// No message and no sound: the player is on the way elsewhere. Only a failure is said.
void save_before_leaving() {
    gsaves.gleave_failure.clear();
    if (!changed_since_save()) return;
    gsaves.gleaving = 1;
    save_table();
    gsaves.gleaving = 0;
    if (!gsaves.gleave_failure.empty()) show_message(gpuzzle.gname + " was not saved: " + gsaves.gleave_failure);
}

// The failure of the last save stays on screen for a moment, over the table that was
// drawn for it; the game ends whatever happened.
void quit_game() {
    save_before_leaving();
    if (!gsaves.gleave_failure.empty()) {
        message(0.5f, "", 0);
        present();
        delay_ms(QUIT_NOTICE_MS);
    }
    end_program();
}

// ---- reading saved games back ----------------------------------------------------------

// The puzzle load_fixed has just loaded takes the saved game's state. A file that cannot
// be opened says so with its path; one with the wrong number of lines or a damaged value
// is refused in plain words and left on disk as it is. Either way nothing changes.
int32_t load_it() {
    std::string path = gshell.gsave_dir + gpuzzle.gname + ".txt";
    LineReader f;
    bool opened = !gshell.gsave_dir.empty() && saved_game_name(gpuzzle.gname) && open_read(&f, path);
    if (!opened) {
        error_exit("Unable to access " + path);
        return 0;
    }
    std::vector<std::string> lines;
    saved_game_type g;
    bool ok = gpuzzle.gtot >= 1 && gpuzzle.gtot <= MAX_PIECES && read_game_lines(&f, gpuzzle.gtot, &lines) &&
              read_game(lines, gpuzzle.gtot, &g);
    close_read(&f);
    if (!ok) {
        error_exit("The saved game of " + gpuzzle.gname + " is damaged and was not loaded");
        return 0;
    }
    apply_game(g);
    played_from_save();
    mark_unchanged();
    return 1;
}

// The name working_on.txt holds when a saved game can bear it, "" otherwise:
// working_on.txt is outside input that becomes part of a path, and a name that leads out
// of the save folder is never taken.
std::string working_on_name() {
    LineReader f;
    if (gshell.gsave_dir.empty() || !open_read(&f, gshell.gsave_dir + "working_on.txt")) return "";
    std::string name = read_line(&f);
    close_read(&f);
    return saved_game_name(name) ? name : "";
}

// The saved game name of a tot-piece puzzle, read and checked as load_it does.
static bool read_saved_game(const std::string& name, int32_t tot, saved_game_type* g) {
    LineReader f;
    if (tot < 1 || tot > MAX_PIECES || !saved_game_name(name) || !open_read(&f, gshell.gsave_dir + name + ".txt")) return false;
    std::vector<std::string> lines;
    bool ok = read_game_lines(&f, tot, &lines) && read_game(lines, tot, g);
    close_read(&f);
    return ok;
}

std::string working_on_puzzle() {
    std::string name = working_on_name();
    saved_game_type g;
    return !name.empty() && read_saved_game(name, puzzle_pieces(name), &g) ? name : "";
}

int32_t joined_in_saved_game(const std::string& name, int32_t tot) {
    saved_game_type g;
    if (gshell.gsave_dir.empty() || !read_saved_game(name, tot, &g)) return -1;
    return (int32_t)std::count_if(g.piece.begin() + 1, g.piece.end(), [](const saved_piece_type& p) { return p.gp > 0; });
}
