// SPDX-License-Identifier: GPL-3.0-or-later
// reset.cpp — the one place that knows every platform record. A record added to a part
// of the platform gets its reset called here.
#include "platform/reset.h"

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/font_internal.h"
#include "platform/input.h"
#include "platform/queue.h"
#include "platform/window.h"

// From the top down: what draws or waits lets go of what lies under it first (the front
// closes its back-end, the back-ends their windows), so each reset finds nothing of the
// parts above it still open.
void platform_reset() {
    events_reset();
    clock_reset();
    queue_reset();
    random_reset();
    font_reset();
    display_reset();
    gl_reset();
    swwin_reset();
    sw_reset();
    scale_reset();
    pointer_reset();
    window_reset();
    audio_reset();
}
