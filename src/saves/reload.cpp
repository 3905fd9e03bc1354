// saves/reload.cpp — restarting the puzzle on the table.
#include "saves/reload.h"

#include "boxes/boxes.h"
#include "browser/reset.h"
#include "puzzle/scatter.h"
#include "shell/screen.h"
#include "shell/sound.h"

// Called by the restart pop-up and by the very easy start. The puzzle is not loaded
// again and the saved game on disk is not touched.
void reload() {
    please_wait("please wait");
    music_stop();
    reset();
    shuffle();
    for (int32_t b = 1; b <= NUM_BOXES; b++) gboxes.gbox_pce_n[b] = 0;
}
