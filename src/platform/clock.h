// SPDX-License-Identifier: GPL-3.0-or-later
// clock.h — the millisecond clock, sleeping, and the 50 Hz timer.
//
// The timer is a deadline kept by the waiting code (events.cpp), not a thread: the main
// thread sleeps no longer than until the next tick and posts the tick itself when it
// falls due. While the loop holds the ticks there is no deadline at all.
#pragma once
#include <chrono>
#include <cstdint>

void start_timer(int32_t hz);       // posts EV_TIMER at this rate (coalesced)
void stop_timer();
// While the ticks are held the timer posts none, and a wait sleeps until the next input
// or window event (or another thread's post) with no deadline at all. The loop holds
// them when it knows a pass without an event would change nothing. Letting go brings
// them back at once, the next tick one period later. A script's ticks are dropped while
// held, as the timer would not have sent them.
void hold_ticks(bool held);
bool ticks_held();
void allow_tick_hold(bool allowed); // tests compare games played with and without the hold
uint32_t millisecs();               // milliseconds since the platform started
void delay_ms(uint32_t ms);

// ---- for the waiting code (internal to the platform layer) -------------------------------
// Posts the tick that has fallen due, if any.
void post_due_tick();
bool tick_due();                    // a tick has fallen due and is not yet posted
// How long a wait may sleep: until the next tick, at most `longest`.
std::chrono::steady_clock::duration sleep_limit(std::chrono::steady_clock::duration longest);
// A script starts with the ticks let go, leaving the timer's deadline as it was.
void clear_tick_hold();
void clock_reset();
