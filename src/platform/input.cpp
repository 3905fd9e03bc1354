// SPDX-License-Identifier: GPL-3.0-or-later
// input.cpp — the event queue, the pointer, the timer, the clock and random numbers.
//
// Sections: globals; key and button tables; the system queue (coalescing); SDL
// translation; waiting; the public event calls; the script source; the pointer; the
// timer; clock; random numbers.
//
// Events reach the game from one of two sources. The system source drains SDL into
// our own queue, where the coalescing rule holds: at most one EV_TIMER and at most one
// EV_MOUSE_MOVE wait at a time (a tick that finds one waiting is dropped; a move
// replaces the waiting one and goes to the back, so it follows any click before it).
// The script source, installed by tests, hands out its events exactly as given and
// answers EV_QUIT once it runs dry.
//
// The timer is a deadline kept by the waiting code, not a thread: the main thread sleeps
// on the X connection (in SDL_WaitEventTimeout for other video drivers, on a condition
// variable without SDL video) no longer than until the next tick, and posts the tick
// itself when it falls due. A tick so costs no wake-up through the window system, which
// a thread posting to SDL would. While the loop holds the ticks there is no deadline:
// the sleep lasts until the window system or another thread has something.
#include "platform/input.h"

#include <SDL2/SDL.h>
#include <sys/eventfd.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <condition_variable>
#include <cstring>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/backend.h"
#include "platform/window.h"
#include "platform/x11_wait.h"

// ---- globals ------------------------------------------------------------------------
static std::mutex g_queue_lock;                 // guards g_queue (other threads may post)
static std::condition_variable g_queue_cv;      // signalled when g_queue grows
static std::deque<Event> g_queue;               // the system source, coalesced
// Where the main thread sleeps, under g_queue_lock: a post from another thread must wake
// it there (the eventfd for the X connection, an SDL event inside SDL's own wait).
enum Sleep { AWAKE, SLEEP_ON_FD, SLEEP_IN_SDL };
static Sleep g_sleep = AWAKE;
static int g_wake_fd = -1;                      // eventfd that wakes a wait on the X connection

static std::deque<Event> g_script;              // the script source; set by script_events
static bool g_scripting = false;

static int32_t g_mouse_x = 0, g_mouse_y = 0;    // written when a move (or real click) is delivered
static uint32_t g_control_down = 0;             // bit 0 left, bit 1 right Control; see note_control

using steady = std::chrono::steady_clock;
static steady::duration g_tick_period{};         // zero while the timer is stopped
static steady::time_point g_next_tick{};         // when the next EV_TIMER falls due
static bool g_ticks_held = false;               // set by hold_ticks: no ticks, no deadline
static bool g_tick_hold_allowed = true;         // set by allow_tick_hold (tests)
static int32_t g_ticks_dropped = 0;             // script ticks dropped while held

static const std::chrono::steady_clock::time_point g_clock_start = std::chrono::steady_clock::now();

static uint64_t g_rng_state = 0x853c49e6748fea9bULL;   // PCG32; seed_rnd resets both
static uint64_t g_rng_inc = 0xda3e39cb94b95bdbULL;

// ---- key and button tables -------------------------------------------------------------
// SDL keys that are not letters or digits, with the virtual code the game knows them by.
// Every other key still reaches the game, as KEY_OTHER: a key without a command closes
// a question, clears the message and breaks a count like any other.
namespace {
struct KeyName { SDL_Keycode sdl; int32_t code; };
}  // namespace
static const KeyName g_key_table[] = {
    {SDLK_ESCAPE, KEY_ESCAPE}, {SDLK_LEFT, KEY_LEFT}, {SDLK_UP, KEY_UP},
    {SDLK_RIGHT, KEY_RIGHT}, {SDLK_DOWN, KEY_DOWN}, {SDLK_F1, KEY_F1}, {SDLK_F2, KEY_F2},
    {SDLK_F3, 114}, {SDLK_F4, 115}, {SDLK_F5, 116}, {SDLK_F6, 117}, {SDLK_F7, 118},
    {SDLK_F8, 119}, {SDLK_F9, 120}, {SDLK_F10, 121}, {SDLK_F11, 122}, {SDLK_F12, 123},
    {SDLK_LCTRL, KEY_LCONTROL}, {SDLK_RCTRL, KEY_RCONTROL}, {SDLK_LSHIFT, 160},
    {SDLK_RSHIFT, 161}, {SDLK_LALT, KEY_LMENU}, {SDLK_RALT, KEY_RMENU}, {SDLK_LGUI, 91},
    {SDLK_RGUI, 92}, {SDLK_APPLICATION, 93}, {SDLK_CAPSLOCK, KEY_CAPITAL},
    {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145}, {SDLK_PAUSE, 19}, {SDLK_PRINTSCREEN, 44},
    {SDLK_EQUALS, KEY_EQUALS}, {SDLK_MINUS, 189}, {SDLK_COMMA, 188}, {SDLK_PERIOD, 190},
    {SDLK_SEMICOLON, 186}, {SDLK_SLASH, 191}, {SDLK_BACKQUOTE, 192}, {SDLK_LEFTBRACKET, 219},
    {SDLK_BACKSLASH, 220}, {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},
    {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_BACKSPACE, 8},
    {SDLK_TAB, 9}, {SDLK_SPACE, 32}, {SDLK_DELETE, 46}, {SDLK_INSERT, 45},
    {SDLK_HOME, 36}, {SDLK_END, 35}, {SDLK_PAGEUP, 33}, {SDLK_PAGEDOWN, 34},
    {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107}, {SDLK_KP_MINUS, 109},
    {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111},
};

