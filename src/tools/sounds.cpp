// SPDX-License-Identifier: GPL-3.0-or-later
// sounds.cpp — the game's three sounds, synthesised from nothing.
//
// Sections: the instruments (a wooden click, a bell, soft keys, bass, a flute-like lead
// and a pad); the room (a small stereo reverb); the music's score; the WAV and Ogg
// Vorbis writers; building the sound folder.
//
// Everything is computed in floating point with no randomness except a fixed-seed
// generator, so every build makes the same samples and, with the stream's fixed serial
// number, the same Ogg bytes.
#include "tools/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vorbis/vorbisenc.h>

#include "platform/files.h"
#include "tools/paint.h"

namespace {

const float TWO_PI = 6.28318530718f;

float midi_freq(int32_t m) { return 440.0f * std::pow(2.0f, (m - 69) / 12.0f); }

// A stereo buffer of float samples, index = frame.
struct Track {
    std::vector<float> l, r;
    void ensure(size_t n) { if (l.size() < n) { l.resize(n, 0); r.resize(n, 0); } }
    void add(size_t i, float v, const float gain[2]) {
        ensure(i + 1);
        l[i] += v * gain[0];
        r[i] += v * gain[1];
    }
};

// Left and right gains for a place from -1 (left) to 1 (right), at constant power.
struct Pan {
    float g[2];
    explicit Pan(float pan) {
        float a = (pan + 1) * TWO_PI / 8;
        g[0] = std::cos(a);
        g[1] = std::sin(a);
    }
};

// A fixed-seed generator for the click's noise: the same numbers on every build.
struct Noise {
    uint32_t s = 0x2545F491u;
    float next() { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return (s >> 8) / 8388608.0f - 1.0f; }
};

// ---- instruments -----------------------------------------------------------------------------

// Soft keys: a sine carrier whose two-operator FM brightness dies away quickly, the
// sound of a mellow electric piano.
void add_keys(Track* t, float start, int32_t midi, float dur, float vel, float pan) {
    float f = midi_freq(midi), rel = 0.25f;
    Pan p(pan);
    t->ensure((size_t)((start + dur + rel) * SOUND_RATE) + 1);
    size_t i0 = (size_t)(start * SOUND_RATE), n = (size_t)((dur + rel) * SOUND_RATE);
    for (size_t k = 0; k < n; k++) {
        float s = (float)k / SOUND_RATE;
        float env = std::min(1.0f, s / 0.004f) * std::exp(-s * 2.2f);
        if (s > dur) env *= std::max(0.0f, 1 - (s - dur) / rel);
        float index = 1.1f * std::exp(-s * 5.0f);
        float v = std::sin(TWO_PI * f * s + index * std::sin(TWO_PI * f * s)) +
                  0.18f * std::sin(TWO_PI * 2 * f * s) * std::exp(-s * 6.0f);
        t->add(i0 + k, v * env * vel, p.g);
    }
}

// Round bass: fundamental and a little second harmonic, plucked then held.
void add_bass(Track* t, float start, int32_t midi, float dur, float vel) {
    float f = midi_freq(midi), rel = 0.15f;
    Pan p(0.0f);
    size_t i0 = (size_t)(start * SOUND_RATE), n = (size_t)((dur + rel) * SOUND_RATE);
    for (size_t k = 0; k < n; k++) {
        float s = (float)k / SOUND_RATE;
        float env = std::min(1.0f, s / 0.012f) * (0.55f + 0.45f * std::exp(-s * 3.0f));
        if (s > dur) env *= std::max(0.0f, 1 - (s - dur) / rel);
        float v = std::sin(TWO_PI * f * s) + 0.28f * std::sin(TWO_PI * 2 * f * s) * std::exp(-s * 2.0f);
        t->add(i0 + k, v * env * vel, p.g);
    }
}

// The lead: a breathy flute-like voice with a vibrato that comes in after the attack.
void add_lead(Track* t, float start, int32_t midi, float dur, float vel, float pan) {
    float f = midi_freq(midi), rel = 0.22f, phase = 0;
    Pan p(pan);
    size_t i0 = (size_t)(start * SOUND_RATE), n = (size_t)((dur + rel) * SOUND_RATE);
    for (size_t k = 0; k < n; k++) {
        float s = (float)k / SOUND_RATE;
        float env = std::min(1.0f, s / 0.05f) * (0.8f + 0.2f * std::exp(-s * 4.0f));
        if (s > dur) env *= std::max(0.0f, 1 - (s - dur) / rel);
        float vib = 1 + 0.004f * std::min(1.0f, std::max(0.0f, s - 0.25f) * 3) * std::sin(TWO_PI * 5.2f * s);
        phase += TWO_PI * f * vib / SOUND_RATE;
        float v = std::sin(phase) + 0.12f * std::sin(2 * phase) + 0.06f * std::sin(3 * phase) +
                  0.25f * std::sin(4 * phase) * std::exp(-s * 18.0f);
        t->add(i0 + k, v * env * vel, p.g);
    }
}

// The pad: three slightly detuned voices that swell in and fade out slowly.
void add_pad(Track* t, float start, int32_t midi, float dur, float vel) {
    float f = midi_freq(midi), att = 0.9f, rel = 1.4f;
    size_t i0 = (size_t)(start * SOUND_RATE), n = (size_t)((dur + rel) * SOUND_RATE);
    const float detune[3] = {0.997f, 1.0f, 1.003f};
    const Pan pans[3] = {Pan(-0.6f), Pan(0.0f), Pan(0.6f)};
    for (size_t k = 0; k < n; k++) {
        float s = (float)k / SOUND_RATE;
        float env = std::min(1.0f, s / att);
        if (s > dur) env *= std::max(0.0f, 1 - (s - dur) / rel);
        for (int32_t v = 0; v < 3; v++) {
            float p = TWO_PI * f * detune[v] * s;
            t->add(i0 + k, (std::sin(p) + 0.3f * std::sin(2 * p)) * env * vel / 3, pans[v].g);
        }
    }
}

// A struck bell: inharmonic partials, the higher ones dying first.
void add_bell(std::vector<float>* out, float start, float f, float vel) {
    const float ratio[5] = {1.0f, 2.0f, 2.76f, 4.07f, 5.43f}, amp[5] = {1.0f, 0.5f, 0.35f, 0.2f, 0.12f};
    const float decay[5] = {2.6f, 4.0f, 5.5f, 8.0f, 11.0f};
    size_t i0 = (size_t)(start * SOUND_RATE);
    for (size_t k = 0; i0 + k < out->size(); k++) {
        float s = (float)k / SOUND_RATE, v = 0;
        for (int32_t p = 0; p < 5; p++) v += amp[p] * std::sin(TWO_PI * f * ratio[p] * s) * std::exp(-s * decay[p]);
        (*out)[i0 + k] += v * vel * std::min(1.0f, s / 0.002f);
    }
}

// ---- the room ----------------------------------------------------------------------------------

// A small Schroeder reverb: four feedback combs into two all-passes, with different
// lengths on each side so the room sounds wide.
void reverb_channel(std::vector<float>* x, int32_t side, float wet) {
    const int32_t combs[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
    const int32_t passes[2][2] = {{556, 441}, {579, 464}};
    size_t n = x->size();
    std::vector<float> sum(n, 0.0f);
    for (int32_t c = 0; c < 4; c++) {
        std::vector<float> line(combs[side][c], 0.0f);
        float low = 0;
        for (size_t i = 0, j = 0; i < n; i++, j = (j + 1 == line.size()) ? 0 : j + 1) {
            float out = line[j];
            low = out * 0.75f + low * 0.25f;                    // damping: the room absorbs highs
            line[j] = (*x)[i] + low * 0.8f;
            sum[i] += out;
        }
    }
    for (int32_t a = 0; a < 2; a++) {
        std::vector<float> line(passes[side][a], 0.0f);
        for (size_t i = 0, j = 0; i < n; i++, j = (j + 1 == line.size()) ? 0 : j + 1) {
            float buf = line[j], in = sum[i];
            sum[i] = -in + buf;
            line[j] = in + buf * 0.5f;
        }
    }
    for (size_t i = 0; i < n; i++) (*x)[i] += sum[i] * wet * 0.25f;
}

std::vector<int16_t> to_pcm(const std::vector<float>& x, float peak) {
    float m = 1e-9f;
    for (float v : x) m = std::max(m, std::fabs(v));
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); i++) out[i] = (int16_t)std::lround(x[i] / m * peak * 32767.0f);
    return out;
}

