// SPDX-License-Identifier: GPL-3.0-or-later
// cut/orient.cpp — the Exif orientation tag and turning a picture upright by it.
#include "cut/orient.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/gfx.h"

namespace {

// The TIFF block inside the segment, read in its own byte order; every read is checked
// against the block's end, so no offset in a damaged file reaches outside it.
struct Tiff {
    const uint8_t* p = nullptr;
    size_t size = 0;
    bool big_endian = false;

    bool u16(size_t at, uint32_t* v) const {
        if (at > size || size - at < 2) return false;
        *v = big_endian ? (uint32_t)(p[at] << 8 | p[at + 1]) : (uint32_t)(p[at + 1] << 8 | p[at]);
        return true;
    }
    bool u32(size_t at, uint32_t* v) const {
        uint32_t hi, lo;
        if (!u16(at, big_endian ? &hi : &lo) || !u16(at + 2, big_endian ? &lo : &hi)) return false;
        *v = hi << 16 | lo;
        return true;
    }
};

const uint32_t TAG_ORIENTATION = 0x0112;
const uint32_t TYPE_SHORT = 3;

}  // namespace

int32_t exif_orientation(const uint8_t* data, size_t size) {
    static const uint8_t EXIF[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (!data || size < sizeof EXIF + 8 || std::memcmp(data, EXIF, sizeof EXIF) != 0) return 1;
    Tiff t{data + sizeof EXIF, size - sizeof EXIF, false};
    if (t.p[0] == 'M' && t.p[1] == 'M') t.big_endian = true;
    else if (!(t.p[0] == 'I' && t.p[1] == 'I')) return 1;
    uint32_t magic, ifd, count;
    if (!t.u16(2, &magic) || magic != 42 || !t.u32(4, &ifd) || !t.u16(ifd, &count)) return 1;
    // The first folder of tags (the picture's own); an entry is 12 bytes, and the count
    // cannot claim more entries than the block holds.
    for (uint32_t i = 0; i < count; i++) {
        size_t at = (size_t)ifd + 2 + (size_t)i * 12;
        uint32_t tag, type, n, value;
        if (!t.u16(at, &tag) || !t.u16(at + 2, &type) || !t.u32(at + 4, &n) || !t.u16(at + 8, &value)) return 1;
        if (tag != TAG_ORIENTATION) continue;
        if (type != TYPE_SHORT || n != 1 || value < 1 || value > 8) return 1;
        return (int32_t)value;
    }
    return 1;
}

// For each pixel (x, y) of the upright picture, the stored pixel it shows: tags 5 to 8
// give an upright picture h wide and w high.
void orient_upright(PixelMap* pm, int32_t orientation) {
    if (!pm || orientation < 2 || orientation > 8) return;
    int32_t w = pm->w, h = pm->h;
    bool swap = orientation >= 5;
    int32_t ow = swap ? h : w, oh = swap ? w : h;
    std::vector<uint8_t> out(pm->rgba.size());
    for (int32_t y = 0; y < oh; y++) {
        for (int32_t x = 0; x < ow; x++) {
            int32_t sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; sy = y; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sx = x; sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                case 8: sx = w - 1 - y; sy = x; break;
            }
            std::memcpy(&out[((size_t)y * ow + x) * 4], &pm->rgba[((size_t)sy * w + sx) * 4], 4);
        }
    }
    pm->rgba = std::move(out);
    pm->w = ow;
    pm->h = oh;
}
