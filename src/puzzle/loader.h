// puzzle/loader.h — reading a puzzle folder into the piece table.
//
// A puzzle folder, gnew + "jigsaws/" + name, holds:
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
