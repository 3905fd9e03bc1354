// SPDX-License-Identifier: GPL-3.0-or-later
// table/state.cpp — the play table's record and its reset.
#include "table/state.h"

#include "platform/gfx.h"

table_state gtable;

void table_reset() {
    free_image(gtable.gswatch_img);
    free_pixmap(gtable.gswatch_px);
    gtable = {};
}
