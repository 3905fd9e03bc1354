// SPDX-License-Identifier: GPL-3.0-or-later
// clock.cpp — the millisecond clock and the timer's deadline.
#include "platform/clock.h"

#include <algorithm>
#include <thread>

#include "platform/queue.h"

using steady = std::chrono::steady_clock;

// The clock counts from the platform's start; it is no state a reset could put back.
static const steady::time_point k_clock_start = steady::now();

struct clock_state {
    steady::duration tick_period{};             // zero while the timer is stopped; start_timer, stop_timer
    steady::time_point next_tick{};             // when the next EV_TIMER falls due; post_due_tick
    bool ticks_held = false;                    // no ticks, no deadline; hold_ticks
    bool tick_hold_allowed = true;              // allow_tick_hold (tests)
};
static clock_state gclock;

// ---- the timer -------------------------------------------------------------------------
void start_timer(int32_t hz) {
    stop_timer();
    gclock.ticks_held = false;
    if (hz <= 0) return;
    gclock.tick_period = std::chrono::nanoseconds(1000000000LL / hz);
    gclock.next_tick = steady::now() + gclock.tick_period;
}

// A tick that fell due before the stop still waits in the queue, as it would had a thread
// posted it on time.
void stop_timer() {
    post_due_tick();
    gclock.tick_period = steady::duration::zero();
}

static void set_ticks_held(bool held) {
    if (held == gclock.ticks_held) return;
    gclock.ticks_held = held;
    if (!held) gclock.next_tick = steady::now() + gclock.tick_period;
}

void hold_ticks(bool held) {
    if (gclock.tick_hold_allowed) set_ticks_held(held);
}

bool ticks_held() { return gclock.ticks_held; }

void allow_tick_hold(bool allowed) {
    gclock.tick_hold_allowed = allowed;
    if (!allowed) set_ticks_held(false);
}

void clear_tick_hold() { gclock.ticks_held = false; }

// The deadlines are fixed so the rate does not drift; after a stall the count starts
// afresh from now rather than firing a burst (the queue would drop the burst anyway).
bool tick_due() {
    return gclock.tick_period != steady::duration::zero() && !gclock.ticks_held && steady::now() >= gclock.next_tick;
}

void post_due_tick() {
    if (!tick_due()) return;
    steady::time_point now = steady::now();
    Event tick;
    tick.kind = EV_TIMER;
    post_event(tick);
    gclock.next_tick += gclock.tick_period;
    if (gclock.next_tick <= now) gclock.next_tick = now + gclock.tick_period;
}

steady::duration sleep_limit(steady::duration longest) {
    if (gclock.tick_period == steady::duration::zero() || gclock.ticks_held) return longest;
    return std::clamp(gclock.next_tick - steady::now(), steady::duration::zero(), longest);
}

void clock_reset() { gclock = clock_state{}; }

// ---- clock -----------------------------------------------------------------------------
uint32_t millisecs() {
    auto d = steady::now() - k_clock_start;
    return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

void delay_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
