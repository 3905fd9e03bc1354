// SPDX-License-Identifier: GPL-3.0-or-later
// The event queue (script source and the coalescing of the system source), the timer,
// random numbers, and sound without an audio device.
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "test_support.h"

namespace {

Event ev(EventKind kind, int32_t data = 0, int32_t x = 0, int32_t y = 0) { return Event{kind, data, x, y}; }

// The system source, emptied of anything earlier tests (or a window) left in it.
void fresh_system_queue() {
    platform_reset();
    Event e;
    while (poll_event(&e)) {}
}

std::vector<Event> take_all() {
    std::vector<Event> out;
    Event e;
    while (poll_event(&e)) out.push_back(e);
    return out;
}

// The timer at 100 Hz for 300 ms gives about 30 ticks through wait_event.
void expect_ticks_at_100_hz() {
    start_timer(100);
    uint32_t t0 = millisecs();
    int ticks = 0;
    while (millisecs() - t0 < 300)
        if (wait_event().kind == EV_TIMER) ticks++;
    stop_timer();
    EXPECT_GE(ticks, 10);      // 30 at the exact rate; wide slack for a busy machine
    EXPECT_LE(ticks, 32);
}

class PlatformInput : public ::testing::Test {
protected:
    void SetUp() override { fresh_system_queue(); }
    void TearDown() override { fresh_system_queue(); }
};

}  // namespace

// ---- the script source ----------------------------------------------------------------

TEST_F(PlatformInput, ScriptGivesItsEventsAsWrittenThenQuit) {
    std::vector<Event> script = {ev(EV_TIMER), ev(EV_TIMER), ev(EV_MOUSE_MOVE, 0, 10, 20),
                                 ev(EV_MOUSE_MOVE, 0, 30, 40), ev(EV_KEY_DOWN, 'A'), ev(EV_MOUSE_DOWN, 2)};
    script_events({script.begin(), script.end()});
    EXPECT_TRUE(scripting());
    for (const Event& want : script) {
        EXPECT_FALSE(terminate_pending());
        Event got = wait_event();
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.data, want.data);
        if (got.kind == EV_MOUSE_MOVE) {
            EXPECT_EQ(mouse_x(), want.x);
        }
    }
    EXPECT_EQ(mouse_x(), 30);
    EXPECT_EQ(mouse_y(), 40);
    EXPECT_TRUE(terminate_pending());
    EXPECT_EQ(wait_event().kind, EV_QUIT);
    Event e;
    ASSERT_TRUE(poll_event(&e));
    EXPECT_EQ(e.kind, EV_QUIT);
}

TEST_F(PlatformInput, ScriptPushAppendsAndMovePointerSetsPosition) {
    script_events({});
    script_push(ev(EV_KEY_DOWN, KEY_F1));
    move_pointer(123, 45);
    EXPECT_EQ(mouse_x(), 123);
    EXPECT_EQ(mouse_y(), 45);
    EXPECT_EQ(wait_event().data, KEY_F1);
}

// The press that ends the wait stays in the queue for the game's loop.
TEST_F(PlatformInput, WaitKeySkipsOtherEventsAndKeepsScriptedKeys) {
    script_events({ev(EV_TIMER), ev(EV_MOUSE_MOVE, 0, 7, 8), ev(EV_KEY_UP, 'Q'), ev(EV_KEY_DOWN, KEY_EQUALS),
                   ev(EV_KEY_DOWN, 'Z')});
    EXPECT_EQ(wait_key(), KEY_EQUALS);
    EXPECT_EQ(mouse_x(), 7);
    EXPECT_EQ(wait_event().data, KEY_EQUALS);
    EXPECT_EQ(wait_event().data, 'Z');
}

TEST_F(PlatformInput, WaitKeyForgetsEarlierPressesOfTheSystemQueue) {
    post_event(ev(EV_KEY_DOWN, 'A'));
    post_event(ev(EV_TIMER));
    std::thread typist([] {
        delay_ms(30);
        post_event(ev(EV_KEY_DOWN, KEY_ESCAPE));
    });
    EXPECT_EQ(wait_key(), KEY_ESCAPE);
    typist.join();
    std::vector<Event> rest = take_all();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].data, KEY_ESCAPE);
}

TEST_F(PlatformInput, QuitDuringWaitKeyStaysPending) {
    script_events({ev(EV_TIMER), ev(EV_QUIT), ev(EV_TIMER)});
    EXPECT_EQ(wait_key(), 0);
    EXPECT_TRUE(terminate_pending());
    EXPECT_EQ(wait_event().kind, EV_QUIT);
}

