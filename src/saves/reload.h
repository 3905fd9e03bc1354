// saves/reload.h — restarting the puzzle on the table from a fresh scatter.
#pragma once

// Please wait, the music off, reset, every piece scattered loose and shown, the five
// boxes empty.
void reload();
