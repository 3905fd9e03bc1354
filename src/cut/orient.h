// SPDX-License-Identifier: GPL-3.0-or-later
// cut/orient.h — a camera's orientation tag: which way up a JPEG's pixels are meant to be seen.
//
// Cameras store the sensor's pixels as they come and write the way to turn them into the
// Exif block of the file's APP1 segment (tag 0x0112, values 1 to 8). The cutter's JPEG
// reader turns every picture upright by it, so a photo taken upright gives upright pieces.
#pragma once
#include <cstddef>
#include <cstdint>

struct PixelMap;

// The orientation tag of an APP1 segment's bytes (from "Exif\0\0" on); 1 (as stored) when
// the segment is not Exif, holds no tag, is damaged or ends early, or the value is not 1..8.
// Reads only inside data[0, size).
int32_t exif_orientation(const uint8_t* data, size_t size);

// Turns pm upright by an orientation tag in place: 2 mirrored, 3 half turn, 4 flipped,
// 5 transposed, 6 quarter turn clockwise, 7 transverse, 8 quarter turn anticlockwise.
// Tags 5 to 8 swap the width and the height; 1 and unknown values change nothing.
void orient_upright(PixelMap* pm, int32_t orientation);