TEST_F(PlatformInput, TerminatePendingSeesAQuitBehindOtherEvents) {
    EXPECT_FALSE(terminate_pending());
    post_event(ev(EV_KEY_DOWN, 'B'));
    post_event(ev(EV_QUIT));
    EXPECT_TRUE(terminate_pending());
    EXPECT_EQ(wait_event().kind, EV_KEY_DOWN);
    EXPECT_EQ(wait_event().kind, EV_QUIT);
    EXPECT_FALSE(terminate_pending());
}

TEST(PlatformEnd, EndProgramThrowsProgramEnd) { EXPECT_THROW(end_program(), ProgramEnd); }

// ---- coalescing of the system source ---------------------------------------------------

// A burst of ticks and moves leaves one of each; the newest move wins and comes after
// the clicks and keys that preceded it; no key or click is dropped.
TEST_F(PlatformInput, BurstCoalescesTicksAndMovesButNotKeys) {
    post_event(ev(EV_MOUSE_MOVE, 0, 1, 1));
    post_event(ev(EV_KEY_DOWN, 'K'));
    for (int i = 0; i < 10; i++) post_event(ev(EV_TIMER));
    post_event(ev(EV_MOUSE_DOWN, 1, 2, 2));
    for (int i = 3; i <= 9; i++) post_event(ev(EV_MOUSE_MOVE, 0, i * 10, i));
    post_event(ev(EV_KEY_DOWN, 'K'));
    post_event(ev(EV_KEY_UP, 'K'));
    post_event(ev(EV_TIMER));

    std::vector<Event> got = take_all();
    std::vector<EventKind> kinds;
    for (const Event& e : got) kinds.push_back(e.kind);
    std::vector<EventKind> want = {EV_KEY_DOWN, EV_TIMER, EV_MOUSE_DOWN, EV_MOUSE_MOVE, EV_KEY_DOWN, EV_KEY_UP};
    ASSERT_EQ(kinds, want);
    EXPECT_EQ(got[3].x, 90);
    EXPECT_EQ(got[3].y, 9);
    EXPECT_EQ(mouse_x(), 90);
}

TEST_F(PlatformInput, TickCanWaitAgainOnceTaken) {
    post_event(ev(EV_TIMER));
    post_event(ev(EV_TIMER));
    EXPECT_EQ(wait_event().kind, EV_TIMER);
    post_event(ev(EV_TIMER));
    EXPECT_EQ(take_all().size(), 1u);
}

TEST_F(PlatformInput, FlushKeysDropsWaitingKeysOnly) {
    post_event(ev(EV_KEY_DOWN, 'A'));
    post_event(ev(EV_TIMER));
    post_event(ev(EV_KEY_UP, 'A'));
    post_event(ev(EV_MOUSE_DOWN, 3));
    flush_keys();
    std::vector<Event> got = take_all();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, EV_TIMER);
    EXPECT_EQ(got[1].kind, EV_MOUSE_DOWN);
}

// ---- the timer -------------------------------------------------------------------------

TEST_F(PlatformInput, TimerTicksAtItsRate) {
    expect_ticks_at_100_hz();
}

TEST_F(PlatformInput, TicksPileUpAsOne) {
    start_timer(500);
    delay_ms(100);
    stop_timer();
    std::vector<Event> got = take_all();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, EV_TIMER);
    delay_ms(30);
    EXPECT_TRUE(take_all().empty()) << "ticks after stop_timer";
}

// With a window open the wait sleeps on the X connection: the ticks still come at their
// rate, and an event another thread posts during the sleep is handed out (it wakes the
// wait through its eventfd; without the wake it would still come, a sleep later).
TEST_F(PlatformInput, WindowWaitGivesTicksAndOtherThreadsEvents) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "needs an X display";
    gfx_set_backend(BACKEND_SOFTWARE_WINDOW);
    ASSERT_TRUE(open_display(320, 240, 0, 60));
    for (uint32_t t0 = millisecs(); millisecs() - t0 < 200;) take_all();   // the window's own events
    expect_ticks_at_100_hz();

    take_all();
    std::thread poster([] {
        delay_ms(20);
        post_event(Event{EV_KEY_DOWN, 'K', 0, 0});
    });
    Event got = wait_event();
    poster.join();
    EXPECT_EQ(got.kind, EV_KEY_DOWN);
    EXPECT_EQ(got.data, 'K');
    close_display();
    gfx_set_backend(BACKEND_SOFTWARE);
}

TEST(PlatformClock, DelayAdvancesMillisecs) {
    uint32_t t0 = millisecs();
    delay_ms(40);
    uint32_t dt = millisecs() - t0;
    EXPECT_GE(dt, 40u);
    EXPECT_LT(dt, 400u);
}

