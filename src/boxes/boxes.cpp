// boxes/boxes.cpp — the box and order-list tables.
#include "boxes/boxes.h"

pce_type gbox_pce[NUM_BOXES + 1][MAX_PIECES + 1];
int32_t gbox_pce_n[NUM_BOXES + 1] = {};
int32_t gbox_vis[NUM_BOXES + 1] = {};
pce_type gord_pce[MAX_PIECES + 1];

// Fresh records in every box entry and order-list slot; init() and the tests call it.
void boxes_reset() {
    for (auto& box : gbox_pce)
        for (pce_type& e : box) e = pce_type();
    for (pce_type& e : gord_pce) e = pce_type();
    for (int32_t& n : gbox_pce_n) n = 0;
    for (int32_t& v : gbox_vis) v = 0;
}
