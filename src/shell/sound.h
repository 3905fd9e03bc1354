// SPDX-License-Identifier: GPL-3.0-or-later
// shell/sound.h — the music and the two sound effects, all switched by gsound. The sounds
// themselves live in the shell's record (shell/state.h).
#pragma once

void music_start();
void music_stop();
void click();
void magic();
// Stops the music and frees the three sounds; shell_reset calls it first.
void sound_reset();
