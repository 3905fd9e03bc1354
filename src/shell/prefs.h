// SPDX-License-Identifier: GPL-3.0-or-later
// shell/prefs.h — prefer.txt and refresh.txt in the save folder.
#pragma once
void fetch_prefer();               // read both files at start-up
void save_prefer();                // write prefer.txt (accepting the preferences screen)
void keep_table_colour();          // the table colour now becomes the one new puzzles get
// True when this run may write in the save folder; otherwise the message says why not.
bool may_save();
