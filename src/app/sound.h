// app/sound.h — the music and the two sound effects, all switched by gsound.
#pragma once
#include <cstdint>

struct Sound;
extern Sound* gmusic_snd;
extern int32_t gmusic_chn;         // channel the music last started on, 0 = none
extern float gmusic_vol;
extern Sound* gclick_snd;
extern Sound* gmagic_snd;

void music_start();
void music_stop();
void click();
void magic();
void sound_reset();
