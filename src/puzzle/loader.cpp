// puzzle/loader.cpp — reading a puzzle folder into the piece table.
//
// The records are reused in place: each piece's old image is freed only when its new one
// is stored, so a load that stops half-way leaves the later records whole.
#include "puzzle/loader.h"

#include "platform/files.h"
#include "platform/gfx.h"
#include "puzzle/colour.h"
#include "puzzle/model.h"
#include "shell/error.h"
#include "shell/state.h"

// The table colour of a puzzle whose pieces.txt names none.
static const int32_t DEFAULT_RED = 115, DEFAULT_GREEN = 8, DEFAULT_BLUE = 33;

// The piece table has MAX_PIECES records; a grid that does not fit is refused at the door.
static bool grid_fits(int32_t rows, int32_t cols) {
    return rows >= 1 && cols >= 1 && (int64_t)rows * cols <= MAX_PIECES;
}

static std::string grid_refusal(const std::string& path, int32_t rows, int32_t cols) {
    return "can't load " + path + ": " + std::to_string(rows) + " rows by " + std::to_string(cols) +
           " columns (a puzzle has 1 to " + std::to_string(MAX_PIECES) + " pieces)";
}

// Decodes one piece file once, for both its colour measures and its image. nullptr when
// the file cannot be read; piece n is then untouched.
static Image* load_piece_image(int32_t n, const std::string& path) {
    PixelMap pm;
    bool has_alpha = false;
    if (!decode_png_file(path, pm, &has_alpha, GAME_PICTURE_MAX_SIDE) &&
        !decode_bmp_file(path, pm, &has_alpha, GAME_PICTURE_MAX_SIDE))
        return nullptr;
    do_colour_pixels(n, &pm);
    return image_from_decoded(std::move(pm), has_alpha, IMG_MASK | IMG_FILTER);
}

// Fills record n, in row r and column c, with its new image and place in the grid.
static void store_piece(int32_t n, int32_t r, int32_t c, Image* img, int32_t x0, int32_t y0) {
    piece_type& p = gpuzzle.gpiece[n];
    free_image(p.img);
    p.img = img;
    p.x0 = x0;
    p.y0 = y0;
    mid_handle(img);            // drawn and turned about the centre of its image
    p.wd = image_width(img);
    p.ht = image_height(img);
    grid_wire(r, c);
    p.gp = 0;
    p.visible = 1;
    gpuzzle.gz[n] = n;
}

// Reads every piece's assembled place and picture, row by row. False (after showing
// which file is missing) when a picture cannot be read.
static bool read_pieces(LineReader* f) {
    for (int32_t r = 1; r <= gpuzzle.gnr; r++) {
        for (int32_t c = 1; c <= gpuzzle.gnc; c++) {
            int32_t n = (r - 1) * gpuzzle.gnc + c;
            int32_t x0 = to_int(read_line(f));
            int32_t y0 = to_int(read_line(f));
            std::string path = gpuzzle.gjigsaw_dir + "/" + std::to_string(n) + ".png";
            Image* img = load_piece_image(n, path);
            if (!img) {
                error_exit("can't find " + path);
                return false;
            }
            store_piece(n, r, c, img, x0, y0);
        }
    }
    return true;
}

// The puzzle's own table colour follows the pieces. It is read whatever gbgd_save says;
// the callers put the player's kept colour back afterwards.
static void read_table_colour(LineReader* f) {
    if (gshell.gbgd_save == 0) {
        gshell.gred = DEFAULT_RED;
        gshell.green = DEFAULT_GREEN;
        gshell.gblue = DEFAULT_BLUE;
    }
    if (eof(f)) return;
    gshell.gred = to_int(read_line(f));
    gshell.green = to_int(read_line(f));
    gshell.gblue = to_int(read_line(f));
}

// The preview starts hidden, top-left corner at (10, 10). The old picture goes even when
// the new one cannot be read, so no other puzzle's picture is ever shown.
static bool load_preview() {
    std::string path = gpuzzle.gjigsaw_dir + "/tn.png";
    free_image(gpuzzle.gpic_img);
    gpuzzle.gpic_img = load_image(path, 0);
    gpuzzle.gpic_visible = 0;
    if (!gpuzzle.gpic_img) {
        error_exit("can't find " + path);
        return false;
    }
    gpuzzle.gpic_w = image_width(gpuzzle.gpic_img);
    gpuzzle.gpic_h = image_height(gpuzzle.gpic_img);
    gpuzzle.gpic_x = 10;
    gpuzzle.gpic_y = 10;
    gpuzzle.gpic_dx = gpuzzle.gpic_dy = 0;
    gpuzzle.gpic_carrying = 0;
    return true;
}

std::string puzzle_folder(const std::string& name) {
    if (!gshell.gown_jigsaws.empty() && is_dir(gshell.gown_jigsaws + name)) return gshell.gown_jigsaws + name;
    return gshell.gnew + "jigsaws/" + name;
}

void load_fixed(const std::string& name) {
    gpuzzle.gjigsaw_dir = puzzle_folder(name);
    std::string path = gpuzzle.gjigsaw_dir + "/pieces.txt";
    LineReader f;
    if (!open_read(&f, path)) {
        error_exit("can't find " + path);
        return;
    }

    int32_t rows = to_int(read_line(&f));
    int32_t cols = to_int(read_line(&f));
    if (!grid_fits(rows, cols)) {
        close_read(&f);
        error_exit(grid_refusal(path, rows, cols));
        return;
    }
    gpuzzle.gnr = rows;
    gpuzzle.gnc = cols;
    gpuzzle.gtot = rows * cols;
    read_line(&f);              // lines 3 and 4 carry nothing the game uses
    read_line(&f);

    bool pieces_ok = read_pieces(&f);
    if (pieces_ok) read_table_colour(&f);
    close_read(&f);
    if (!pieces_ok) return;

    if (!load_preview()) return;
    gpuzzle.gp_curr = 0;
}
