// SPDX-License-Identifier: GPL-3.0-or-later
// app/reset_all.cpp — the one place that knows every state record. A record added to a
// subsystem gets its reset called here.
#include "app/reset_all.h"

#include "anim/state.h"
#include "boxes/state.h"
#include "browser/state.h"
#include "puzzle/state.h"
#include "saves/state.h"
#include "screens/state.h"
#include "shell/state.h"
#include "table/state.h"

// In one visible order, so that each test starts from the values the program starts with.
void reset_all_globals() {
    shell_reset();
    loop_reset();
    puzzle_reset();
    table_reset();
    boxes_reset();
    browser_reset();
    screens_reset();
    anim_reset();
    saves_reset();
}
