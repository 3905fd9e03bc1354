// SPDX-License-Identifier: GPL-3.0-or-later
// events.cpp — the events the game waits on, from SDL or from a test's script.
//
// Sections: the record; key and button tables; SDL translation; waiting; the public
// event calls; the script source; the pointer position.
//
// Events reach the game from one of two sources. The system source drains SDL into the
// queue (queue.cpp), where the coalescing rule holds. The script source, installed by
// tests, hands out its events exactly as given and answers EV_QUIT once it runs dry.
//
// The main thread sleeps on the X connection (in SDL_WaitEventTimeout for other video
// drivers, on the queue's condition variable without SDL video) no longer than until the
// timer's next tick (clock.cpp), and posts the tick itself when it falls due. A tick so
// costs no wake-up through the window system, which a thread posting to SDL would.
#include "platform/events.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "platform/x11_wait.h"

// ---- the record ------------------------------------------------------------------------
struct events_state {
    std::deque<Event> script;                   // the script source; script_events, script_push, the takes
    bool scripting = false;                     // script_events, script_end
    int32_t mouse_x = 0, mouse_y = 0;           // written when a move (or real click) is delivered, and by move_pointer
    uint32_t control_down = 0;                  // bit 0 left, bit 1 right Control; note_control
    int32_t ticks_dropped = 0;                  // script ticks dropped while held
    uint32_t pointer_reads = 0;                 // counted by mouse_x and mouse_y
};
static events_state gevents;

// ---- key and button tables -------------------------------------------------------------
// SDL keys that are not letters or digits, with the virtual code the game knows them by.
// Every other key still reaches the game, as KEY_OTHER: a key without a command closes
// a question, clears the message and breaks a count like any other.
namespace {
struct KeyName { SDL_Keycode sdl; int32_t code; };
}  // namespace
static const KeyName k_key_table[] = {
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
    for (const KeyName& kn : k_key_table)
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
    if (ev.kind == EV_KEY_DOWN) gevents.control_down |= bit;
    if (ev.kind == EV_KEY_UP) gevents.control_down &= ~bit;
}

