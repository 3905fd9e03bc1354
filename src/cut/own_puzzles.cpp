// SPDX-License-Identifier: GPL-3.0-or-later
// cut/own_puzzles.cpp — naming, marking, listing and removing the player's own puzzles.
#include "cut/own_puzzles.h"

#include <algorithm>

#include "cut/cutter.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "puzzle/loader.h"
#include "shell/save_names.h"

namespace {

// Accepts ASCII letters, digits, '-' and '_' only; safe_puzzle_name also allows '.', but names
// built from pictures never contain one.
bool plain_char(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
}

// Stores the reason only when a `why` pointer is given, and always returns false, so callers can
// write `return fail(...)`.
bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// The part of the picture the cutter keeps: the largest rectangle of the puzzle's shape
// about the centre.
void cropped_size(int32_t w, int32_t h, int32_t rows, int32_t cols, int32_t* cw, int32_t* ch) {
    // Compares the two aspect ratios by cross-multiplying in 64 bits, so large sizes cannot
    // overflow. For example, with w=1000, h=500 and a pw:ph of 4:3, 3000 > 2000, so the picture is
    // wider than the shape, giving cw=500*4/3=666 and ch=500.
    int32_t pw, ph;
    picture_size(rows, cols, &pw, &ph);
    if ((int64_t)w * ph > (int64_t)h * pw) {
        *cw = (int32_t)((int64_t)h * pw / ph);
        *ch = h;
    } else {
        *cw = w;
        *ch = (int32_t)((int64_t)w * ph / pw);
    }
}

// Continuing that example for 10 rows of 12: a 666x500 crop needs at least 192x160, so it fits.
bool fits(int32_t w, int32_t h, int32_t rows, int32_t cols) {
    int32_t cw, ch;
    cropped_size(w, h, rows, cols, &cw, &ch);
    return cw >= MIN_SOURCE_CELL * cols && ch >= MIN_SOURCE_CELL * rows;
}

}  // namespace