// The game's code for an SDL key. The number pad's digits have codes of their own, so
// the pad's 7 is not the 7 of the 7-7-7 command.
static int32_t virtual_key(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return KEY_NUMPAD0 + 1 + (k - SDLK_KP_1);
    if (k == SDLK_KP_0) return KEY_NUMPAD0;
    for (const KeyName& kn : g_key_table)
        if (kn.sdl == k) return kn.code;
    return KEY_OTHER;
}

// SDL numbers the middle button 2 and the right 3; the game numbers them the other way.
static int32_t game_button(uint8_t sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 0;
    }
}

// Follows the Control keys as their presses and releases pass: the system's when they are
// translated, a script's when they are handed out. So a release that some wait other than
// the game's loop takes (an error message, the help zoom) is still known.
static void note_control(const Event& ev) {
    uint32_t bit = ev.data == KEY_LCONTROL ? 1u : ev.data == KEY_RCONTROL ? 2u : 0u;
    if (ev.kind == EV_KEY_DOWN) g_control_down |= bit;
    if (ev.kind == EV_KEY_UP) g_control_down &= ~bit;
}

// ---- the system queue ------------------------------------------------------------------
// Adds an event under the coalescing rule. Called by the SDL drain, the due tick and
// any thread that feeds the game events.
void post_event(const Event& ev) {
    Sleep sleeping = AWAKE;
    {
        std::lock_guard<std::mutex> lock(g_queue_lock);
        if (ev.kind == EV_TIMER || ev.kind == EV_QUIT || ev.kind == EV_KEY_REPEAT) {
            for (const Event& q : g_queue)
                if (q.kind == ev.kind) return;        // one of these waiting says it all
        } else if (ev.kind == EV_MOUSE_MOVE) {
            auto old = std::find_if(g_queue.begin(), g_queue.end(),
                                    [](const Event& q) { return q.kind == EV_MOUSE_MOVE; });
            if (old != g_queue.end()) g_queue.erase(old);
        }
        g_queue.push_back(ev);
        sleeping = g_sleep;
    }
    g_queue_cv.notify_all();
    if (sleeping != AWAKE) {
        uint64_t one = 1;
        if (sleeping == SLEEP_ON_FD && write(g_wake_fd, &one, sizeof one) == (ssize_t)sizeof one) return;
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
    }
}

static Event quit_event() {
    Event ev;
    ev.kind = EV_QUIT;
    return ev;
}

// ---- quit signals ----------------------------------------------------------------------
// SIGTERM, SIGINT and SIGHUP become a quit event. SDL's own handlers turn them into one
// only when SDL next reads the window system, which a wait sleeping on the X connection
// may not do for as long as nothing comes from X (an error message waiting for a key sat
// there for good). Ours wakes the wait at once, and every wait looks at the flag before
// it sleeps, so a quit is seen within one sleep of at most 100 ms in any case.
static volatile sig_atomic_t g_quit_signalled = 0;

static void on_quit_signal(int) {
    g_quit_signalled = 1;
    uint64_t one = 1;
    if (g_wake_fd >= 0 && write(g_wake_fd, &one, sizeof one) < 0) {
        // not woken: the flag is still seen when the wait's sleep runs out
    }
}

