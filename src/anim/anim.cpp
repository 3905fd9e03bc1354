// SPDX-License-Identifier: GPL-3.0-or-later
// anim/anim.cpp — the fly-together and the start hint.
//
// A run goes 1 set up -> 2 flying -> 3 place -> 4 done, one call of anim per pass of the
// main loop; the loop reads ganim_state 4 and moves on. A pending click turns any call
// into the place step, so the player can skip the flight.
#include "anim/anim.h"

#include <cmath>

#include "platform/input.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/saves.h"
#include "shell/flow.h"
#include "shell/screen.h"
#include "shell/sound.h"
#include "shell/state.h"

// Every piece starts from where it lies, upright, towards its home.
static void anim_set_up() {
    for (int32_t i = 1; i <= gpuzzle.gtot; i++) {
        const piece_type& p = gpuzzle.gpiece[i];
        piece_anim_type& f = *ganim.gpce_anim[i];
        turn_piece(i, 0);
        f.anim = 1;
        f.x1 = (float)p.x;
        f.y1 = (float)p.y;
        f.x2 = (float)p.x0;
        f.y2 = (float)p.y0;
        f.dx = (f.x2 - f.x1) / (float)ganim_k;
        f.dy = (f.y2 - f.y1) / (float)ganim_k;
    }
    ganim.ganim_ms = ganim.ganim_clock() + (uint32_t)ganim_delay;
    ganim.ganim_int = 0;
    ganim.ganim_state = 2;
}

// One step of every piece still on its way. A piece arriving in this step still counts
// as moving, so the place step follows one pass after the last arrival.
static void anim_fly() {
    uint32_t now = ganim.ganim_clock();
    // The one pause, between one and two delays after set-up: ganim_ms never moves.
    if (ganim.ganim_ms <= now && now - ganim.ganim_ms <= (uint32_t)ganim_delay) return;
    bool moving = false;
    for (int32_t i = 1; i <= gpuzzle.gtot; i++) {
        piece_anim_type& f = *ganim.gpce_anim[i];
        if (f.anim != 1) continue;
        moving = true;
        f.x1 += f.dx;
        f.y1 += f.dy;
        place_piece(i, (int32_t)f.x1, (int32_t)f.y1);
        if (std::fabs(f.x1 - f.x2) < 1.0f && std::fabs(f.y1 - f.y2) < 1.0f) {
            f.anim = 0;
            place_piece(i, (int32_t)f.x2, (int32_t)f.y2);
        }
    }
    if (!moving) ganim.ganim_state = 3;
}

// Every piece exactly home, upright, in the one group: the puzzle is solved.
static void anim_place() {
    solve();
    ganim.ganim_state = 4;
}

// The state "anim", once per pass; the loop draws the table after it.
void anim() {
    if (ganim.gpce_anim[1] == nullptr)
        for (int32_t i = 1; i < ANIM_SLOTS; i++) ganim.gpce_anim[i] = new piece_anim_type();

    if (gloop.gleft_click != 0) {   // the click cuts the run short and is used up here
        ganim.ganim_state = 3;
        take_left_click();
        music_stop();
        ganim.ganim_int = 1;
    }
    switch (ganim.ganim_state) {
    case 1: anim_set_up(); break;
    case 2: anim_fly(); break;
    case 3: anim_place(); break;
    default: break;
    }
}

void wow() {
    all();
    go_to_state("anim");
    ganim.ganim_state = 1;
}

void title() {
    if (gpuzzle.gname.empty()) load_quill();
    mark_not_saved();
    all();
    go_to_state("anim");
    ganim.ganim_state = 1;
    // The saved game's puzzle is read while the start animation plays, so = and Y find
    // it ready.
    std::string back = working_on_puzzle();
    if (!back.empty()) read_ahead(back);
    back = back.empty() ? "" : puzzle_title(back);
    show_start_hint(back.empty() ? "" : "press = to go back to " + back,
                    gshell.gfirst_run != 0 ? "click a piece to pick it up, click again to drop it, right-click to turn it" : "");
}
