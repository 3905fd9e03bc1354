// SPDX-License-Identifier: GPL-3.0-or-later
// home_dirs.h — the player's folders in their home: which home, and the folder of the
// puzzles they make, which the game and velmora-cut share.
//
// An installed game's own folders are read-only, so what the player makes lives in their
// home: puzzles of their own under $XDG_DATA_HOME/velmora/jigsaws (by default
// ~/.local/share/velmora/jigsaws), listed by the game with the included ones.
#pragma once
#include <string>

// The home folder from HOME and the user database's entry: HOME when it names a folder
// from the root; otherwise (unset, empty or relative, which would put the player's files at
// the root of the disk or wherever the program was started) the database's. "" when
// neither names one.
std::string choose_home(const std::string& env_home, const std::string& db_home);
// The same from this process's HOME and user database entry.
std::string home_folder();

// The folder of the player's own puzzles, without a trailing "/": XDG_DATA_HOME when it
// names a folder from the root (a relative one is ignored, as the XDG base directories
// say), else home + "/.local/share"; then "/velmora/jigsaws". "" when there is neither.
std::string own_jigsaws_dir(const std::string& xdg_data_home, const std::string& home);
// The same from this process's environment.
std::string own_jigsaws_dir();

// Makes the player's puzzle folder and the folders on the way to it that are missing (the
// data home with mode 0700, as the XDG base directories ask; velmora and jigsaws 0755, less
// the umask). velmora and jigsaws must end up folders themselves (not links), owned by the
// player and not writable by other users, so nobody else can plant a puzzle or a link
// there; false, with the reason in *why, otherwise. An existing folder is never changed.
bool make_own_jigsaws(const std::string& path, std::string* why);
