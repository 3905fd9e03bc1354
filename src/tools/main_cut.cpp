// SPDX-License-Identifier: GPL-3.0-or-later
// main_cut.cpp — velmora-cut: makes a puzzle of the game from any PNG or JPEG picture, and
// lists or removes the player's own puzzles.
//
//   velmora-cut PICTURE [--pieces N | --grid RxC] [--name NAME] [--out DIR] [--seed S] [--force]
//   velmora-cut --list [--out DIR]
//   velmora-cut --remove NAME [--out DIR]
//
// Without --out the puzzle goes into the player's own puzzle folder,
// $XDG_DATA_HOME/velmora/jigsaws (home_dirs.h), made when missing, which the game lists
// with its included puzzles: an installed game's collection is read-only. The collection,
// the jigsaws folder of the bundle beside this program (velmora.app/Contents/Resources/
// data/jigsaws, reached through the link on the PATH for an installed velmora-cut), keeps
// its names, and the player's puzzles cut into it earlier are still listed and removed.
// Exits with 1 (after saying why) when nothing was made.
#include <cstdio>
#include <sys/stat.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/home_dirs.h"
#include "puzzle/loader.h"
#include "cut/cutter.h"
#include "cut/own_puzzles.h"

namespace {

const int32_t DEFAULT_PIECES = 100;

void usage(FILE* to) {
    std::fprintf(to,
        "usage: velmora-cut PICTURE [--pieces N | --grid RxC] [--name NAME] [--title TITLE] [--out DIR] [--seed S] [--force]\n"
        "       velmora-cut --list [--out DIR]\n"
        "       velmora-cut --remove NAME [--out DIR]\n"
        "\n"
        "Cuts a PNG or JPEG picture into a jigsaw puzzle for Velmora; the game offers it in\n"
        "its browser at its next start. The picture is turned upright by a camera's\n"
        "orientation tag, cropped to 4:3 about its centre and scaled to about 760x570 pixels.\n"
        "\n"
        "  --pieces N     about N pieces, 2 to 300, in the near-square grid closest to N\n"
        "                 (default %d); the picture needs %d of its pixels per piece each way\n"
        "  --grid RxC     exactly R rows and C columns instead (R x C from 2 to 300)\n"
        "  --name NAME    the puzzle's name, which is its folder's name: letters, digits, '-',\n"
        "                 '_' and '.', not starting with '.' (default: %s and the picture's\n"
        "                 file name, so the browser lists it after the included puzzles)\n"
        "  --title TITLE  the title the game's browser shows for it (default: the picture's\n"
        "                 file name without its extension, '_' and '-' as spaces)\n"
        "  --out DIR      the folder that receives the puzzle folder (default: your own\n"
        "                 puzzle folder, $XDG_DATA_HOME/velmora/jigsaws, by default\n"
        "                 ~/.local/share/velmora/jigsaws)\n"
        "  --seed S       a number that chooses the shapes of the pieces (default 1); the same\n"
        "                 picture, count and seed always give the same puzzle\n"
        "  --force        replace a puzzle of the same name that velmora-cut made before\n"
        "  --list         the puzzles velmora-cut made in the folder, with their pictures\n"
        "  --remove NAME  deletes one of those (never an included puzzle), and its saved game\n"
        "                 unless the game still has another puzzle of that name\n"
        "  --help         this text\n",
        DEFAULT_PIECES, MIN_SOURCE_CELL, PLAYER_PREFIX.c_str());
}

struct Args {
    CutOptions cut;
    bool force = false, list = false, pieces_given = false, grid_given = false;
    bool own_folder = false;     // no --out: the player's own folder, beside the game's collection
    std::string remove;
    std::string title;
};

// Whole non-negative decimal numbers only: "12x" or "" are mistakes, not 0.
bool parse_count(const std::string& s, int64_t* v) {
    if (s.empty() || s.size() > 9) return false;
    *v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        *v = *v * 10 + (ch - '0');
    }
    return true;
}

bool parse_grid(const std::string& s, int32_t* rows, int32_t* cols) {
    size_t x = s.find_first_of("xX");
    int64_t r, c;
    if (x == std::string::npos || !parse_count(s.substr(0, x), &r) || !parse_count(s.substr(x + 1), &c)) return false;
    *rows = (int32_t)r;
    *cols = (int32_t)c;
    return true;
}

// The game's collection, which a player's puzzle name must not shadow.
std::string collection_jigsaws() {
    std::string exe = exe_path();
    size_t slash = exe.rfind('/');
    std::string here = slash == std::string::npos ? "." : exe.substr(0, slash);
    return here + "/velmora.app/Contents/Resources/data/jigsaws";
}

bool fail(const std::string& why) {
    std::fprintf(stderr, "velmora-cut: %s\n", why.c_str());
    return false;
}

