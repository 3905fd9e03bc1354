// saves/reload.h — restarting the puzzle on the table from a fresh scatter.
#pragma once

void reload();   // please wait, music off, reset, a new scatter, the boxes emptied
