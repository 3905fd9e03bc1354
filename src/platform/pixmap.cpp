// SPDX-License-Identifier: GPL-3.0-or-later
// pixmap.cpp — pixel maps: PNG and BMP files in, PNG files out, smooth scaling.
//
// Every reader turns its file into straight-alpha RGBA, 8 bits a channel, rows top to
// bottom. Readers take untrusted files (pictures the player drops into the game's
// folders), so each one checks sizes at the door, refuses pictures larger than
// MAX_SIDE on a side or MAX_PIXELS in all, and leaves its output untouched on failure.
//
// Sections: limits and small helpers · PNG reading · PNG writing · BMP reading ·
// pixel maps · scaling.
#include "platform/gfx.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// ---- limits and small helpers -------------------------------------------------------

static const int32_t MAX_SIDE = PICTURE_MAX_SIDE;
static const int64_t MAX_PIXELS = int64_t(1) << 28;
static const int64_t MAX_FILE_BYTES = int64_t(1) << 30;
// Larger ancillary chunks (colour profiles, text) are dropped unread; a picture never
// needs them and a damaged length must not make the reader allocate gigabytes.
static const png_alloc_size_t MAX_CHUNK_BYTES = 8u << 20;

// deflate cannot pack more than 1032 bytes into one; a little room on top.
static const int64_t MAX_INFLATE_RATIO = 1100;

static bool size_ok(int64_t w, int64_t h, int64_t max_side = MAX_SIDE) {
    max_side = std::min<int64_t>(max_side, MAX_SIDE);
    return w > 0 && h > 0 && w <= max_side && h <= max_side && w * h <= MAX_PIXELS;
}

static bool read_whole_file(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long n = ok ? std::ftell(f) : -1;
    ok = ok && n >= 0 && n <= MAX_FILE_BYTES && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize((size_t)n);
        ok = n == 0 || std::fread(bytes->data(), 1, (size_t)n, f) == (size_t)n;
    }
    std::fclose(f);
    return ok;
}

// ---- PNG reading --------------------------------------------------------------------
// libpng reports errors by longjmp to the setjmp in the function that called it. Only
// plain data lives across that jump: the decoder's state sits in one record whose
// address libpng holds, so nothing is cached in a register when the jump lands.

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

static void png_read_from_memory(png_structp png, png_bytep out, png_size_t n) {
    PngSource* src = (PngSource*)png_get_io_ptr(png);
    if (n > src->size - src->pos) png_error(png, "file ends early");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

// Damaged pictures are an everyday event, not something to print about.
static void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void png_quiet_warning(png_structp, png_const_charp) {}

struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource src{};
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    png_uint_32 w = 0, h = 0;
    bool alpha = false;
};

static uint32_t be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Every chunk's stated length must lie inside the file. libpng would otherwise take a
// damaged length at its word and clear a buffer of that size (up to 2 GiB) before it
// notices the file is short. The picture's size must also be one that the file's pixel
// data can hold even at deflate's best, so a header that claims a huge picture with
// little or no data behind it is refused before its pixels are allocated. A header that
// is not the first chunk, or a second one, is refused.
static bool png_chunks_fit(const uint8_t* data, size_t size, int32_t max_side) {
    size_t pos = 8;
    int64_t w = 0, h = 0, bits = 0, idat = 0;
    while (size - pos >= 8) {
        const uint8_t* p = data + pos;
        uint32_t len = be32(p);
        if (len > 0x7fffffffu || (size_t)len + 12 > size - pos) return false;
        // The header is the first chunk and comes once: libpng sizes the picture by the
        // first, so a second one must not stand in for it here.
        bool header = std::memcmp(p + 4, "IHDR", 4) == 0;
        if (header != (pos == 8)) return false;
        if (header && len >= 13) {
            w = be32(p + 8);
            h = be32(p + 12);
            static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
            bits = p[17] < 7 ? (int64_t)p[16] * channels[p[17]] : 0;
        }
        if (std::memcmp(p + 4, "IDAT", 4) == 0) idat += len;
        if (std::memcmp(p + 4, "IEND", 4) == 0) break;
        pos += (size_t)len + 12;
    }
    if (!size_ok(w, h, max_side) || bits <= 0) return false;
    int64_t raw = h * (1 + (w * bits + 7) / 8);      // filter byte and packed pixels per row
    return idat * MAX_INFLATE_RATIO >= raw;
}

