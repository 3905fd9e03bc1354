#include "anim/flash.h"
void flash(const std::string& text) {}
int32_t flash1(char c, int32_t x, int32_t y) { return 0; }
