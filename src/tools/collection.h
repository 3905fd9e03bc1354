// SPDX-License-Identifier: GPL-3.0-or-later
// collection.h — the included puzzles, as listed in data/collection.txt.
//
// One puzzle a line: name (four digits and a word), source picture path, piece count,
// seed, and optionally kind=WORD (what the picture shows: nature, places, art, space) and
// part=X,Y,W,H, separated by blanks; then optionally " | " and the puzzle's title, which
// the builder writes to the folder's "title.txt". Blank lines and lines starting with "#"
// are ignored. Used by velmora-data to fill the data folder's jigsaws folder.
//
// A part is a rectangle of the picture, in its pixels, that the puzzle shows instead of
// the whole: a large photograph can give several pictures of its own, one per part.
// The parts of one picture must not overlap, and a picture used whole has no parts, so
// that every (picture, part) is a picture no other puzzle shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PixelMap;

struct PictureRegion {
    int32_t x = 0, y = 0, w = 0, h = 0;     // w == 0: the whole picture
    bool whole() const { return w == 0; }
    bool operator==(const PictureRegion& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

struct CollectionEntry {
    std::string name;
    std::string picture;
    PictureRegion part;
    int32_t pieces = 0;
    uint32_t seed = 0;
    std::string kind;               // "" when the line gives none
    std::string title;              // "" when the line gives none
    std::string cut;                // what the cut depends on (name, picture, count, seed, part): the stamp
};

// Reads the list; false with a message naming the line when one is malformed, or when a
// part overlaps another part, or the whole, of the same picture.
bool read_collection(const std::string& path, std::vector<CollectionEntry>* out, std::string* error);

// Cuts every listed puzzle whose folder in jigsaws_dir is missing or out of date (its
// stamp differs from the line, or the picture is newer than the stamp), with `jobs`
// worker threads. Each picture read is measured first (measures.h) and its figures
// printed; the puzzles of a picture that is not fit fail. Puzzles up to date are left
// alone, and puzzles it made earlier that the list no longer names are deleted (folders
// it did not make are never touched). False with a message when any cut failed; the
// others are still done.
bool build_puzzles(const std::string& collection_path, const std::string& jigsaws_dir,
                   int32_t jobs, std::string* error);

// Reads "X,Y,W,H" (the text after "part="); false unless four whole numbers with W and
// H at least the smallest picture side the cutter takes.
bool parse_region(const std::string& text, PictureRegion* out);

// A copy of `region` of `pm` (the whole picture when the region is whole); nullptr with
// a message when the region does not lie inside the picture.
PixelMap* copy_region(const PixelMap* pm, PictureRegion region, std::string* error);

// How many distinct pictures the list shows: each picture used whole counts once, and so
// does each distinct part; `parts` receives how many of them are parts.
int32_t count_pictures(const std::vector<CollectionEntry>& entries, int32_t* parts);

// How many different picture files the list cuts from: the parts of a photograph count
// with it, as one.
int32_t count_sources(const std::vector<CollectionEntry>& entries);

// The names in the order the puzzle browser lists them: by name, the title puzzle
// "0000quill" last.
std::vector<const CollectionEntry*> browser_order(const std::vector<CollectionEntry>& entries);
