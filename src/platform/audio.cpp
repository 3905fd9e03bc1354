// SPDX-License-Identifier: GPL-3.0-or-later
// audio.cpp — sounds and channels over SDL audio.
//
// The mixer speaks one format: 44100 Hz, stereo, signed 16-bit. WAV files are read whole
// once their chunk sizes are checked against the file, go through SDL's WAV reader and
// are converted to stereo 16-bit at load time; a file at another rate keeps its own
// frames and is brought to the mixer's rate as it is heard, so its cost stays that of its
// own frames however slow its rate. Ogg Vorbis files (the music) are streamed: loading
// reads only the header (the length comes from it), and each channel that plays one
// opens the file and decodes it in small blocks inside the mixer as it is heard, so a
// long track never sits decoded in memory.
//
// The device is opened on the first load (or play, or audio_device_open) and only
// tried once. When there is none, every call still works and plays nothing: a channel
// then counts as playing until its sound's length has passed on the millisecond clock,
// so the game's waits for a sound to end behave the same with and without speakers.
//
// Start-up asks for the device early (audio_open_early) and it is opened on a thread of
// its own while the window and the pictures are made: looking for a device and, when
// there is none, letting SDL's device watcher go (it wakes every tenth of a second, so
// stopping it waits up to that long) would otherwise hold the first frame back. The
// first call that needs the device waits only for the answer, never for the watcher.
// The thread uses SDL's audio alone (SDL_AudioInit, not the subsystem count it shares
// with the video), so it never touches what the main thread is starting.
#include "platform/audio.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/fd_read.h"

namespace {
constexpr int MIX_RATE = 44100;
constexpr int MIX_CHANNELS = 2;
}  // namespace

struct Sound {
    std::vector<int16_t> pcm;           // interleaved stereo at rate; empty when streamed
    int rate = MIX_RATE;                // the WAV file's own rate
    size_t frames = 0;                  // the whole length, in mixer frames
    std::string stream_path;            // an Ogg file played straight from disk; "" for a WAV
};

namespace {

// One playing of a streamed sound: the open file and the resampler's place in it.
struct Stream {
    OggVorbis_File vf;
    int channels = 2;
    double step = 1.0;                  // source frames per mixer frame
    double src_pos = 0;                 // source frame of the next mixer frame
    size_t src_base = 0;                // source frame number of raw[0]
    std::vector<int16_t> raw;           // the block decoded last, at the file's rate and channels
    int16_t last[2] = {0, 0};           // the source frame before raw[0], for interpolation
    bool ended = false;
    bool opened = false;                // vf holds an open file
    ~Stream() {
        if (opened) ov_clear(&vf);
    }
};

struct Channel {
    const Sound* snd = nullptr;
    std::unique_ptr<Stream> stream;     // streamed sounds, when a device plays them
    size_t pos = 0;                     // next frame to mix
    float volume = 1.0f;
    uint32_t start_ms = 0;              // the silent clock, without a device
    bool done = false;
};
}  // namespace

static size_t stream_read(Stream* st, int16_t* out, size_t frames);
static void wav_frames(const Sound* s, size_t pos, size_t n, int16_t* out);

// ---- the record -----------------------------------------------------------------------
// The mixer's lock is the means of sharing the channels with SDL's audio thread, not part
// of what a fresh record replaces: assigning a record leaves it as it is.
struct MixLock {
    std::mutex m;
    MixLock() = default;
    MixLock(const MixLock&) {}
    MixLock& operator=(const MixLock&) { return *this; }
};