// The game reads pixels, not colour profiles or text: libpng skips these chunks unread.
static const png_byte IGNORED_CHUNKS[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0"
    "tIME\0zTXt";

// Asks libpng to deliver any colour type and depth as RGBA, 8 bits a channel.
static void png_request_rgba(PngDecode* d) {
    int colour = png_get_color_type(d->png, d->info);
    int depth = png_get_bit_depth(d->png, d->info);
    bool trns = png_get_valid(d->png, d->info, PNG_INFO_tRNS) != 0;
    d->alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    png_set_expand(d->png);                       // palette, low-depth grey, tRNS
    if (depth == 16) png_set_scale_16(d->png);
    if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(d->png);
    if (!d->alpha) png_set_add_alpha(d->png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(d->png);
    png_read_update_info(d->png, d->info);
}

// The part of the decoder that libpng may jump out of. Returns true with d->pixels full.
static bool png_decode_body(PngDecode* d, int32_t max_side) {
    if (setjmp(png_jmpbuf(d->png))) return false;
    png_set_read_fn(d->png, &d->src, png_read_from_memory);
    png_set_user_limits(d->png, (png_uint_32)max_side, (png_uint_32)max_side);
    png_set_chunk_malloc_max(d->png, MAX_CHUNK_BYTES);
    png_set_keep_unknown_chunks(d->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(d->png, PNG_HANDLE_CHUNK_NEVER, IGNORED_CHUNKS, (int)(sizeof IGNORED_CHUNKS / 5));
    png_read_info(d->png, d->info);
    d->w = png_get_image_width(d->png, d->info);
    d->h = png_get_image_height(d->png, d->info);
    if (!size_ok(d->w, d->h, max_side)) return false;
    png_request_rgba(d);
    if (png_get_rowbytes(d->png, d->info) != (size_t)d->w * 4) return false;
    d->pixels.resize((size_t)d->w * d->h * 4);
    d->rows.resize(d->h);
    for (png_uint_32 y = 0; y < d->h; y++) d->rows[y] = d->pixels.data() + (size_t)y * d->w * 4;
    png_read_image(d->png, d->rows.data());
    return true;
}

bool decode_png_memory(const uint8_t* data, size_t size, PixelMap& out, bool* has_alpha, int32_t max_side) {
    max_side = std::min(max_side, MAX_SIDE);
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0 || !png_chunks_fit(data, size, max_side)) return false;
    PngDecode d;
    d.src = PngSource{data, size, 0};
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    bool ok = d.info && png_decode_body(&d, max_side);
    png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
    if (!ok) return false;
    out.w = (int32_t)d.w;
    out.h = (int32_t)d.h;
    out.rgba = std::move(d.pixels);
    if (has_alpha) *has_alpha = d.alpha;
    return true;
}

bool decode_png_file(const std::string& path, PixelMap& out, bool* has_alpha, int32_t max_side) {
    std::vector<uint8_t> bytes;
    if (!read_whole_file(path, &bytes)) return false;
    return decode_png_memory(bytes.data(), bytes.size(), out, has_alpha, max_side);
}

// ---- PNG writing --------------------------------------------------------------------

struct PngEncode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* f = nullptr;
    std::vector<png_bytep> rows;
};

static bool png_encode_body(PngEncode* e, const PixelMap* pm, int32_t level) {
    if (setjmp(png_jmpbuf(e->png))) return false;
    png_init_io(e->png, e->f);
    png_set_compression_level(e->png, std::clamp(level, 0, 9));
    png_set_IHDR(e->png, e->info, (png_uint_32)pm->w, (png_uint_32)pm->h, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(e->png, e->info);
    png_write_image(e->png, e->rows.data());
    png_write_end(e->png, e->info);
    return true;
}

bool save_png(const PixelMap* pm, const std::string& path, int32_t level) {
    if (!pm || !size_ok(pm->w, pm->h) || pm->rgba.size() != (size_t)pm->w * pm->h * 4) return false;
    PngEncode e;
    e.rows.resize(pm->h);
    for (int32_t y = 0; y < pm->h; y++) e.rows[y] = (png_bytep)pm->rgba.data() + (size_t)y * pm->w * 4;
    e.f = std::fopen(path.c_str(), "wb");
    if (!e.f) return false;
    e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    e.info = e.png ? png_create_info_struct(e.png) : nullptr;
    bool ok = e.info && png_encode_body(&e, pm, level);
    if (e.png) png_destroy_write_struct(&e.png, e.info ? &e.info : nullptr);
    ok = (std::fclose(e.f) == 0) && ok;
    // A half-written picture would be read back later as damaged; leave nothing instead.
    if (!ok) std::remove(path.c_str());
    return ok;
}

// Into memory, for writers that put the bytes in place themselves (a temporary file
// renamed over the old one).
static void png_to_vector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + n);
}