// Fills the arguments from the command line; false (after saying why) when it is wrong.
bool parse_args(int argc, char** argv, Args* a) {
    CutOptions* opt = &a->cut;
    opt->pieces = DEFAULT_PIECES;
    for (int i = 1; i < argc; i++) {
        std::string s = argv[i];
        bool has_value = i + 1 < argc;
        int64_t v = 0;
        if (s == "--help" || s == "-h") { usage(stdout); std::exit(0); }
        else if (s == "--pieces" && has_value) {
            if (!parse_count(argv[++i], &v)) return fail(std::string("--pieces wants a number, not \"") + argv[i] + "\"");
            opt->pieces = (int32_t)v;
            a->pieces_given = true;
        } else if (s == "--grid" && has_value) {
            if (!parse_grid(argv[++i], &opt->rows, &opt->cols)) return fail(std::string("--grid wants RxC, such as 6x8, not \"") + argv[i] + "\"");
            a->grid_given = true;
        } else if (s == "--name" && has_value) opt->name = argv[++i];
        else if (s == "--title" && has_value) a->title = argv[++i];
        else if (s == "--out" && has_value) opt->out_dir = argv[++i];
        else if (s == "--seed" && has_value) {
            if (!parse_count(argv[++i], &v)) return fail(std::string("--seed wants a number, not \"") + argv[i] + "\"");
            opt->seed = (uint32_t)v;
        } else if (s == "--force") a->force = true;
        else if (s == "--list") a->list = true;
        else if (s == "--remove" && has_value) a->remove = argv[++i];
        else if (s.size() > 1 && s[0] == '-') return fail("unknown or incomplete option \"" + s + "\" (see --help)");
        else if (opt->picture.empty()) opt->picture = s;
        else return fail("only one picture at a time (\"" + s + "\" is one too many)");
    }
    int32_t jobs = !opt->picture.empty() + a->list + !a->remove.empty();
    if (jobs == 0) { usage(stderr); return false; }
    if (jobs > 1) return fail("give one of a picture, --list and --remove NAME");
    if (a->pieces_given && a->grid_given) return fail("give --pieces or --grid, not both");
    std::string why;
    if (!opt->picture.empty() && !opt->name.empty() && !safe_puzzle_name(opt->name, &why)) return fail(why);
    if (opt->name.empty()) opt->name = puzzle_name_from_picture(opt->picture);
    if (!opt->picture.empty()) {
        a->title = a->title.empty() ? title_of_picture(opt->picture) : one_line_title(a->title);
        if (a->title.empty()) return fail("--title wants a title of printable characters");
    }
    if (opt->out_dir.empty()) {
        a->own_folder = true;
        opt->out_dir = own_jigsaws_dir();
        if (opt->out_dir.empty()) return fail("there is no home folder for your puzzles (HOME is not set); give --out DIR");
        if (!opt->picture.empty() && !make_own_jigsaws(opt->out_dir, &why)) return fail(why);
    } else if (!is_dir(opt->out_dir) && !dir_readable(opt->out_dir)) {
        return fail("the output folder " + opt->out_dir + " does not exist");
    }
    // Another user who can write in the folder could put a link or a folder of their own
    // where the cutter is about to write; such a folder is refused. (The player's own
    // folder, before their first puzzle, is not there yet: there is nothing to remove.)
    if (!a->list && path_taken(opt->out_dir) && !own_closed_dir(opt->out_dir))
        return fail("the folder " + opt->out_dir + " is not yours, or other users can write in it; velmora-cut " +
                    "writes only into a folder of yours (give --out DIR)");
    return true;
}

// One line, rewritten in place on a terminal; elsewhere a line at each tenth.
bool g_line_open = false;       // a progress line waits for its end on the terminal

void show_progress(int32_t done, int32_t total) {
    if (isatty(2)) {
        std::fprintf(stderr, "\rcutting: %d of %d pieces", done, total);
        g_line_open = done < total;
        if (!g_line_open) std::fprintf(stderr, "\n");
    } else if (done == total || (done * 10 / total) != ((done - 1) * 10 / total)) {
        std::fprintf(stderr, "cutting: %d of %d pieces\n", done, total);
    }
}

void print_puzzles(const std::string& jigsaws, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        std::vector<std::string> mark = player_mark_lines(jigsaws, n);
        std::printf("%s\t%s pieces\tfrom %s\n", n.c_str(), mark[1].c_str(), mark[0].c_str());
    }
}

// The player's puzzles in the folder; in their own folder, also those cut into the game's
// collection before puzzles had a folder of their own, which the game still lists.
int list_puzzles(const Args& a) {
    const std::string& jigsaws = a.cut.out_dir;
    std::vector<std::string> names = player_puzzles(jigsaws);
    if (names.empty()) std::printf("velmora-cut: no puzzles of your own in %s\n", jigsaws.c_str());
    print_puzzles(jigsaws, names);
    std::string collection = collection_jigsaws();
    std::vector<std::string> earlier = a.own_folder ? player_puzzles(collection) : std::vector<std::string>();
    if (!earlier.empty()) std::printf("velmora-cut: cut earlier into the game's collection, %s:\n", collection.c_str());
    print_puzzles(collection, earlier);
    return 0;
}

