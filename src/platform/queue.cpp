// SPDX-License-Identifier: GPL-3.0-or-later
// queue.cpp — the system's event queue, shared with other threads, and the quit signals
// that post to it.
#include "platform/queue.h"

#include <SDL2/SDL.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>

// ---- the record -----------------------------------------------------------------------
// A lock and its signal are the means of sharing the queue between threads, not part of
// what a fresh record replaces: assigning a record leaves them as they are.
struct QueueLock {
    std::mutex m;
    std::condition_variable grown;              // signalled when the queue grows
    QueueLock() = default;
    QueueLock(const QueueLock&) {}
    QueueLock& operator=(const QueueLock&) { return *this; }
};

struct queue_state {
    QueueLock lock;                             // guards queue and sleep (other threads post)
    std::deque<Event> queue;                    // the system source, coalesced; post_event
    Sleep sleep = AWAKE;                        // where the main thread sleeps; note_sleep, note_awake
    int wake_fd = -1;                           // eventfd that wakes a wait on the X connection;
                                                // made by wake_fd() or catch_quit_signals
    volatile sig_atomic_t quit_signalled = 0;   // set by the signal handler, cleared by post_signalled_quit
};
static queue_state gqueue;

// ---- posting ---------------------------------------------------------------------------
// Adds an event under the coalescing rule. Called by the SDL drain, the due tick and
// any thread that feeds the game events.
void post_event(const Event& ev) {
    Sleep sleeping = AWAKE;
    {
        std::lock_guard<std::mutex> lock(gqueue.lock.m);
        if (ev.kind == EV_TIMER || ev.kind == EV_QUIT || ev.kind == EV_KEY_REPEAT) {
            for (const Event& q : gqueue.queue)
                if (q.kind == ev.kind) return;        // one of these waiting says it all
        } else if (ev.kind == EV_MOUSE_MOVE) {
            auto old = std::find_if(gqueue.queue.begin(), gqueue.queue.end(),
                                    [](const Event& q) { return q.kind == EV_MOUSE_MOVE; });
            if (old != gqueue.queue.end()) gqueue.queue.erase(old);
        }
        gqueue.queue.push_back(ev);
        sleeping = gqueue.sleep;
    }
    gqueue.lock.grown.notify_all();
    if (sleeping != AWAKE) {
        uint64_t one = 1;
        if (sleeping == SLEEP_ON_FD && write(gqueue.wake_fd, &one, sizeof one) == (ssize_t)sizeof one) return;
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
    }
}

// ---- taking ----------------------------------------------------------------------------
bool take_queued(Event* ev) {
    std::lock_guard<std::mutex> lock(gqueue.lock.m);
    if (gqueue.queue.empty()) return false;
    *ev = gqueue.queue.front();
    gqueue.queue.pop_front();
    return true;
}

void put_back_queued(const Event& ev) {
    std::lock_guard<std::mutex> lock(gqueue.lock.m);
    gqueue.queue.push_front(ev);
}

bool queued_any(bool (*match)(const Event&)) {
    std::lock_guard<std::mutex> lock(gqueue.lock.m);
    return std::any_of(gqueue.queue.begin(), gqueue.queue.end(), match);
}

void drop_queued(bool (*match)(const Event&)) {
    std::lock_guard<std::mutex> lock(gqueue.lock.m);
    std::erase_if(gqueue.queue, match);
}

// ---- sleeping --------------------------------------------------------------------------
bool note_sleep(Sleep where) {
    std::lock_guard<std::mutex> lock(gqueue.lock.m);
    if (!gqueue.queue.empty()) return false;
    gqueue.sleep = where;
    return true;
}

void note_awake() {
    std::lock_guard<std::mutex> lock(gqueue.lock.m);
    gqueue.sleep = AWAKE;                         // before translating: no wake-up for our own post
}

void wait_on_queue(std::chrono::steady_clock::duration limit) {
    std::unique_lock<std::mutex> lock(gqueue.lock.m);
    gqueue.lock.grown.wait_for(lock, limit, [] { return !gqueue.queue.empty(); });
}

int wake_fd() {
    if (gqueue.wake_fd < 0) gqueue.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return gqueue.wake_fd;
}

// ---- quit signals ----------------------------------------------------------------------
// SIGTERM, SIGINT and SIGHUP become a quit event. SDL's own handlers turn them into one
// only when SDL next reads the window system, which a wait sleeping on the X connection
// may not do for as long as nothing comes from X (an error message waiting for a key sat
// there for good). Ours wakes the wait at once, and every wait looks at the flag before
// it sleeps, so a quit is seen within one sleep of at most 100 ms in any case.
static void on_quit_signal(int) {
    gqueue.quit_signalled = 1;
    uint64_t one = 1;
    if (gqueue.wake_fd >= 0 && write(gqueue.wake_fd, &one, sizeof one) < 0) {
        // not woken: the flag is still seen when the wait's sleep runs out
    }
}

void catch_quit_signals() {
    wake_fd();
    struct sigaction sa = {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void post_signalled_quit() {
    if (gqueue.quit_signalled == 0) return;
    gqueue.quit_signalled = 0;
    Event quit;
    quit.kind = EV_QUIT;
    post_event(quit);
}

// The wake-up's eventfd goes with the record; the next wait makes a new one.
void queue_reset() {
    std::lock_guard<std::mutex> lock(gqueue.lock.m);
    if (gqueue.wake_fd >= 0) ::close(gqueue.wake_fd);
    gqueue = queue_state{};
}
