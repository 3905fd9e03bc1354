// SPDX-License-Identifier: GPL-3.0-or-later
// picture_files.h — picture files written by the tests: JPEG bytes of a pixel map, and a
// camera's orientation tag put into them.
#pragma once
#include <jpeglib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx.h"

// The JPEG file of pm at quality 95.
inline std::string jpeg_bytes(const PixelMap* pm) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = pm->w;
    cinfo.image_height = pm->h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row((size_t)pm->w * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = &pm->rgba[(size_t)cinfo.next_scanline * pm->w * 4];
        for (int32_t x = 0; x < pm->w; x++)
            for (int32_t ch = 0; ch < 3; ch++) row[(size_t)x * 3 + ch] = src[x * 4 + ch];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes((const char*)mem, size);
    free(mem);
    return bytes;
}

// An Exif block holding one orientation entry, in either byte order.
inline std::string exif_block(int32_t orientation, bool big_endian) {
    auto u16 = [&](uint32_t v) {
        return big_endian ? std::string{(char)(v >> 8), (char)v} : std::string{(char)v, (char)(v >> 8)};
    };
    auto u32 = [&](uint32_t v) { return big_endian ? u16(v >> 16) + u16(v) : u16(v) + u16(v >> 16); };
    std::string tiff = std::string(big_endian ? "MM" : "II") + u16(42) + u32(8);
    tiff += u16(1) + u16(0x0112) + u16(3) + u32(1) + u16((uint32_t)orientation) + u16(0) + u32(0);
    return std::string("Exif\0\0", 6) + tiff;
}

// The JPEG with an APP1 segment right after its start marker.
inline std::string with_app1(const std::string& jpeg, const std::string& payload) {
    size_t len = payload.size() + 2;
    std::string seg = std::string("\xFF\xE1", 2) + (char)(len >> 8) + (char)(len & 0xFF) + payload;
    return jpeg.substr(0, 2) + seg + jpeg.substr(2);
}

// Four flat quadrants of the colours c (0xRRGGBB): top-left, top-right, bottom-left,
// bottom-right; which way up a picture was cut shows at once.
inline PixelMap* quadrants(int32_t w, int32_t h, const std::array<uint32_t, 4>& c) {
    PixelMap* pm = create_pixmap(w, h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) write_pixel(pm, x, y, 0xFF000000u | c[(y >= h / 2) * 2 + (x >= w / 2)]);
    return pm;
}
