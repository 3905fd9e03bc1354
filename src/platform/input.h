// SPDX-License-Identifier: GPL-3.0-or-later
// input.h — what the game reads of the player and of time: the event queue and the
// pointer position (events.h), the system pointer (pointer.h), the clock and the timer
// (clock.h) and random numbers (random.h). Each part has its own file and state record.
#pragma once
#include <functional>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/pointer.h"
#include "platform/random.h"