// ---- random numbers --------------------------------------------------------------------

static std::vector<int32_t> draw_sequence(uint32_t seed, int n) {
    seed_rnd(seed);
    std::vector<int32_t> out;
    for (int i = 0; i < n; i++) out.push_back(rnd_int(-1000000, 1000000));
    return out;
}

TEST(PlatformRandom, SameSeedSameSequence) {
    std::vector<int32_t> a = draw_sequence(42, 50), b = draw_sequence(42, 50), c = draw_sequence(43, 50);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    seed_rnd(7);
    double d1 = rnd_double();
    seed_rnd(7);
    EXPECT_EQ(rnd_double(), d1);
}

TEST(PlatformRandom, BoundsAreIncludedAndNeverPassed) {
    struct Case { int32_t lo, hi; };
    const Case cases[] = {{-3, 3}, {0, 1}, {5, 2}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 3}};
    seed_rnd(1);
    for (const Case& k : cases) {
        int32_t lo = std::min(k.lo, k.hi), hi = std::max(k.lo, k.hi);
        bool saw_lo = false, saw_hi = false;
        for (int i = 0; i < 2000; i++) {
            int32_t r = rnd_int(k.lo, k.hi);
            ASSERT_GE(r, lo);
            ASSERT_LE(r, hi);
            saw_lo |= r == lo;
            saw_hi |= r == hi;
        }
        EXPECT_TRUE(saw_lo && saw_hi) << k.lo << ".." << k.hi;
    }
    EXPECT_EQ(rnd_int(9, 9), 9);
    int32_t any = rnd_int(INT_MIN, INT_MAX);   // the whole range must not overflow
    (void)any;
}

TEST(PlatformRandom, SpreadIsEven) {
    seed_rnd(12345);
    int count[6] = {};
    for (int i = 0; i < 60000; i++) count[rnd_int(1, 6) - 1]++;
    for (int c : count) EXPECT_NEAR(c, 10000, 500);
    double sum = 0, lo = 1, hi = 0;
    for (int i = 0; i < 10000; i++) {
        double d = rnd_double();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        sum += d; lo = std::min(lo, d); hi = std::max(hi, d);
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 0.99);
}

// ---- sound -----------------------------------------------------------------------------

namespace {

void put_le(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) s.push_back((char)((v >> (8 * i)) & 0xFF));
}

// A mono 16-bit PCM WAV of a 440 Hz tone.
std::string wav_bytes(int rate, double seconds) {
    int n = (int)(rate * seconds);
    std::string s = "RIFF";
    put_le(s, 36 + n * 2, 4);
    s += "WAVEfmt ";
    put_le(s, 16, 4); put_le(s, 1, 2); put_le(s, 1, 2);
    put_le(s, rate, 4); put_le(s, rate * 2, 4); put_le(s, 2, 2); put_le(s, 16, 2);
    s += "data";
    put_le(s, n * 2, 4);
    for (int i = 0; i < n; i++) put_le(s, (uint16_t)(int16_t)(8000 * std::sin(i * 2 * M_PI * 440 / rate)), 2);
    return s;
}

// A stereo Ogg Vorbis file of a tone, made with libvorbisenc.
std::string ogg_bytes(int rate, double seconds) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, rate, 0.3f) != 0) return "";
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::string out;
    ogg_page og;
    auto write_page = [&](const ogg_page& p) {
        out.append((const char*)p.header, p.header_len);
        out.append((const char*)p.body, p.body_len);
    };
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    while (ogg_stream_flush(&os, &og)) write_page(og);

    int n = (int)(rate * seconds);
    float** buf = vorbis_analysis_buffer(&vd, n);
    for (int i = 0; i < n; i++) buf[0][i] = buf[1][i] = 0.3f * (float)std::sin(i * 2 * M_PI * 330 / rate);
    vorbis_analysis_wrote(&vd, n);
    vorbis_analysis_wrote(&vd, 0);
    ogg_packet op;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (vorbis_bitrate_flushpacket(&vd, &op)) {
            ogg_stream_packetin(&os, &op);
            while (ogg_stream_pageout(&os, &og)) write_page(og);
        }
    }
    while (ogg_stream_flush(&os, &og)) write_page(og);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Sounds are read from files, so these run under the sanitizers too.
