// SPDX-License-Identifier: GPL-3.0-or-later
// home_dirs.cpp — the home folder and the player's own puzzle folder.
#include "platform/home_dirs.h"

#include "platform/files.h"

// Picks the home folder and the player's puzzle folder from the environment and user-database
// values, and creates that puzzle folder. choose_home and own_jigsaws_dir depend only on their
// arguments, and their no-argument forms feed them this process's values. make_own_jigsaws accepts
// only a path that ends in OWN_JIGSAWS, such as one that own_jigsaws_dir returns.
static const char* const OWN_JIGSAWS = "/velmora/jigsaws";

std::string choose_home(const std::string& env_home, const std::string& db_home) {
    if (!env_home.empty() && env_home[0] == '/') return env_home;
    if (!db_home.empty() && db_home[0] == '/') return db_home;
    return "";
}

std::string home_folder() { return choose_home(get_env("HOME"), user_home()); }

std::string own_jigsaws_dir(const std::string& xdg_data_home, const std::string& home) {
    std::string base = xdg_data_home;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty() || base[0] != '/') {
        if (home.empty() || home[0] != '/') return "";
        // A home of "/" gives "/.local/share" rather than "//.local/share".
        base = home == "/" ? "/.local/share" : home + "/.local/share";
    }
    // A base of "/" gives "/velmora/jigsaws", not "//velmora/jigsaws".
    return (base == "/" ? "" : base) + OWN_JIGSAWS;
}

std::string own_jigsaws_dir() { return own_jigsaws_dir(get_env("XDG_DATA_HOME"), home_folder()); }

static bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

bool make_own_jigsaws(const std::string& path, std::string* why) {
    size_t cut = path.rfind(OWN_JIGSAWS);
    // The last match must end the path, so "/x/velmora/jigsaws/y" is rejected.
    if (path.empty() || path[0] != '/' || cut == std::string::npos || cut + std::string(OWN_JIGSAWS).size() != path.size())
        return fail(why, "'" + path + "' is not a puzzle folder of the player's");
    std::string base = path.substr(0, cut), velmora = base + "/velmora";
    // The data home and the folders on the way to it, from the root down.
    for (size_t slash = 1; slash <= base.size(); slash++) {
        // Stops at each later slash and at the end, so base "/a/b" checks "/a" then "/a/b"; an
        // empty base skips the loop.
        if (slash < base.size() && base[slash] != '/') continue;
        std::string step = base.substr(0, slash);
        if (!dir_readable(step) && !create_dir(step, 0700))
            return fail(why, "cannot make the folder " + step);
    }
    for (const std::string& dir : {velmora, path}) {
        // A taken entry is not created but still faces the checks below.
        if (!path_taken(dir) && !create_dir(dir, 0755)) return fail(why, "cannot make the folder " + dir);
        if (!is_dir(dir) || !own_closed_dir(dir))
            return fail(why, dir + " is a link, not a folder, not yours, or other users can write in it; " +
                             "move it away and try again");
    }
    return true;
}
