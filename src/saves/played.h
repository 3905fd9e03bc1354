// SPDX-License-Identifier: GPL-3.0-or-later
// saves/played.h — the time a player has spent on the puzzle on the table, and the line
// that tells it when the puzzle is finished ("Fig bowl — 300 pieces in 1 h 12 min").
//
// Time counts only between two acts of the player (a key, a button, a pointer move) while
// the puzzle is on the table or the box screen, and a pause of more than two minutes
// between them counts nothing. The sum is kept per puzzle in the save folder beside the
// saved game, as name + ".time": one line, the milliseconds played. The saved game's own
// file never holds it, so its format stays as it is.
#pragma once
#include <cstdint>
#include <string>

inline constexpr uint32_t LONGEST_COUNTED_PAUSE_MS = 2 * 60 * 1000;

// Called by the main loop for every key press, button press and release and pointer move.
void note_activity();
// A puzzle starts afresh (0) or from its saved game (the time kept beside it).
void played_from_start();
void played_from_save();
// Writes name + ".time" for the puzzle on the table; false when it cannot be written.
bool save_played();
// The time kept for a saved game, 0 when there is none or it is unreadable.
int64_t read_played(const std::string& name);
// "45 s", "12 min", "1 h 12 min".
std::string played_text(int64_t ms);
// The line shown with the completion replay.
std::string finish_line();