class ReadersAudio : public ::testing::Test {
protected:
    TempDir dir;
    Sound* wav = nullptr;      // 0.2 s at 22050 Hz mono
    Sound* ogg = nullptr;      // 0.4 s at 44100 Hz stereo
    void SetUp() override {
        write_file(dir / "tone.wav", wav_bytes(22050, 0.2));
        std::string ogg_data = ogg_bytes(44100, 0.4);
        ASSERT_FALSE(ogg_data.empty());
        write_file(dir / "tone.ogg", ogg_data);
        wav = load_sound(dir / "tone.wav");
        ogg = load_sound(dir / "tone.ogg");
        ASSERT_TRUE(wav);
        ASSERT_TRUE(ogg);
    }
    void TearDown() override {
        free_sound(wav);
        free_sound(ogg);
    }
};

}  // namespace

TEST_F(ReadersAudio, LoadsWavAndOggWithTheirLengths) {
    EXPECT_NEAR(sound_seconds(wav), 0.2, 0.005);
    EXPECT_NEAR(sound_seconds(ogg), 0.4, 0.005);
}

TEST_F(ReadersAudio, DamagedOrMissingFilesGiveNull) {
    const std::pair<const char*, std::string> files[] = {
        {"text.wav", "not a sound at all"},
        {"bad.ogg", "OggS" + std::string(200, '\x07')},
        {"cut.wav", wav_bytes(22050, 0.1).substr(0, 30)},
        {"empty.ogg", ""},
    };
    for (const auto& [name, bytes] : files) {
        write_file(dir / name, bytes);
        Sound* s = load_sound(dir / name);
        EXPECT_EQ(s, nullptr) << name;
        free_sound(s);
    }
    EXPECT_EQ(load_sound(dir / "missing.wav"), nullptr);
    EXPECT_EQ(play_sound(nullptr), 0);
}

// Channels overlap, stop on request, and end when their sound has run out, with or
// without a device behind them.
TEST_F(ReadersAudio, ChannelsOverlapStopAndRunOut) {
    uint32_t t0 = millisecs();
    int32_t a = play_sound(ogg);
    int32_t b = play_sound(wav);
    int32_t c = play_sound(ogg);
    ASSERT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
    set_channel_volume(b, 0.25f);
    EXPECT_TRUE(channel_playing(a));
    EXPECT_TRUE(channel_playing(b));
    EXPECT_TRUE(channel_playing(c));
    stop_channel(c);
    EXPECT_FALSE(channel_playing(c));
    EXPECT_TRUE(channel_playing(a));
    // The short sound ends first; the long one is still on while it does.
    while (channel_playing(b) && millisecs() - t0 < 2000) delay_ms(5);
    uint32_t b_end = millisecs() - t0;
    EXPECT_TRUE(channel_playing(a));
    while (channel_playing(a) && millisecs() - t0 < 2000) delay_ms(5);
    uint32_t a_end = millisecs() - t0;
    EXPECT_GE(b_end, 190u);
    EXPECT_GE(a_end, 390u);
    EXPECT_LT(a_end, 1000u);
    EXPECT_FALSE(channel_playing(9999));
}

// The music is decoded in small blocks as it plays: whatever the block size the mixer
// asks for, it hears the same samples, the whole length of the sound, with the tone in it;
// a file at another rate comes out at the mixer's rate.
TEST_F(ReadersAudio, OggStreamsTheSameSamplesWhateverTheBlockSize) {
    std::string low_rate = ogg_bytes(22050, 0.3);
    ASSERT_FALSE(low_rate.empty());
    write_file(dir / "low.ogg", low_rate);
    Sound* low = load_sound(dir / "low.ogg");
    ASSERT_TRUE(low);
    for (Sound* s : {ogg, low}) {
        size_t frames = (size_t)std::lround(sound_seconds(s) * 44100);
        std::vector<int16_t> whole((frames + 100) * 2), blocks((frames + 100) * 2);
        size_t n_whole = render_sound(s, whole.data(), frames + 100, frames + 100);
        size_t n_blocks = render_sound(s, blocks.data(), frames + 100, 333);
        EXPECT_NEAR((double)n_whole, (double)frames, 2.0);
        EXPECT_EQ(n_blocks, n_whole);
        EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + (ptrdiff_t)n_whole * 2, blocks.begin()));
        int32_t peak = 0, mismatch = 0;
        for (size_t i = 0; i < n_whole; i++) {
            peak = std::max(peak, std::abs((int32_t)whole[i * 2]));
            mismatch += whole[i * 2] != whole[i * 2 + 1];
        }
        EXPECT_GT(peak, 6000) << "the tone is heard";
        EXPECT_LT(mismatch, (int32_t)n_whole / 100) << "left and right carry the same tone";
    }
    free_sound(low);
}

TEST_F(ReadersAudio, FreeingASoundEndsItsChannels) {
    Sound* extra = load_sound(dir / "tone.ogg");
    ASSERT_TRUE(extra);
    int32_t ch = play_sound(extra);
    EXPECT_TRUE(channel_playing(ch));
    free_sound(extra);
    EXPECT_FALSE(channel_playing(ch));
}

