// SPDX-License-Identifier: GPL-3.0-or-later
// screens/photo.h — the player's own picture made into a puzzle from inside the game: a
// PNG or JPEG dropped on the window, or named when the game starts ("Open with Velmora").
//
// The picture is read and checked first; a bad one (missing, a folder, a link, not a plain
// file, being written, not a PNG or JPEG, damaged, too large or too small) gets a message
// and nothing is written. A good one opens the picture question (gpop "P"): the picture
// small, the piece counts it is large enough for, and Cancel. A count starts the cut
// beside the loop, with a progress bar; Escape stops it and leaves nothing behind. The cut
// puzzle goes into the player's own folder (gown_jigsaws) and is started as a choice in
// the browser starts one, the puzzle on the table saved first when it changed.
//
// The question takes every key and click while it is shown: Escape or Cancel closes it,
// 1 to 4 or a click choose a count. The cut is velmora-cut's own (cut_player_puzzle), so
// a picture and count give the same folder by either way.
#pragma once
#include <cstdint>
#include <string>

// The counts offered, those the picture is large enough for.
inline constexpr int32_t PHOTO_COUNTS[4] = {48, 108, 192, 300};

void photo_given(const std::string& path);  // the loop's EV_DROP: now, or once an animation is over
void photo_open(const std::string& path);   // reads and checks the picture, then asks
void photo_choose(int32_t count);           // cuts it into count pieces, beside the loop
void photo_pass();                          // each pass: a waiting picture opened, a finished cut started
void photo_display();                       // the question or the progress, over every screen
void photo_click();                         // a pending left click while gpop is "P"
void photo_key(int32_t k);                  // a key while gpop is "P"
bool photo_cutting();                       // a cut is running
bool photo_cut_finished();                  // the cut has ended; the next pass starts its puzzle
// Stops a running cut and waits for it, and frees what the question holds: before the
// game ends and at every reset of the screens' record.
void photo_stop();
