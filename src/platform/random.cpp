// SPDX-License-Identifier: GPL-3.0-or-later
// random.cpp — PCG32 (XSH RR): small, fast, and the same sequence for a seed on every
// machine.
#include "platform/random.h"

#include <chrono>
#include <random>
#include <utility>

struct random_state {
    uint64_t state = 0x853c49e6748fea9bULL;     // seed_rnd, and every draw
    uint64_t inc = 0xda3e39cb94b95bdbULL;       // seed_rnd
};
static random_state grandom;

static uint32_t pcg_next() {
    uint64_t old = grandom.state;
    grandom.state = old * 6364136223846793005ULL + grandom.inc;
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
    grandom.state = 0;
    grandom.inc = 0xda3e39cb94b95bdbULL | 1u;
    pcg_next();
    grandom.state += seed;
    pcg_next();
}

// Rejection sampling: draws below 2^32 mod span would favour the low values.
int32_t rnd_int(int32_t lo, int32_t hi) {
    if (lo > hi) std::swap(lo, hi);
    uint64_t span = (uint64_t)((int64_t)hi - (int64_t)lo) + 1;
    if (span > 0xFFFFFFFFull) return (int32_t)((int64_t)lo + pcg_next());
    uint32_t threshold = (uint32_t)((0x100000000ull - span) % span);
    uint32_t r;
    do r = pcg_next(); while (r < threshold);
    return (int32_t)((int64_t)lo + (int64_t)(r % span));
}

double rnd_double() {
    uint64_t hi = pcg_next() >> 5, lo = pcg_next() >> 6;   // 27 + 26 = 53 bits
    return (double)((hi << 26) | lo) / 9007199254740992.0;
}

void random_reset() { grandom = random_state{}; }
