// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/scatter.cpp — putting a loaded puzzle on the table: scattering it, solving it,
// showing everything, starting the fly-together, and the first puzzle of a run.
#include "puzzle/scatter.h"

#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "shell/error.h"
#include "shell/state.h"

// Called after every load of a new puzzle and when a finished puzzle is replayed. The
// draws are x, y, then the turn, piece by piece, so that a seeded generator always lays
// out the same table. The drawing order and the edge marks stay as they are.
void shuffle() {
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        piece_type& c = gpuzzle.gpiece[p];
        int32_t hw = image_width(c.img) / 2, hh = image_height(c.img) / 2;
        c.x = rnd_int(hw, SCATTER_W - hw);
        c.y = rnd_int(hh, SCATTER_H - hh);
        c.a = rnd_int(0, 3);
        c.gp = 0;
        c.visible = 1;
        c.box = 0;
    }
    gpuzzle.gp_curr = 0;
}

// The last step of every fly-together. gp_curr is left alone: group 1 is the only one.
void solve() {
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) {
        piece_type& c = gpuzzle.gpiece[p];
        c.x = c.x0;
        c.y = c.y0;
        c.a = 0;
        c.gp = 1;
    }
}

// The A key, and the first half of wow, title and the unrotate command. Which boxes the
// table shows is one of the table's toggles, kept in the puzzle's record.
void all() {
    for (int32_t p = 1; p <= gpuzzle.gtot; p++) gpuzzle.gpiece[p].visible = 1;
    for (int32_t b = 1; b <= NUM_BOXES; b++) gpuzzle.gbox_vis[b] = 1;
    gpuzzle.group_vis = 1;
    gpuzzle.gorphan_vis = 1;
}

int32_t load_quill(bool from_table) {
    const std::string name = "0000quill";
    std::string why;
    if (!(from_table && title_on_table_again(name)) && load_fixed(name, &why) == 0) {
        std::string where = gshell.gnew + "jigsaws/" + name + "/pieces.txt";
        if (!file_readable(where)) why = "The jigsaws included with Velmora are missing: the game looked for " + path_from_root(where);
        error_exit(why);
        clear_puzzle();
        return 0;
    }
    gpuzzle.gname = name;
    shuffle();
    return 1;
}
