// SPDX-License-Identifier: GPL-3.0-or-later
// saves/state.h — what the saved games remember between passes: the table as it was last
// saved or loaded (so that leaving a puzzle saves it only when something changed), and
// the time played on the puzzle on the table. saves_reset puts a fresh record back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"

struct saves_state {
    // The saved-game lines of the table when it was last saved, loaded or started; written
    // by mark_unchanged, read by changed_since_save. Leaving saves only when the table's
    // lines differ from these, and never while gleave_saves is 0 (the title puzzle).
    std::vector<std::string> gsaved_lines;
    int32_t gleave_saves = 0;
    int32_t gleaving = 0;          // a save on the way out: failures are kept, not waited on
    std::string gleave_failure;    // the first failure of that save, "" = none

    // The time played on this puzzle, in milliseconds: kept in NAME.time beside its saved
    // game. Raised by note_activity, set by the starts of a puzzle.
    int64_t gplayed_ms = 0;
    uint32_t glast_act_ms = 0;     // the clock at the player's last act on the table
    int32_t gacted = 0;            // glast_act_ms holds an act; 0 after a pause off the table
    uint32_t (*gplay_clock)() = millisecs;   // the clock of the time played (tests put in their own)

    bool operator==(const saves_state&) const = default;
};
extern saves_state gsaves;

void saves_reset();
