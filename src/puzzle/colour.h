// SPDX-License-Identifier: GPL-3.0-or-later
// puzzle/colour.h — the colour measures of one piece, used to sort pieces by colour.
//
// Only coloured pixels take part: a pixel counts when its red, green or blue is not 0;
// alpha plays no part, so the transparent black around a piece is left out while a
// transparent pixel with some colour still counts.
//
// Results, written into one piece record:
//   r, g, b      the upper-middle value (position k / 2 of the sorted values, k the count
//                of coloured pixels) of each channel, taken separately
//   intensity    sqrt(r² + g² + b²), truncated: 0..441
//   complexity   the mean of the three channels' standard deviations about their
//                truncated integer means, in single precision (green + red + blue) / 3
// A piece without any coloured pixel gets 0 everywhere.
#pragma once
#include <cstdint>
#include <string>

struct PixelMap;

// Analyses the picture file at path into piece n (1..300). An unreadable file leaves the
// record untouched. Used where only the file is at hand.
void do_colour(int32_t n, const std::string& path);
// The same on pixels already decoded; the loader uses it so that each piece file is
// decoded once for both the image and the colours.
void do_colour_pixels(int32_t n, const PixelMap* pm);
// The same into any piece record: the loader measures into records of its own first, so
// that a puzzle that cannot be loaded whole changes nothing.
struct piece_type;
void measure_colour(const PixelMap* pm, piece_type* p);