struct audio_state {
    MixLock mix_lock;                           // guards channels (the SDL callback mixes)
    std::map<int32_t, Channel> channels;        // the live channels by number; play_sound, the mixer
    int32_t next_channel = 1;                   // channel numbers only grow
    SDL_AudioDeviceID device = 0;               // 0 = no device (silent); open_device
    bool device_tried = false;                  // the opener was started; audio_open_early
    bool device_known = false;                  // device holds the opener's answer; open_device
    std::future<SDL_AudioDeviceID> opened;      // the opener's answer; audio_open_early
    std::thread opener;                         // opens the device, lets SDL's audio go when
                                                // there is none; joined by audio_reset
    // The mixer's buffers; only SDL's audio thread touches them. They live in the record,
    // not inside the callback, so that they too outlive the device at exit: a static
    // inside the callback would be made at its first call, after the record, and
    // destroyed at exit before it, while the thread still mixed into it.
    std::vector<int32_t> mix_acc;
    std::vector<int16_t> mix_block;
    audio_state() = default;
    audio_state& operator=(audio_state&&) = default;
    // The device is closed before the channels go at exit: SDL's thread mixes from them.
    ~audio_state() {
        if (opener.joinable()) opener.join();
        if (!device_known && opened.valid()) device = opened.get();
        if (device) SDL_CloseAudioDevice(device);
    }
};
static audio_state gaudio;

// ---- the mixer ----------------------------------------------------------------------
// SDL's audio thread: adds every live channel into the buffer, scaled by its volume.
static void mix_callback(void*, Uint8* stream, int len) {
    int16_t* out = (int16_t*)stream;
    size_t frames = (size_t)len / (sizeof(int16_t) * MIX_CHANNELS);
    std::vector<int32_t>& acc = gaudio.mix_acc;
    acc.assign(frames * MIX_CHANNELS, 0);
    {
        std::lock_guard<std::mutex> lock(gaudio.mix_lock.m);
        std::vector<int16_t>& block = gaudio.mix_block;
        for (auto& [id, ch] : gaudio.channels) {
            if (ch.done) continue;
            const int16_t* src = nullptr;
            size_t n = 0;
            if (ch.stream) {
                block.resize(frames * MIX_CHANNELS);
                n = stream_read(ch.stream.get(), block.data(), frames);
                src = block.data();
                ch.done = n < frames;
            } else {
                n = std::min(frames, ch.snd->frames - std::min(ch.pos, ch.snd->frames));
                if (ch.snd->rate == MIX_RATE) {
                    src = ch.snd->pcm.data() + ch.pos * MIX_CHANNELS;
                } else {
                    block.resize(frames * MIX_CHANNELS);
                    wav_frames(ch.snd, ch.pos, n, block.data());
                    src = block.data();
                }
            }
            int32_t vol = (int32_t)(ch.volume * 256.0f + 0.5f);
            for (size_t i = 0; i < n * MIX_CHANNELS; i++) acc[i] += (src[i] * vol) >> 8;
            ch.pos += n;
            ch.done = ch.done || ch.pos >= ch.snd->frames;
        }
    }
    for (size_t i = 0; i < acc.size(); i++) out[i] = (int16_t)std::clamp(acc[i], -32768, 32767);
}

// The opener thread. Without a device SDL's audio goes again, and with it the thread
// some of SDL's drivers keep looking for new devices with (ALSA's wakes several times a
// second); the answer is given before that, since letting the watcher go takes a while.
static void open_on_thread(std::promise<SDL_AudioDeviceID> answer) {
    if (SDL_AudioInit(nullptr) != 0) {
        answer.set_value(0);
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = MIX_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = MIX_CHANNELS;
    want.samples = 1024;
    want.callback = mix_callback;
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);   // SDL converts for us
    if (dev) SDL_PauseAudioDevice(dev, 0);
    answer.set_value(dev);
    if (!dev) SDL_AudioQuit();
}

void audio_open_early() {
    if (gaudio.device_tried) return;
    gaudio.device_tried = true;
    std::promise<SDL_AudioDeviceID> answer;
    gaudio.opened = answer.get_future();
    gaudio.opener = std::thread(open_on_thread, std::move(answer));
}

// Waits for the opener's answer, starting the opener first when start-up did not.
static void open_device() {
    if (gaudio.device_known) return;
    audio_open_early();
    gaudio.device = gaudio.opened.get();
    gaudio.device_known = true;
}

bool audio_device_open() {
    open_device();
    return gaudio.device != 0;
}