// Start-up asks for the device early and the game may end at once (Escape during the
// start animation): the reset waits for the opener and ends cleanly, and the sounds of
// the next start behave as before, whether the machine has a device or not.
TEST(AudioDevice, OpenedEarlyAndResetAtOnceEndsCleanlyAndSoundsStillPlay) {
    TempDir dir;
    write_file(dir / "tone.wav", wav_bytes(22050, 0.2));
    for (int round = 0; round < 2; round++) {
        audio_reset();
        audio_open_early();
        audio_reset();
    }
    audio_open_early();
    audio_open_early();                       // a second ask changes nothing
    Sound* tone = load_sound(dir / "tone.wav");
    ASSERT_TRUE(tone);
    EXPECT_NEAR(sound_seconds(tone), 0.2, 0.005);
    int32_t ch = play_sound(tone);
    EXPECT_GT(ch, 0);
    EXPECT_TRUE(channel_playing(ch));
    free_sound(tone);
    EXPECT_FALSE(channel_playing(ch));
    audio_reset();
}

// ---- the whole platform back to its start ------------------------------------------------

namespace {
void note_resize(int32_t, int32_t) {}
}  // namespace

// Every part left as a test could leave it (a script half read with the ticks held, a
// timer, a seed, a display with its drawing state, a chosen font, a window size and hook,
// other modes, a queued key, a sound playing) and then reset: each reads as at start.
TEST(PlatformReset, EveryPartReadsAsAtStart) {
    TempDir dir;
    platform_reset();
    std::vector<int32_t> first_draws;
    for (int i = 0; i < 8; i++) first_draws.push_back(rnd_int(0, 1000000));

    script_events({ev(EV_KEY_DOWN, KEY_LCONTROL), ev(EV_TIMER), ev(EV_MOUSE_MOVE, 0, 30, 40), ev(EV_KEY_DOWN, 'A')});
    EXPECT_EQ(wait_event().kind, EV_KEY_DOWN);
    start_timer(50);
    allow_tick_hold(true);
    hold_ticks(true);
    EXPECT_EQ(wait_event().kind, EV_MOUSE_MOVE);           // the held tick was dropped
    seed_rnd(77);
    gfx_set_backend(BACKEND_SOFTWARE);
    ASSERT_TRUE(open_display(64, 48, 0, 60));
    set_colour(1, 2, 3);
    set_rotation(90);
    Font* font = load_font(VELMORA_BUILTIN_FONT_FILE, 12, true);
    ASSERT_TRUE(font);
    set_font(font);
    set_window_size(500, 400);
    set_window_resize_hook(note_resize);
    sw_set_modes({{640, 480, 24, 75}});
    write_file(dir / "tone.wav", wav_bytes(22050, 2.0));
    Sound* tone = load_sound(dir / "tone.wav");
    ASSERT_TRUE(tone);
    int32_t channel = play_sound(tone);
    ASSERT_TRUE(channel_playing(channel));
    ASSERT_TRUE(control_held() && ticks_held() && scripting() && ticks_dropped() == 1);

    platform_reset();
    EXPECT_FALSE(scripting());
    EXPECT_FALSE(control_held());
    EXPECT_FALSE(ticks_held());
    EXPECT_EQ(ticks_dropped(), 0);
    EXPECT_EQ(mouse_x(), 0);
    EXPECT_EQ(mouse_y(), 0);
    post_event(ev(EV_KEY_DOWN, 'B'));
    platform_reset();
    Event e;
    EXPECT_FALSE(poll_event(&e)) << "the queue is empty and the timer stopped";
    std::vector<int32_t> draws;
    for (int i = 0; i < 8; i++) draws.push_back(rnd_int(0, 1000000));
    EXPECT_EQ(draws, first_draws) << "the sequence of a program that seeded nothing";
    EXPECT_EQ(display_width(), 0);
    EXPECT_EQ(gfx_backend(), BACKEND_AUTO);
    int32_t r, g, b, w, h;
    get_colour(&r, &g, &b);
    EXPECT_EQ(r + g + b, 3 * 255);
    EXPECT_EQ(get_rotation(), 0.0f);
    EXPECT_EQ(get_font(), builtin_font());
    get_window_size(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(sw_modes().size(), 4u);
    EXPECT_FALSE(channel_playing(channel));
    EXPECT_GT(play_sound(tone), 0) << "a sound loaded before the reset still plays";

    free_sound(tone);
    free_font(font);
    platform_reset();
}