// The game's save folder, found as the game finds it: under HOME when HOME names a folder
// from the root, else under the home of the user database. "" when there is none.
std::string game_save_folder() {
    std::string home = home_folder();
    return home.empty() ? "" : home + "/Library/Application Support/Tarrowind/Velmora";
}

// A saved game bears its puzzle's name, so it goes with the last puzzle of that name the
// game can list. It stays when the game still has such a puzzle, in its collection or the
// player's own folder (a removal from another folder given with --out), and when the save
// folder or the files are not plainly the player's. Gives the end of the sentence that
// reports the removal.
std::string forget_saved_game(const std::string& name) {
    std::string folder = game_save_folder();
    if (folder.empty()) return "";
    std::string txt = folder + "/" + name + ".txt", png = folder + "/" + name + ".png";
    if (!path_taken(txt) && !path_taken(png)) return "";
    std::string kept = "; its saved game in " + folder + " is kept: ";
    std::string own = own_jigsaws_dir();
    if (is_dir(collection_jigsaws() + "/" + name) || (!own.empty() && is_dir(own + "/" + name)))
        return kept + "the game still has a puzzle named " + name;
    if (!own_closed_dir(folder)) return kept + "the folder is not yours, or other users can write in it";
    for (const std::string& f : {txt, png})
        if (path_taken(f) && (!is_plain_file(f) || !delete_file(f))) return kept + "cannot delete " + f;
    return ", and its saved game from " + folder;
}

// From the player's own folder; one they cut into the game's collection earlier is
// removed there.
int remove_puzzle(const Args& a, const std::string& name) {
    std::string why, jigsaws = a.cut.out_dir, collection = collection_jigsaws();
    if (a.own_folder && !is_player_puzzle(jigsaws, name) && is_player_puzzle(collection, name)) jigsaws = collection;
    if (!remove_player_puzzle(jigsaws, name, &why)) return fail(why), 1;
    std::printf("velmora-cut: removed %s from %s%s\n", name.c_str(), jigsaws.c_str(), forget_saved_game(name).c_str());
    return 0;
}

// The grid the cut will use, or false after saying why.
bool grid_of(const CutOptions& opt, int32_t* rows, int32_t* cols) {
    if (opt.rows > 0 || opt.cols > 0) {
        *rows = opt.rows;
        *cols = opt.cols;
        int64_t n = (int64_t)opt.rows * opt.cols;
        if (opt.rows >= 1 && opt.cols >= 1 && n >= CUT_MIN_PIECES && n <= CUT_MAX_PIECES) return true;
        return fail("the grid " + std::to_string(opt.rows) + "x" + std::to_string(opt.cols) + " gives " +
                    std::to_string(n) + " pieces; a puzzle has 2 to 300 pieces");
    }
    if (choose_grid(opt.pieces, rows, cols)) return true;
    return fail("the piece count " + std::to_string(opt.pieces) + " is outside 2..300");
}

// The checks a player needs to hear before the cut, then the cut (cut_player_puzzle).
// --force swaps a puzzle the cutter made before for the new one.
int cut(Args* a) {
    CutOptions opt = a->cut;
    std::string dir = opt.out_dir, name = opt.name;
    std::string target = dir + "/" + name;
    if (a->own_folder && path_taken(collection_jigsaws() + "/" + name))
        return fail("the game's collection has a puzzle named " + name + "; give --name for another name"), 1;
    if (path_taken(target)) {
        if (!a->force)
            return fail("a puzzle named " + name + " is already in " + dir +
                        "; give --force to replace it, or --name for another name"), 1;
        if (!is_player_puzzle(dir, name))
            return fail(target + " was not made by velmora-cut (or is not a plain folder); --force replaces only those"), 1;
    }
    int32_t rows, cols;
    if (!grid_of(opt, &rows, &cols)) return 1;
    std::unique_ptr<PixelMap, void (*)(PixelMap*)> pic(load_picture(opt.picture), free_pixmap);
    if (!pic)
        return fail("cannot read the picture " + opt.picture +
                    (file_readable(opt.picture) ? ": it is not a PNG or JPEG file, or it is damaged" : ": there is no such file")), 1;
    std::string why;
    if (!picture_big_enough(pic.get(), rows, cols, &why)) return fail(opt.picture + ": " + why), 1;

    opt.rows = rows;
    opt.cols = cols;
    opt.source = pic.get();
    opt.progress = show_progress;
    std::printf("velmora-cut: cutting %s (%dx%d) into %d pieces, %d rows of %d\n", opt.picture.c_str(),
                pic->w, pic->h, rows * cols, rows, cols);
    std::fflush(stdout);
    if (!cut_player_puzzle(opt, a->title, a->force, &why)) {
        if (g_line_open) std::fprintf(stderr, "\n");
        return fail(why), 1;
    }
    std::printf("velmora-cut: wrote %s\n", target.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // What the tool makes is everyone's to read and only its maker's to change, whatever
    // umask it was started with.
    umask(022);
    Args a;
    if (!parse_args(argc, argv, &a)) return 1;
    if (a.list) return list_puzzles(a);
    if (!a.remove.empty()) return remove_puzzle(a, a.remove);
    return cut(&a);
}
