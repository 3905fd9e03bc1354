// SPDX-License-Identifier: GPL-3.0-or-later
// shell/state.cpp — the shell's and the loop's records, and their resets.
#include "shell/state.h"

#include "platform/files.h"
#include "platform/gfx.h"
#include "shell/sound.h"

shell_state gshell;
loop_state gloop;

void shell_reset() {
    sound_reset();
    // The window's size and its keeper are set by the start-up (fetch_window_size).
    set_window_size(0, 0);
    set_window_resize_hook(nullptr);
    for (Image* img : {gshell.gpointer, gshell.gwhite, gshell.gexit_img, gshell.gbox_img, gshell.gboxf_img,
                       gshell.greload_img, gshell.gjigsaw_img, gshell.gquick_pick_img, gshell.gfetch_img,
                       gshell.gdo_new_img})
        free_image(img);
    for (Image* img : gshell.ghelp) free_image(img);
    for (Image* img : gshell.garrow3) free_image(img);
    free_font(gshell.gfont1);
    free_font(gshell.gfont2);
    close_dir_handle(gshell.gsave_lock);
    gshell = {};
}

void loop_reset() { gloop = {}; }