static void png_no_flush(png_structp) {}

static bool png_encode_memory(png_structp png, png_infop info, const PixelMap* pm, int32_t level,
                              std::vector<png_bytep>* rows, std::vector<uint8_t>* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, png_to_vector, png_no_flush);
    png_set_compression_level(png, std::clamp(level, 0, 9));
    png_set_IHDR(png, info, (png_uint_32)pm->w, (png_uint_32)pm->h, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, info);
    return true;
}

bool encode_png(const PixelMap* pm, int32_t level, std::vector<uint8_t>* out) {
    out->clear();
    if (!pm || !size_ok(pm->w, pm->h) || pm->rgba.size() != (size_t)pm->w * pm->h * 4) return false;
    std::vector<png_bytep> rows(pm->h);
    for (int32_t y = 0; y < pm->h; y++) rows[y] = (png_bytep)pm->rgba.data() + (size_t)y * pm->w * 4;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info && png_encode_memory(png, info, pm, level, &rows, out);
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) out->clear();
    return ok;
}

// ---- BMP reading --------------------------------------------------------------------
// Uncompressed 24- and 32-bit pictures (32-bit also with byte-aligned bit fields) and
// 8-bit palette pictures, bottom-up or top-down. Everything else is refused.

static uint32_t le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
static uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

struct BmpLayout {
    int32_t w = 0, h = 0;
    bool top_down = false;
    uint32_t bpp = 0;
    size_t pixels = 0, stride = 0;                   // offset of the first row; bytes a row
    int32_t shift[4] = {16, 8, 0, 24};               // 32-bit: bit position of R, G, B, A (-1: none)
    std::vector<uint32_t> palette;                   // 8-bit: 0xRRGGBB entries
};

// Bit fields are honoured only when each one is a whole byte, which is all that
// picture editors write.
static int32_t mask_shift(uint32_t mask) {
    for (int32_t s = 0; s < 32; s += 8)
        if (mask == (0xffu << s)) return s;
    return mask == 0 ? -1 : -2;
}

static bool bmp_read_fields(const std::vector<uint8_t>& b, uint32_t header, uint32_t compression, BmpLayout* L) {
    if (compression == 0) return true;
    if (compression != 3 || L->bpp != 32) return false;
    // The masks follow the 40-byte part of the header; from the 56-byte header on there
    // is a fourth one, for alpha.
    size_t count = header >= 56 ? 4 : 3;
    if (54 + count * 4 > b.size()) return false;
    for (size_t i = 0; i < 4; i++) L->shift[i] = i < count ? mask_shift(le32(&b[54 + i * 4])) : -1;
    for (int32_t s : L->shift)
        if (s == -2) return false;
    return L->shift[0] >= 0 && L->shift[1] >= 0 && L->shift[2] >= 0;
}

static bool bmp_read_palette(const std::vector<uint8_t>& b, uint32_t header, uint32_t used, BmpLayout* L) {
    size_t n = used == 0 ? 256 : used;
    size_t at = 14 + (size_t)header;
    if (n > 256 || at + n * 4 > L->pixels || at + n * 4 > b.size()) return false;
    for (size_t i = 0; i < n; i++) L->palette.push_back(le32(&b[at + i * 4]) & 0xffffff);
    return true;
}