// ---- the score -----------------------------------------------------------------------------------

// A gentle piece in F major at 80 beats a minute: two bars of broken chords, a sixteen-bar
// tune over them, and a last held chord.
const float BEAT = 0.75f;

struct Chord { int32_t bass; int32_t v[3]; };
const Chord C_F = {41, {53, 57, 60}}, C_Dm = {38, {50, 53, 57}}, C_Bb = {34, {50, 53, 58}},
            C_C = {36, {52, 55, 60}}, C_Am = {45, {52, 57, 60}}, C_Gm = {43, {50, 55, 58}};
const Chord CHORDS[] = {C_F, C_Bb,                                          // introduction
                        C_F, C_Dm, C_Bb, C_C, C_F, C_Am, C_Bb, C_C,         // first half
                        C_Dm, C_Bb, C_F, C_C, C_Dm, C_Bb, C_Gm, C_C};       // second half

struct Note { int32_t midi; float beats; };                 // midi 0 = rest
const Note TUNE[] = {
    {69, 1}, {72, 1}, {77, 1.5f}, {76, 0.5f},   {74, 2}, {72, 1}, {69, 1},
    {70, 1}, {74, 1}, {77, 1}, {74, 1},         {72, 1.5f}, {70, 0.5f}, {67, 2},
    {69, 1}, {72, 1}, {77, 1}, {79, 1},         {81, 2}, {79, 1}, {76, 1},
    {77, 1}, {74, 1}, {70, 1}, {74, 1},         {72, 3}, {0, 1},
    {0, 0.5f}, {69, 0.5f}, {74, 1}, {76, 1}, {77, 1},   {77, 1.5f}, {76, 0.5f}, {74, 1}, {70, 1},
    {72, 1}, {77, 1}, {81, 1.5f}, {79, 0.5f},   {79, 2}, {76, 1}, {72, 1},
    {74, 1}, {77, 1}, {81, 1}, {79, 1},         {77, 1}, {74, 1}, {77, 1}, {82, 1},
    {81, 1.5f}, {79, 0.5f}, {77, 1}, {74, 1},   {76, 2}, {79, 1}, {76, 1},
    {77, 4},
};

