// SPDX-License-Identifier: GPL-3.0-or-later
// shell/screen.h — the display's size and kind, the mode report, and the text helpers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

int32_t graphics_set(int32_t w, int32_t h);   // 0 when the rate of refresh.txt was used
void screen_set();                 // reopen at the current size
namespace vm {
void window();                     // window <-> full screen
}
void full_screen();                // 800x600 <-> 1024x768
void f2();                         // the mode report into gmessage
// The window's size: its first size, and the one the player gave it, kept in window.txt.
constexpr int32_t MIN_WINDOW_SIDE = 100;     // a window.txt side outside these is damaged
constexpr int32_t MAX_WINDOW_SIDE = 16384;
void first_window_size(int32_t frame_w, int32_t frame_h, int32_t desk_w, int32_t desk_h, int32_t* w, int32_t* h);
void fetch_window_size();          // at start-up, before the display opens
void keep_window_size(int32_t w, int32_t h);   // the platform's hook when the player resizes
void message(float alpha, const std::string& s, int32_t y);
void please_wait(const std::string& s);
namespace vm {
void text(const std::string& s, int32_t x, int32_t y, int32_t centre_x, int32_t centre_y);
}
// Breaks s at spaces into lines no wider than w in the current font; a word wider than w
// is cut between characters.
std::vector<std::string> wrap_text(const std::string& s, int32_t w);
int32_t screen_width();
int32_t screen_height();