static bool bmp_parse(const std::vector<uint8_t>& b, BmpLayout* L, int32_t max_side) {
    if (b.size() < 14 + 40 || b[0] != 'B' || b[1] != 'M') return false;
    uint32_t header = le32(&b[14]);
    if (header < 40 || header > 124 || 14 + (size_t)header > b.size()) return false;
    int64_t w = (int32_t)le32(&b[18]), h = (int32_t)le32(&b[22]);
    L->top_down = h < 0;
    if (h < 0) h = -h;
    if (!size_ok(w, h, max_side) || le16(&b[26]) != 1) return false;
    L->w = (int32_t)w;
    L->h = (int32_t)h;
    L->bpp = le16(&b[28]);
    if (L->bpp != 8 && L->bpp != 24 && L->bpp != 32) return false;
    uint32_t compression = le32(&b[30]);
    L->pixels = le32(&b[10]);
    L->stride = ((size_t)L->w * L->bpp + 31) / 32 * 4;
    if (L->pixels + L->stride * L->h > b.size()) return false;
    if (!bmp_read_fields(b, header, compression, L)) return false;
    return L->bpp != 8 || (compression == 0 && bmp_read_palette(b, header, le32(&b[46]), L));
}

// One file row into RGBA; returns whether any pixel had a non-zero alpha byte.
static bool bmp_convert_row(const uint8_t* src, const BmpLayout& L, uint8_t* dst) {
    bool any_alpha = false;
    for (int32_t x = 0; x < L.w; x++, dst += 4) {
        if (L.bpp == 8) {
            uint32_t i = src[x];
            uint32_t c = i < L.palette.size() ? L.palette[i] : 0;
            dst[0] = (uint8_t)(c >> 16); dst[1] = (uint8_t)(c >> 8); dst[2] = (uint8_t)c; dst[3] = 255;
        } else if (L.bpp == 24) {
            const uint8_t* p = src + x * 3;
            dst[0] = p[2]; dst[1] = p[1]; dst[2] = p[0]; dst[3] = 255;
        } else {
            uint32_t v = le32(src + x * 4);
            for (int c = 0; c < 3; c++) dst[c] = (uint8_t)(v >> L.shift[c]);
            dst[3] = L.shift[3] >= 0 ? (uint8_t)(v >> L.shift[3]) : 255;
            any_alpha |= L.shift[3] >= 0 && dst[3] != 0;
        }
    }
    return any_alpha;
}

bool decode_bmp_file(const std::string& path, PixelMap& out, bool* has_alpha, int32_t max_side) {
    std::vector<uint8_t> b;
    BmpLayout L;
    if (!read_whole_file(path, &b) || !bmp_parse(b, &L, max_side)) return false;
    std::vector<uint8_t> rgba((size_t)L.w * L.h * 4);
    bool any_alpha = false;
    for (int32_t y = 0; y < L.h; y++) {
        int32_t file_row = L.top_down ? y : L.h - 1 - y;
        any_alpha |= bmp_convert_row(&b[L.pixels + (size_t)file_row * L.stride], L, &rgba[(size_t)y * L.w * 4]);
    }
    // Many writers leave the fourth byte zero; a picture that is all "transparent" is
    // really one without alpha.
    if (L.bpp == 32 && !any_alpha)
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    out.w = L.w;
    out.h = L.h;
    out.rgba = std::move(rgba);
    if (has_alpha) *has_alpha = any_alpha;
    return true;
}

// ---- pixel maps ---------------------------------------------------------------------

PixelMap* load_pixmap(const std::string& path) {
    PixelMap pm;
    if (!decode_png_file(path, pm, nullptr) && !decode_bmp_file(path, pm, nullptr)) return nullptr;
    return new PixelMap(std::move(pm));
}

PixelMap* create_pixmap(int32_t w, int32_t h) {
    if (!size_ok(w, h)) return nullptr;
    PixelMap* pm = new PixelMap;
    pm->w = w;
    pm->h = h;
    pm->rgba.assign((size_t)w * h * 4, 0);
    return pm;
}

void free_pixmap(PixelMap* pm) { delete pm; }

uint32_t read_pixel(const PixelMap* pm, int32_t x, int32_t y) {
    if (!pm || x < 0 || y < 0 || x >= pm->w || y >= pm->h) return 0;
    const uint8_t* p = &pm->rgba[((size_t)y * pm->w + x) * 4];
    return ((uint32_t)p[3] << 24) | ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
}

