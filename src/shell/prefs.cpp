// SPDX-License-Identifier: GPL-3.0-or-later
// shell/prefs.cpp — reading and writing the player's settings.
#include "shell/prefs.h"

#include "platform/files.h"
#include "shell/error.h"
#include "shell/state.h"

// Reads refresh.txt and prefer.txt once at start-up. Files written with fewer lines keep
// the start values of the settings they lack.
void fetch_prefer() {
    gshell.gfirst_run = 1;                     // until a prefer.txt is read
    if (gshell.gsave_dir.empty()) return;      // no home folder: the start values stay
    LineReader r;
    if (open_read(&r, gshell.gsave_dir + "refresh.txt")) {
        gshell.grefresh_rate = to_int(read_line(&r));
        if (gshell.grefresh_rate < 0) gshell.grefresh_rate = 0;
        close_read(&r);
    }
    if (!open_read(&r, gshell.gsave_dir + "prefer.txt")) return;
    gshell.gfirst_run = 0;
    gshell.gauto_help = to_int(read_line(&r));
    gshell.gfull_screen0 = to_int(read_line(&r));
    gshell.gsound = to_int(read_line(&r));
    for (int32_t* setting : {&gshell.gwindow0, &gshell.ghelp_popup, &gshell.gsave, &gshell.gbgd_save})
        if (!eof(&r)) *setting = to_int(read_line(&r));
    if (gshell.gbgd_save != 0) {
        gshell.gred = gshell.gredk = to_int(read_line(&r));
        gshell.green = gshell.greenk = to_int(read_line(&r));
        gshell.gblue = gshell.gbluek = to_int(read_line(&r));
    }
    close_read(&r);
}

// Writes prefer.txt through a temporary file, so a crash or a full disk never leaves a
// truncated file behind. Only the player may change it.
void save_prefer() {
    if (gshell.gsave_dir.empty()) {
        error_exit("No home folder, so nothing will be saved");
        return;
    }
    if (!may_save()) return;
    std::string path = gshell.gsave_dir + "prefer.txt";
    std::vector<std::string> lines;
    for (int32_t v : {gshell.gauto_help, gshell.gfull_screen0, gshell.gsound, gshell.gwindow0, gshell.ghelp_popup, gshell.gsave, gshell.gbgd_save})
        lines.push_back(std::to_string(v));
    if (gshell.gbgd_save != 0) {
        keep_table_colour();
        for (int32_t v : {gshell.gred, gshell.green, gshell.gblue}) lines.push_back(std::to_string(v));
    }
    if (!write_lines_atomic(path, lines, 0644)) error_exit("Unable to save to " + path);
}

void keep_table_colour() {
    gshell.gredk = gshell.gred;
    gshell.greenk = gshell.green;
    gshell.gbluek = gshell.gblue;
}

bool may_save() {
    if (gshell.gno_save.empty() && !gshell.gsave_dir.empty()) return true;
    gloop.gmessage = gshell.gno_save.empty() ? "No home folder, so nothing will be saved" : gshell.gno_save;
    return false;
}
