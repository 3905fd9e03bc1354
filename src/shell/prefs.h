// SPDX-License-Identifier: GPL-3.0-or-later
// shell/prefs.h — prefer.txt and refresh.txt in the save folder.
#pragma once
#include <cstdint>

void fetch_prefer();               // read both files at start-up
void save_prefer();                // write prefer.txt (accepting the preferences screen)
void keep_table_colour();          // the table colour now becomes the one new puzzles get
// The preferences screen's verbs: its Accept takes the five settings that wait for it and
// writes prefer.txt; the other two settings change at its click.
void accept_settings(int32_t auto_help, int32_t full_screen0, int32_t sound, int32_t window0, int32_t help_popup);
void set_say_saved(int32_t v);     // say "jigsaw saved" after a save
void set_keep_colour(int32_t v);   // new puzzles get the player's table colour; turning it on keeps the colour now
// True when this run may write in the save folder; otherwise the message says why not.
bool may_save();
