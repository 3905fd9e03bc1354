// SPDX-License-Identifier: GPL-3.0-or-later
// cut/jpeg.cpp — the cutter's picture reader: JPEG through libjpeg-turbo, PNG and BMP through
// the platform layer, chosen by the file's first bytes rather than its name.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#include "platform/gfx.h"
#include "cut/cutter.h"
#include "cut/orient.h"

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: we jump
// back into load_jpeg and give up on the file.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf escape;
};

void jpeg_fail(j_common_ptr cinfo) {
    JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
    longjmp(err->escape, 1);
}

// A warning (level -1) means the data is damaged or ends early: libjpeg would go on and
// fill the rest with grey, and the cutter would cut that. The file is refused instead.
// Trace messages (level 0 and up) are ignored.
void jpeg_damaged(j_common_ptr cinfo, int level) {
    if (level < 0) jpeg_fail(cinfo);
}

const int64_t MAX_JPEG_PIXELS = MAX_PICTURE_PIXELS;

// Adobe writes CMYK JPEGs inverted; a white sheet is (255, 255, 255, 255) there.
void cmyk_row_to_rgba(const uint8_t* in, uint8_t* out, int32_t w) {
    for (int32_t x = 0; x < w; x++, in += 4, out += 4) {
        int32_t k = in[3];
        out[0] = (uint8_t)(in[0] * k / 255);
        out[1] = (uint8_t)(in[1] * k / 255);
        out[2] = (uint8_t)(in[2] * k / 255);
        out[3] = 255;
    }
}

void rgb_row_to_rgba(const uint8_t* in, uint8_t* out, int32_t w) {
    for (int32_t x = 0; x < w; x++, in += 3, out += 4) {
        out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; out[3] = 255;
    }
}

// The orientation tag of the APP1 segments libjpeg kept (an XMP one holds none); 1 when
// none of them holds one.
int32_t orientation_of(const jpeg_decompress_struct* cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data) {
            int32_t o = exif_orientation(m->data, m->data_length);
            if (o != 1) return o;
        }
    return 1;
}

// The decoding proper, from the source the caller gave cinfo; everything that must survive
// a longjmp lives in the caller. The picture comes out upright by its orientation tag.
// *too_large (when given) tells a picture beyond the size limit from a damaged one.
bool decode_jpeg(jpeg_decompress_struct* cinfo, PixelMap* out, std::vector<uint8_t>* row, bool* too_large) {
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);    // the Exif block, at most one segment
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    int32_t orientation = orientation_of(cinfo);        // the kept segments end with the decoding
    int64_t declared = (int64_t)cinfo->image_width * cinfo->image_height;
    if (declared > MAX_JPEG_PIXELS && too_large) *too_large = true;
    if (declared <= 0 || declared > MAX_JPEG_PIXELS) return false;     // before any allocation
    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(cinfo);
    int32_t w = (int32_t)cinfo->output_width, h = (int32_t)cinfo->output_height;
    if (w <= 0 || h <= 0 || (int64_t)w * h > MAX_JPEG_PIXELS) return false;
    out->w = w; out->h = h;
    out->rgba.assign((size_t)w * h * 4, 0);
    row->assign((size_t)w * cinfo->output_components, 0);
    while (cinfo->output_scanline < cinfo->output_height) {
        int32_t y = (int32_t)cinfo->output_scanline;
        JSAMPROW rows[1] = {row->data()};
        jpeg_read_scanlines(cinfo, rows, 1);
        uint8_t* dst = out->rgba.data() + (size_t)y * w * 4;
        if (cmyk) cmyk_row_to_rgba(row->data(), dst, w);
        else rgb_row_to_rgba(row->data(), dst, w);
    }
    jpeg_finish_decompress(cinfo);
    orient_upright(out, orientation);
    return true;
}

// decode_jpeg with libjpeg's error handling around it, from the source `source` gives
// cinfo; nullptr when the picture is not read whole.
template <typename Source>
PixelMap* decode_jpeg_from(Source source, bool* too_large) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_fail;
    err.mgr.emit_message = jpeg_damaged;
    PixelMap* pm = new PixelMap;
    std::vector<uint8_t> row;
    jpeg_create_decompress(&cinfo);
    volatile bool ok = false;         // read after a longjmp
    if (setjmp(err.escape) == 0) {
        source(&cinfo);
        ok = decode_jpeg(&cinfo, pm, &row, too_large);
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        delete pm;
        return nullptr;
    }
    return pm;
}

}  // namespace

PixelMap* load_jpeg(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    PixelMap* pm = decode_jpeg_from([f](jpeg_decompress_struct* cinfo) { jpeg_stdio_src(cinfo, f); }, nullptr);
    fclose(f);
    return pm;
}

PixelMap* load_picture(const std::string& path) {
    uint8_t head[4] = {0, 0, 0, 0};
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    size_t got = fread(head, 1, sizeof head, f);
    fclose(f);
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return load_jpeg(path);
    return load_pixmap(path);                 // PNG or BMP; nullptr for anything else
}

// ---- a picture handed to the game ---------------------------------------------------------

namespace {

bool is_jpeg(const std::vector<uint8_t>& b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

bool is_png(const std::vector<uint8_t>& b) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= 8 && std::memcmp(b.data(), SIGNATURE, 8) == 0;
}

// The size a PNG's header declares; false when the header is not there whole.
bool png_declared_size(const std::vector<uint8_t>& b, int64_t* w, int64_t* h) {
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](size_t at) { return (int64_t)b[at] << 24 | (int64_t)b[at + 1] << 16 | (int64_t)b[at + 2] << 8 | b[at + 3]; };
    *w = be32(16);
    *h = be32(20);
    return true;
}

int32_t decode_jpeg_bytes(const std::vector<uint8_t>& bytes, PixelMap** out) {
    bool too_large = false;
    auto from_memory = [&bytes](jpeg_decompress_struct* cinfo) { jpeg_mem_src(cinfo, bytes.data(), (unsigned long)bytes.size()); };
    *out = decode_jpeg_from(from_memory, &too_large);
    if (*out) return PICTURE_READ;
    return too_large ? PICTURE_TOO_LARGE : PICTURE_DAMAGED;
}

}  // namespace

int32_t decode_picture(const std::vector<uint8_t>& bytes, PixelMap** out) {
    *out = nullptr;
    if (is_jpeg(bytes)) return decode_jpeg_bytes(bytes, out);
    if (!is_png(bytes)) return PICTURE_NOT_ONE;
    int64_t w = 0, h = 0;
    if (!png_declared_size(bytes, &w, &h)) return PICTURE_DAMAGED;
    if (w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE || w * h > MAX_PICTURE_PIXELS) return PICTURE_TOO_LARGE;
    PixelMap pm;
    if (!decode_png_memory(bytes.data(), bytes.size(), pm, nullptr)) return PICTURE_DAMAGED;
    *out = new PixelMap(std::move(pm));
    return PICTURE_READ;
}
