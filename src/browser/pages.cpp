// SPDX-License-Identifier: GPL-3.0-or-later
// browser/pages.cpp — the two lists behind the browser pages, drawing a page with its
// arrows and heading, and paging by arrow clicks and the Left and Right keys.
//
// Sections: the grids and the thumbnail under the pointer; the order of names; building
// the lists; drawing; paging.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

#include "browser/browser.h"
#include "browser/page_walk.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/loader.h"
#include "saves/saves.h"
#include "shell/save_names.h"
#include "shell/screen.h"
#include "shell/state.h"

page_grid puzzle_grid() {
    if (gshell.gfull_screen == 1) return {10, 9, 23, 66, 98, 74, 0.36f};
    return {8, 7, 8, 66, 98, 74, 0.36f};
}

page_grid saved_grid() {
    if (gshell.gfull_screen == 1) return {5, 4, 23, 66, 196, 149, 0.73f};
    return {4, 3, 8, 66, 196, 149, 0.73f};
}

// The cells are those of the page just drawn: a record whose thumbnail is not shown takes
// no cell and no click, so a click only ever reaches a thumbnail the player can see.
tn3_type* record_under_pointer(std::vector<tn3_type>& list, const page_grid& g, int32_t page) {
    int32_t mx = mouse_x(), my = mouse_y();
    tn3_type* hit = nullptr;
    walk_page(list, g, page, [&](tn3_type& t, int32_t, int32_t) {
        if (t.img == nullptr) return 0;
        if (mx >= t.x && mx <= t.x + g.dx && my >= t.y && my <= t.y + g.dy) {
            hit = &t;
            return -1;
        }
        return 1;
    });
    return hit;
}

// ---- the order of names ---------------------------------------------------------------
// Folder names are UTF-8 bytes; both lists are sorted by UTF-16 code units, so a character
// beyond U+FFFF (a surrogate pair) sorts before U+E000..U+FFFF, unlike byte order. A byte
// that does not start a valid sequence stands for itself.

