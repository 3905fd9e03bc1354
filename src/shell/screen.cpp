// SPDX-License-Identifier: GPL-3.0-or-later
// shell/screen.cpp — opening the display at its two sizes, the mode report, and the text
// helpers every screen uses.
#include "shell/screen.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/gfx.h"
#include "shell/flow.h"
#include "shell/state.h"

// Room kept free at each side of a message's text: its frame and a little table.
static const int32_t MESSAGE_MARGIN = 24;

int32_t screen_width() { return display_width(); }
int32_t screen_height() { return display_height(); }

// The highest rate the display offers for w x h at this depth, 0 when none.
static int32_t best_rate(const std::vector<DisplayMode>& modes, int32_t w, int32_t h, int32_t depth) {
    int32_t r = 0;
    for (const DisplayMode& m : modes)
        if (m.w == w && m.h == h && m.depth == depth && m.rate > r) r = m.rate;
    return r;
}

// Opens the display as a window or full screen, as gwindow says. Gives 0 only when it
// used the rate of refresh.txt, which the start-up sequence treats as a failed start.
int32_t graphics_set(int32_t w, int32_t h) {
    if (gshell.gwindow != 0) {
        open_display(w, h, 0, 60);
        return 1;
    }
    if (gshell.grefresh_rate > 0) {
        open_display(w, h, 32, gshell.grefresh_rate);
        return 0;
    }
    std::vector<DisplayMode> modes = display_modes();
    if (int32_t r32 = best_rate(modes, w, h, 32); r32 > 0) {
        open_display(w, h, 32, r32);
        return 1;
    }
    if (int32_t r16 = best_rate(modes, w, h, 16); r16 > 0) {
        open_display(w, h, 16, r16);
        return 1;
    }
    open_display(w, h, 32, 60);
    return 1;
}

void screen_set() {
    if (gshell.gfull_screen == 1) graphics_set(1024, 768);
    else graphics_set(800, 600);
}

void vm::window() {
    gshell.gwindow = gshell.gwindow == 0 ? 1 : 0;
    screen_set();
}

void full_screen() {
    // A browser page holds another number of thumbnails at the other size.
    pages_to_first();
    gshell.gfull_screen = gshell.gfull_screen == 0 ? 1 : 0;
    if (gshell.gfull_screen == 1) graphics_set(1024, 768);
    else graphics_set(800, 600);
}

void large_screen() {
    gshell.gfull_screen = 1;
    pages_to_first();
    graphics_set(1024, 768);
}

void pages_to_first() {
    if (gshell.gnew_page > 0) gshell.gnew_page = 1;
    if (gshell.gload_page > 0) gshell.gload_page = 1;
}

void set_new_page(int32_t page) { gshell.gnew_page = page; }
void set_load_page(int32_t page) { gshell.gload_page = page; }

void set_table_colour(int32_t r, int32_t g, int32_t b) {
    gshell.gred = r;
    gshell.green = g;
    gshell.gblue = b;
}

// ---- the window's size -----------------------------------------------------------------
// window.txt in the save folder: the window's width and height as the player last made
// them, one a line. fetch_window_size reads it and keep_window_size writes it.

// The largest whole-number multiple of the frame that fits within 85 % of the desktop,
// and the frame itself when not even that fits.
void first_window_size(int32_t frame_w, int32_t frame_h, int32_t desk_w, int32_t desk_h, int32_t* w, int32_t* h) {
    int32_t k = 1;
    while ((int64_t)frame_w * (k + 1) * 100 <= (int64_t)desk_w * 85 &&
           (int64_t)frame_h * (k + 1) * 100 <= (int64_t)desk_h * 85)
        k++;
    *w = frame_w * k;
    *h = frame_h * k;
}

// The window's size at start-up: the one the player gave it, held to the desktop (a
// window from a larger screen would reach off this one), else the first size for the
// frame the game starts with. A damaged or missing file counts as no size given; the
// next resizing writes it afresh. Without a desktop to measure the window stays the
// frame's own size.
void fetch_window_size() {
    set_window_resize_hook(keep_window_size);
    int32_t desk_w, desk_h;
    if (!desktop_size(&desk_w, &desk_h)) return;
    int32_t w = 0, h = 0;
    LineReader r;
    if (!gshell.gsave_dir.empty() && open_read(&r, gshell.gsave_dir + "window.txt")) {
        w = to_int(read_line(&r));
        h = to_int(read_line(&r));
        close_read(&r);
    }
    if (w >= MIN_WINDOW_SIDE && h >= MIN_WINDOW_SIDE && w <= MAX_WINDOW_SIDE && h <= MAX_WINDOW_SIDE) {
        set_window_size(std::min(w, desk_w), std::min(h, desk_h));
        return;
    }
    if (gshell.gfull_screen0 == 1) first_window_size(1024, 768, desk_w, desk_h, &w, &h);
    else first_window_size(800, 600, desk_w, desk_h, &w, &h);
    set_window_size(w, h);
}

