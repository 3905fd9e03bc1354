// table/picture.h — the preview picture of the current puzzle, shown and moved on the
// table with P and by dragging.
#pragma once
#include <cstdint>

struct Image;

extern Image* gpic_img;           // the puzzle's tn.png, unmasked; replaced by the loader, nullptr when unreadable
extern int32_t gpic_visible;      // the preview is shown; hidden by the loader
extern int32_t gpic_w, gpic_h;    // size of gpic_img; set by the loader
extern int32_t gpic_x, gpic_y;    // top-left corner on the table; (10, 10) after a load
extern int32_t gpic_dx, gpic_dy;  // pointer minus the top-left corner while it is carried
extern int32_t gpic_carrying;     // the preview is being dragged

// Frees the picture and puts every preview global back to its start value.
void picture_reset();
