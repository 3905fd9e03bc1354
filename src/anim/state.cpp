// SPDX-License-Identifier: GPL-3.0-or-later
// anim/state.cpp — the animations' record and its reset.
#include "anim/state.h"

anim_state ganim;

void anim_reset() {
    for (piece_anim_type* f : ganim.gpce_anim) delete f;
    ganim = {};
}