void catch_quit_signals() {
    if (g_wake_fd < 0) g_wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    struct sigaction sa = {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

static void post_signalled_quit() {
    if (g_quit_signalled == 0) return;
    g_quit_signalled = 0;
    post_event(quit_event());
}

static bool take_queued(Event* ev) {
    std::lock_guard<std::mutex> lock(g_queue_lock);
    if (g_queue.empty()) return false;
    *ev = g_queue.front();
    g_queue.pop_front();
    return true;
}

// ---- SDL translation -------------------------------------------------------------------
static void translate(const SDL_Event& e) {
    Event ev;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A held key is one press: its auto-repeat comes as a kind of its own.
        ev.kind = e.type == SDL_KEYUP ? EV_KEY_UP : e.key.repeat ? EV_KEY_REPEAT : EV_KEY_DOWN;
        ev.data = virtual_key(e.key.keysym.sym);
        note_control(ev);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        ev.kind = e.type == SDL_MOUSEBUTTONUP ? EV_MOUSE_UP : EV_MOUSE_DOWN;
        ev.data = game_button(e.button.button);
        if (!ev.data) return;
        window_to_game(e.button.x, e.button.y, &ev.x, &ev.y);
        break;
    case SDL_MOUSEMOTION:
        ev.kind = EV_MOUSE_MOVE;
        window_to_game(e.motion.x, e.motion.y, &ev.x, &ev.y);
        break;
    case SDL_QUIT:
        ev.kind = EV_QUIT;
        break;
    case SDL_DROPFILE:                            // on by default: each file of a drop, one by one
        ev.kind = EV_DROP;
        ev.text = e.drop.file ? e.drop.file : "";
        SDL_free(e.drop.file);
        if (ev.text.empty()) return;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event != SDL_WINDOWEVENT_CLOSE) {
            // The window's pixels may be gone: the next frame is drawn even if unchanged.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                window_resized(SDL_GetWindowFromID(e.window.windowID), e.window.data1, e.window.data2);
            // A pass comes for it even while the ticks are held.
            if (e.window.event != SDL_WINDOWEVENT_EXPOSED && e.window.event != SDL_WINDOWEVENT_SHOWN &&
                e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED && e.window.event != SDL_WINDOWEVENT_RESTORED)
                return;
            gfx_invalidate();
            ev.kind = EV_TIMER;                   // a pass, so the new frame comes at once
            break;
        }
        ev.kind = EV_QUIT;
        break;
    default:
        return;                                   // wake-ups and everything we do not use
    }
    post_event(ev);
}

static bool sdl_events_up() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Moves everything SDL holds into our queue. Reading the window system's connection
// (the pump) is a system call or more each time, so it is done once, not per event, and
// not at all where SDL has just read it or where what SDL already holds is enough.
enum Pump { PUMP, NO_PUMP };
static void drain_sdl(Pump pump = PUMP) {
    post_signalled_quit();
    if (!sdl_events_up()) return;
    if (pump == PUMP) SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) translate(e);
}

// ---- waiting ---------------------------------------------------------------------------
// Posts the tick that has fallen due, if any. The deadlines are fixed so the rate does
// not drift; after a stall the count starts afresh from now rather than firing a burst
// (the queue would drop the burst anyway).
static void post_due_tick() {
    if (g_tick_period == steady::duration::zero() || g_ticks_held) return;
    steady::time_point now = steady::now();
    if (now < g_next_tick) return;
    Event tick;
    tick.kind = EV_TIMER;
    post_event(tick);
    g_next_tick += g_tick_period;
    if (g_next_tick <= now) g_next_tick = now + g_tick_period;
}

// How long a wait may sleep: until the next tick, at most `longest`.
static steady::duration sleep_limit(steady::duration longest) {
    if (g_tick_period == steady::duration::zero() || g_ticks_held) return longest;
    return std::clamp(g_next_tick - steady::now(), steady::duration::zero(), longest);
}

// The same in whole milliseconds, rounded up; -1 while the ticks are held: no limit.
static int sleep_ms(std::chrono::milliseconds longest) {
    if (g_ticks_held) return -1;
    return (int)std::chrono::ceil<std::chrono::milliseconds>(sleep_limit(longest)).count();
}

