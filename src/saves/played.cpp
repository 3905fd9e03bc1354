// SPDX-License-Identifier: GPL-3.0-or-later
// saves/played.cpp — counting the time played, its file beside the saved game, and the
// line shown when the puzzle is finished.
#include "saves/played.h"

#include "platform/files.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "saves/saves.h"
#include "saves/state.h"
#include "shell/state.h"

// The puzzle is on the table for the player: the table, the box screen, the straightening,
// and help over the first two. The browsers, the preferences and the animations are not.
static bool puzzle_in_play() {
    const std::string& s = gloop.gstate;
    if (s == "help") return gloop.gstate1 == "jigsaw" || gloop.gstate1 == "box";
    return s == "jigsaw" || s == "box" || s == "unrotate";
}

// A finished puzzle keeps the time it took; time off the table starts the count afresh.
void note_activity() {
    uint32_t now = gsaves.gplay_clock();
    bool counts = puzzle_in_play() && complete() == 0;
    if (counts && gsaves.gacted != 0 && now - gsaves.glast_act_ms <= LONGEST_COUNTED_PAUSE_MS)
        gsaves.gplayed_ms += now - gsaves.glast_act_ms;
    gsaves.glast_act_ms = now;
    gsaves.gacted = counts ? 1 : 0;
}

void played_from_start() {
    gsaves.gplayed_ms = 0;
    gsaves.gacted = 0;
}

void played_from_save() {
    gsaves.gplayed_ms = read_played(gpuzzle.gname);
    gsaves.gacted = 0;
}

// ---- the file: name + ".time", one line, the milliseconds played ---------------------
// save_played and read_played change together.

static std::string played_file(const std::string& name) { return gshell.gsave_dir + name + ".time"; }

bool save_played() {
    return write_lines_atomic(played_file(gpuzzle.gname), {std::to_string(gsaves.gplayed_ms)}, SAVE_FILE_MODE);
}

// A damaged or negative count is taken as no time at all.
int64_t read_played(const std::string& name) {
    LineReader f;
    if (!open_read(&f, played_file(name))) return 0;
    std::string line = read_line(&f);
    close_read(&f);
    int64_t ms = 0;
    for (char c : line) {
        if (c < '0' || c > '9' || ms > INT64_MAX / 100) return 0;
        ms = ms * 10 + (c - '0');
    }
    return ms;
}

// ---- the finishing line -------------------------------------------------------------------

std::string played_text(int64_t ms) {
    int64_t s = ms / 1000, min = s / 60, h = min / 60;
    if (min == 0) return std::to_string(s) + " s";
    if (h == 0) return std::to_string(min) + " min";
    return std::to_string(h) + " h " + std::to_string(min % 60) + " min";
}

std::string finish_line() {
    return puzzle_title(gpuzzle.gname) + " \u2014 " + std::to_string(gpuzzle.gtot) + " pieces in " + played_text(gsaves.gplayed_ms);
}
