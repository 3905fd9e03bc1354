// SPDX-License-Identifier: GPL-3.0-or-later
// shell/save_names.h — which names a saved game may bear. The game and velmora-cut both
// ask: a puzzle is saved under its own name, so a puzzle name that is one of the save
// folder's own files would save over it, and the cutter refuses such names.
#pragma once
#include <climits>
#include <string>

// The save folder's own files, each name + ".txt": the preferences, the refresh rate and
// the puzzle saved last.
inline const char* const SAVE_FOLDER_OWN_NAMES[] = {"prefer", "refresh", "working_on"};

inline bool save_folder_own_name(const std::string& name) {
    for (const char* own : SAVE_FOLDER_OWN_NAMES)
        if (name == own) return true;
    return false;
}

// The longest name a saved game can bear: it is saved as NAME.txt, NAME.png and NAME.time,
// and a file name holds at most NAME_MAX bytes.
constexpr size_t MAX_SAVED_NAME_BYTES = NAME_MAX - sizeof ".time" + 1;

// A name a saved game can bear: one plain file name in the save folder, not hidden (work
// in progress is), without control characters, short enough for its files' names, and
// none of the folder's own files.
inline bool saved_game_name(const std::string& name) {
    if (name.empty() || name.size() > MAX_SAVED_NAME_BYTES || name[0] == '.' || save_folder_own_name(name)) return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    return true;
}
