// SPDX-License-Identifier: GPL-3.0-or-later
// boxes/state.cpp — the boxes' record and its reset.
#include "boxes/state.h"

#include "platform/gfx.h"

boxes_state gboxes;

void boxes_reset() {
    for (Image* img : {gboxes.gbox_img, gboxes.gboxf_img, gboxes.gjigsaw_img}) free_image(img);
    gboxes = {};
}
