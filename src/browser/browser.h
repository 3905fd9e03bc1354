// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "browser/state.h"

// The name of the title puzzle, always listed last.
inline const std::string TITLE_PUZZLE = "0000quill";

// ---- the pages -------------------------------------------------------------------
void new_init();                           // gnew_list from the puzzle folders
void load_init();                          // gload_list from the save folder
void new_display(const std::string& mode); // the current puzzle page; mode "new1" or "delete1"
void load_display();                       // the current saved-game page
void draw_arrows();                        // the arrows of the current state's list
void page_heading(const std::string& mode);
std::string heading_text(const std::string& mode);   // what page_heading shows off the thumbnails
// "TITLE — N pieces", and for a saved game also "123 of 300 joined".
std::string puzzle_caption(const std::string& name, bool saved);
std::string hover_caption(const std::string& mode);  // for the thumbnail under the pointer, "" = none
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