// Whether the queue still has nothing; if so, the sleep about to start is noted, so a
// post from now on wakes it.
static bool note_sleep(Sleep where) {
    std::lock_guard<std::mutex> lock(g_queue_lock);
    if (!g_queue.empty()) return false;
    g_sleep = where;
    return true;
}

static void note_awake() {
    std::lock_guard<std::mutex> lock(g_queue_lock);
    g_sleep = AWAKE;                              // before translating: no wake-up for our own post
}

static const int QUIT_LOOK_MS = 100;

// Sleeps until the queue may have grown or the next tick falls due: on the X connection
// when SDL draws through X11, in SDL for any other video driver, otherwise on the queue's
// condition variable. Says whether SDL still has to read the connection.
static Pump wait_for_more() {
    if (sdl_events_up()) {
        int ms = sleep_ms(std::chrono::milliseconds(50));
        if (g_wake_fd < 0) g_wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        X11Wait x = X11_NONE;
        if (g_wake_fd >= 0 && window_active()) {
            if (!note_sleep(SLEEP_ON_FD)) return NO_PUMP;
            x = x11_wait(window_active(), g_wake_fd, ms);
            note_awake();
        }
        if (x != X11_NONE) return x == X11_READABLE ? PUMP : NO_PUMP;
        // SDL's own wait and the queue's do not see the eventfd a quit signal writes: they
        // look for one every QUIT_LOOK_MS, held ticks or not.
        if (ms == 0 || !note_sleep(SLEEP_IN_SDL)) return NO_PUMP;
        SDL_Event e;
        bool got = SDL_WaitEventTimeout(&e, ms < 0 ? QUIT_LOOK_MS : ms);
        note_awake();
        if (got) translate(e);
        return NO_PUMP;
    }
    std::unique_lock<std::mutex> lock(g_queue_lock);
    g_queue_cv.wait_for(lock, sleep_limit(std::chrono::milliseconds(QUIT_LOOK_MS)), [] { return !g_queue.empty(); });
    return NO_PUMP;
}

// What the game sees of an event it takes: the pointer follows the moves handed out,
// and a real press or release carries the place it happened.
static Event deliver(const Event& ev) {
    bool from_system = !g_scripting;
    if (ev.kind == EV_MOUSE_MOVE || ((ev.kind == EV_MOUSE_DOWN || ev.kind == EV_MOUSE_UP) && from_system)) {
        g_mouse_x = ev.x;
        g_mouse_y = ev.y;
    }
    return ev;
}

// ---- the public event calls ------------------------------------------------------------
Event wait_event() {
    if (g_scripting) {
        while (g_ticks_held && !g_script.empty() && g_script.front().kind == EV_TIMER) {
            g_script.pop_front();
            g_ticks_dropped++;
        }
        if (g_script.empty()) return quit_event();
        Event ev = g_script.front();
        g_script.pop_front();
        note_control(ev);
        return deliver(ev);
    }
    for (Pump pump = PUMP;;) {
        drain_sdl(pump);
        post_due_tick();
        Event ev;
        if (take_queued(&ev)) return deliver(ev);
        pump = wait_for_more();
    }
}

bool poll_event(Event* ev) {
    if (g_scripting) {
        *ev = wait_event();                       // a dry script answers EV_QUIT at once
        return true;
    }
    drain_sdl();
    post_due_tick();
    Event got;
    if (!take_queued(&got)) return false;
    *ev = deliver(got);
    return true;
}

// A dry script counts as a quit request, so that loops waiting for something a test
// never sends still come to an end. What the window system sent since the last wait is
// left for the next wait_event, which reads it first thing: the check costs no system call.
bool terminate_pending() {
    if (g_scripting)
        return g_script.empty() || std::any_of(g_script.begin(), g_script.end(),
                                               [](const Event& e) { return e.kind == EV_QUIT; });
    drain_sdl(NO_PUMP);
    std::lock_guard<std::mutex> lock(g_queue_lock);
    return std::any_of(g_queue.begin(), g_queue.end(), [](const Event& e) { return e.kind == EV_QUIT; });
}

// Unlike terminate_pending, a dry script is no request here: only a quit that has come.
// The window system is read, so a close of the window counts too.
bool quit_requested() {
    auto is_quit = [](const Event& e) { return e.kind == EV_QUIT; };
    if (g_scripting) return std::any_of(g_script.begin(), g_script.end(), is_quit);
    drain_sdl();
    std::lock_guard<std::mutex> lock(g_queue_lock);
    return std::any_of(g_queue.begin(), g_queue.end(), is_quit);
}

