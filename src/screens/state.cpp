// SPDX-License-Identifier: GPL-3.0-or-later
// screens/state.cpp — the one screens_state record.
#include "screens/state.h"

#include "platform/gfx.h"
#include "screens/photo.h"

screens_state gscreens;

void screens_reset() {
    // The cut running beside the loop is joined first, while gscreens still holds its job pointer.
    photo_stop();
    for (Image* img : {gscreens.gprefer, gscreens.gyes, gscreens.gno, gscreens.gyes_grey, gscreens.gno_grey})
        free_image(img);
    gscreens = {};
}
