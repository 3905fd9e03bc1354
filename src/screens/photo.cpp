// SPDX-License-Identifier: GPL-3.0-or-later
// screens/photo.cpp — a picture the player gave the game, made into a puzzle of their own.
//
// Sections: reading and checking the picture; the question; the cut beside the loop;
// drawing the panel; keys and clicks.
#include "screens/photo.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "browser/browser.h"
#include "cut/cutter.h"
#include "cut/own_puzzles.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/home_dirs.h"
#include "platform/input.h"
#include "saves/saves.h"
#include "screens/state.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/pickup.h"

// The cut running beside the loop. The thread writes done, total, ok and why, then raises
// finished; the loop reads ok and why only after that, and joins it.
struct photo_job {
    std::thread thread;
    std::atomic<int32_t> done{0}, total{1};
    std::atomic<bool> cancel{false}, finished{false};
    bool ok = false;
    std::string why;
};

// A picture file larger than this is not a photo the cutter needs (a 64-megapixel JPEG is
// far smaller); it is refused before it is read.
static const size_t MAX_PICTURE_FILE = size_t(256) << 20;
static const int32_t THUMB_W = 240, THUMB_H = 180;   // the picture small, in the puzzle's shape
static const uint32_t PHOTO_SEED = 1;                // velmora-cut's default: the same puzzle either way

// ---- reading and checking the picture ------------------------------------------------------

// The file's name as the player knows it, for the messages.
static std::string shown_name(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::string name = strip_dir(p);
    return name.empty() ? p : name;
}

// What the player is told about a file that is not read; "" for GIVEN_READ.
static std::string file_refusal(int32_t given, const std::string& name) {
    switch (given) {
    case GIVEN_MISSING: return "I can't find " + name;
    case GIVEN_LINK: return name + " is a link: give me the picture itself";
    case GIVEN_FOLDER: return name + " is a folder, not a picture";
    case GIVEN_NOT_PLAIN: return name + " is not a picture file";
    case GIVEN_BEING_WRITTEN: return name + " is still being written: try again when it is complete";
    case GIVEN_TOO_BIG: return name + " is too large to make a jigsaw of";
    case GIVEN_UNREADABLE: return "I can't read " + name;
    default: return "";
    }
}

static std::string picture_refusal(int32_t read, const std::string& name) {
    switch (read) {
    case PICTURE_NOT_ONE: return name + " is not a PNG or JPEG picture";
    case PICTURE_DAMAGED: return name + " is damaged: I can't make a jigsaw of it";
    case PICTURE_TOO_LARGE: return name + " is too large: I cut pictures of up to 64 megapixels, 16384 pixels a side";
    default: return "";
    }
}

// The counts the picture is large enough for, into the question.
static void offer_counts(const PixelMap* pm) {
    gscreens.gphoto_n = 0;
    for (int32_t count : PHOTO_COUNTS) {
        int32_t rows, cols;
        std::string why;
        if (choose_grid(count, &rows, &cols) && picture_big_enough(pm, rows, cols, &why))
            gscreens.gphoto_counts[gscreens.gphoto_n++] = count;
    }
}

// The question closes; the picture and its small copy go.
static void close_question() {
    free_pixmap(gscreens.gphoto_px);
    free_image(gscreens.gphoto_img);
    gscreens.gphoto_px = nullptr;
    gscreens.gphoto_img = nullptr;
    gscreens.gphoto = "";
    gscreens.gphoto_n = 0;
    gscreens.gphoto_chosen = 0;
    if (gloop.gpop == "P") gloop.gpop = "";
}

static bool animation_shown() {
    return gloop.gstart != 0 || gloop.gstate == "title" || gloop.gstate == "anim" || gloop.gstate == "unrotate";
}

void photo_given(const std::string& path) {
    if (photo_cutting()) {
        gloop.gmessage = "A jigsaw is being cut: give me " + shown_name(path) + " again when it is done";
        return;
    }
    if (animation_shown()) gscreens.gphoto_wait = path;
    else photo_open(path);
}

