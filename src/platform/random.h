// SPDX-License-Identifier: GPL-3.0-or-later
// random.h — random numbers: the same sequence for a seed on every machine.
#pragma once
#include <cstdint>

void seed_rnd(uint32_t seed);
uint32_t entropy_seed();            // differs from run to run: system entropy and the wall clock
int32_t rnd_int(int32_t lo, int32_t hi);   // uniform in [lo, hi], both included; lo > hi swaps
double rnd_double();                       // uniform in [0, 1)

void random_reset();                // the sequence of a program that seeded nothing
