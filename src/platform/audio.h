// SPDX-License-Identifier: GPL-3.0-or-later
// audio.h — sounds and channels. Without an audio device every call works and plays
// nothing: a channel then counts as playing for the length of its sound.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct Sound;
Sound* load_sound(const std::string& path);     // WAV or Ogg Vorbis; nullptr on failure
void free_sound(Sound* s);
int32_t play_sound(Sound* s);                   // on a new channel; returns its number (> 0), 0 on failure
bool channel_playing(int32_t ch);
void stop_channel(int32_t ch);
void set_channel_volume(int32_t ch, float v);   // 0.0 .. 1.0
bool audio_device_open();
// Starts opening the device on a thread of its own, for start-up; the first call that
// needs the device waits for it. Nothing when the device was tried already.
void audio_open_early();
double sound_seconds(const Sound* s);           // length of the sound
// The first frames of a sound as the mixer hears it (44100 Hz stereo), taken in blocks
// of the given size: streamed sounds are decoded here exactly as in the mixer. For tests.
size_t render_sound(const Sound* s, int16_t* out, size_t frames, size_t block);
void audio_reset();                             // every channel ended, the device closed
