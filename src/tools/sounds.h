// SPDX-License-Identifier: GPL-3.0-or-later
// sounds.h — the game's sounds, synthesised: a wooden click, a chime and the music.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t SOUND_RATE = 44100;

std::vector<int16_t> synth_click();                 // mono
std::vector<int16_t> synth_magic();                 // mono, about a second
std::vector<int16_t> synth_music();                 // stereo, interleaved, at least 40 s

// A RIFF/WAVE file of 16-bit PCM samples.
std::vector<uint8_t> encode_wav(const std::vector<int16_t>& samples, int32_t channels, int32_t rate);
// An Ogg Vorbis file (libvorbisenc, fixed stream serial so the bytes repeat).
bool encode_ogg(const std::vector<int16_t>& samples, int32_t channels, int32_t rate,
                float quality, std::vector<uint8_t>* out);

// Writes sounds/click.wav, magic.wav and music.ogg into data_dir, replacing a file only
// when its bytes change. `written` counts the files replaced.
bool build_sounds(const std::string& data_dir, int32_t* written, std::string* error);