void photo_open(const std::string& path) {
    close_question();
    std::string name = shown_name(path);
    please_wait("please wait");
    std::vector<uint8_t> bytes;
    int32_t given = read_given_file(path, MAX_PICTURE_FILE, &bytes);
    if (given != GIVEN_READ) {
        gloop.gmessage = file_refusal(given, name);
        return;
    }
    PixelMap* pm = nullptr;
    int32_t read = decode_picture(bytes, &pm);
    if (read != PICTURE_READ) {
        gloop.gmessage = picture_refusal(read, name);
        return;
    }
    offer_counts(pm);
    if (gscreens.gphoto_n == 0) {
        gloop.gmessage = name + " is only " + std::to_string(pm->w) + " x " + std::to_string(pm->h) +
                         " pixels: too small for a jigsaw of " + std::to_string(PHOTO_COUNTS[0]) + " pieces";
        free_pixmap(pm);
        return;
    }
    gscreens.gphoto = path;
    gscreens.gphoto_px = pm;
    gscreens.gphoto_name = puzzle_name_from_picture(path);
    gscreens.gphoto_title = title_of_picture(path);
    PixelMap* small = scale_picture(pm, THUMB_W, THUMB_H);
    gscreens.gphoto_img = small ? image_from_pixmap(small, 0) : nullptr;
    free_pixmap(small);
    gloop.gpop = "P";
    put_down_carried();   // the puzzle under the question may be replaced
}

// ---- the cut beside the loop ---------------------------------------------------------------

bool photo_cutting() { return gscreens.gphoto_job != nullptr; }

// A name no puzzle of the player's or of the collection has: the picture's, or with _2, _3 ...
static bool name_taken(const std::string& name) {
    return path_taken(gshell.gown_jigsaws + name) || path_taken(gshell.gnew + "jigsaws/" + name);
}

static std::string free_name(const std::string& base) {
    if (!name_taken(base)) return base;
    for (int32_t n = 2; n < 1000; n++) {
        std::string suffix = "_" + std::to_string(n);
        std::string name = base.substr(0, MAX_NAME_BYTES - suffix.size()) + suffix;
        if (!name_taken(name)) return name;
    }
    return "";
}

// The player's folder, made safely when missing; "" after telling the player why not.
static std::string own_folder() {
    std::string dir = gshell.gown_jigsaws;
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    std::string why;
    if (dir.empty()) gloop.gmessage = "There is no home folder to keep your jigsaws in";
    else if (!make_own_jigsaws(dir, &why)) gloop.gmessage = why;
    else return dir;
    return "";
}

void photo_choose(int32_t count) {
    if (gscreens.gphoto_px == nullptr || photo_cutting()) return;
    int32_t rows, cols;
    std::string dir = own_folder();
    std::string name = dir.empty() ? "" : free_name(gscreens.gphoto_name);
    if (!dir.empty() && name.empty()) gloop.gmessage = "Your jigsaw folder has too many puzzles named " + gscreens.gphoto_name;
    if (name.empty() || !choose_grid(count, &rows, &cols)) {
        close_question();
        return;
    }
    CutOptions opt;
    opt.picture = gscreens.gphoto;
    opt.rows = rows;
    opt.cols = cols;
    opt.name = name;
    opt.out_dir = dir;
    opt.seed = PHOTO_SEED;
    opt.source = gscreens.gphoto_px;
    photo_job* job = new photo_job;
    job->total = rows * cols;
    // Each piece wakes the loop for the progress bar; the end wakes it to start the puzzle.
    Event wake;
    wake.kind = EV_TIMER;
    opt.progress = [job, wake](int32_t done, int32_t total) {
        job->done = done;
        job->total = total;
        post_event(wake);
    };
    opt.cancel = &job->cancel;
    gscreens.gphoto_name = name;
    gscreens.gphoto_chosen = count;
    gscreens.gphoto_job = job;
    std::string title = gscreens.gphoto_title;
    job->thread = std::thread([job, opt, title, wake] {
        job->ok = cut_player_puzzle(opt, title, false, &job->why);
        job->finished = true;
        post_event(wake);
    });
}