// ---- decoding -----------------------------------------------------------------------
// Mixer frames pos .. pos + n - 1 of a WAV sound (within its length). At another rate
// than the mixer's, linear interpolation: mixer frame i lies at source position
// i * rate / MIX_RATE and mixes the source frames on either side of it (the last one
// repeats at the end). (SDL's own resampling stream drops the last few hundred frames of
// a sound, so it is only used for format and channel changes.)
static void wav_frames(const Sound* s, size_t pos, size_t n, int16_t* out) {
    const int16_t* in = s->pcm.data();
    if (s->rate == MIX_RATE) {
        std::copy(in + pos * MIX_CHANNELS, in + (pos + n) * MIX_CHANNELS, out);
        return;
    }
    size_t have = s->pcm.size() / MIX_CHANNELS;
    for (size_t i = pos; i < pos + n; i++) {
        double at = (double)i * s->rate / MIX_RATE;
        size_t j = std::min((size_t)at, have - 1), k = std::min(j + 1, have - 1);
        double f = at - (double)j;
        for (int c = 0; c < MIX_CHANNELS; c++)
            *out++ = (int16_t)std::lround(in[j * MIX_CHANNELS + c] * (1 - f) + in[k * MIX_CHANNELS + c] * f);
    }
}

// The longest sound read whole, in seconds: the game's clips last a second or two, and
// the largest WAV read (64 MB) of CD-quality stereo lasts about six minutes. Checked
// before decoding, since a tiny rate stretches a small file into hours of sound (a 2 Hz,
// 8 KB file would play for 33 minutes).
static const double MAX_SOUND_SECONDS = 600.0;

// Turns any PCM that SDL knows into the mixer's format.
static bool to_mix_format(const uint8_t* data, size_t len, SDL_AudioFormat fmt, int channels,
                          int rate, Sound* out) {
    if (rate <= 0 || rate > 1000000 || channels < 1) return false;
    size_t frame_bytes = (size_t)SDL_AUDIO_BITSIZE(fmt) / 8 * (size_t)channels;
    if (frame_bytes == 0 || (double)(len / frame_bytes) / rate > MAX_SOUND_SECONDS) return false;
    SDL_AudioStream* st = SDL_NewAudioStream(fmt, (Uint8)channels, rate, AUDIO_S16SYS, MIX_CHANNELS, rate);
    if (!st) return false;
    bool ok = SDL_AudioStreamPut(st, data, (int)len) == 0 && SDL_AudioStreamFlush(st) == 0;
    int avail = ok ? SDL_AudioStreamAvailable(st) : 0;
    std::vector<int16_t>& pcm = out->pcm;
    pcm.resize((size_t)std::max(avail, 0) / sizeof(int16_t));
    size_t got = 0, want = pcm.size() * sizeof(int16_t);
    while (ok && got < want) {
        int n = SDL_AudioStreamGet(st, (uint8_t*)pcm.data() + got, (int)(want - got));
        if (n == 0) break;   // empty
        ok = n > 0;
        if (ok) got += (size_t)n;
    }
    SDL_FreeAudioStream(st);
    pcm.resize(got / (sizeof(int16_t) * MIX_CHANNELS) * MIX_CHANNELS);
    size_t have = pcm.size() / MIX_CHANNELS;
    out->rate = rate;
    out->frames = rate == MIX_RATE || have == 0 ? have : (size_t)((double)have * MIX_RATE / rate + 0.5);
    return ok && out->frames > 0;
}

// The game's sounds are short clips; a larger file is not one of them.
static const long MAX_WAV_BYTES = 64L << 20;

static uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Every chunk of a RIFF WAVE file must lie inside the file. SDL's WAV reader takes a
// damaged data length at its word and allocates it (4 GB from a 44-byte file), so the
// sizes are checked here first and SDL only ever reads the checked bytes from memory.
static bool wav_chunks_fit(const uint8_t* data, size_t size) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    size_t pos = 12;
    bool has_data = false;
    while (size - pos >= 8) {
        uint32_t len = le32(data + pos + 4);
        if (len > size - pos - 8) return false;
        has_data |= std::memcmp(data + pos, "data", 4) == 0;
        pos += 8 + (size_t)len;
        if (len % 2 == 1 && pos < size) pos++;    // chunks are padded to an even length
    }
    return has_data;
}

