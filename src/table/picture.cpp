// table/picture.cpp — the preview picture's state.
#include "table/picture.h"

#include "platform/gfx.h"

Image* gpic_img = nullptr;
int32_t gpic_visible = 0;
int32_t gpic_w = 0, gpic_h = 0;
int32_t gpic_x = 0, gpic_y = 0;
int32_t gpic_dx = 0, gpic_dy = 0;
int32_t gpic_carrying = 0;

void picture_reset() {
    // The image is freed before its pointer is cleared, so the record no longer points at released
    // memory after a reset.
    free_image(gpic_img);
    gpic_img = nullptr;
    gpic_visible = 0;
    gpic_w = gpic_h = 0;
    gpic_x = gpic_y = 0;
    gpic_dx = gpic_dy = 0;
    // The drag flag is cleared with the rest, so no carry goes on into whatever picture comes
    // next.
    gpic_carrying = 0;
}
