// SPDX-License-Identifier: GPL-3.0-or-later
// cut/own_puzzles.h — the player's own puzzles in a collection: how velmora-cut names them,
// the mark that tells them from the included ones, listing and removing them, and the
// smallest picture a cut accepts.
//
// The browser lists puzzle folders in name order and the title puzzle last; the included
// puzzles are named by a four-digit number and a word, the highest starting with 9995. A
// puzzle cut from a picture is named PLAYER_PREFIX + the picture's file name, so it is
// listed after every included one, and the player's own puzzles in the order of their
// pictures' names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CutOptions;
struct PixelMap;

inline const std::string PLAYER_PREFIX = "9999";
// A hidden file in every puzzle folder velmora-cut makes: the picture's name, the grid and
// the seed, one a line. Only a folder holding it is listed or removed as the player's.
inline const std::string PLAYER_MARK = ".velmora-cut";
constexpr size_t MAX_NAME_BYTES = 64;          // a puzzle name, PLAYER_PREFIX included
constexpr int32_t MIN_SOURCE_CELL = 16;        // picture pixels under each piece, each way

// PLAYER_PREFIX + the picture's file name without its folder and extension, in lower case,
// every run of characters other than letters, digits, "-" and "_" made one "_", no "_" or
// "-" at either end, cut to MAX_NAME_BYTES; "picture" when nothing is left.
std::string puzzle_name_from_picture(const std::string& path);
// A name a player may give or remove: 1..MAX_NAME_BYTES letters, digits, "-", "_" and ".",
// not starting with "." (hidden folders are the cutter's work in progress), and not the
// name of one of the save folder's own files ("prefer", "refresh", "working_on"), which a
// saved game of that puzzle would overwrite. False (with the reason in *why) otherwise.
bool safe_puzzle_name(const std::string& name, std::string* why);

// True when jigsaws/name is a folder itself (not a link) holding a plain PLAYER_MARK file.
bool is_player_puzzle(const std::string& jigsaws, const std::string& name);
// The player's puzzles in jigsaws, in name order.
std::vector<std::string> player_puzzles(const std::string& jigsaws);
// The PLAYER_MARK lines of a player's puzzle ("" where missing).
std::vector<std::string> player_mark_lines(const std::string& jigsaws, const std::string& name);
// Deletes jigsaws/name when it is a player's puzzle, never following a link; false (with
// the reason in *why) when the name is unsafe, missing, not the player's or not deleted.
bool remove_player_puzzle(const std::string& jigsaws, const std::string& name, std::string* why);

// The smallest picture (before the crop to the puzzle's shape) that gives every piece of a
// rows x cols puzzle MIN_SOURCE_CELL pixels each way; false (with the reason in *why) when
// pm is smaller, naming the largest piece count it is big enough for that --pieces cuts
// exactly.
bool picture_big_enough(const PixelMap* pm, int32_t rows, int32_t cols, std::string* why);

// The title a picture's file name gives: its name without folder and extension, "_" and
// "-" as spaces, one line of printable characters of at most TITLE_MAX bytes ("fig_bowl-2.jpg"
// -> "fig bowl 2"); "Puzzle" when nothing is left.
std::string title_of_picture(const std::string& picture);
// s as one line of printable characters without blanks at either end, cut to TITLE_MAX
// bytes of whole characters.
std::string one_line_title(const std::string& s);

// Cuts a puzzle of the player's own: opt names the picture (opt.source holds it decoded),
// the exact grid (opt.rows, opt.cols), the seed, the folder (opt.out_dir) and the puzzle's
// name (opt.name). It is cut under a hidden name, marked as the player's (PLAYER_MARK: the
// picture's file name, the piece count, the seed), given title.txt, and only then given
// its name, so the browser never meets half a puzzle or an unmarked one. With replace, a
// puzzle the cutter made before under that name is swapped for the new one; nothing else
// is ever replaced, and a link at the name is neither followed nor replaced. False, with
// the reason in *why and nothing left behind, when it was not made (opt.cancel raised
// included). velmora-cut and the game's dropped pictures both cut through this, so a
// picture, grid and seed give the same folder whichever way it came.
bool cut_player_puzzle(const CutOptions& opt, const std::string& title, bool replace, std::string* why);
