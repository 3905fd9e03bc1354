// SPDX-License-Identifier: GPL-3.0-or-later
// saves/saves.h — saved games: saving the puzzle on the table, saving it on the way out,
// and reading saved games back. Resuming one is reload.h's.
//
// The save folder gsave_dir holds, for each saved puzzle name:
//   name.txt          the state of every piece (save writes it, load_it reads it; the
//                     record's layout is described beside those two functions)
//   name.png          the thumbnail the saved-games browser lists
// and "working_on.txt", one line: the name of the puzzle saved last.
//
// Every file is written to a temporary file beside it and renamed over the old one, so a
// crash, a kill or a full disk leaves the old file or the new one, never half of one. The
// files are the player's own (read for everyone, as the umask allows); nobody else may
// write them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The S key, in any state: records the name in working_on.txt, redraws the table into the
// frame (with the preview when shown) for the thumbnail, saves, says "jigsaw saved" when
// that preference is on, and plays the save sound. Without a save folder, without a
// puzzle on the table, or for a puzzle named like one of the save folder's own files
// ("prefer", "refresh", "working_on"), it only says why nothing is saved.
void save1();
// Writes gname.txt, gname.png (the puzzle's tn.png when the puzzle is finished, else a
// 264 x 198 grab of the frame) and gname.time. False when gname.txt was not written.
bool save();
// The saved-game lines of the table as it is now (the record is described in saves.cpp).
std::vector<std::string> game_lines();

// The player's own files, like the save folder: the umask may take rights away, but no
// other local user may ever write them.
inline constexpr uint32_t SAVE_FILE_MODE = 0644;

// ---- leaving a puzzle ---------------------------------------------------------------
// Whoever takes the puzzle off the table (quitting, another puzzle, the very easy start)
// calls save_before_leaving first; a restart and a kill do not.

// The table as it is now counts as saved: every save, load and start of a puzzle.
void mark_unchanged();
// The title puzzle, or a table that no longer holds a whole puzzle: leaving saves nothing.
void mark_not_saved();
bool changed_since_save();
// When the puzzle changed since its last save, load or start: the same files as S, without
// "jigsaw saved" and the sound. A failure goes into gmessage and the game goes on.
void save_before_leaving();
// Ends the game after save_before_leaving; a failed save is shown for a moment first.
[[noreturn]] void quit_game();
// The top-left w x h pixels of the frame being drawn, scaled by scale (when below 1.0) and
// written to file as PNG at compression level 5. False when it cannot be written.
bool savebuffer(const std::string& file, int32_t w, int32_t h, float scale);
// Reads gname.txt into the puzzle load_fixed has just loaded. A file that cannot be opened
// shows "Unable to access PATH"; one whose line count is not the puzzle's, or that is
// damaged anywhere, shows "The saved game of NAME is damaged and was not loaded". Either
// is refused whole, before anything changes, and left on disk. Gives 1 when applied.
int32_t load_it();
// The puzzle working_on.txt names when its saved game can be loaded, else "".
std::string working_on_puzzle();
// The joined pieces of the saved game name of a tot-piece puzzle; -1 when it cannot be read.
int32_t joined_in_saved_game(const std::string& name, int32_t tot);
// The name working_on.txt holds when a saved game can bear it (one plain name that stays
// inside the save folder), "" otherwise.
std::string working_on_name();