static Event quit_event() {
    Event ev;
    ev.kind = EV_QUIT;
    return ev;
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
            // The window's pixels may be gone: the next frame is shown whole even if unchanged.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                window_resized(SDL_GetWindowFromID(e.window.windowID), e.window.data1, e.window.data2);
            // A pass comes for it even while the ticks are held.
            if (e.window.event != SDL_WINDOWEVENT_EXPOSED && e.window.event != SDL_WINDOWEVENT_SHOWN &&
                e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED && e.window.event != SDL_WINDOWEVENT_RESTORED)
                return;
            gfx_reshow();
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
// The sleep's limit in whole milliseconds, rounded up; -1 while the ticks are held: no limit.
static int sleep_ms(std::chrono::milliseconds longest) {
    if (ticks_held()) return -1;
    return (int)std::chrono::ceil<std::chrono::milliseconds>(sleep_limit(longest)).count();
}

static const int QUIT_LOOK_MS = 100;

// The wait sleeps on the X connection itself, which it looks at before it sleeps.
static bool waits_on_x() { return sdl_events_up() && x11_window(window_active()) && wake_fd() >= 0; }

// Sleeps until the queue may have grown or the next tick falls due: on the X connection
// when SDL draws through X11, in SDL for any other video driver, otherwise on the queue's
// condition variable. Says whether SDL still has to read the connection.
static Pump wait_for_more() {
    if (sdl_events_up()) {
        int ms = sleep_ms(std::chrono::milliseconds(50));
        X11Wait x = X11_NONE;
        if (waits_on_x()) {
            if (!note_sleep(SLEEP_ON_FD)) return NO_PUMP;
            x = x11_wait(window_active(), wake_fd(), ms);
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
    wait_on_queue(sleep_limit(std::chrono::milliseconds(QUIT_LOOK_MS)));
    return NO_PUMP;
}

// What the game sees of an event it takes: the pointer follows the moves handed out,
// and a real press or release carries the place it happened.
static Event deliver(const Event& ev) {
    bool from_system = !gevents.scripting;
    if (ev.kind == EV_MOUSE_MOVE || ((ev.kind == EV_MOUSE_DOWN || ev.kind == EV_MOUSE_UP) && from_system)) {
        gevents.mouse_x = ev.x;
        gevents.mouse_y = ev.y;
    }
    return ev;
}

// ---- the public event calls ------------------------------------------------------------
Event wait_event() {
    if (gevents.scripting) {
        while (ticks_held() && !gevents.script.empty() && gevents.script.front().kind == EV_TIMER) {
            gevents.script.pop_front();
            gevents.ticks_dropped++;
        }
        if (gevents.script.empty()) return quit_event();
        Event ev = gevents.script.front();
        gevents.script.pop_front();
        note_control(ev);
        return deliver(ev);
    }
    // Reading the connection costs a string of system calls even when it holds nothing
    // (four for SDL's pump here); a wait that is about to look at the connection anyway
    // reads it only when it has something. What SDL already holds is taken either way.
    // A tick already due is handed out without that wait, so the connection is looked at
    // first: else, while every pass takes a tick's time or more (slow frames, a slow
    // machine), each call would find a tick due and input would never be read.
    Pump pump = waits_on_x() ? NO_PUMP : PUMP;
    if (pump == NO_PUMP && tick_due() && x11_wait(window_active(), wake_fd(), 0) == X11_READABLE) pump = PUMP;
    for (;;) {
        drain_sdl(pump);
        post_due_tick();
        Event ev;
        if (take_queued(&ev)) return deliver(ev);
        pump = wait_for_more();
    }
}

bool poll_event(Event* ev) {
    if (gevents.scripting) {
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

static bool is_quit(const Event& e) { return e.kind == EV_QUIT; }

// A dry script counts as a quit request, so that loops waiting for something a test
// never sends still come to an end. What the window system sent since the last wait is
// left for the next wait_event, which reads it first thing: the check costs no system call.
bool terminate_pending() {
    if (gevents.scripting)
        return gevents.script.empty() || std::any_of(gevents.script.begin(), gevents.script.end(), is_quit);
    drain_sdl(NO_PUMP);
    return queued_any(is_quit);
}

// Unlike terminate_pending, a dry script is no request here: only a quit that has come.
// The window system is read, so a close of the window counts too.
bool quit_requested() {
    if (gevents.scripting) return std::any_of(gevents.script.begin(), gevents.script.end(), is_quit);
    drain_sdl();
    return queued_any(is_quit);
}

static bool is_key_event(const Event& e) {
    return e.kind == EV_KEY_DOWN || e.kind == EV_KEY_UP || e.kind == EV_KEY_REPEAT;
}

// A script is input still to come, not input already typed, so it keeps its keys.
void flush_keys() {
    if (gevents.scripting) return;
    drain_sdl();
    drop_queued(is_key_event);
}

// Puts an event taken by wait_key back at the front of its source.
static void put_back(const Event& ev) {
    if (gevents.scripting) {
        gevents.script.push_front(ev);
        return;
    }
    put_back_queued(ev);
}

// The press that ends the wait, or a quit that arrives meanwhile, is put back, so the
// game's loop still sees it as an ordinary event.
int32_t wait_key() {
    flush_keys();
    for (;;) {
        if (gevents.scripting && gevents.script.empty()) return 0;
        Event ev = wait_event();
        if (ev.kind != EV_KEY_DOWN && ev.kind != EV_QUIT) continue;
        put_back(ev);
        return ev.kind == EV_KEY_DOWN ? ev.data : 0;
    }
}

bool control_held() { return gevents.control_down != 0; }

// Slices of at most 50 ms, so that a long pause still ends soon after a quit.
void delay_unless_quit(uint32_t ms) {
    uint32_t t0 = millisecs();
    for (uint32_t gone = 0; gone < ms && !quit_requested(); gone = millisecs() - t0)
        delay_ms(std::min<uint32_t>(ms - gone, 50));
}

// ---- the script source -----------------------------------------------------------------
void script_events(const std::deque<Event>& events) {
    gevents.script = events;
    gevents.scripting = true;
    gfx_pace_frames(false);
    clear_tick_hold();
}

void script_push(const Event& ev) { gevents.script.push_back(ev); }

size_t script_pending() { return gevents.script.size(); }

void script_end() {
    gevents.script.clear();
    gevents.scripting = false;
    gfx_pace_frames(true);
}

bool scripting() { return gevents.scripting; }

int32_t ticks_dropped() { return gevents.ticks_dropped; }

[[noreturn]] void end_program() { throw ProgramEnd(); }

// ---- the pointer position --------------------------------------------------------------
int32_t mouse_x() {
    gevents.pointer_reads++;
    return gevents.mouse_x;
}

int32_t mouse_y() {
    gevents.pointer_reads++;
    return gevents.mouse_y;
}

uint32_t pointer_reads() { return gevents.pointer_reads; }

void move_pointer(int32_t x, int32_t y) {
    gevents.mouse_x = x;
    gevents.mouse_y = y;
    if (!gevents.scripting) window_warp_pointer(x, y);
}

void events_reset() { gevents = events_state{}; }
