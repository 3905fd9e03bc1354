// SPDX-License-Identifier: GPL-3.0-or-later
// browser/state.cpp — the browser's record and its reset.
#include "browser/state.h"

#include "platform/gfx.h"

browser_state gbrowser;

void browser_reset() {
    for (tn3_type& t : gbrowser.gnew_list) free_image(t.img);
    for (tn3_type& t : gbrowser.gload_list) free_image(t.img);
    free_image(gbrowser.gcross);
    gbrowser = {};
}