static std::u16string utf16_of(const std::string& s) {
    std::u16string out;
    size_t i = 0, n = s.size();
    while (i < n) {
        uint8_t b = (uint8_t)s[i];
        int32_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= n;
        for (int32_t k = 1; ok && k < len; k++) {
            uint8_t c = (uint8_t)s[i + k];
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            out.push_back(b);
            i++;
            continue;
        }
        if (cp >= 0x10000) {
            out.push_back((char16_t)(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back((char16_t)(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back((char16_t)cp);
        }
        i += len;
    }
    return out;
}

// Equal code units only come from damaged bytes; the bytes then keep one order all the same.
static void sort_names(std::vector<std::string>& names) {
    std::vector<std::pair<std::u16string, std::string>> keyed;
    for (std::string& s : names) keyed.emplace_back(utf16_of(s), std::move(s));
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& k : keyed) names.push_back(std::move(k.second));
}

// ---- building the lists -----------------------------------------------------------------
// A build reads folder names only; thumbnails are loaded when their page is drawn.

static void free_thumbnails(std::vector<tn3_type>& list) {
    for (tn3_type& t : list) free_image(t.img);
    list.clear();
}

static void fill(std::vector<tn3_type>& list, const std::vector<std::string>& names, bool title_too) {
    free_thumbnails(list);
    for (const std::string& s : names)
        if (!s.empty()) list.push_back(tn3_type{s, nullptr, 0, 0, 0, (int32_t)list.size() + 1, 0, 0});
    if (title_too) list.push_back(tn3_type{TITLE_PUZZLE, nullptr, 0, 0, 0, (int32_t)list.size() + 1, 0, 0});
}

// The puzzle folders in root (ending in "/"), the title puzzle left out. Hidden folders are
// work in progress (the cutter makes a puzzle under a hidden name and renames it when it
// is whole), never puzzles.
static void add_puzzle_folders(const std::string& root, std::vector<std::string>* names) {
    std::vector<std::string> all;
    list_dir(root, &all);
    for (const std::string& s : all)
        if (!s.empty() && s[0] != '.' && s != TITLE_PUZZLE && is_dir(root + s)) names->push_back(s);
}

// Every puzzle folder of the collection and of the player's own folder, in one order (a
// name in both listed once), then the title puzzle, which is always listed last.
void new_init() {
    std::vector<std::string> names;
    add_puzzle_folders(gshell.gnew + "jigsaws/", &names);
    if (!gshell.gown_jigsaws.empty()) add_puzzle_folders(gshell.gown_jigsaws, &names);
    sort_names(names);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    fill(gbrowser.gnew_list, names, true);
    gbrowser.gcaption_key.clear();
    set_new_page(1);
    gbrowser.gnew_last = (int32_t)gbrowser.gnew_list.size();
}

// Every saved game, named by its thumbnail; the title puzzle's last. Only names a saved
// game can bear are listed: no hidden file and none of the save folder's own files.
void load_init() {
    std::vector<std::string> all, names;
    if (!gshell.gsave_dir.empty()) list_dir(gshell.gsave_dir, &all);
    bool title_saved = false;
    for (const std::string& s : all) {
        if (s.size() < 4 || s.compare(s.size() - 4, 4, ".png") != 0) continue;
        std::string base = s.substr(0, s.size() - 4);
        if (!saved_game_name(base)) continue;
        if (base == TITLE_PUZZLE) title_saved = true;
        else names.push_back(base);
    }
    sort_names(names);
    fill(gbrowser.gload_list, names, title_saved);
    gbrowser.gcaption_key.clear();
    set_load_page(1);
    gbrowser.gload_last = (int32_t)gbrowser.gload_list.size();
}

// ---- drawing ----------------------------------------------------------------------------

// Decodes a thumbnail and shrinks it to the size it is drawn at, taking for each pixel the
// one under its centre, exactly as drawing the whole picture scaled would (thumbnails are
// not filtered). The page looks the same, a page drawn again costs plain copies, and a
// record holds a tenth of the memory. nullptr when the file cannot be read.
static Image* load_thumbnail(const std::string& path, float scale) {
    PixelMap full;
    bool has_alpha = false;
    if (!decode_png_file(path, full, &has_alpha, GAME_PICTURE_MAX_SIDE)) return nullptr;
    int32_t w = (int32_t)std::ceil((float)full.w * scale - 0.5f);
    int32_t h = (int32_t)std::ceil((float)full.h * scale - 0.5f);
    if (w < 1 || h < 1) return nullptr;
    PixelMap small;
    small.w = w;
    small.h = h;
    small.rgba.resize((size_t)w * h * 4);
    std::vector<int32_t> col((size_t)w);
    for (int32_t i = 0; i < w; i++) col[(size_t)i] = std::min(full.w - 1, (int32_t)(((float)i + 0.5f) / scale));
    for (int32_t j = 0; j < h; j++) {
        int32_t v = std::min(full.h - 1, (int32_t)(((float)j + 0.5f) / scale));
        const uint8_t* src = full.rgba.data() + (size_t)v * full.w * 4;
        uint8_t* dst = small.rgba.data() + (size_t)j * w * 4;
        for (int32_t i = 0; i < w; i++) std::copy_n(src + (size_t)col[(size_t)i] * 4, 4, dst + (size_t)i * 4);
    }
    return image_from_decoded(std::move(small), has_alpha, 0);
}

// Where an entry's thumbnail is: a puzzle's in its folder, a saved game's beside it.
using thumb_path_fn = std::string (*)(const std::string& vl);
static std::string puzzle_thumb(const std::string& vl) { return puzzle_folder(vl) + "/tn.png"; }
static std::string saved_thumb(const std::string& vl) { return gshell.gsave_dir + vl + ".png"; }

// Decodes the thumbnails the page will need, side by side on the machine's cores: the
// records from the page's first one that have no picture yet, as many as the page holds.
// The walk that draws loads any further one itself (after a failed file).
static void preload_page(std::vector<tn3_type>& list, const page_grid& g, int32_t page, thumb_path_fn path_of) {
    int32_t first = page < 2 ? 1 : (page - 1) * per_page(g) + 1;
    std::vector<tn3_type*> todo;
    for (tn3_type& t : list)
        if (t.n >= first && t.n < first + per_page(g) && t.img == nullptr && t.unreadable == 0) todo.push_back(&t);
    if (todo.empty()) return;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < todo.size();) {
            todo[i]->img = load_thumbnail(path_of(todo[i]->vl), g.scale);
            todo[i]->unreadable = todo[i]->img == nullptr ? 1 : 0;
        }
    };
    int32_t helpers = std::clamp((int32_t)std::thread::hardware_concurrency(), 1, 4) - 1;
    helpers = std::min(helpers, (int32_t)todo.size() - 1);
    std::vector<std::thread> threads;
    for (int32_t k = 0; k < helpers; k++) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
}

// Draws the thumbnails of one page. A thumbnail that cannot be loaded takes no cell, and
// the records after it move up; it is tried once per build of its list, not at every
// drawing.
static void draw_page(std::vector<tn3_type>& list, const page_grid& g, int32_t page, thumb_path_fn path_of,
                      bool crosses) {
    preload_page(list, g, page, path_of);
    walk_page(list, g, page, [&](tn3_type& t, int32_t x, int32_t y) {
        if (t.img == nullptr && t.unreadable == 0) {
            t.img = load_thumbnail(path_of(t.vl), g.scale);
            t.unreadable = t.img == nullptr ? 1 : 0;
        }
        if (t.img == nullptr) return 0;
        t.x = x;
        t.y = y;
        draw_image(t.img, (float)x, (float)y);   // already at the page's scale
        if (crosses && t.marked != 0) draw_image(gbrowser.gcross, (float)x, (float)y);
        return 1;
    });
}

// Clears to the page colour; a list due for building is built first behind the notice,
// and the screen cleared again for the page.
static void page_background(int32_t r, int32_t g, int32_t b, int32_t page, void (*build)()) {
    set_clear_colour(r, g, b);
    cls();
    if (page != 0) return;
    please_wait("please wait");
    build();
    cls();
}

void new_display(const std::string& mode) {
    if (mode == "delete1") page_background(255, 0, 0, gshell.gnew_page, new_init);
    else page_background(224, 255, 255, gshell.gnew_page, new_init);
    page_grid g = puzzle_grid();
    gbrowser.gnew_last_page = pages_of(gbrowser.gnew_last, g);
    draw_page(gbrowser.gnew_list, g, gshell.gnew_page, puzzle_thumb, mode == "delete1");
    draw_arrows();
    page_heading(mode);
}

void load_display() {
    page_background(224, 255, 255, gshell.gload_page, load_init);
    page_grid g = saved_grid();
    gbrowser.gload_last_page = pages_of(gbrowser.gload_last, g);
    draw_page(gbrowser.gload_list, g, gshell.gload_page, saved_thumb, false);
    draw_arrows();
    page_heading("load1");
}

// The four arrows' left edges: first, previous, next, last page.
static void arrow_x(int32_t x0[5]) {
    int32_t a = gshell.gfull_screen == 1 ? 23 : 9, b = gshell.gfull_screen == 1 ? 806 : 610;
    x0[1] = a;
    x0[2] = a + 87;
    x0[3] = b + a;
    x0[4] = b + a + 87;
}

// The page counters of the list on show: the saved games in "load1" (or under help over
// it), else the puzzles.
static bool saved_games_shown() {
    return gloop.gstate == "load1" || (gloop.gstate == "help" && gloop.gstate1 == "load1");
}
static int32_t shown_page() { return saved_games_shown() ? gshell.gload_page : gshell.gnew_page; }
static void turn_shown_page(int32_t page) {
    if (saved_games_shown()) set_load_page(page);
    else set_new_page(page);
}
static int32_t shown_last_page() { return saved_games_shown() ? gbrowser.gload_last_page : gbrowser.gnew_last_page; }

void draw_arrows() {
    int32_t x0[5];
    arrow_x(x0);
    int32_t page = shown_page(), last = shown_last_page();
    for (int32_t k = 1; k <= 4; k++)
        if ((k <= 2 && page > 1) || (k >= 3 && page < last)) draw_image(gshell.garrow3[k], (float)x0[k], 12.0f);
}

std::string heading_text(const std::string& mode) {
    bool saved = mode == "load1";
    int32_t page = saved ? gshell.gload_page : gshell.gnew_page;
    int32_t last = saved ? gbrowser.gload_last_page : gbrowser.gnew_last_page;
    std::string t = "Page " + std::to_string(page) + " of " + std::to_string(last);
    if (saved) t = "Saved Jigsaws    " + t;
    int32_t k = marked_count();
    if (mode == "delete1" && k > 0)
        t += "   Press K to Kill " + std::to_string(k) + " jigsaw" + (k == 1 ? "" : "s");
    return t;
}

std::string puzzle_caption(const std::string& name, bool saved) {
    std::string c = puzzle_title(name);
    int32_t tot = puzzle_pieces(name);
    if (tot == 0) return c;
    c += " \u2014 " + std::to_string(tot) + " pieces";
    int32_t joined = saved ? joined_in_saved_game(name, tot) : -1;
    if (joined >= 0) c += ", " + std::to_string(joined) + " of " + std::to_string(tot) + " joined";
    return c;
}

// Only on the page itself, not under help. The files are read once each time the pointer
// comes to another thumbnail.
std::string hover_caption(const std::string& mode) {
    if (gloop.gstate != mode) return "";
    bool saved = mode == "load1";
    tn3_type* t = saved ? record_under_pointer(gbrowser.gload_list, saved_grid(), gshell.gload_page)
                        : record_under_pointer(gbrowser.gnew_list, puzzle_grid(), gshell.gnew_page);
    if (t == nullptr) return "";
    std::string key = (saved ? "saved/" : "puzzle/") + t->vl;
    if (key != gbrowser.gcaption_key) {
        gbrowser.gcaption_key = key;
        gbrowser.gcaption = puzzle_caption(t->vl, saved);
    }
    return gbrowser.gcaption;
}

// The caption of the thumbnail under the pointer takes the heading's place, so moving the
// pointer changes the heading line alone.
void page_heading(const std::string& mode) {
    std::string caption = hover_caption(mode);
    message(1.0f, caption.empty() ? heading_text(mode) : caption, 30);
}

int32_t marked_count() {
    int32_t k = 0;
    for (const tn3_type& t : gbrowser.gnew_list)
        if (t.marked != 0) k++;
    return k;
}

// ---- paging -------------------------------------------------------------------------------

// A click in an arrow zone counts as handled even when the page stays (first page on
// page 1); the zones answer whether or not their arrow is drawn.
int32_t try_arrow() {
    int32_t x0[5];
    arrow_x(x0);
    int32_t page = shown_page(), last = shown_last_page();
    int32_t mx = mouse_x(), my = mouse_y();
    bool hit = false;
    for (int32_t k = 1; k <= 4; k++) {
        if (mx < x0[k] || mx > x0[k] + 84 || my < 12 || my > 52) continue;
        hit = true;
        if (k == 1) page = 1;
        if (k == 2 && page > 1) page--;
        if (k == 3 && page < last) page++;
        if (k == 4) page = last;
    }
    turn_shown_page(page);
    if (!hit) return 0;
    please_wait("please wait");
    return 1;
}

static bool on_browser_page() { return gloop.gstate == "new1" || gloop.gstate == "delete1" || gloop.gstate == "load1"; }

void left1() {
    if (!on_browser_page()) return;
    int32_t page = shown_page();
    if (page < 2) return;
    turn_shown_page(page - 1);
    please_wait("please wait");
}

void right1() {
    if (!on_browser_page()) return;
    int32_t page = shown_page();
    if (page >= shown_last_page()) return;
    turn_shown_page(page + 1);
    please_wait("please wait");
}