// Waits for the cut; true when it made the puzzle.
static bool join_job() {
    photo_job* job = gscreens.gphoto_job;
    if (job == nullptr) return false;
    job->thread.join();
    bool ok = job->ok;
    if (!ok && !job->cancel) gloop.gmessage = "The jigsaw could not be made: " + job->why;
    delete job;
    gscreens.gphoto_job = nullptr;
    return ok;
}

void photo_stop() {
    if (gscreens.gphoto_job) gscreens.gphoto_job->cancel = true;
    join_job();
    close_question();
}

// The finished puzzle is started as a choice in the browser starts one.
static void start_cut_puzzle() {
    bool stopped = gscreens.gphoto_job->cancel;
    bool ok = join_job();
    std::string name = gscreens.gphoto_name;
    close_question();
    if (stopped && !ok) {
        gloop.gmessage = "Cutting stopped: nothing was made";
        return;
    }
    if (!ok) return;
    please_wait("please wait");
    save_before_leaving();
    gshell.gnew_page = 0;          // the browser lists the new puzzle
    new_fetch(name);
    gloop.gstate = "jigsaw";
}

bool photo_cut_finished() { return gscreens.gphoto_job != nullptr && gscreens.gphoto_job->finished; }

void photo_pass() {
    if (photo_cut_finished()) start_cut_puzzle();
    if (!gscreens.gphoto_wait.empty() && !animation_shown() && !photo_cutting()) {
        std::string path = gscreens.gphoto_wait;
        gscreens.gphoto_wait = "";
        photo_open(path);
    }
}

// ---- drawing the panel ---------------------------------------------------------------------
// The look of the game's panels: a slate-blue slab with a dark edge, light text, raised
// buttons; the picture framed in the middle.

static const int32_t PANEL_W = 440, PANEL_H = 390;
static const int32_t BUTTON_W = 90, BUTTON_H = 44, BUTTON_GAP = 12, BUTTON_Y = 282;
static const int32_t CANCEL_W = 120, CANCEL_H = 36, CANCEL_Y = 340;

struct photo_rect {
    int32_t x, y, w, h;
};

static photo_rect panel_rect() {
    return {(screen_width() - PANEL_W) / 2, (screen_height() - PANEL_H) / 2, PANEL_W, PANEL_H};
}

// Button i of the question: the counts 0 .. gphoto_n - 1, then Cancel.
static photo_rect button_rect(int32_t i) {
    photo_rect p = panel_rect();
    if (i >= gscreens.gphoto_n) return {p.x + (PANEL_W - CANCEL_W) / 2, p.y + CANCEL_Y, CANCEL_W, CANCEL_H};
    int32_t row = gscreens.gphoto_n * BUTTON_W + (gscreens.gphoto_n - 1) * BUTTON_GAP;
    return {p.x + (PANEL_W - row) / 2 + i * (BUTTON_W + BUTTON_GAP), p.y + BUTTON_Y, BUTTON_W, BUTTON_H};
}

static void fill(const photo_rect& r, int32_t red, int32_t green, int32_t blue) {
    set_colour(red, green, blue);
    draw_rect((float)r.x, (float)r.y, (float)r.w, (float)r.h);
}

static void centred_text(const std::string& s, int32_t cx, int32_t y, int32_t red, int32_t green, int32_t blue) {
    int32_t x = cx - text_width(s) / 2;
    set_colour(0, 0, 0);
    draw_text(s, (float)(x + 1), (float)(y + 1));
    set_colour(red, green, blue);
    draw_text(s, (float)x, (float)y);
}

// A raised button: dark edge, face, a light line along its top, its label in the middle.
static void draw_button(const photo_rect& r, const std::string& label, bool red) {
    fill(r, red ? 76 : 22, red ? 20 : 28, red ? 18 : 48);
    photo_rect face = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
    if (red) fill(face, 200, 80, 71);
    else fill(face, 103, 118, 160);
    fill({r.x + 3, r.y + 2, r.w - 6, 1}, red ? 240 : 170, red ? 150 : 182, red ? 140 : 212);
    centred_text(label, r.x + r.w / 2, r.y + (r.h - text_height(label)) / 2, 255, 255, 255);
}

