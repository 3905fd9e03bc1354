// table/rotate.h — turning pieces a quarter turn, and the unrotate command (key U) that
// puts everything upright: the groups at once, then the loose pieces one per pass.
#pragma once
#include <cstdint>

// Stage of the unrotate command: 1 start (set by the key U), 2 straightening loose
// pieces one per pass, 3 finish, 4 done (the loop goes back to the table). Written by
// the key U and by unrotate.
extern int32_t gunrotate_state;
// During stage 2: the piece number from which the search for the next turned piece
// goes on. Written by unrotate only.
extern int32_t gunrotate_i;

void rotate_step();             // jigsaw, for a pending right click: a quarter turn clockwise
void unrotate_gp(int32_t g);    // group g upright about its middle piece
void unrotate_all_gps();        // every group in use, in the order of its lowest member
void unrotate();                // the state "unrotate", once per pass
void rotate_reset();            // the unrotate stage back to its start values
