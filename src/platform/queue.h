// SPDX-License-Identifier: GPL-3.0-or-later
// queue.h — the system's event queue: what SDL, the due tick and other threads post, held
// under the coalescing rule until a wait takes it. Internal to the platform layer.
//
// At most one EV_TIMER, EV_QUIT and EV_KEY_REPEAT and at most one EV_MOUSE_MOVE wait at a
// time: a tick that finds one waiting is dropped; a move replaces the waiting one and goes
// to the back, so it follows any click before it.
#pragma once
#include <chrono>
#include <functional>

#include "platform/input.h"

// Where the main thread sleeps: a post from another thread must wake it there (the
// eventfd for the X connection, an SDL event inside SDL's own wait).
enum Sleep { AWAKE, SLEEP_ON_FD, SLEEP_IN_SDL };

bool take_queued(Event* ev);                        // the front event, if any
void put_back_queued(const Event& ev);              // back at the front
bool queued_any(bool (*match)(const Event&));       // some waiting event matches
void drop_queued(bool (*match)(const Event&));      // every waiting event that matches goes
// Whether the queue still has nothing; if so, the sleep about to start is noted, so a
// post from now on wakes it there.
bool note_sleep(Sleep where);
void note_awake();
// Sleeps on the queue itself (no SDL video) until it grows or `limit` has passed.
void wait_on_queue(std::chrono::steady_clock::duration limit);
// The eventfd that wakes a wait on the X connection, made at the first call; -1 when
// the system gives none.
int wake_fd();

// Quit signals (SIGTERM, SIGINT, SIGHUP) become a quit event that wakes any wait. Called
// once SDL's video is up, in place of SDL's own handlers.
void catch_quit_signals();
// Posts the quit a signal asked for, once.
void post_signalled_quit();

void queue_reset();