// Broken chords in eighths, rising and falling over two octaves of the chord.
void play_bar(Track* t, float start, const Chord& c, float vel, bool pad) {
    int32_t tones[5] = {c.v[0], c.v[1], c.v[2], c.v[0] + 12, c.v[1] + 12};
    const int32_t pattern[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (int32_t e = 0; e < 8; e++) {
        float accent = (e % 4 == 0) ? 1.0f : 0.75f;
        add_keys(t, start + e * BEAT / 2, tones[pattern[e]], BEAT * 0.9f, vel * accent, (e % 2) ? 0.35f : -0.35f);
    }
    add_bass(t, start, c.bass, BEAT * 1.8f, 0.34f);
    add_bass(t, start + 2 * BEAT, c.bass + 12 * (c.bass < 40), BEAT * 1.8f, 0.26f);
    if (pad)
        for (int32_t k = 0; k < 3; k++) add_pad(t, start, c.v[k] + 12, 4 * BEAT, 0.09f);
}

void play_ending(Track* t, float start) {
    const int32_t roll[5] = {53, 57, 60, 65, 69};
    for (int32_t k = 0; k < 5; k++) add_keys(t, start + k * 0.09f, roll[k], 4 * BEAT, 0.2f, -0.4f + 0.2f * k);
    add_bass(t, start, 41, 4 * BEAT, 0.36f);
    for (int32_t m : {65, 69, 72}) add_pad(t, start, m, 4 * BEAT, 0.1f);
}

void play_tune(Track* t, float start) {
    float at = start;
    for (const Note& n : TUNE) {
        if (n.midi) add_lead(t, at, n.midi, n.beats * BEAT * 0.92f, 0.3f, 0.1f);
        at += n.beats * BEAT;
    }
}

}  // namespace

// ---- the sounds --------------------------------------------------------------------------------------

// A soft wooden click: a few quickly damped modes of a small block and a tap of
// filtered noise at the very start.
std::vector<int16_t> synth_click() {
    const float modes[3] = {880.0f, 1990.0f, 3150.0f}, amp[3] = {1.0f, 0.45f, 0.2f}, decay[3] = {70, 110, 160};
    size_t n = (size_t)(0.09f * SOUND_RATE);
    std::vector<float> x(n, 0.0f);
    Noise noise;
    float low = 0;
    for (size_t k = 0; k < n; k++) {
        float s = (float)k / SOUND_RATE, v = 0;
        for (int32_t m = 0; m < 3; m++) v += amp[m] * std::sin(TWO_PI * modes[m] * s) * std::exp(-s * decay[m]);
        low += (noise.next() - low) * 0.35f;
        v += 0.5f * low * std::exp(-s * 900.0f);
        x[k] = v * std::min(1.0f, s / 0.0005f);
    }
    return to_pcm(x, 0.5f);
}

// A bright chime: a quick rising arpeggio of bells, C6 E6 G6 C7, ringing out together.
std::vector<int16_t> synth_magic() {
    std::vector<float> x((size_t)(1.1f * SOUND_RATE), 0.0f);
    const int32_t notes[4] = {84, 88, 91, 96};
    for (int32_t k = 0; k < 4; k++) add_bell(&x, k * 0.06f, midi_freq(notes[k]), 1.0f - 0.12f * k);
    size_t fade = (size_t)(0.15f * SOUND_RATE);
    for (size_t k = 0; k < fade; k++) x[x.size() - 1 - k] *= (float)k / fade;
    return to_pcm(x, 0.6f);
}