std::string puzzle_name_from_picture(const std::string& path) {
    std::string base = strip_dir(path);
    size_t dot = base.rfind('.');
    // `dot > 0` keeps a name such as ".jpg" whole instead of emptying it.
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    std::string out;
    for (char ch : base) {
        // Upper case is lowered, and any other character becomes one '_', never at the start and
        // never doubled. So "My Photo (2).JPG" gives "my_photo_2_", which the trim below turns
        // into "9999my_photo_2".
        if (plain_char(ch)) out += (ch >= 'A' && ch <= 'Z') ? (char)(ch - 'A' + 'a') : ch;
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    // With the four-byte prefix this leaves 60 bytes. The cut comes before the trims, so a cut
    // that ends on '_' or '-' is trimmed as well.
    size_t room = MAX_NAME_BYTES - PLAYER_PREFIX.size();
    if (out.size() > room) out.resize(room);
    while (!out.empty() && (out.back() == '_' || out.back() == '-')) out.pop_back();
    // A leading '_' or '-' can still be here, because both are plain characters copied from the
    // picture's name.
    size_t lead = 0;
    while (lead < out.size() && (out[lead] == '_' || out[lead] == '-')) lead++;
    out.erase(0, lead);
    return PLAYER_PREFIX + (out.empty() ? "picture" : out);
}

// The checks run in this order, so an empty name or an over-long name is reported before its
// characters are looked at.
bool safe_puzzle_name(const std::string& name, std::string* why) {
    if (name.empty()) return fail(why, "the puzzle name is empty");
    if (name.size() > MAX_NAME_BYTES)
        return fail(why, "the puzzle name is longer than " + std::to_string(MAX_NAME_BYTES) + " characters");
    // This also rejects the ".name.new" and ".name.old" folders that cut_player_puzzle works in.
    if (name[0] == '.') return fail(why, "the puzzle name '" + name + "' starts with '.'");
    if (save_folder_own_name(name))
        return fail(why, "the puzzle name '" + name + "' is taken by one of the game's own files in its save folder");
    for (char ch : name)
        if (!plain_char(ch) && ch != '.')
            return fail(why, "the puzzle name '" + name + "' may hold only letters, digits, '-', '_' and '.'");
    return true;
}

// The reason is dropped. A name holding '/' fails the name check before the folder is looked at.
bool is_player_puzzle(const std::string& jigsaws, const std::string& name) {
    std::string why;
    std::string folder = jigsaws + "/" + name;
    return safe_puzzle_name(name, &why) && is_dir(folder) && is_plain_file(folder + "/" + PLAYER_MARK);
}

std::vector<std::string> player_puzzles(const std::string& jigsaws) {
    std::vector<std::string> names, mine;
    list_dir(jigsaws, &names);
    for (const std::string& n : names)
        if (is_player_puzzle(jigsaws, n)) mine.push_back(n);
    // The sort is byte-wise, which matches the name order described for the browser.
    std::sort(mine.begin(), mine.end());
    return mine;
}

std::vector<std::string> player_mark_lines(const std::string& jigsaws, const std::string& name) {
    std::vector<std::string> lines;
    if (is_player_puzzle(jigsaws, name)) read_lines(jigsaws + "/" + name + "/" + PLAYER_MARK, &lines);
    // Pads with "" or drops extras to exactly three lines (picture, piece count, seed), so callers
    // may index 0..2 even for a folder that is not the player's.
    lines.resize(3);
    return lines;
}

bool remove_player_puzzle(const std::string& jigsaws, const std::string& name, std::string* why) {
    if (!safe_puzzle_name(name, why)) return false;
    std::string folder = jigsaws + "/" + name;
    // Checked before is_player_puzzle so that a missing folder gets its own message.
    if (!path_taken(folder)) return fail(why, "there is no puzzle " + name + " in " + jigsaws);
    if (!is_player_puzzle(jigsaws, name))
        return fail(why, folder + " is not a puzzle made by velmora-cut (or not a plain folder); it is left alone");
    if (!delete_tree(folder)) return fail(why, "cannot delete " + folder);
    return true;
}

bool picture_big_enough(const PixelMap* pm, int32_t rows, int32_t cols, std::string* why) {
    if (fits(pm->w, pm->h, rows, cols)) return true;
    std::string size = std::to_string(pm->w) + "x" + std::to_string(pm->h);
    std::string need = std::to_string(MIN_SOURCE_CELL * cols) + "x" + std::to_string(MIN_SOURCE_CELL * rows);
    std::string text = "the picture is " + size + " pixels, too small for " + std::to_string(rows * cols) +
                       " pieces (" + std::to_string(rows) + " rows of " + std::to_string(cols) +
                       "): each piece needs " + std::to_string(MIN_SOURCE_CELL) +
                       " of its pixels each way, so about " + need + "; ";
    // Only a count the cutter cuts exactly as asked is offered: --pieces n gives the
    // nearest near-square grid, which for many n holds a few pieces fewer or more.
    int32_t most = 0;
    // Searches down from the largest count and stops at the first one that fits. A count is kept
    // only when choose_grid's grid holds exactly n pieces.
    for (int32_t n = CUT_MAX_PIECES; n >= CUT_MIN_PIECES && most == 0; n--) {
        int32_t r, c;
        if (choose_grid(n, &r, &c) && r * c == n && fits(pm->w, pm->h, r, c)) most = n;
    }
    if (most > 0) text += "it is big enough for --pieces " + std::to_string(most) + ", or give a larger picture";
    else text += "give a larger picture";
    return fail(why, text);
}

// Drops bytes below 0x20 and 0x7F but keeps bytes from 0x80 up, so UTF-8 text passes through
// whole.
std::string one_line_title(const std::string& s) {
    std::string t;
    for (unsigned char c : s)
        if (c >= 0x20 && c != 0x7F) t.push_back((char)c);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    if (t.size() > TITLE_MAX) {
        size_t cut = TITLE_MAX;
        while (cut > 0 && ((uint8_t)t[cut] & 0xC0) == 0x80) cut--;
        t.resize(cut);
    }
    return t;
}

std::string title_of_picture(const std::string& picture) {
    std::string t = strip_dir(picture);
    size_t dot = t.rfind('.');
    if (dot != std::string::npos && dot > 0) t.resize(dot);
    // "fig_bowl-2" becomes "fig bowl 2". Spaces made at the ends are trimmed by one_line_title.
    for (char& c : t)
        if (c == '_' || c == '-') c = ' ';
    t = one_line_title(t);
    return t.empty() ? "Puzzle" : t;
}

bool cut_player_puzzle(const CutOptions& given, const std::string& title, bool replace, std::string* why) {
    CutOptions opt = given;
    std::string dir = opt.out_dir, name = opt.name, target = dir + "/" + name;
    // Both working names start with '.', so safe_puzzle_name, and therefore is_player_puzzle and
    // player_puzzles, never count them as puzzles.
    std::string hidden = "." + name + ".new", staged = dir + "/" + hidden, old = dir + "/." + name + ".old";
    delete_tree(staged);                 // a cut that was killed; links are removed, not followed
    opt.name = hidden;
    std::string error;
    if (!cut_puzzle(opt, &error)) return fail(why, error);
    // These lines are in the order that player_mark_lines returns them.
    std::vector<std::string> mark = {strip_dir(opt.picture), std::to_string(opt.rows * opt.cols), std::to_string(opt.seed)};
    bool ok = write_lines_atomic(staged + "/" + PLAYER_MARK, mark, 0644);
    if (!ok) error = "cannot write " + staged + "/" + PLAYER_MARK;
    if (ok && !write_lines_atomic(staged + "/title.txt", {title}, 0644)) {
        ok = false;
        error = "cannot write " + staged + "/title.txt";
    }
    // The target is checked only after the cut, because a folder may have appeared while it ran.
    bool replacing = ok && path_taken(target);
    if (replacing && !replace) {          // made by someone else while this one was cut
        ok = false;
        error = "a puzzle named " + name + " appeared in " + dir + " meanwhile; give --force to replace it";
    } else if (replacing) {
        // Clears an ".old" folder left behind by an earlier run, so that the rename below has a
        // free name.
        delete_tree(old);
        // Checked again right before the move, so only a marked real folder is ever moved aside.
        if (!is_player_puzzle(dir, name)) {
            ok = false;
            error = target + " is no longer a puzzle made by velmora-cut; it is left alone";
        } else if (!rename_path(target, old)) {
            ok = false;
            error = "cannot move the old " + target + " aside";
        }
    }
    if (ok && !rename_path(staged, target)) {
        ok = false;
        error = "cannot rename " + staged + " to " + target;
        // Puts the old puzzle back under its name when the new one cannot take it.
        if (replacing) rename_path(old, target);
    }
    if (!ok) {
        delete_tree(staged);
        return fail(why, error);
    }
    // The old puzzle is deleted only once the new one holds the name.
    if (replacing) delete_tree(old);
    return true;
}
