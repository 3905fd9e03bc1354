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
// Failures are shown with error_exit, and the loader returns leaving:
//   pieces.txt unreadable   only gjigsaw_dir changed
//   grid outside 1..300     only gjigsaw_dir changed (refused before anything is read)
//   a piece unreadable      the grid and the pieces before it loaded; that piece and the
//                           rest as they were
//   tn.png unreadable       every piece and the table colour loaded; the preview's place
//                           and gp_curr as they were
#pragma once
#include <string>

// Reads the named puzzle into records 1..gtot, with the identity drawing order, every
// piece loose and visible, the table colour and the hidden preview at (10, 10). Leaves
// x, y, a and box of every piece alone: the caller scatters (shuffle) or restores a
// saved game right after. Callers: the title, the browser, the saved-game fetch.
void load_fixed(const std::string& name);

// The folder of the named puzzle, without a trailing "/": the player's own puzzle folder
// when it holds that puzzle as a folder, else the game's collection. A player's puzzle is
// theirs to play and delete even where the collection has one of the same name.
std::string puzzle_folder(const std::string& name);
