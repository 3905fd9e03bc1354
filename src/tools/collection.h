// collection.h — the included puzzles, as listed in data/collection.txt.
//
// One puzzle a line: name (four digits and a word), source picture path, piece count,
// seed, separated by blanks. Blank lines and lines starting with "#" are ignored.
// Used by velmora-data to fill the data folder's jigsaws folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CollectionEntry {
    std::string name;
    std::string picture;
    int32_t pieces = 0;
    uint32_t seed = 0;
    std::string line;               // the line as written, kept as the folder's stamp
};

// Reads the list; false with a message naming the line when one is malformed.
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
