// SPDX-License-Identifier: GPL-3.0-or-later
// events.h — the event queue the game waits on, and the pointer position as the events
// tell it.
//
// Events come from SDL when a display is open, or from a script that a test installs.
// Timer ticks and pointer moves are coalesced: at most one of each waits in the queue,
// so a loop that draws one frame per event never falls behind. Moves that arrive between
// two takes are one move, to the last position. A new kind of event is one line in
// EventKind, and (from the system) one case in events.cpp's translate.
#pragma once
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>

enum EventKind : int32_t {
    EV_NONE = 0,
    EV_KEY_DOWN,        // data = virtual key code; the first event of a press only
    EV_KEY_UP,          // data = virtual key code
    EV_KEY_REPEAT,      // data = virtual key code; the auto-repeat of a held key, a kind of its own
    EV_MOUSE_DOWN,      // data = button: 1 left, 2 right, 3 middle
    EV_MOUSE_MOVE,      // x, y = new pointer position in game pixels
    EV_TIMER,           // one tick of the 50 Hz timer
    EV_QUIT,            // terminate request (window closed, quit command)
    EV_MOUSE_UP,        // data = button, as EV_MOUSE_DOWN; x, y = where it was released
    EV_DROP,            // a file dropped on the window, or given to the game to open: text = its path
};

struct Event {
    EventKind kind = EV_NONE;
    int32_t data = 0;
    int32_t x = 0, y = 0;
    std::string text;   // EV_DROP's path; "" for every other kind
    // Event{kind, data, x, y} as the tests' scripts write them, the path last when there is one.
    Event(EventKind k = EV_NONE, int32_t d = 0, int32_t px = 0, int32_t py = 0, std::string t = "")
        : kind(k), data(d), x(px), y(py), text(std::move(t)) {}
};

// Virtual key codes the game uses.
enum : int32_t {
    KEY_ESCAPE = 27, KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39, KEY_DOWN = 40,
    KEY_F1 = 112, KEY_F2 = 113, KEY_LCONTROL = 162, KEY_RCONTROL = 163, KEY_EQUALS = 187,
    KEY_CAPITAL = 20, KEY_LMENU = 164, KEY_RMENU = 165, KEY_NUMPAD0 = 96,
    KEY_OTHER = 255,    // any key the scheme has no code for: it reaches the game, matching no command
};

Event wait_event();                 // blocks until the next event
bool poll_event(Event* ev);         // the next event if one waits
bool terminate_pending();           // a quit request is waiting in the queue
bool quit_requested();              // a quit has come (a window close or a quit signal included),
                                    // left in the queue; a dry script is none
void flush_keys();                  // forget pending key presses
int32_t wait_key();                 // flush_keys, then wait for a new key press; returns its code
                                    // and leaves the press in the queue (0 and the quit on a quit)
bool control_held();                // a Control key is down, as far as the events passed so far tell;
                                    // a release counts here whichever wait took it
int32_t mouse_x();                  // pointer position in game pixels, from the top of the display
int32_t mouse_y();
// How many times the pointer position has been read (mouse_x, mouse_y): the loop asks
// whether drawing a frame read it, and so whether a pointer move alone can change it.
uint32_t pointer_reads();
void move_pointer(int32_t x, int32_t y);
// Queues an event on the system side, under the coalescing rule. The timer's ticks and
// the translated SDL events come this way; tests use it to feed the queue without a display.
void post_event(const Event& ev);
void delay_unless_quit(uint32_t ms);   // as delay_ms, but ends early once quit_requested()

// A scripted event source for tests: events are taken from the front of the queue.
// When the script runs dry, wait_event() returns EV_QUIT.
void script_events(const std::deque<Event>& events);
void script_push(const Event& ev);
size_t script_pending();            // events still waiting in the script
void script_end();                  // back to the real event source
bool scripting();
int32_t ticks_dropped();            // the script's ticks dropped so far while held

// "End the program": thrown by end_program(), caught by main() (and by tests), so that
// the game's loop can be run to its end inside a test.
struct ProgramEnd : std::runtime_error {
    ProgramEnd() : std::runtime_error("program end") {}
};
[[noreturn]] void end_program();

void events_reset();                // the real event source, nothing held, the pointer at 0, 0