static void draw_progress(const photo_rect& p) {
    photo_job* job = gscreens.gphoto_job;
    int32_t done = job ? job->done.load() : 0, total = job ? std::max(1, job->total.load()) : 1;
    set_font(gshell.gfont1);
    std::string what = job && job->cancel ? "Stopping..." : "Cutting " + std::to_string(gscreens.gphoto_chosen) + " pieces";
    centred_text(what, p.x + PANEL_W / 2, p.y + 262, 238, 241, 250);
    photo_rect slot = {p.x + 40, p.y + 298, PANEL_W - 80, 22};
    fill(slot, 14, 17, 30);
    fill({slot.x + 2, slot.y + 2, (slot.w - 4) * done / total, slot.h - 4}, 246, 204, 104);
    set_font(gshell.gfont2);
    centred_text("Escape stops it", p.x + PANEL_W / 2, p.y + 344, 170, 182, 212);
}

void photo_display() {
    Blend old = get_blend();
    photo_rect p = panel_rect();
    set_blend(BLEND_ALPHA);
    set_alpha(0.5f);
    fill({p.x + 7, p.y + 7, p.w, p.h}, 0, 0, 0);     // the shadow every panel has
    set_alpha(1.0f);                               // opaque from here on; text needs the alpha blend
    fill(p, 14, 17, 30);
    fill({p.x + 2, p.y + 2, p.w - 4, p.h - 4}, 46, 57, 92);
    set_font(gshell.gfont1);
    centred_text("A jigsaw of your picture", p.x + PANEL_W / 2, p.y + 12, 246, 204, 104);
    photo_rect frame = {p.x + (PANEL_W - THUMB_W) / 2 - 2, p.y + 46, THUMB_W + 4, THUMB_H + 4};
    fill(frame, 14, 17, 30);
    set_colour(255, 255, 255);                     // the picture untinted
    if (gscreens.gphoto_img) draw_image(gscreens.gphoto_img, (float)(frame.x + 2), (float)(frame.y + 2));
    set_font(gshell.gfont2);
    centred_text(gscreens.gphoto_title, p.x + PANEL_W / 2, p.y + 236, 170, 182, 212);
    if (gscreens.gphoto_chosen != 0) {
        draw_progress(p);
    } else {
        set_font(gshell.gfont1);
        for (int32_t i = 0; i < gscreens.gphoto_n; i++) draw_button(button_rect(i), std::to_string(gscreens.gphoto_counts[i]), false);
        set_font(gshell.gfont2);
        centred_text("pieces", p.x + PANEL_W / 2, p.y + 260, 170, 182, 212);
        set_font(gshell.gfont1);
        draw_button(button_rect(gscreens.gphoto_n), "Cancel", true);
    }
    set_colour(255, 255, 255);
    set_blend(old);
}

// ---- keys and clicks -----------------------------------------------------------------------

static bool inside(const photo_rect& r, int32_t x, int32_t y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// The question takes every click: a count cuts, Cancel or a click off the panel closes it.
// While the cut runs clicks do nothing.
void photo_click() {
    gloop.gleft_click = 0;
    if (gscreens.gphoto_chosen != 0) return;
    int32_t x = mouse_x(), y = mouse_y();
    for (int32_t i = 0; i < gscreens.gphoto_n; i++)
        if (inside(button_rect(i), x, y)) {
            photo_choose(gscreens.gphoto_counts[i]);
            return;
        }
    if (inside(button_rect(gscreens.gphoto_n), x, y) || !inside(panel_rect(), x, y)) close_question();
}

// Escape closes the question, or stops the cut; 1 to 4 choose a count. Every other key
// waits until the question is answered.
void photo_key(int32_t k) {
    if (k == KEY_ESCAPE) {
        if (gscreens.gphoto_job) gscreens.gphoto_job->cancel = true;
        else close_question();
        return;
    }
    int32_t i = k - '1';
    if (gscreens.gphoto_chosen == 0 && i >= 0 && i < gscreens.gphoto_n) photo_choose(gscreens.gphoto_counts[i]);
}