std::vector<int16_t> synth_music() {
    Track t;
    float bar = 4 * BEAT;
    int32_t bars = (int32_t)std::size(CHORDS);
    for (int32_t b = 0; b < bars; b++) play_bar(&t, b * bar, CHORDS[b], b < 2 ? 0.17f : 0.2f, b >= 6);
    play_tune(&t, 2 * bar);
    play_ending(&t, bars * bar);
    t.ensure((size_t)((bars * bar + 4 * BEAT + 2.5f) * SOUND_RATE));
    reverb_channel(&t.l, 0, 1.0f);
    reverb_channel(&t.r, 1, 1.0f);
    // A gentle fade over the last seconds, so the piece ends in silence, not a cut.
    size_t n = t.l.size(), fade = (size_t)(2.0f * SOUND_RATE);
    for (size_t k = 0; k < fade; k++) {
        float g = (float)k / fade;
        t.l[n - 1 - k] *= g;
        t.r[n - 1 - k] *= g;
    }
    std::vector<float> mixed(2 * n);
    for (size_t i = 0; i < n; i++) { mixed[2 * i] = t.l[i]; mixed[2 * i + 1] = t.r[i]; }
    return to_pcm(mixed, 0.7f);
}

// ---- the writers ----------------------------------------------------------------------------------------

static void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(v & 255); b.push_back((v >> 8) & 255); }
static void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }
static void put_tag(std::vector<uint8_t>& b, const char* tag) { for (int32_t i = 0; i < 4; i++) b.push_back((uint8_t)tag[i]); }

std::vector<uint8_t> encode_wav(const std::vector<int16_t>& samples, int32_t channels, int32_t rate) {
    uint32_t data = (uint32_t)samples.size() * 2;
    std::vector<uint8_t> b;
    put_tag(b, "RIFF"); put32(b, 36 + data); put_tag(b, "WAVE");
    put_tag(b, "fmt "); put32(b, 16); put16(b, 1); put16(b, (uint32_t)channels);
    put32(b, (uint32_t)rate); put32(b, (uint32_t)(rate * channels * 2)); put16(b, (uint32_t)(channels * 2)); put16(b, 16);
    put_tag(b, "data"); put32(b, data);
    for (int16_t s : samples) put16(b, (uint16_t)s);
    return b;
}

static void append_page(std::vector<uint8_t>* out, const ogg_page& pg) {
    out->insert(out->end(), pg.header, pg.header + pg.header_len);
    out->insert(out->end(), pg.body, pg.body + pg.body_len);
}

bool encode_ogg(const std::vector<int16_t>& samples, int32_t channels, int32_t rate, float quality,
                std::vector<uint8_t>* out) {
    out->clear();
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) { vorbis_info_clear(&vi); return false; }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Velmora");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x56454C4D);                       // fixed serial: the same bytes every build

    ogg_packet head, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &head, &comm, &code);
    ogg_stream_packetin(&os, &head);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) append_page(out, pg);

    size_t frames = samples.size() / channels, done = 0;
    bool eos = false;
    while (!eos) {
        size_t chunk = std::min<size_t>(4096, frames - done);
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, (int)chunk);
            for (size_t i = 0; i < chunk; i++)
                for (int32_t c = 0; c < channels; c++) buf[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, (int)chunk);
            done += chunk;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) {
                    append_page(out, pg);
                    if (ogg_page_eos(&pg)) eos = true;
                }
            }
        }
        if (chunk == 0) eos = true;
    }
    while (ogg_stream_flush(&os, &pg)) append_page(out, pg);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

// ---- building the sound folder -----------------------------------------------------------------------------

bool build_sounds(const std::string& data_dir, int32_t* written, std::string* error) {
    *written = 0;
    if (!is_dir(data_dir + "/sounds") && !create_dir(data_dir + "/sounds")) {
        if (error) *error = "cannot make the folder " + data_dir + "/sounds";
        return false;
    }
    std::vector<uint8_t> music;
    if (!encode_ogg(synth_music(), 2, SOUND_RATE, 0.25f, &music)) {
        if (error) *error = "the Vorbis encoder refused its settings";
        return false;
    }
    struct Out { const char* name; std::vector<uint8_t> bytes; };
    Out files[] = {{"sounds/click.wav", encode_wav(synth_click(), 1, SOUND_RATE)},
                   {"sounds/magic.wav", encode_wav(synth_magic(), 1, SOUND_RATE)},
                   {"sounds/music.ogg", std::move(music)}};
    for (Out& f : files) {
        bool changed = false;
        std::string path = data_dir + "/" + f.name;
        if (!write_if_changed(path, f.bytes, &changed)) {
            if (error) *error = "cannot write " + path;
            return false;
        }
        *written += changed;
    }
    return true;
}
