// anim/flash.h — the celebration text written in sparks over the finished picture.
#pragma once
#include <cstdint>
#include <string>

void flash(const std::string& text);
int32_t flash1(char c, int32_t x, int32_t y);