// The whole file, when it holds 1 to limit bytes. Read straight from its descriptor: a
// stream's buffer would be one more allocation for a file read in one go.
static bool read_small_file(const std::string& path, long limit, std::vector<uint8_t>* bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= limit;
    if (ok) {
        bytes->resize((size_t)st.st_size);
        ok = read_up_to(fd, bytes->data(), bytes->size()) == bytes->size();
    }
    close(fd);
    return ok;
}

static bool decode_wav(const std::string& path, Sound* out) {
    std::vector<uint8_t> bytes;
    if (!read_small_file(path, MAX_WAV_BYTES, &bytes) || !wav_chunks_fit(bytes.data(), bytes.size())) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), (int)bytes.size());
    if (!rw) return false;
    SDL_AudioSpec format{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &format, &buf, &len)) return false;
    bool ok = len <= bytes.size() && to_mix_format(buf, len, format.format, format.channels, format.freq, out);
    SDL_FreeWAV(buf);
    return ok;
}

// Mixer frames from a stream, decoding a small block of the file whenever the one in
// hand is used up; linear interpolation carries across blocks. Fewer than asked at the
// end of the stream.
static size_t stream_read(Stream* st, int16_t* out, size_t frames) {
    size_t done = 0;
    char buf[4096];
    int section = 0;
    size_t chans = (size_t)st->channels;
    while (done < frames) {
        size_t have = st->raw.size() / chans;
        if (have > 0 && st->src_pos < (double)(st->src_base + have - 1)) {
            long long j = (long long)st->src_pos;
            double f = st->src_pos - (double)j;
            for (int c = 0; c < MIX_CHANNELS; c++) {
                size_t cc = chans == 1 ? 0 : (size_t)c;
                auto sample_at = [&](long long k) -> int32_t {
                    if (k < (long long)st->src_base) return st->last[c];
                    return st->raw[(size_t)(k - (long long)st->src_base) * chans + cc];
                };
                out[done * MIX_CHANNELS + c] = (int16_t)std::lround(sample_at(j) * (1 - f) + sample_at(j + 1) * f);
            }
            done++;
            st->src_pos += st->step;
            continue;
        }
        if (st->ended) break;
        long n = ov_read(&st->vf, buf, sizeof buf, 0, 2, 1, &section);   // little-endian S16
        if (n == OV_HOLE) continue;          // a glitch in the stream, not its end
        if (n <= 0) {
            st->ended = true;
            continue;
        }
        if (have > 0) {
            for (int c = 0; c < MIX_CHANNELS; c++)
                st->last[c] = st->raw[(have - 1) * chans + (chans == 1 ? 0 : (size_t)c)];
            st->src_base += have;
        }
        const int16_t* in = (const int16_t*)buf;
        st->raw.assign(in, in + (size_t)n / (2 * chans) * chans);
    }
    return done;
}

static std::unique_ptr<Stream> open_stream(const std::string& path) {
    auto st = std::make_unique<Stream>();
    if (ov_fopen(path.c_str(), &st->vf) != 0) return nullptr;
    st->opened = true;
    vorbis_info* info = ov_info(&st->vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0 || info->rate > 1000000) return nullptr;
    st->channels = info->channels;
    st->step = (double)info->rate / MIX_RATE;
    return st;
}

// Checks the header and takes the length; the samples are decoded when played.
static bool decode_ogg(const std::string& path, Sound* out) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return false;
    vorbis_info* info = ov_info(&vf, -1);
    ogg_int64_t total = ov_pcm_total(&vf, -1);
    bool ok = info && info->channels >= 1 && info->channels <= 2 && info->rate > 0 && info->rate <= 1000000 &&
              total > 0 && total <= (ogg_int64_t)info->rate * 3600;
    if (ok) out->frames = (size_t)((double)total * MIX_RATE / (double)info->rate);
    ov_clear(&vf);
    if (!ok || out->frames == 0) return false;
    out->stream_path = path;
    return true;
}

