// SPDX-License-Identifier: GPL-3.0-or-later
// saves/reload.h — the clean-up that precedes every start of a puzzle, loading a puzzle
// for a start, resuming a saved game, and restarting the puzzle on the table from a fresh
// scatter. Both the browser and the saved games start puzzles; the clean-up sits here,
// below the browser, so that both reach it downwards. Starting calls down into the
// saved-game files (saves.h), never the other way.
#pragma once
#include <cstdint>
#include <string>

// The music off, no pop-up, preview and swatch hidden, nothing carried, the celebration
// armed again, box 1 current, the edge marks back to the grid's border, everything shown.
void reset();
// Loads the puzzle name for a start and names it gname. When it cannot be loaded whole,
// nothing of it is used: the player is told which puzzle and why, and the title puzzle is
// put on the table instead (title_table). Gives 1 when name itself was loaded; the
// caller then scatters it or applies its saved game, and applies nothing on 0.
int32_t load_puzzle(const std::string& name);
// The title puzzle scattered afresh with the five boxes empty, in its own table colour;
// an empty table when not even it can be loaded. from_table: taken from the table when it
// is there already (load_quill).
void title_table(bool from_table);
// The puzzle on the table scattered afresh, loose and shown, the five boxes empty, and
// the player's kept table colour when the setting is on: a new start of that puzzle.
void fresh_start();
// Please wait, the music off, reset, every piece scattered loose and shown, the five
// boxes empty.
void reload();
// V, the very easy start: the large screen, the puzzle restarted afresh, then the layout
// with ten pieces aside. The restart belongs here, above the table, so the table's two
// halves are joined around it here.
void very();
// Resumes the puzzle named in working_on.txt (the "=" pop-up's yes).
void fetch_working_on();
// Please wait, reset, load gname, load its saved game, back to the table. A puzzle that
// cannot be loaded gives the title puzzle instead, and a refused saved game a new start.
void load2();