void write_pixel(PixelMap* pm, int32_t x, int32_t y, uint32_t argb) {
    if (!pm || x < 0 || y < 0 || x >= pm->w || y >= pm->h) return;
    uint8_t* p = &pm->rgba[((size_t)y * pm->w + x) * 4];
    p[0] = (uint8_t)(argb >> 16);
    p[1] = (uint8_t)(argb >> 8);
    p[2] = (uint8_t)argb;
    p[3] = (uint8_t)(argb >> 24);
}

// ---- scaling ------------------------------------------------------------------------
// Separable: rows first, then columns, each axis with its own weights. Shrinking an
// axis averages the source area under each new pixel; enlarging interpolates between
// the two nearest source pixels. Colours are weighted by alpha so that transparent
// pixels (often black) do not darken the edges of a piece.

struct Tap {
    int32_t src;
    float weight;
};
struct AxisWeights {
    std::vector<int32_t> first;          // index into taps where new pixel i starts
    std::vector<Tap> taps;
};

static AxisWeights axis_weights(int32_t from, int32_t to) {
    AxisWeights a;
    double ratio = (double)from / to;
    for (int32_t i = 0; i < to; i++) {
        a.first.push_back((int32_t)a.taps.size());
        if (to < from) {
            double lo = i * ratio, hi = (i + 1) * ratio;
            for (int32_t s = (int32_t)lo; s < from && s < hi; s++) {
                double cover = std::min(hi, s + 1.0) - std::max(lo, (double)s);
                if (cover > 0) a.taps.push_back({s, (float)(cover / ratio)});
            }
        } else {
            double x = std::clamp((i + 0.5) * ratio - 0.5, 0.0, from - 1.0);
            int32_t s = (int32_t)x;
            double f = x - s;
            a.taps.push_back({s, (float)(1 - f)});
            if (f > 0 && s + 1 < from) a.taps.push_back({s + 1, (float)f});
        }
    }
    a.first.push_back((int32_t)a.taps.size());
    return a;
}

// One axis pass over premultiplied float pixels: `count` lines of `from` pixels, `step`
// floats apart along the line and `line` floats between lines.
static void scale_axis(const std::vector<float>& in, std::vector<float>& out, const AxisWeights& a,
                       int32_t count, size_t in_step, size_t in_line, size_t out_step, size_t out_line) {
    int32_t to = (int32_t)a.first.size() - 1;
    for (int32_t l = 0; l < count; l++)
        for (int32_t i = 0; i < to; i++) {
            float acc[4] = {0, 0, 0, 0};
            for (int32_t t = a.first[i]; t < a.first[i + 1]; t++) {
                const float* p = &in[l * in_line + a.taps[t].src * in_step];
                for (int c = 0; c < 4; c++) acc[c] += p[c] * a.taps[t].weight;
            }
            std::memcpy(&out[l * out_line + i * out_step], acc, sizeof acc);
        }
}

PixelMap* scale_pixmap(const PixelMap* pm, int32_t w, int32_t h) {
    if (!pm || !size_ok(pm->w, pm->h) || pm->rgba.size() != (size_t)pm->w * pm->h * 4) return nullptr;
    PixelMap* out = create_pixmap(w, h);
    if (!out) return nullptr;
    std::vector<float> src((size_t)pm->w * pm->h * 4);
    for (size_t i = 0; i < src.size(); i += 4) {
        float a = pm->rgba[i + 3] / 255.0f;
        for (int c = 0; c < 3; c++) src[i + c] = pm->rgba[i + c] * a;
        src[i + 3] = a;
    }
    std::vector<float> mid((size_t)w * pm->h * 4), dst((size_t)w * h * 4);
    scale_axis(src, mid, axis_weights(pm->w, w), pm->h, 4, (size_t)pm->w * 4, 4, (size_t)w * 4);
    scale_axis(mid, dst, axis_weights(pm->h, h), w, (size_t)w * 4, 4, (size_t)w * 4, 4);
    for (size_t i = 0; i < dst.size(); i += 4) {
        float a = std::clamp(dst[i + 3], 0.0f, 1.0f);
        for (int c = 0; c < 3; c++)
            out->rgba[i + c] = a > 0 ? (uint8_t)std::clamp(std::lround(dst[i + c] / a), 0L, 255L) : 0;
        out->rgba[i + 3] = (uint8_t)std::lround(a * 255.0f);
    }
    return out;
}