static bool is_key_event(const Event& e) {
    return e.kind == EV_KEY_DOWN || e.kind == EV_KEY_UP || e.kind == EV_KEY_REPEAT;
}

// A script is input still to come, not input already typed, so it keeps its keys.
void flush_keys() {
    if (g_scripting) return;
    drain_sdl();
    std::lock_guard<std::mutex> lock(g_queue_lock);
    std::erase_if(g_queue, is_key_event);
}

// Puts an event taken by wait_key back at the front of its source.
static void put_back(const Event& ev) {
    if (g_scripting) {
        g_script.push_front(ev);
        return;
    }
    std::lock_guard<std::mutex> lock(g_queue_lock);
    g_queue.push_front(ev);
}

// The press that ends the wait, or a quit that arrives meanwhile, is put back, so the
// game's loop still sees it as an ordinary event.
int32_t wait_key() {
    flush_keys();
    for (;;) {
        if (g_scripting && g_script.empty()) return 0;
        Event ev = wait_event();
        if (ev.kind != EV_KEY_DOWN && ev.kind != EV_QUIT) continue;
        put_back(ev);
        return ev.kind == EV_KEY_DOWN ? ev.data : 0;
    }
}

// ---- the script source -----------------------------------------------------------------
void script_events(const std::deque<Event>& events) {
    g_script = events;
    g_scripting = true;
    g_ticks_held = false;
}

void script_push(const Event& ev) { g_script.push_back(ev); }

size_t script_pending() { return g_script.size(); }

void script_end() {
    g_script.clear();
    g_scripting = false;
}

bool scripting() { return g_scripting; }

[[noreturn]] void end_program() { throw ProgramEnd(); }

// ---- the pointer -----------------------------------------------------------------------
bool control_held() { return g_control_down != 0; }

int32_t mouse_x() { return g_mouse_x; }
int32_t mouse_y() { return g_mouse_y; }

// The system pointer: hidden while the game draws its own, or the colour pointer made
// from the game's image. g_cursor_shown mirrors what SDL was last told (-1 unknown).
static SDL_Cursor* g_cursor = nullptr;          // made by system_pointer from g_cursor_img
static const Image* g_cursor_img = nullptr;     // the image g_cursor was made from (or failed for)
static float g_cursor_scale = 1;                // and the window's scale it was made for
static int g_cursor_shown = -1;
static bool g_cursor_allowed = true;            // set by allow_system_pointer

void hide_pointer() {
    if (!sdl_events_up()) return;
    SDL_ShowCursor(SDL_DISABLE);
    g_cursor_shown = 0;
}

void show_pointer() {
    if (!sdl_events_up()) return;
    SDL_ShowCursor(SDL_ENABLE);
    g_cursor_shown = 1;
}

void allow_system_pointer(bool allowed) {
    g_cursor_allowed = allowed;
    if (!allowed && g_cursor_shown != 0) hide_pointer();
}

// A colour cursor from the image's pixels, at the size the image has in the scaled
// frame: opaque where the image's mask is set, clear elsewhere, so it looks as the
// masked image drawn by the game; hot spot at the top-left.
static SDL_Cursor* make_cursor(const Image* img, float scale) {
    if (!img || img->w <= 0 || img->h <= 0 || img->rgba.size() < (size_t)img->w * img->h * 4) return nullptr;
    int32_t w = std::max(1, (int32_t)std::lround(img->w * scale)), h = std::max(1, (int32_t)std::lround(img->h * scale));
    std::vector<uint8_t> px((size_t)w * h * 4);
    bool masked = img->mask.size() == (size_t)img->w * img->h;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            size_t from = (size_t)std::min((int32_t)(y / scale), img->h - 1) * img->w +
                          (size_t)std::min((int32_t)(x / scale), img->w - 1);
            uint8_t* p = &px[((size_t)y * w + x) * 4];
            std::memcpy(p, &img->rgba[from * 4], 3);
            p[3] = !masked || img->mask[from] ? 255 : 0;
        }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_Cursor* c = SDL_CreateColorCursor(s, 0, 0);
    SDL_FreeSurface(s);
    return c;
}

