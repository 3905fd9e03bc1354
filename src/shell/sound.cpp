// shell/sound.cpp — the background music and the click and chime effects.
#include "shell/sound.h"

#include "platform/audio.h"
#include "shell/state.h"

void music_start() {
    if (gsound == 0) return;
    if (!gmusic_snd) gmusic_snd = load_sound(gdata + "sounds/music.ogg");
    if (gmusic_chn == 0 || !channel_playing(gmusic_chn)) gmusic_chn = play_sound(gmusic_snd);
    set_channel_volume(gmusic_chn, gmusic_vol);
}

void music_stop() {
    if (gmusic_chn != 0 && channel_playing(gmusic_chn)) stop_channel(gmusic_chn);
}

static void effect(Sound*& snd, const char* file) {
    if (gsound == 0) return;
    if (!snd) snd = load_sound(gdata + file);
    play_sound(snd);
}

void click() { effect(gclick_snd, "sounds/click.wav"); }
void magic() { effect(gmagic_snd, "sounds/magic.wav"); }

void sound_reset() {
    if (gmusic_chn != 0) stop_channel(gmusic_chn);
    for (Sound** s : {&gmusic_snd, &gclick_snd, &gmagic_snd}) {
        free_sound(*s);
        *s = nullptr;
    }
    gmusic_chn = 0;
    gmusic_vol = shell_state{}.gmusic_vol;
}
