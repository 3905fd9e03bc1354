// anim/anim.h — the fly-together: every piece glides in a straight line from where it
// lies to its home, one step per pass of the main loop, and the puzzle ends solved.
// Started by title (the start-up run), by wow (the 7-7-7 command, the completion replay).
#pragma once
#include <cstdint>

// One flying piece.
struct piece_anim_type {
    float x1 = 0, y1 = 0;   // where it is now
    float x2 = 0, y2 = 0;   // its home
    float dx = 0, dy = 0;   // movement per step
    int32_t anim = 0;       // 1 while flying, 0 once home
};

constexpr int32_t ANIM_SLOTS = 301;                // indexed by piece number, slot 0 unused
extern piece_anim_type* gpce_anim[ANIM_SLOTS];     // created together on anim's first call
// ganim_state (1 set up, 2 flying, 3 place, 4 done) lives with the loop in app/app.h;
// wow and title set it to 1, anim moves it on.
extern const int32_t ganim_k;       // flight steps, 200
extern const int32_t ganim_delay;   // length of the pause window, ms
extern uint32_t ganim_ms;           // set-up time + ganim_delay; set by anim's set-up
extern uint32_t (*ganim_clock)();   // the flight's millisecond clock (tests fix it)
extern int32_t ganim_int;           // the run was cut short by a click; set by anim

void anim();            // the state "anim": one step of the run per call
void start_message();   // the start hint over the table, while it is due
void anim_reset();
