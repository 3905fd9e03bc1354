// SPDX-License-Identifier: GPL-3.0-or-later
// browser/state.h — the thumbnail lists of the three browser screens. browser_reset frees
// the thumbnails and the cross, then puts a fresh record back. The page numbers live with
// the display in shell/state.h, because every size switch sends them back to page 1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Image;

// One entry of a page.
struct tn3_type {
    std::string vl;        // a puzzle folder name, or a saved game's name
    Image* img = nullptr;  // the thumbnail, loaded the first time the entry is drawn
    int32_t page = 0;      // unused, kept for the record's shape
    int32_t x = 0, y = 0;  // top-left corner where the thumbnail was last drawn
    int32_t n = 0;         // place in its list, from 1
    int32_t marked = 0;    // chosen for deleting (puzzle list only)
    // The thumbnail could not be read; it is not tried again until the list is built
    // anew, so a broken file costs one decoding, not one a pass.
    int32_t unreadable = 0;

    bool operator==(const tn3_type&) const = default;
};

struct browser_state {
    std::vector<tn3_type> gnew_list;   // one entry per puzzle, the title puzzle last; built by new_init
    int32_t gnew_last = 0;             // entries in gnew_list when it was built
    int32_t gnew_last_page = 0;        // pages of the puzzle list; worked out at each drawing
    std::vector<tn3_type> gload_list;  // one entry per saved game; built by load_init
    int32_t gload_last = 0;            // entries in gload_list when it was built
    int32_t gload_last_page = 0;       // pages of the saved-game list; worked out at each drawing
    Image* gcross = nullptr;           // the mark over a chosen thumbnail; loaded when "delete1" is first shown
    // The heading's caption for the thumbnail under the pointer, made when the pointer comes
    // to another one: which list and name it was made for, and the text. Cleared by a build.
    std::string gcaption_key, gcaption;

    // Field by field; the reset test holds a record against a freshly constructed one.
    bool operator==(const browser_state&) const = default;
};
extern browser_state gbrowser;

void browser_reset();