// The mixer's frames of a sound from its start, read in blocks of the given size, as the
// mixer would take them (tests).
size_t render_sound(const Sound* s, int16_t* out, size_t frames, size_t block) {
    if (!s) return 0;
    if (s->stream_path.empty()) {
        size_t n = std::min(frames, s->frames);
        wav_frames(s, 0, n, out);
        return n;
    }
    std::unique_ptr<Stream> st = open_stream(s->stream_path);
    if (!st) return 0;
    size_t done = 0;
    while (done < frames) {
        size_t got = stream_read(st.get(), out + done * MIX_CHANNELS, std::min(block, frames - done));
        done += got;
        if (got == 0) break;
    }
    return done;
}

static bool is_ogg_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t magic[4] = {};
    bool ogg = read_up_to(fd, magic, sizeof magic) == sizeof magic && std::memcmp(magic, "OggS", 4) == 0;
    close(fd);
    return ogg;
}

// ---- sounds -------------------------------------------------------------------------
Sound* load_sound(const std::string& path) {
    open_device();
    Sound* s = new Sound;
    bool ok = is_ogg_file(path) ? decode_ogg(path, s) : decode_wav(path, s);
    if (ok) return s;
    free_sound(s);
    return nullptr;
}

// Channels still on the sound are ended first, so the mixer never reads freed samples.
void free_sound(Sound* s) {
    if (!s) return;
    {
        std::lock_guard<std::mutex> lock(gaudio.mix_lock.m);
        std::erase_if(gaudio.channels, [s](const auto& kv) { return kv.second.snd == s; });
    }
    delete s;
}

double sound_seconds(const Sound* s) { return s ? (double)s->frames / MIX_RATE : 0.0; }

// ---- channels -----------------------------------------------------------------------
static bool channel_done(const Channel& ch) {
    if (ch.done) return true;
    if (gaudio.device) return false;
    return (double)(millisecs() - ch.start_ms) >= sound_seconds(ch.snd) * 1000.0;
}

int32_t play_sound(Sound* s) {
    if (!s) return 0;
    open_device();
    std::unique_ptr<Stream> stream;          // opened before the lock: it reads the file
    if (!s->stream_path.empty() && gaudio.device) {
        stream = open_stream(s->stream_path);
        if (!stream) return 0;
    }
    std::lock_guard<std::mutex> lock(gaudio.mix_lock.m);
    std::erase_if(gaudio.channels, [](const auto& kv) { return channel_done(kv.second); });
    int32_t id = gaudio.next_channel++;
    Channel& ch = gaudio.channels[id];
    ch.snd = s;
    ch.stream = std::move(stream);
    ch.start_ms = millisecs();
    return id;
}

bool channel_playing(int32_t ch) {
    std::lock_guard<std::mutex> lock(gaudio.mix_lock.m);
    auto it = gaudio.channels.find(ch);
    return it != gaudio.channels.end() && !channel_done(it->second);
}

void stop_channel(int32_t ch) {
    std::lock_guard<std::mutex> lock(gaudio.mix_lock.m);
    gaudio.channels.erase(ch);
}

void set_channel_volume(int32_t ch, float v) {
    std::lock_guard<std::mutex> lock(gaudio.mix_lock.m);
    auto it = gaudio.channels.find(ch);
    if (it != gaudio.channels.end()) it->second.volume = std::clamp(v, 0.0f, 1.0f);
}

// The opener ends and the device closes (its thread stops mixing) before the channels
// go; the next sound opens it again.
void audio_reset() {
    if (gaudio.device_tried) open_device();
    if (gaudio.opener.joinable()) gaudio.opener.join();
    if (gaudio.device) {
        SDL_CloseAudioDevice(gaudio.device);
        SDL_AudioQuit();
    }
    gaudio.device = 0;
    gaudio = audio_state{};
}
