#include "saves/reload.h"
void reload() {}
