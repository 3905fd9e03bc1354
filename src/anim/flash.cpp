// SPDX-License-Identifier: GPL-3.0-or-later
// anim/flash.cpp — the celebration text.
//
// Every frame of the show starts from a copy of the screen as the last frame left it,
// so what is finished (the tinted picture, the characters written so far) carries over
// from character to character without being drawn again.
#include "anim/flash.h"

#include <string>

#include "anim/state.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "shell/screen.h"
#include "shell/state.h"

static const uint32_t SPARK_MS = 51;     // the least time a spark or fade frame stays
static const uint32_t HOLD_MS = 5000;    // the finished line stays this long
static const int32_t SPARK_FRAMES = 7;

// Waits until at least ms milliseconds have gone since t. False once a quit has come:
// the show then stops, and the loop ends the program at the end of its pass.
static bool wait_since(uint32_t t, uint32_t ms) {
    if (quit_requested()) return false;
    uint32_t gone = ganim.gflash_clock() - t;
    if (gone < ms) ganim.gflash_delay(ms - gone);
    return !quit_requested();
}

// The screen as the last frame left it, as an image to draw at (0, 0).
static Image* screen_copy() {
    PixelMap* pm = grab_frame(0, 0, screen_width(), screen_height());
    Image* img = pm ? image_from_pixmap(pm, 0) : nullptr;
    free_pixmap(pm);
    return img;
}

// Spark frame k (1 to 7), drawn about its centre.
static Image* load_spark(int32_t k) {
    Image* img = load_image(gshell.gdata + "images/flash/1/" + std::to_string(k) + ".png", IMG_MASK | IMG_FILTER);
    if (img) mid_handle(img);
    return img;
}

// Frame k added in light over whatever is drawn, centred on (x, y).
static void draw_spark(const Image* spark, int32_t x, int32_t y, Blend old) {
    set_blend(BLEND_LIGHT);
    draw_image(spark, (float)x, (float)y);
    set_blend(old);
}

// The character in pale yellow at the given strength; the colour goes back to white.
static void draw_char(const std::string& s, int32_t x, int32_t y, float alpha) {
    set_blend(BLEND_ALPHA);
    set_alpha(alpha);
    set_colour(255, 255, 128);
    draw_text(s, (float)x, (float)y);
    set_colour(255, 255, 255);
    set_alpha(1.0f);
}

int32_t flash1(char c, int32_t x, int32_t y) {
    Image* spark[SPARK_FRAMES + 1] = {};
    for (int32_t k = 1; k <= SPARK_FRAMES; k++) spark[k] = load_spark(k);
    Blend old = get_blend();
    Image* copy = screen_copy();
    std::string s(1, c);
    int32_t w = text_width(s), h = text_height(s);

    if (c != ' ') {
        // The spark bursts on the character's centre.
        for (int32_t k = 1; k <= SPARK_FRAMES; k++) {
            uint32_t t = ganim.gflash_clock();
            draw_image(copy, 0, 0);
            draw_spark(spark[k], x, y, old);
            present();
            if (!wait_since(t, SPARK_MS)) break;
        }
        // The character fades in as the spark dies down, frames 7, 6, 5.
        int32_t cx = x - w / 2, cy = y - h / 2;
        static const float FADE_ALPHA[3] = {0.25f, 0.5f, 0.75f};
        for (int32_t i = 0; i < 3; i++) {
            uint32_t t = ganim.gflash_clock();
            draw_image(copy, 0, 0);
            draw_char(s, cx, cy, FADE_ALPHA[i]);
            draw_spark(spark[SPARK_FRAMES - i], x, y, old);
            present();
            if (i < 2 && !wait_since(t, SPARK_MS)) break;
        }
        // Full strength in both buffers, so the next character's copy holds it.
        for (int32_t i = 0; i < 2; i++) {
            draw_image(copy, 0, 0);
            draw_char(s, cx, cy, 1.0f);
            set_blend(old);
            present();
        }
    }

    free_image(copy);
    for (Image* img : spark) free_image(img);
    return w;
}

// Called by the loop once the replay of "4975red_mixer" has flown home; the back buffer
// holds the solved puzzle that display has just drawn.
void vm::flash(const std::string& text) {
    int32_t w = screen_width(), h = screen_height();
    Font* old_font = get_font();
    Font* font = load_font(gshell.gdata + "fonts/courbi.ttf", 28, true);

    // The picture in dark blue, in both buffers.
    Image* copy = screen_copy();
    for (int32_t i = 0; i < 2; i++) {
        set_colour(0, 0, 150);
        draw_image(copy, 0, 0);
        set_colour(255, 255, 255);
        present();
    }
    free_image(copy);

    // Each character is centred on the pen position, so the line as a whole sits half a
    // character left of and half a line above the screen's centre.
    set_font(font);
    int32_t tw = text_width(text), th = text_height(text);
    int32_t p = w / 2;
    for (char c : text) {
        if (quit_requested()) break;
        p += flash1(c, p - tw / 2, h / 2 - th / 2);
    }

    if (!quit_requested()) ganim.gflash_delay(HOLD_MS);
    set_font(old_font);
    free_font(font);
}