// Called by the platform whenever the player resizes the window. A failed write loses
// only the size, so it is not worth a message over the game.
void keep_window_size(int32_t w, int32_t h) {
    if (gshell.gsave_dir.empty()) return;
    write_lines_atomic(gshell.gsave_dir + "window.txt", {std::to_string(w), std::to_string(h)}, 0644);
}

void f2() {
    show_message("width:" + std::to_string(display_width()) + " height:" + std::to_string(display_height()) +
               " depth:" + std::to_string(display_depth()) + " freq:" + std::to_string(display_rate()));
}

// A text in a framed box, centred across the screen; y = 0 centres it vertically too. A
// text wider than the screen allows is wrapped at spaces into lines, each centred, and
// the box holds them all.
void message(float alpha, const std::string& s, int32_t y) {
    const std::string& t = s.empty() ? gloop.gmessage : s;
    Blend old = get_blend();
    set_font(gshell.gfont1);
    std::vector<std::string> lines = wrap_text(t, screen_width() - MESSAGE_MARGIN * 2);
    int32_t tw = 0, lh = text_height(t);
    for (const std::string& line : lines) tw = std::max(tw, text_width(line));
    int32_t th = lh * (int32_t)lines.size();
    int32_t cx = screen_width() / 2 - tw / 2;
    if (y == 0) y = screen_height() / 2;
    int32_t top = y - th / 2;

    set_blend(BLEND_ALPHA);
    set_alpha(alpha);
    set_colour(64, 64, 255);
    draw_rect((float)(cx - 12), (float)(top - 12), (float)(tw + 24), (float)(th + 24));
    if (alpha == 1.0f) set_colour(0, 0, 128);
    else set_colour(0, 255, 255);
    draw_rect((float)(cx - 10), (float)(top - 10), (float)(tw + 20), (float)(th + 20));

    set_alpha(1.0f);
    for (size_t i = 0; i < lines.size(); i++) {
        int32_t lx = screen_width() / 2 - text_width(lines[i]) / 2, ly = top + lh * (int32_t)i;
        set_colour(0, 0, 0);
        draw_text(lines[i], (float)(lx + 1), (float)(ly + 1));   // the shadow
        set_colour(255, 255, 192);
        draw_text(lines[i], (float)lx, (float)ly);
    }
    set_colour(255, 255, 255);
    set_blend(old);
}

// The message stays on screen while slow work runs without presenting frames: once on
// the frame shown, once on the next one.
void please_wait(const std::string& s) {
    message(0.5f, s, 0);
    present();
    message(0.5f, s, 0);
}

void vm::text(const std::string& s, int32_t x, int32_t y, int32_t centre_x, int32_t centre_y) {
    int32_t dx = centre_x != 0 ? text_width(s) / 2 : 0;
    int32_t dy = centre_y != 0 ? text_height(s) / 2 : 0;
    draw_text(s, (float)(x - dx), (float)(y - dy));
}

// The longest start of s (whole characters, at least one) no wider than w, and its width
// in *fit_w. A text's width is the sum of its characters' advances, so the start's width
// grows a character at a time instead of being measured again from the beginning at
// every length.
static size_t fitting_prefix(const std::string& s, int32_t w, int32_t* fit_w) {
    size_t fit = 0, at = 0;
    int32_t width = 0;
    *fit_w = 0;
    for (size_t i = 1; i <= s.size(); i++) {
        if (i < s.size() && ((uint8_t)s[i] & 0xC0) == 0x80) continue;   // inside a UTF-8 character
        width += text_width(s.substr(at, i - at));
        at = i;
        if (fit > 0 && width > w) break;
        fit = i;
        *fit_w = width;
    }
    return fit;
}

// Each word is measured once: the widths of the words and the spaces between them add up
// (split at a space or between whole characters, a text measures what its parts measure).
std::vector<std::string> wrap_text(const std::string& s, int32_t w) {
    std::vector<std::string> lines;
    std::string line;
    int32_t line_w = 0;
    const int32_t space_w = text_width(" ");
    size_t at = 0;
    while (at <= s.size()) {
        size_t end = s.find(' ', at);
        if (end == std::string::npos) end = s.size();
        std::string word = s.substr(at, end - at);
        int32_t word_w = text_width(word);
        int32_t joined_w = line.empty() ? word_w : line_w + space_w + word_w;
        if (joined_w <= w) {
            if (!line.empty()) line += ' ';
            line += word;
            line_w = joined_w;
        } else {
            if (!line.empty()) lines.push_back(line);
            while (word_w > w) {
                int32_t cut_w = 0;
                size_t cut = fitting_prefix(word, w, &cut_w);
                lines.push_back(word.substr(0, cut));
                word.erase(0, cut);
                word_w -= cut_w;
            }
            line = word;
            line_w = word_w;
        }
        at = end + 1;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}
