// boxes/colour_sort.cpp — filling the current box by colour, and emptying it.
#include "boxes/colour_sort.h"

#include <cmath>

#include "app/app.h"
#include "boxes/box_screen.h"
#include "boxes/boxes.h"

// The box's first piece is the sample. The intensity tolerance widens with the sample's
// colour spread (19 for a plain piece); the spread's own tolerance is a fixed 20. Single
// precision keeps each border case on the side where it has always fallen.
void colour_match() {
    int32_t n = gbox_pce_n[gbox];
    if (n == 0) return;
    const piece_type& s = gpiece[gbox_pce[gbox][1].n];
    float c = s.complexity;
    int32_t i = s.intensity;
    float limit = c * 1.2f + 20.0f;
    glimit = std::isnan(limit) ? 0 : (int32_t)limit;   // a sample without a measure matches nothing
    for (int32_t j = 1; j <= gord_pce_n; j++) {
        int32_t p = gord_pce[j].n;
        if (p <= 0) continue;
        const piece_type& q = gpiece[p];
        bool close_intensity = std::abs(i - q.intensity) < glimit;
        bool close_spread = std::fabs(c - q.complexity) < 20.0f;   // false for NaN
        if (!close_intensity || !close_spread) continue;
        gbox_pce[gbox][++gbox_pce_n[gbox]].n = p;
        gpiece[p].box = gbox;
        gpiece[p].visible = 1;
        gord_pce[j].n = 0;
    }
    ord_init();
    box_display();
}

// Joined pieces that still carry the box number lose it too; whether pieces show on the
// table is left as it was.
void clear_box() {
    for (int32_t p = 1; p <= gtot; p++)
        if (gpiece[p].box == gbox) gpiece[p].box = 0;
    for (int32_t i = 1; i <= gbox_pce_n[gbox]; i++) gbox_pce[gbox][i].n = 0;
    gbox_pce_n[gbox] = 0;
    ord_init();
}
