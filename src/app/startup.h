// SPDX-License-Identifier: GPL-3.0-or-later
// app/startup.h — the program's entry sequence and the folders.
#pragma once
#include <cstdint>
#include <string>

#include "platform/home_dirs.h"
#include "shell/error.h"

// Runs the start-up sequence and then the main loop; ends by throwing ProgramEnd.
void run_game(const std::string& argv0);
void startup();                    // the start-up sequence up to the main loop

void save_dir();                   // sets gsave_dir, creating its folders, and locks it
void refuse_save_dir(const std::string& path);   // nothing saved: path is not the player's alone
bool make_dir(const std::string& path);   // the folder exists afterwards
void mac_init();                   // fills the shared folder when the first puzzle is missing
void mac_files_666(int32_t dir, const std::string& folder);  // dir: the opened folder
void init();                       // the long-lived records, the swatch, the pop-up
