// SPDX-License-Identifier: GPL-3.0-or-later
// ui_images.cpp — every interface image of the data folder, drawn with the paint kit.
//
// Sections:
//   1. the look: palette, fonts, and the shared pieces (panel, button, key cap, hint line)
//   2. pointer, hit marker and colour swatch (24-bit BMP)
//   3. help pages
//   4. pop-up panels
//   5. preferences panel and its yes/no buttons
//   6. browser arrows and the delete cross
//   7. box strip and jigsaw button
//   8. spark frames of the celebration
//   9. drawing them all, writing them out
//
// The game places these images and tests clicks against fixed offsets inside them, so
// every hit area below is written with the numbers the game uses. Images the game draws
// in its masked mode keep hard (alpha >= 128) outlines and carry no soft outer shadow:
// the panels get their drop shadow from the game, which draws one under each of them.
#include "tools/ui_images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include "platform/files.h"
#include "tools/paint.h"

// ---- 1. the look -----------------------------------------------------------------------------

namespace {

// One palette for everything: deep slate-blue panels, cream key caps, gold accents.
const Paint PANEL_TOP = rgb(58, 72, 112), PANEL_BOTTOM = rgb(34, 43, 72);
const Paint PANEL_EDGE = rgb(14, 17, 30), PANEL_RIM = rgb(255, 255, 255, 46);
const Paint TEXT = rgb(238, 241, 250), TEXT_MUTED = rgb(170, 182, 212), GOLD = rgb(246, 204, 104);
const Paint TILE = rgb(255, 255, 255, 20), TILE_RIM = rgb(255, 255, 255, 30), SLOT = rgb(10, 14, 28, 90);
const Paint CAP_TOP = rgb(253, 252, 248), CAP_BOTTOM = rgb(214, 218, 228), CAP_LIP = rgb(128, 134, 152);
const Paint CAP_EDGE = rgb(46, 52, 72), CAP_INK = rgb(30, 36, 56);
const Paint SHADOW = rgb(0, 0, 0, 120);

struct ButtonStyle { Paint top, bottom, edge, ink; };
const ButtonStyle GREEN = {rgb(112, 206, 116), rgb(40, 136, 62), rgb(18, 62, 30), rgb(255, 255, 255)};
const ButtonStyle RED = {rgb(236, 112, 98), rgb(164, 48, 44), rgb(76, 20, 18), rgb(255, 255, 255)};
const ButtonStyle SLATE = {rgb(132, 148, 190), rgb(74, 88, 130), rgb(22, 28, 48), rgb(255, 255, 255)};
const ButtonStyle GREY = {rgb(128, 134, 148), rgb(84, 90, 104), rgb(36, 40, 50), rgb(190, 194, 204)};
const ButtonStyle GOLDEN = {rgb(252, 218, 124), rgb(206, 150, 50), rgb(92, 60, 14), rgb(60, 36, 6)};

// Wine's Tahoma-compatible faces (Debian fonts-wine), the game's own text face.
const char* const FONT_REGULAR = "/usr/share/wine/fonts/tahoma.ttf";
const char* const FONT_BOLD = "/usr/share/wine/fonts/tahomabd.ttf";

// Fonts by (bold, size), loaded on first use and freed by free_fonts.
std::map<std::pair<bool, int32_t>, PaintFont*> g_fonts;
bool g_font_missing = false;

PaintFont* font(bool bold, int32_t size) {
    auto key = std::make_pair(bold, size);
    auto it = g_fonts.find(key);
    if (it != g_fonts.end()) return it->second;
    // Wine's bold face is only a little heavier than its regular one; thicken it so
    // headings and key letters stand out.
    PaintFont* f = bold ? paint_font_load(FONT_BOLD, size, size / 22.0f) : paint_font_load(FONT_REGULAR, size);
    if (!f) g_font_missing = true;
    g_fonts[key] = f;
    return f;
}

void free_fonts() {
    for (auto& kv : g_fonts) paint_font_free(kv.second);
    g_fonts.clear();
}

PixelMap blank(int32_t w, int32_t h) {
    PixelMap pm;
    pm.w = w;
    pm.h = h;
    pm.rgba.assign((size_t)w * h * 4, 0);
    return pm;
}

// The panel every pop-up, page and the preferences screen sit on: a rounded slab with a
// dark outer line and a faint light rim just inside it.
void draw_panel(PixelMap* pm) {
    float w = (float)pm->w, h = (float)pm->h;
    paint_round_rect(pm, 0, 0, w, h, 14, PANEL_EDGE, PANEL_EDGE);
    paint_round_rect(pm, 1, 1, w - 2, h - 2, 13, PANEL_TOP, PANEL_BOTTOM);
    paint_round_frame(pm, 2, 2, w - 4, h - 4, 12, 1, PANEL_RIM);
}

// A raised button filling (x, y, w, h): soft shadow, gradient face, dark edge, a gloss
// line along the top, and a centred label.
void draw_button(PixelMap* pm, float x, float y, float w, float h, const ButtonStyle& s,
                 const std::string& label, int32_t size, bool shadow) {
    float r = std::min(8.0f, h / 2);
    if (shadow) paint_shadow(pm, x + 1, y + 3, w - 2, h - 2, r, 4, SHADOW);
    paint_round_rect(pm, x, y, w, h, r, s.edge, s.edge);
    paint_round_rect(pm, x + 1, y + 1, w - 2, h - 2, r - 1, s.top, s.bottom);
    paint_round_rect(pm, x + 3, y + 2, w - 6, 1.5f, 1, rgb(255, 255, 255, 90), rgb(255, 255, 255, 90));
    if (label.empty()) return;
    PaintFont* f = font(true, size);
    float cx = x + w / 2, cy = y + h / 2;
    paint_text_centred(pm, f, label, cx, cy + 1, rgb(0, 0, 0, 70));
    paint_text_centred(pm, f, label, cx, cy, s.ink);
}

// The width a key cap needs for its label.
int32_t key_cap_width(const std::string& key, int32_t size) {
    return std::max(size + 10, paint_text_width(font(true, size), key) + 12);
}

// A key cap: a cream key with a darker lip below, as a keyboard key seen from above.
void draw_key_cap(PixelMap* pm, float x, float y, float w, float h, const std::string& key, int32_t size) {
    paint_shadow(pm, x, y + 2, w, h, 5, 2.5f, rgb(0, 0, 0, 110));
    paint_round_rect(pm, x, y, w, h, 5, CAP_EDGE, CAP_EDGE);
    paint_round_rect(pm, x + 1, y + 1, w - 2, h - 2, 4, CAP_LIP, CAP_LIP);
    paint_round_rect(pm, x + 2, y + 1.5f, w - 4, h - 5, 3.5f, CAP_TOP, CAP_BOTTOM);
    paint_text_centred(pm, font(true, size), key, x + w / 2, y + (h - 3) / 2, CAP_INK);
}

// A line of words and key caps ({text, is_key} parts), centred on (cx, cy).
struct HintPart { std::string text; bool key; };

void draw_hint_line(PixelMap* pm, const std::vector<HintPart>& parts, float cx, float cy, Paint ink) {
    const int32_t text_size = 13, key_size = 12, gap = 5, cap_h = 21;
    PaintFont* f = font(false, text_size);
    int32_t total = 0;
    for (const HintPart& p : parts)
        total += (p.key ? key_cap_width(p.text, key_size) : paint_text_width(f, p.text)) + gap;
    float x = std::round(cx - (total - gap) / 2.0f);
    for (const HintPart& p : parts) {
        if (p.key) {
            int32_t w = key_cap_width(p.text, key_size);
            draw_key_cap(pm, x, std::round(cy - cap_h / 2.0f), (float)w, cap_h, p.text, key_size);
            x += w + gap;
        } else {
            paint_text(pm, f, p.text, (int32_t)x, (int32_t)std::lround(cy + paint_font_cap_height(f) / 2.0f), ink);
            x += paint_text_width(f, p.text) + gap;
        }
    }
}

// Text centred on cx with its baseline at y, in the largest size from `size` down that
// fits in max_w.
void draw_fitted_text(PixelMap* pm, const std::string& s, bool bold, int32_t size, float cx,
                      int32_t y, int32_t max_w, Paint ink) {
    while (size > 9 && paint_text_width(font(bold, size), s) > max_w) size--;
    PaintFont* f = font(bold, size);
    paint_text(pm, f, s, (int32_t)std::lround(cx - paint_text_width(f, s) / 2.0f), y, ink);
}

// ---- 2. pointer, hit marker, swatch ----------------------------------------------------------------

// The arrow pointer, tip at the top-left pixel. A BMP has no alpha: the game makes pure
// black transparent, so the outline is near-black (8, 8, 8) and the outer edge is hard;
// only the step from outline to white fill is smoothed, and never towards pure black.
PixelMap draw_pointer() {
    PixelMap pm = blank(32, 32);
    const std::vector<float> arrow = {0, 0, 0, 22.5f, 5.4f, 17.4f, 9.3f, 26.4f, 13.4f, 24.6f,
                                      9.5f, 15.8f, 16.4f, 15.8f};
    for (int32_t y = 0; y < pm.h; y++)
        for (int32_t x = 0; x < pm.w; x++) {
            float d = polygon_distance(arrow, x + 0.5f, y + 0.5f);
            uint8_t* p = &pm.rgba[((size_t)y * pm.w + x) * 4];
            p[3] = 255;
            if (d > 0.3f) continue;                             // outside: pure black, transparent
            float fill = std::clamp(-d - 1.1f, 0.0f, 1.0f);      // white from 1.6 pixels inside
            p[0] = p[1] = p[2] = (uint8_t)std::lround(8 + (255 - 8) * fill);
        }
    return pm;
}

PixelMap draw_white() {
    PixelMap pm = blank(2, 2);
    paint_clear(&pm, rgb(255, 255, 255));
    return pm;
}

// Table colours that rest the eye: felt greens and teals, blues and plums, woods and
// warm reds, and neutral greys, each row from dark to light. None is pure black.
const uint8_t SWATCH_COLOURS[4][9][3] = {
    {{22, 52, 36}, {30, 72, 46}, {38, 94, 58}, {52, 112, 72}, {24, 78, 80}, {34, 100, 104},
     {58, 126, 124}, {74, 92, 52}, {104, 118, 70}},
    {{16, 22, 42}, {26, 38, 78}, {40, 60, 112}, {62, 86, 134}, {70, 84, 106}, {48, 44, 94},
     {74, 46, 88}, {102, 66, 118}, {120, 120, 150}},
    {{72, 22, 30}, {110, 38, 42}, {140, 62, 48}, {156, 92, 44}, {74, 50, 32}, {108, 72, 42},
     {144, 110, 72}, {182, 156, 112}, {168, 126, 56}},
    {{34, 34, 38}, {56, 58, 62}, {84, 86, 92}, {116, 118, 124}, {150, 150, 150}, {104, 96, 88},
     {176, 168, 150}, {204, 198, 182}, {228, 224, 214}},
};

PixelMap draw_swatch() {
    const int32_t cell = 26, gap = 4, cols = 9, rows = 4;
    PixelMap pm = blank(cols * (cell + gap) + gap, rows * (cell + gap) + gap);
    paint_clear(&pm, rgb(24, 28, 40));
    paint_round_frame(&pm, 0, 0, (float)pm.w, (float)pm.h, 0, 1, rgb(90, 100, 130));
    for (int32_t r = 0; r < rows; r++)
        for (int32_t c = 0; c < cols; c++) {
            const uint8_t* k = SWATCH_COLOURS[r][c];
            Paint p = rgb(k[0], k[1], k[2]);
            paint_round_rect(&pm, gap + c * (cell + gap), gap + r * (cell + gap), cell, cell, 4, p, p);
        }
    return pm;
}

// ---- 3. help pages -------------------------------------------------------------------------------

struct HelpEntry { const char* key; const char* text; };
struct HelpPage {
    const char* file;
    const char* title;
    int32_t col1;                   // entries in the first column
    int32_t top;                    // top offset of the first row
    std::vector<HelpEntry> entries; // in the game's entry order
};

const int32_t HELP_W = 644, HELP_ROW = 29, HELP_L1 = 15, HELP_L2 = 327, HELP_ENTRY_W = 302;

const HelpEntry E_D = {"D", "New puzzle: the first not yet saved"}, E_F = {"F", "Switch to the other screen size"},
                E_H = {"H", "Close this help"}, E_I = {"I", "Preferences"}, E_K = {"K", "Delete puzzles"},
                E_L = {"L", "Resume a saved game"}, E_N = {"N", "Choose a new puzzle"},
                E_P = {"P", "Show or hide the picture"}, E_Q = {"Q", "Quick pick: a random puzzle"},
                E_S = {"S", "Save this game"}, E_BACK = {"Esc", "Back to the table"};

const std::vector<HelpPage>& help_pages() {
    static const std::vector<HelpPage> pages = {
        {"images/help0.png", "the table", 16, 12,
         {{"A", "Show every piece and box"}, {"B", "Box screen: sort pieces into boxes"},
          {"C", "Show or hide the colour swatch"}, E_D, {"E", "Show or hide the edge pieces"}, E_F,
          {"G", "Show or hide joined pieces"}, E_H, E_I, {"J", "Move edge pieces to the sides"}, E_K, E_L,
          {"M", "Put the top-left corner in place"}, E_N, {"O", "Show or hide loose pieces"},
          {"=", "Fetch the game saved last"}, E_P, E_Q, {"R", "Restart this puzzle"}, E_S,
          {"T", "Tidy loose pieces near the pointer"}, {"U", "Turn every piece upright"},
          {"V", "Very easy: just ten pieces left"}, {"W", "Window or full screen"}, {"Z", "Hide everything"},
          {"1", "Show or hide box 1"}, {"2", "Show or hide box 2"}, {"3", "Show or hide box 3"},
          {"4", "Show or hide box 4"}, {"5", "Show or hide box 5"}, {"Esc", "Leave the game"}}},
        {"images/help1.png", "the boxes", 10, 14,
         {{"B", "Lay the loose pieces out afresh"}, E_D, E_F, E_H, E_I, E_K, E_L,
          {"M", "Fill the box with pieces of its colour"}, E_N, E_P, E_Q, E_S,
          {"Z", "Hide everything, back to the table"}, {"0", "Empty this box"}, {"1", "Go to box 1"},
          {"2", "Go to box 2"}, {"3", "Go to box 3"}, {"4", "Go to box 4"}, {"5", "Go to box 5"},
          {"Esc", "Back to the table with this box"}}},
        {"images/help2.png", "saved games", 4, 16, {E_D, E_F, E_H, E_K, E_N, E_Q, E_S, E_BACK}},
        {"images/help3.png", "new puzzles", 4, 16, {E_D, E_F, E_H, E_K, E_L, E_Q, E_S, E_BACK}},
        {"images/help4.png", "deleting puzzles", 6, 16,
         {{"A", "Mark every puzzle on this page"}, E_D, E_F, E_H, {"K", "Delete the marked puzzles"}, E_L,
          E_N, E_Q, E_S, {"U", "Unmark every puzzle on this page"}, E_BACK}},
    };
    return pages;
}

// One entry inside its rectangle (x, y, 302 x 29): a tile, a key cap and the words. The
// game frames the entry under the pointer from 5 pixels outside the rectangle's top-left
// corner to 27 pixels below it, so the tile keeps to the upper part of the row.
void draw_help_entry(PixelMap* pm, int32_t x, int32_t y, const HelpEntry& e) {
    paint_round_rect(pm, x + 1, y + 1, HELP_ENTRY_W - 6, 24, 6, TILE, TILE);
    paint_round_frame(pm, x + 1, y + 1, HELP_ENTRY_W - 6, 24, 6, 1, TILE_RIM);
    bool word = std::string(e.key).size() > 1;
    float cap_w = word ? 34.0f : 26.0f;
    draw_key_cap(pm, x + 22 - cap_w / 2, y + 3, cap_w, 20, e.key, word ? 11 : 13);
    // The words in 14 pixels, or a little smaller when a label would run past its tile.
    std::string text = e.text;
    int32_t size = 14;
    while (size > 11 && paint_text_width(font(false, size), text) > HELP_ENTRY_W - 56) size--;
    PaintFont* f = font(false, size);
    paint_text(pm, f, text, x + 46, y + 13 + paint_font_cap_height(f) / 2, TEXT);
}

PixelMap draw_help_page(const HelpPage& page) {
    int32_t n = (int32_t)page.entries.size();
    int32_t rows = std::max(page.col1, n - page.col1);
    int32_t rows_end = page.top + HELP_ROW * rows;
    PixelMap pm = blank(HELP_W, rows_end + 46);
    draw_panel(&pm);
    for (int32_t k = 0; k < n; k++) {
        bool first = k < page.col1;
        int32_t i = first ? k : k - page.col1;
        draw_help_entry(&pm, first ? HELP_L1 : HELP_L2, page.top + HELP_ROW * i, page.entries[k]);
    }
    // Footer: which screen this help belongs to, and how to use it.
    float line_y = (float)rows_end + 6;
    paint_rect(&pm, 16, line_y, HELP_W - 32, 1, rgb(255, 255, 255, 40));
    paint_rect(&pm, 16, line_y + 1, HELP_W - 32, 1, rgb(0, 0, 0, 60));
    int32_t base = rows_end + 31;
    PaintFont* title = font(true, 17);
    paint_text(&pm, title, "Help", 22, base, GOLD);
    int32_t tx = 22 + paint_text_width(title, "Help") + 8;
    paint_text(&pm, font(false, 15), std::string("\xE2\x80\x93 ") + page.title, tx, base, TEXT);
    std::vector<HintPart> hint = {{"Click a line or press its key", false}};
    PaintFont* hf = font(false, 13);
    int32_t hw = paint_text_width(hf, hint[0].text);
    draw_hint_line(&pm, hint, HELP_W - 22 - hw / 2.0f, base - 5.0f, TEXT_MUTED);
    return pm;
}

// ---- 4. pop-up panels ---------------------------------------------------------------------------

struct PopupDef {
    const char* file;
    const char* question;
    const char* detail;             // a quieter second line, or ""
    int32_t w, h;
    int32_t yes_x0, yes_y0, yes_x1, yes_y1;   // the game's yes area, bounds inclusive
    const char* yes_key;            // the key that answers yes
};

const PopupDef POPUPS[] = {
    {"images/do_new.png", "Start a new puzzle?", "the first one you have no saved game for", 496, 144,
     154, 68, 239, 99, "Y"},
    {"images/quick_pick.png", "Start a random puzzle?", "picked for you from the whole collection", 496, 144,
     154, 68, 239, 99, "Y"},
    {"images/reload.png", "Restart this puzzle?", "its pieces are scattered afresh", 496, 144, 154, 68, 239,
     99, "Y"},
    {"images/fetch.png", "Fetch the game you saved last?", "and carry on where you left off", 496, 144, 154,
     68, 239, 99, "Y"},
    {"images/exit.png", "Leave Velmora?", "", 470, 122, 149, 29, 226, 79, "Esc"},
};

// The Yes button covers the yes area exactly; a No button of the same size mirrors it on
// the right (any click outside the yes area answers no, so it needs no area of its own).
PixelMap draw_popup(const PopupDef& d) {
    PixelMap pm = blank(d.w, d.h);
    draw_panel(&pm);
    float bw = (float)(d.yes_x1 - d.yes_x0 + 1), bh = (float)(d.yes_y1 - d.yes_y0 + 1);
    float no_x = (float)(d.w - 1 - d.yes_x1);
    bool tall = bh > 40;
    if (d.detail[0]) {
        draw_fitted_text(&pm, d.question, true, 18, d.w / 2.0f, 30, d.w - 40, TEXT);
        draw_fitted_text(&pm, d.detail, false, 13, d.w / 2.0f, 52, d.w - 40, TEXT_MUTED);
    } else {
        draw_fitted_text(&pm, d.question, true, 17, d.w / 2.0f, 22, d.w - 40, TEXT);
    }
    draw_button(&pm, (float)d.yes_x0, (float)d.yes_y0, bw, bh, GREEN, tall ? "" : "Yes", 17, true);
    draw_button(&pm, no_x, (float)d.yes_y0, bw, bh, RED, tall ? "" : "No", 17, true);
    if (tall) {
        // A tall pair: the answer and, under it, what else gives the same answer.
        float cy = d.yes_y0 + bh / 2;
        paint_text_centred(&pm, font(true, 18), "Yes", d.yes_x0 + bw / 2, cy - 6, GREEN.ink);
        paint_text_centred(&pm, font(false, 11), "leave now", d.yes_x0 + bw / 2, cy + 12, rgb(225, 245, 225));
        paint_text_centred(&pm, font(true, 18), "No", no_x + bw / 2, cy - 6, RED.ink);
        paint_text_centred(&pm, font(false, 11), "play on", no_x + bw / 2, cy + 12, rgb(250, 225, 222));
    }
    float hint_y = d.yes_y1 + (d.h - d.yes_y1) / 2.0f + 1;
    draw_hint_line(&pm, {{"Press", false}, {d.yes_key, true}, {"for yes, any other key for no", false}},
                   d.w / 2.0f, hint_y, TEXT_MUTED);
    return pm;
}

// ---- 5. preferences --------------------------------------------------------------------------------

const int32_t PREF_W = 550, PREF_H = 494, PREF_ROW0 = 44, PREF_ROW = 56, PREF_YES_X = 400, PREF_NO_X = 462;
const int32_t PREF_BUTTON_W = 54, PREF_BUTTON_H = 40;

const char* const PREF_ROWS[7] = {
    "Open help when I click on nothing",
    "Start in the large screen (1024 \xC3\x97 768)",
    "Sound and music",
    "Start in a window",
    "Show the \xE2\x80\x9Cpress H\xE2\x80\x9D hint at start",
    "Say \xE2\x80\x9Cjigsaw saved\xE2\x80\x9D after saving",
    "Keep my table colour for new puzzles",
};

PixelMap draw_prefer() {
    PixelMap pm = blank(PREF_W, PREF_H);
    draw_panel(&pm);
    paint_text_centred(&pm, font(true, 19), "Preferences", PREF_W / 2.0f, 22, GOLD);
    PaintFont* f = font(false, 15);
    for (int32_t r = 0; r < 7; r++) {
        float top = (float)(PREF_ROW0 + PREF_ROW * r);
        paint_round_rect(&pm, 16, top - 3, PREF_W - 32, PREF_BUTTON_H + 6, 9, TILE, TILE);
        paint_round_frame(&pm, 16, top - 3, PREF_W - 32, PREF_BUTTON_H + 6, 9, 1, TILE_RIM);
        // The slot the game's yes and no buttons sit in.
        paint_round_rect(&pm, PREF_YES_X - 4, top - 2, PREF_NO_X + PREF_BUTTON_W - PREF_YES_X + 8,
                         PREF_BUTTON_H + 4, 8, SLOT, SLOT);
        paint_text(&pm, f, PREF_ROWS[r], 32, (int32_t)std::lround(top + PREF_BUTTON_H / 2.0f +
                                                                  paint_font_cap_height(f) / 2.0f), TEXT);
    }
    draw_button(&pm, 202, 443, 55, 34, GREEN, "Accept", 12, true);
    draw_button(&pm, 273, 443, 76, 34, SLATE, "Cancel", 13, true);
    return pm;
}

// The lit and unlit yes and no buttons. No outer shadow: the game draws them masked.
PixelMap draw_choice(const ButtonStyle& s, const std::string& label) {
    PixelMap pm = blank(PREF_BUTTON_W, PREF_BUTTON_H);
    draw_button(&pm, 0, 0, PREF_BUTTON_W, PREF_BUTTON_H, s, label, 15, false);
    return pm;
}

// ---- 6. browser arrows and cross ----------------------------------------------------------------------

// A chevron pointing left or right, centred on (cx, cy), as a polygon.
std::vector<float> chevron(float cx, float cy, float size, bool right) {
    float s = right ? 1.0f : -1.0f, t = size * 0.42f;
    return {cx - s * size * 0.5f, cy - size, cx - s * size * 0.5f + s * t, cy - size,
            cx + s * size * 0.55f, cy, cx - s * size * 0.5f + s * t, cy + size,
            cx - s * size * 0.5f, cy + size, cx + s * size * 0.55f - s * t, cy};
}

// Arrow n: 1 first page, 2 previous, 3 next, 4 last (84 x 40, inside the 85 x 41 zone).
PixelMap draw_arrow(int32_t n) {
    PixelMap pm = blank(84, 40);
    bool right = n >= 3, twice = (n == 1 || n == 4);
    draw_button(&pm, 0, 0, 84, 40, GOLDEN, "", 0, false);
    float cx = 42, cy = 20, size = 10;
    Paint ink = GOLDEN.ink;
    if (twice) {
        paint_polygon(&pm, chevron(cx - 8, cy, size, right), ink);
        paint_polygon(&pm, chevron(cx + 8, cy, size, right), ink);
        float bar = right ? cx + 19 : cx - 22;
        paint_round_rect(&pm, bar, cy - size, 3.5f, 2 * size, 1, ink, ink);
    } else {
        paint_polygon(&pm, chevron(cx, cy, size + 1, right), ink);
    }
    return pm;
}

// The mark over a thumbnail chosen for deleting: a red frame and a bold red cross with a
// white edge, the thumbnail showing between them.
PixelMap draw_cross() {
    PixelMap pm = blank(98, 74);
    Paint red = rgb(220, 40, 36), edge = rgb(255, 255, 255);
    paint_round_frame(&pm, 0, 0, 98, 74, 6, 6, edge);
    paint_round_frame(&pm, 1, 1, 96, 72, 5, 4, red);
    const float a = 20, b = 14;
    paint_line(&pm, a, b, 98 - a, 74 - b, 15, edge);
    paint_line(&pm, 98 - a, b, a, 74 - b, 15, edge);
    paint_line(&pm, a, b, 98 - a, 74 - b, 10, red);
    paint_line(&pm, 98 - a, b, a, 74 - b, 10, red);
    return pm;
}

// ---- 7. box strip and jigsaw button ----------------------------------------------------------------------

// The strip behind a box's pieces, drawn at (70, 5): a tray whose well is exactly the
// strip the game clips the pieces to, (76, 11) of S x 58.
PixelMap draw_box_strip(int32_t s) {
    PixelMap pm = blank(s + 12, 70);
    float w = (float)pm.w;
    paint_round_rect(&pm, 0, 0, w, 70, 10, PANEL_EDGE, PANEL_EDGE);
    paint_round_rect(&pm, 1, 1, w - 2, 68, 9, PANEL_TOP, PANEL_BOTTOM);
    paint_round_rect(&pm, 5, 5, (float)s + 2, 60, 6, rgb(255, 255, 255, 50), rgb(255, 255, 255, 50));
    paint_round_rect(&pm, 6, 6, (float)s, 58, 5, rgb(18, 22, 36), rgb(30, 36, 56));
    paint_rect(&pm, 11, 6, (float)s - 10, 2, rgb(0, 0, 0, 70));
    return pm;
}

// The distance to a jigsaw piece centred on (cx, cy): a square of half-size h with knobs
// out of its top and right sides and a socket in its left side.
float jigsaw_distance(float x, float y, float cx, float cy, float h) {
    float kr = h * 0.45f, off = h + kr * 0.35f;
    auto circle = [&](float ox, float oy) { return std::hypot(x - cx - ox, y - cy - oy) - kr; };
    float body = std::max(std::fabs(x - cx), std::fabs(y - cy)) - h;
    float d = std::min({body, circle(0, -off), circle(off, 0)});
    return std::max(d, -circle(-h + kr * 0.35f, 0));
}

// The button back to the table, drawn at (7, 41) below the box label.
PixelMap draw_jigsaw_button() {
    PixelMap pm = blank(58, 32);
    draw_button(&pm, 0, 0, 58, 32, GOLDEN, "", 0, false);
    float cx = 26.6f, cy = 18.4f, h = 8;
    paint_shape(&pm, 8, 0, 50, 32, [&](float x, float y) { return jigsaw_distance(x, y - 1.2f, cx, cy, h) - 0.6f; },
                rgb(120, 76, 16, 150));
    paint_shape(&pm, 8, 0, 50, 32, [&](float x, float y) { return jigsaw_distance(x, y, cx, cy, h); }, rgb(44, 88, 150));
    paint_shape(&pm, 8, 0, 50, 32, [&](float x, float y) { return jigsaw_distance(x, y, cx, cy, h) + 1.3f; },
                rgb(92, 150, 222));
    return pm;
}

// ---- 8. spark frames -------------------------------------------------------------------------------------

// Light is gathered in floating point and stored for additive drawing: the game adds
// colour x alpha, so each pixel keeps the light's hue in its colour and its strength
// in its alpha.
struct Light {
    int32_t w = 0, h = 0;
    std::vector<float> r, g, b;
};

void add_light(Light* l, int32_t x, int32_t y, float r, float g, float b, float k) {
    if (x < 0 || y < 0 || x >= l->w || y >= l->h) return;
    size_t i = (size_t)y * l->w + x;
    l->r[i] += r * k; l->g[i] += g * k; l->b[i] += b * k;
}

// A round glow of Gaussian falloff.
void add_glow(Light* l, float cx, float cy, float sigma, float r, float g, float b, float k) {
    for (int32_t y = 0; y < l->h; y++)
        for (int32_t x = 0; x < l->w; x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            add_light(l, x, y, r, g, b, k * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
        }
}

// A ray from the centre: bright near the middle, thinning and fading to its tip.
void add_ray(Light* l, float cx, float cy, float angle, float len, float width, float r, float g, float b, float k) {
    float ux = std::cos(angle), uy = std::sin(angle);
    for (int32_t y = 0; y < l->h; y++)
        for (int32_t x = 0; x < l->w; x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float along = dx * ux + dy * uy, across = std::fabs(-dx * uy + dy * ux);
            if (along < 0 || along > len) continue;
            float t = along / len, half = width * (1 - t) + 0.35f;
            float v = std::clamp(half + 0.5f - across, 0.0f, 1.0f) * (1 - t) * (1 - t);
            add_light(l, x, y, r, g, b, k * v);
        }
}

PixelMap light_to_pixmap(const Light& l) {
    PixelMap pm = blank(l.w, l.h);
    for (size_t i = 0; i < l.r.size(); i++) {
        float m = std::max({l.r[i], l.g[i], l.b[i]});
        float a = std::min(m, 1.0f);
        if (a <= 0.0f) continue;
        uint8_t* p = &pm.rgba[i * 4];
        p[0] = (uint8_t)std::lround(std::min(l.r[i] / a, 1.0f) * 255);
        p[1] = (uint8_t)std::lround(std::min(l.g[i] / a, 1.0f) * 255);
        p[2] = (uint8_t)std::lround(std::min(l.b[i] / a, 1.0f) * 255);
        p[3] = (uint8_t)std::lround(a * 255);
    }
    return pm;
}

// Frame k of 7: a flash that bursts into rays and a ring of embers, then fades. The
// embers' places come from a fixed little generator, so every build draws them alike.
PixelMap draw_spark(int32_t k) {
    const int32_t size = 96;
    const float c = size / 2.0f;
    Light l;
    l.w = l.h = size;
    l.r.assign((size_t)size * size, 0); l.g = l.r; l.b = l.r;
    const float grow[8] = {0, 0.25f, 0.55f, 0.8f, 0.95f, 1.0f, 1.0f, 1.0f};
    const float fade[8] = {0, 1.0f, 1.0f, 0.95f, 0.8f, 0.6f, 0.4f, 0.22f};
    float g = grow[k], f = fade[k];
    add_glow(&l, c, c, 3 + 5 * g, 1.0f, 0.98f, 0.9f, 1.6f * f);
    add_glow(&l, c, c, 8 + 12 * g, 1.0f, 0.78f, 0.35f, 0.55f * f);
    for (int32_t i = 0; i < 12; i++) {
        float angle = i * 3.14159265f / 6 + 0.13f;
        float len = (i % 2 ? 22.0f : 40.0f) * g + 4;
        add_ray(&l, c, c, angle, len, i % 2 ? 1.2f : 1.8f, 1.0f, 0.86f, 0.5f, 1.3f * f);
    }
    uint32_t seed = 12345;
    auto rnd = [&seed]() { seed = seed * 1103515245u + 12345u; return ((seed >> 16) & 0x7FFF) / 32767.0f; };
    for (int32_t i = 0; i < 18; i++) {
        float angle = rnd() * 6.2831853f, dist = (0.45f + 0.55f * rnd()) * 42 * g;
        float bright = (0.5f + 0.5f * rnd()) * f * (k >= 3 ? 1.0f : 0.3f);
        add_glow(&l, c + dist * std::cos(angle), c + dist * std::sin(angle), 1.2f, 1.0f, 0.78f, 0.36f, 1.4f * bright);
    }
    return light_to_pixmap(l);
}

}  // namespace

std::vector<std::string> help_page_keys(int32_t i) {
    std::vector<std::string> keys;
    if (i < 0 || i >= (int32_t)help_pages().size()) return keys;
    for (const HelpEntry& e : help_pages()[(size_t)i].entries) keys.push_back(e.key);
    return keys;
}

// ---- 9. drawing them all, writing them out ------------------------------------------------------------

bool draw_ui_images(std::vector<UiImage>* out, std::string* error) {
    g_font_missing = false;
    out->clear();
    auto add = [out](const std::string& path, PixelMap pm) { out->push_back(UiImage{path, std::move(pm)}); };
    add("images/pointer.bmp", draw_pointer());
    add("images/white.bmp", draw_white());
    add("images/swatch.bmp", draw_swatch());
    for (const HelpPage& p : help_pages()) add(p.file, draw_help_page(p));
    for (const PopupDef& d : POPUPS) add(d.file, draw_popup(d));
    add("images/prefer.png", draw_prefer());
    add("images/yes.png", draw_choice(GREEN, "Yes"));
    add("images/no.png", draw_choice(RED, "No"));
    add("images/yes_grey.png", draw_choice(GREY, "Yes"));
    add("images/no_grey.png", draw_choice(GREY, "No"));
    for (int32_t n = 1; n <= 4; n++) add("images/arrow" + std::to_string(n) + ".png", draw_arrow(n));
    add("images/cross.png", draw_cross());
    add("images/box.png", draw_box_strip(712));
    add("images/boxf.png", draw_box_strip(936));
    add("images/jigsaw.png", draw_jigsaw_button());
    for (int32_t k = 1; k <= 7; k++) add("images/flash/1/" + std::to_string(k) + ".png", draw_spark(k));
    free_fonts();
    if (g_font_missing) {
        if (error) *error = std::string("cannot read the font ") + FONT_REGULAR + " or " + FONT_BOLD;
        return false;
    }
    return true;
}

// Makes every folder on the way to the file.
static bool make_parent_dirs(const std::string& path) {
    for (size_t i = 1; i < path.size(); i++)
        if (path[i] == '/' && !is_dir(path.substr(0, i)) && !create_dir(path.substr(0, i))) return false;
    return true;
}

bool write_ui_images(const std::vector<UiImage>& images, const std::string& data_dir,
                     int32_t* written, std::string* error) {
    *written = 0;
    for (const UiImage& im : images) {
        std::string path = data_dir + "/" + im.path;
        if (!make_parent_dirs(path)) {
            if (error) *error = "cannot make the folder for " + path;
            return false;
        }
        std::vector<uint8_t> bytes;
        bool changed = false, ok;
        if (im.path.size() > 4 && im.path.compare(im.path.size() - 4, 4, ".bmp") == 0) {
            ok = write_if_changed(path, encode_bmp24(&im.pm), &changed);
        } else {
            // save_png writes a file; it goes beside the target and replaces it only when
            // its bytes differ, so an unchanged image keeps its file and its time.
            std::string fresh = path + ".new";
            ok = save_png(&im.pm, fresh, 9) && read_file_bytes(fresh, &bytes);
            std::remove(fresh.c_str());
            ok = ok && write_if_changed(path, bytes, &changed);
        }
        if (!ok) {
            if (error) *error = "cannot write " + path;
            return false;
        }
        *written += changed;
    }
    return true;
}
