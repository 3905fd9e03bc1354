// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/loader.h — reading a puzzle folder into the piece table.
//
// A puzzle folder, gnew + "jigsaws/" + name (or, for a puzzle of the player's own,
// gown_jigsaws + name: puzzle_folder), holds:
//   pieces.txt   one number a line: rows, columns, two lines nobody reads, then x0 and y0
//                of every piece in number order, then optionally the table colour's red,
//                green and blue
//   1.png ..     one picture per piece, transparent (or pure black, in a file without
//                alpha) around the piece's shape
//   tn.png       the whole picture: the preview and the browser's thumbnail
//
// A puzzle is loaded whole or not at all: every file is read and checked before the first
// record changes, so a failed load leaves the puzzle on the table exactly as it was. It is
// refused when pieces.txt cannot be opened, names a grid outside 1..300 pieces, ends
// before the last piece's place or puts a piece far off the table, or when a piece's
// picture or tn.png cannot be read.
#pragma once
#include <cstdint>
#include <string>

// Reads the named puzzle into records 1..gtot, with the identity drawing order, every
// piece loose and visible, the table colour and the hidden preview at (10, 10). Leaves
// x, y, a and box of every piece alone: the caller scatters (shuffle) or restores a
// saved game right after. Gives 1 when the puzzle was read whole; 0 otherwise, with
// nothing changed and, when why is given, the player's sentence: "The jigsaw NAME is
// missing: can't find PATH" or "The jigsaw NAME is damaged: " and what is wrong in it.
// Callers: the title, the browser, the saved-game fetch. Takes what read_ahead read of
// the same folder, when that was read whole.
int32_t load_fixed(const std::string& name, std::string* why = nullptr);
// The game's own puzzle name (the title puzzle) when it is on the table already, read
// whole from the data folder: laid out as load_fixed would lay it out, without reading its
// folder again, and true. The game's own puzzles do not change while it runs. False, and
// nothing changed, when the table holds anything else.
bool title_on_table_again(const std::string& name);
// Starts reading the named puzzle on a thread of its own, for a load_fixed soon after;
// what another read_ahead was doing is let go. drop_read_ahead lets it go (waiting for
// the thread): at the next load, when the player carries a piece, and before a puzzle is
// deleted.
void read_ahead(const std::string& name);
void drop_read_ahead();
// A path of the data folder as the player should read it in a message: from the root.
std::string path_from_root(const std::string& path);
// No puzzle on the table: no pieces, no preview, no name. What is left when not even the
// title puzzle can be loaded.
void clear_puzzle();

// The folder of the named puzzle, without a trailing "/": the player's own puzzle folder
// when it holds that puzzle as a folder, else the game's collection. A player's puzzle is
// theirs to play and delete even where the collection has one of the same name.
std::string puzzle_folder(const std::string& name);
// The title a player sees for the named puzzle: the first line of its folder's
// "title.txt" (control characters dropped, at most TITLE_MAX bytes of whole characters);
// without one, the folder's name without its leading digits, underscores as spaces.
inline constexpr size_t TITLE_MAX = 60;
std::string puzzle_title(const std::string& name);
// The title a folder name gives: "0120Fig_bowl" -> "Fig bowl". A name of digits only
// stays as it is.
std::string title_of_folder(const std::string& name);
// The pieces of the named puzzle by its pieces.txt (rows x columns), 0 when it cannot be
// read or holds no grid the game can load.
int32_t puzzle_pieces(const std::string& name);
