// SPDX-License-Identifier: GPL-3.0-or-later
// shell/sound.cpp — the background music and the click and chime effects.
#include "shell/sound.h"

#include "platform/audio.h"
#include "shell/state.h"

void music_start() {
    if (gshell.gsound == 0) return;
    if (!gshell.gmusic_snd) gshell.gmusic_snd = load_sound(gshell.gdata + "sounds/music.ogg");
    // Starts a new channel only when none was started or the last one has stopped, so a second
    // call while the music plays keeps it going and just reapplies the volume.
    if (gshell.gmusic_chn == 0 || !channel_playing(gshell.gmusic_chn)) gshell.gmusic_chn = play_sound(gshell.gmusic_snd);
    set_channel_volume(gshell.gmusic_chn, gshell.gmusic_vol);
}

void music_stop() {
    if (gshell.gmusic_chn != 0 && channel_playing(gshell.gmusic_chn)) stop_channel(gshell.gmusic_chn);
}

static void effect(Sound*& snd, const char* file) {
    if (gshell.gsound == 0) return;
    // Each effect loads once on first use and stays until sound_reset.
    if (!snd) snd = load_sound(gshell.gdata + file);
    play_sound(snd);
}

void click() { effect(gshell.gclick_snd, "sounds/click.wav"); }
void magic() { effect(gshell.gmagic_snd, "sounds/magic.wav"); }

void sound_reset() {
    if (gshell.gmusic_chn != 0) stop_channel(gshell.gmusic_chn);
    // Nulling each pointer makes the next use load its sound again.
    for (Sound** s : {&gshell.gmusic_snd, &gshell.gclick_snd, &gshell.gmagic_snd}) {
        free_sound(*s);
        *s = nullptr;
    }
    gshell.gmusic_chn = 0;
    // The volume goes back to the default of a freshly constructed record.
    gshell.gmusic_vol = shell_state{}.gmusic_vol;
}