// The cursor is made again when the image or the window's scale changes.
bool system_pointer(const Image* img, bool shown) {
    if (!g_cursor_allowed || !img || !window_active() || !sdl_events_up()) return false;
    float scale = window_letterbox().scale;
    if (img != g_cursor_img || scale != g_cursor_scale) {
        if (g_cursor) SDL_FreeCursor(g_cursor);
        g_cursor = make_cursor(img, scale);
        g_cursor_img = img;
        g_cursor_scale = scale;
        if (g_cursor) SDL_SetCursor(g_cursor);
    }
    if (!g_cursor) return false;
    if ((int)shown != g_cursor_shown) shown ? show_pointer() : hide_pointer();
    return true;
}

// Called by free_image: a cursor made from a freed image is let go.
void forget_pointer_image(const Image* img) {
    if (img != g_cursor_img) return;
    if (g_cursor) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(g_cursor);
    }
    g_cursor = nullptr;
    g_cursor_img = nullptr;
    if (g_cursor_shown != 0) hide_pointer();
}

void move_pointer(int32_t x, int32_t y) {
    g_mouse_x = x;
    g_mouse_y = y;
    if (!g_scripting) window_warp_pointer(x, y);
}

// ---- the timer -------------------------------------------------------------------------
void start_timer(int32_t hz) {
    stop_timer();
    g_ticks_held = false;
    if (hz <= 0) return;
    g_tick_period = std::chrono::nanoseconds(1000000000LL / hz);
    g_next_tick = steady::now() + g_tick_period;
}

// A tick that fell due before the stop still waits in the queue, as it would had a thread
// posted it on time.
void stop_timer() {
    post_due_tick();
    g_tick_period = steady::duration::zero();
}

static void set_ticks_held(bool held) {
    if (held == g_ticks_held) return;
    g_ticks_held = held;
    if (!held) g_next_tick = steady::now() + g_tick_period;
}

void hold_ticks(bool held) {
    if (g_tick_hold_allowed) set_ticks_held(held);
}

bool ticks_held() { return g_ticks_held; }

void allow_tick_hold(bool allowed) {
    g_tick_hold_allowed = allowed;
    if (!allowed) set_ticks_held(false);
}

int32_t ticks_dropped() { return g_ticks_dropped; }

// ---- clock -----------------------------------------------------------------------------
uint32_t millisecs() {
    auto d = std::chrono::steady_clock::now() - g_clock_start;
    return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

void delay_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Slices of at most 50 ms, so that a long pause still ends soon after a quit.
void delay_unless_quit(uint32_t ms) {
    uint32_t t0 = millisecs();
    for (uint32_t gone = 0; gone < ms && !quit_requested(); gone = millisecs() - t0)
        delay_ms(std::min<uint32_t>(ms - gone, 50));
}

// ---- random numbers --------------------------------------------------------------------
// PCG32 (XSH RR): small, fast, and the same sequence for a seed on every machine.
static uint32_t rng_next() {
    uint64_t old = g_rng_state;
    g_rng_state = old * 6364136223846793005ULL + g_rng_inc;
    uint32_t xorshifted = (uint32_t)(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = (uint32_t)(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

// The system's entropy when it can be read, mixed with the wall clock in case it cannot.
uint32_t entropy_seed() {
    uint32_t seed = 0;
    try {
        std::random_device rd;
        seed = rd();
    } catch (...) {
    }
    uint64_t now = (uint64_t)std::chrono::system_clock::now().time_since_epoch().count();
    return seed ^ (uint32_t)now ^ (uint32_t)(now >> 32);
}

void seed_rnd(uint32_t seed) {
    g_rng_state = 0;
    g_rng_inc = 0xda3e39cb94b95bdbULL | 1u;
    rng_next();
    g_rng_state += seed;
    rng_next();
}

// Rejection sampling: draws below 2^32 mod span would favour the low values.
int32_t rnd_int(int32_t lo, int32_t hi) {
    if (lo > hi) std::swap(lo, hi);
    uint64_t span = (uint64_t)((int64_t)hi - (int64_t)lo) + 1;
    if (span > 0xFFFFFFFFull) return (int32_t)((int64_t)lo + rng_next());
    uint32_t threshold = (uint32_t)((0x100000000ull - span) % span);
    uint32_t r;
    do r = rng_next(); while (r < threshold);
    return (int32_t)((int64_t)lo + (int64_t)(r % span));
}

double rnd_double() {
    uint64_t hi = rng_next() >> 5, lo = rng_next() >> 6;   // 27 + 26 = 53 bits
    return (double)((hi << 26) | lo) / 9007199254740992.0;
}
