// main_cut.cpp — velmora-cut: makes a puzzle of the game from any PNG or JPEG picture.
//
//   velmora-cut PICTURE [--pieces N | --grid RxC] [--name NAME] [--out DIR] [--seed S]
//
// Without --out the puzzle goes into the jigsaws folder of the data folder beside this
// program (velmora.app/Contents/Resources/data/jigsaws), so the game's browser shows it
// at once. Exits with 1 (after saying why) when nothing was made.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/files.h"
#include "tools/cutter.h"

namespace {

const int32_t DEFAULT_PIECES = 100;

void usage(FILE* to) {
    std::fprintf(to,
        "usage: velmora-cut PICTURE [--pieces N | --grid RxC] [--name NAME] [--out DIR] [--seed S]\n"
        "\n"
        "Cuts a PNG or JPEG picture into a jigsaw puzzle for Velmora. The picture is cropped\n"
        "to 4:3 about its centre and scaled to about 760x570 pixels.\n"
        "\n"
        "  --pieces N   about N pieces, 2 to 300, in the near-square grid closest to N\n"
        "               (default %d)\n"
        "  --grid RxC   exactly R rows and C columns instead (R x C from 2 to 300)\n"
        "  --name NAME  the puzzle's name, which is its folder's name (default: the picture's\n"
        "               file name without its extension); no \"/\", not \".\" or \"..\"\n"
        "  --out DIR    the folder that receives the puzzle folder (default: the game's\n"
        "               jigsaws folder, velmora.app/Contents/Resources/data/jigsaws beside\n"
        "               this program); the puzzle folder itself must not exist yet\n"
        "  --seed S     a number that chooses the shapes of the pieces (default 1); the same\n"
        "               picture, count and seed always give the same puzzle\n"
        "  --help       this text\n",
        DEFAULT_PIECES);
}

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

std::string name_from_picture(const std::string& path) {
    std::string base = strip_dir(path);
    size_t dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::string default_jigsaws() {
    std::string exe = exe_path();
    size_t slash = exe.rfind('/');
    std::string here = slash == std::string::npos ? "." : exe.substr(0, slash);
    return here + "/velmora.app/Contents/Resources/data/jigsaws";
}

bool fail(const std::string& why) {
    std::fprintf(stderr, "velmora-cut: %s\n", why.c_str());
    return false;
}

// Fills the options from the command line; false (after saying why) when it is wrong.
bool parse_args(int argc, char** argv, CutOptions* opt) {
    bool pieces_given = false, grid_given = false;
    opt->pieces = DEFAULT_PIECES;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        int64_t v = 0;
        if (a == "--help" || a == "-h") { usage(stdout); std::exit(0); }
        else if (a == "--pieces" && has_value) {
            if (!parse_count(argv[++i], &v)) return fail(std::string("--pieces wants a number, not \"") + argv[i] + "\"");
            opt->pieces = (int32_t)v;
            pieces_given = true;
        } else if (a == "--grid" && has_value) {
            if (!parse_grid(argv[++i], &opt->rows, &opt->cols)) return fail(std::string("--grid wants RxC, such as 6x8, not \"") + argv[i] + "\"");
            grid_given = true;
        } else if (a == "--name" && has_value) opt->name = argv[++i];
        else if (a == "--out" && has_value) opt->out_dir = argv[++i];
        else if (a == "--seed" && has_value) {
            if (!parse_count(argv[++i], &v)) return fail(std::string("--seed wants a number, not \"") + argv[i] + "\"");
            opt->seed = (uint32_t)v;
        } else if (a.size() > 1 && a[0] == '-') return fail("unknown or incomplete option \"" + a + "\" (see --help)");
        else if (opt->picture.empty()) opt->picture = a;
        else return fail("only one picture at a time (\"" + a + "\" is one too many)");
    }
    if (opt->picture.empty()) { usage(stderr); return false; }
    if (pieces_given && grid_given) return fail("give --pieces or --grid, not both");
    if (opt->name.empty()) opt->name = name_from_picture(opt->picture);
    if (opt->out_dir.empty()) {
        opt->out_dir = default_jigsaws();
        if (!is_dir(opt->out_dir))
            return fail("there is no data folder at " + opt->out_dir + "; build it with velmora-data, or give --out DIR");
    }
    return true;
}

// One line, rewritten in place on a terminal; a log file gets the start and the end only.
bool g_line_open = false;       // a progress line waits for its end on the terminal

void show_progress(int32_t done, int32_t total) {
    if (!isatty(2)) return;
    std::fprintf(stderr, "\rcutting: %d of %d pieces", done, total);
    g_line_open = done < total;
    if (!g_line_open) std::fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char** argv) {
    CutOptions opt;
    if (!parse_args(argc, argv, &opt)) return 1;
    opt.progress = show_progress;
    std::string error;
    if (!cut_puzzle(opt, &error)) {
        if (g_line_open) std::fprintf(stderr, "\n");
        fail(error);
        return 1;
    }
    std::printf("velmora-cut: wrote %s/%s\n", opt.out_dir.c_str(), opt.name.c_str());
    return 0;
}
