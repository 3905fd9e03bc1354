// browser/browser.h — the thumbnail pages of the included puzzles and of the saved games,
// and what the three browser screens do with a click: start a puzzle afresh ("new1"),
// mark puzzles and delete them ("delete1"), resume a saved game ("load1"); with the two
// shortcuts that start a puzzle without showing a page.
//
// The page numbers gnew_page and gload_page live with the display (the size switch sets
// them back to 1); 0 means that their list is built again before it is next shown.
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
};

struct browser_state {
    std::vector<tn3_type> gnew_list;   // one entry per puzzle, the title puzzle last; built by new_init
    int32_t gnew_last = 0;             // entries in gnew_list when it was built
    int32_t gnew_last_page = 0;        // pages of the puzzle list; worked out at each drawing
    std::vector<tn3_type> gload_list;  // one entry per saved game; built by load_init
    int32_t gload_last = 0;            // entries in gload_list when it was built
    int32_t gload_last_page = 0;       // pages of the saved-game list; worked out at each drawing
    Image* gcross = nullptr;           // the mark over a chosen thumbnail; loaded when "delete1" is first shown
};
extern browser_state gbrowser;

// The name of the title puzzle, always listed last.
inline const std::string TITLE_PUZZLE = "0000quill";

// ---- the pages -------------------------------------------------------------------
void new_init();                           // gnew_list from the puzzle folders
void load_init();                          // gload_list from the save folder
void new_display(const std::string& mode); // the current puzzle page; mode "new1" or "delete1"
void load_display();                       // the current saved-game page
void draw_arrows();                        // the arrows of the current state's list
void page_heading(const std::string& mode);
std::string heading_text(const std::string& mode);   // what page_heading shows
int32_t marked_count();
int32_t try_arrow();                       // 1 when the pointer was in an arrow zone
void left1();                              // page back (Left key)
void right1();                             // page forward (Right key)

// ---- choosing, starting and deleting --------------------------------------------
std::string new_which();                   // the puzzle under the pointer; toggles its mark in "delete1"
std::string load_which();                  // the saved game under the pointer
void new1();                               // state "new1"
void delete1();                            // state "delete1"
void load1();                              // state "load1"
void mark_all(int32_t v);                  // marks (A) or unmarks (U) the current page
void delete_k();                           // K in "delete1": deletes the marked puzzles
void delete0(const std::string& name);     // one puzzle folder and its saved game
void new_fetch(const std::string& name);   // starts a puzzle afresh
void quick_pick();                         // a random puzzle other than the current one
void dont_look_first();                    // the first puzzle without a saved game

// Frees the thumbnails and the cross and puts the browser back to its start values.
void browser_reset();
