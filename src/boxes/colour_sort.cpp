// SPDX-License-Identifier: GPL-3.0-or-later
// boxes/colour_sort.cpp — filling the current box by colour, and emptying it.
#include "boxes/colour_sort.h"

#include <cmath>

#include "boxes/box_screen.h"
#include "boxes/boxes.h"

// The box's first piece is the sample. The intensity tolerance widens with the sample's
// colour spread (19 for a plain piece); the spread's own tolerance is a fixed 20. Single
// precision keeps each border case on the side where it has always fallen.
void colour_match() {
    int32_t n = gboxes.gbox_pce_n[gboxes.gbox];
    if (n == 0) return;
    const piece_type& s = gpuzzle.gpiece[gboxes.gbox_pce[gboxes.gbox][1].n];
    float c = s.complexity;
    int32_t i = s.intensity;
    float limit = c * 1.2f + 20.0f;
    gboxes.glimit = std::isnan(limit) ? 0 : (int32_t)limit;   // a sample without a measure matches nothing
    for (int32_t j = 1; j <= gboxes.gord_pce_n; j++) {
        int32_t p = gboxes.gord_pce[j].n;
        if (p <= 0) continue;
        const piece_type& q = gpuzzle.gpiece[p];
        bool close_intensity = std::abs(i - q.intensity) < gboxes.glimit;
        bool close_spread = std::fabs(c - q.complexity) < 20.0f;   // false for NaN
        if (!close_intensity || !close_spread) continue;
        gboxes.gbox_pce[gboxes.gbox][++gboxes.gbox_pce_n[gboxes.gbox]].n = p;
        gpuzzle.gpiece[p].box = gboxes.gbox;
        gpuzzle.gpiece[p].visible = 1;
        gboxes.gord_pce[j].n = 0;
    }
    ord_init();
    box_display();
}

// Joined pieces that still carry the box number lose it too; whether pieces show on the
// table is left as it was.
void clear_box() {
    for (int32_t p = 1; p <= gpuzzle.gtot; p++)
        if (gpuzzle.gpiece[p].box == gboxes.gbox) gpuzzle.gpiece[p].box = 0;
    for (int32_t i = 1; i <= gboxes.gbox_pce_n[gboxes.gbox]; i++) gboxes.gbox_pce[gboxes.gbox][i].n = 0;
    gboxes.gbox_pce_n[gboxes.gbox] = 0;
    ord_init();
}
