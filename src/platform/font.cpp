// SPDX-License-Identifier: GPL-3.0-or-later
// font.cpp — TrueType fonts through FreeType, the built-in font, and text drawn with them.
//
// load_font renders every printable Latin-1 character (32..126 and 160..255) at load into
// one atlas image, so a font never changes after the OpenGL back-end has uploaded it.
// Glyphs are white with alpha = coverage; an unsmoothed font has coverage thresholded to
// 0 or 255 and so draws crisply under every blend. Advances are whole pixels, so text
// width is the plain sum of advances and glyphs land on whole pixels. No kerning.
//
// Text faces (text_face.h) keep the FreeType face open instead, for text drawn into pixel
// maps with kerning and pen positions in fractions of a pixel.
//
// Failure contract: load_font returns nullptr for a missing or damaged file, a file that is
// not a scalable font, one that is not a plain file or is larger than 64 MB (it is read
// whole), a face whose hinting tables declare far more room than any real face needs (see
// hinting_plausible), or a pixel size outside 1..256 (the atlas must fit one texture);
// load_font_sizes gives nullptr for each size load_font would refuse.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/backend.h"
#include "platform/fd_read.h"
#include "platform/font_internal.h"
#include "platform/font_sizes.h"
#include "platform/text_face.h"
#include "platform/xform.h"

// ---- glyph bitmaps and the atlas --------------------------------------------------

// One glyph's coverage before packing.
struct GlyphBits {
    uint32_t code;
    int32_t w, h;
    std::vector<uint8_t> cov;     // w * h, 0..255
};

// Shelf packing with a transparent pixel around every glyph, so a filtered draw never
// picks up a neighbour's edge.
static Image* pack_atlas(Font* f, const std::vector<GlyphBits>& bits, bool smooth) {
    int32_t width = 256, widest = 0;
    for (const GlyphBits& b : bits) widest = std::max(widest, b.w + 2);
    while (width < std::min(16 * (f->size + 2), 2048)) width *= 2;    // about 16 glyphs a shelf
    while (width < widest) width *= 2;
    int32_t x = 0, y = 0, shelf = 0;
    for (const GlyphBits& b : bits) {
        if (x + b.w + 2 > width) { x = 0; y += shelf; shelf = 0; }
        Glyph& g = f->glyphs[b.code];
        g.x = x + 1; g.y = y + 1;
        x += b.w + 2;
        shelf = std::max(shelf, b.h + 2);
    }
    Image* img = new Image;
    img->w = width;
    img->h = std::max(y + shelf, 1);
    img->flags = smooth ? IMG_FILTER : 0;
    img->opaque = false;
    // White and clear everywhere (one row made, then copied to the others), then each
    // glyph's coverage as its alpha and its mask: the atlas is walked pixel by pixel only
    // where a glyph lies.
    const size_t row_bytes = (size_t)img->w * 4;
    img->rgba.resize(row_bytes * img->h);
    for (size_t i = 0; i < row_bytes; i += 4) {
        static const uint8_t clear_white[4] = {255, 255, 255, 0};
        std::memcpy(&img->rgba[i], clear_white, 4);
    }
    for (int32_t r = 1; r < img->h; r++) std::memcpy(&img->rgba[(size_t)r * row_bytes], img->rgba.data(), row_bytes);
    img->mask.assign((size_t)img->w * img->h, 0);
    for (const GlyphBits& b : bits) {
        const Glyph& g = f->glyphs[b.code];
        for (int32_t r = 0; r < b.h; r++)
            for (int32_t c = 0; c < b.w; c++) {
                size_t at = (size_t)(g.y + r) * img->w + g.x + c;
                uint8_t a = b.cov[(size_t)r * b.w + c];
                img->rgba[at * 4 + 3] = a;
                img->mask[at] = a >= 128;
            }
    }
    return img;
}

// ---- TrueType through FreeType ----------------------------------------------------

struct font_state {
    FT_Library ft = nullptr;                    // opened at the first load_font, kept until a reset
    Font* builtin = nullptr;                    // rendered at the first builtin_font, kept until a reset
};
static font_state gfont;

// Copies the rendered bitmap of the face's glyph slot (grey or one-bit) as coverage.
static GlyphBits slot_bits(FT_GlyphSlot slot, uint32_t code, bool smooth) {
    const FT_Bitmap& bm = slot->bitmap;
    GlyphBits b{code, (int32_t)bm.width, (int32_t)bm.rows, {}};
    b.cov.resize((size_t)b.w * b.h);
    for (int32_t r = 0; r < b.h; r++) {
        const uint8_t* row = bm.buffer + (ptrdiff_t)r * bm.pitch;
        for (int32_t c = 0; c < b.w; c++) {
            uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[c >> 3] >> (7 - (c & 7))) & 1) * 255
                                                            : row[c];
            if (!smooth) v = v >= 128 ? 255 : 0;
            b.cov[(size_t)r * b.w + c] = v;
        }
    }
    return b;
}

// The widest and tallest glyph kept, in pixels, at a pixel size: about twice the largest
// glyph of the DejaVu, Liberation and Wine faces Debian installs (DejaVu's widest is about
// 2 em, its tallest 1.3 em).
// A damaged face can give outlines thousands of pixels across, which would take seconds
// and hundreds of megabytes to render, letter after letter; such a glyph is left out.
// Even at this bound, every kept glyph's pixels are copied twice and stored in the atlas.
int32_t max_glyph_side(int32_t pixel_size) { return 4 * pixel_size + 16; }

// An outline's size in whole pixels, checked before it is rendered.
static bool outline_fits(FT_GlyphSlot slot, int32_t pixel_size) {
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;   // a bitmap already: its size is the file's
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    int64_t w = ((int64_t)box.xMax - box.xMin) >> 6, h = ((int64_t)box.yMax - box.yMin) >> 6;
    return w <= max_glyph_side(pixel_size) && h <= max_glyph_side(pixel_size);
}

// Renders one character into slot `code` of the font's table (the character `ch`, the
// same but for the em dash) and the list of bitmaps to pack.
static void render_char(FT_Face face, Font* f, uint32_t code, bool smooth, std::vector<GlyphBits>& bits, uint32_t ch = 0) {
    FT_UInt index = FT_Get_Char_Index(face, ch != 0 ? ch : code);
    if (index == 0) return;
    FT_Int32 load = FT_LOAD_TARGET_NORMAL | (smooth ? FT_LOAD_NO_BITMAP : 0);
    if (FT_Load_Glyph(face, index, load) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    if (!outline_fits(slot, f->size) || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    Glyph& g = f->glyphs[code];
    g.present = true;
    g.adv = (int32_t)((slot->advance.x + 32) >> 6);
    g.bx = slot->bitmap_left;
    g.by = slot->bitmap_top;
    if (slot->bitmap.width == 0 || slot->bitmap.rows == 0 || !slot->bitmap.buffer) return;
    g.w = (int32_t)slot->bitmap.width;
    g.h = (int32_t)slot->bitmap.rows;
    bits.push_back(slot_bits(slot, code, smooth));
}

// Renders Latin-1, and the em dash of the game's captions, into a new font from an opened
// face at one size; the face stays open for the next size.
static Font* font_at_size(FT_Face face, int32_t pixel_size, bool smooth) {
    if (pixel_size < 1 || pixel_size > 256 || !FT_IS_SCALABLE(face) ||
        FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_size) != 0)
        return nullptr;
    Font* f = new Font;
    f->size = pixel_size;
    f->ascender = (int32_t)((face->size->metrics.ascender + 32) >> 6);
    std::vector<GlyphBits> bits;
    for (uint32_t code = 32; code < 256; code++)
        if (code < 127 || code >= 160) render_char(face, f, code, smooth, bits);
    render_char(face, f, EM_DASH_SLOT, smooth, bits, EM_DASH);
    f->atlas = pack_atlas(f, bits, smooth);
    return f;
}

// A TrueType face's `maxp` table declares how much room its hinting programs need, and
// FreeType sets that room aside, cleared, for every size of the face before its first
// glyph: up to 65,535 function and instruction definitions, storage slots, twilight points
// and stack elements. Real faces declare little (DejaVu, Liberation and Wine's faces at
// most 90 functions, 153 storage slots, 16 twilight points and 1,517 stack elements), so
// a face declaring several times that is damaged; setting the room aside alone took one
// such face of 1 KB 20 ms. There are only 256 instructions to define.
static bool hinting_plausible(FT_Face face) {
    const TT_MaxProfile* maxp = FT_IS_SFNT(face) ? (const TT_MaxProfile*)FT_Get_Sfnt_Table(face, FT_SFNT_MAXP) : nullptr;
    if (!maxp || maxp->version < 0x10000) return true;   // no hinting tables declared: nothing set aside
    return maxp->maxFunctionDefs <= 1024 && maxp->maxInstructionDefs <= 256 && maxp->maxStorage <= 4096 &&
           maxp->maxTwilightPoints <= 1024 && maxp->maxStackElements <= 8192;
}

static bool ft_ready() {
    if (!gfont.ft && FT_Init_FreeType(&gfont.ft) != 0) gfont.ft = nullptr;
    return gfont.ft != nullptr;
}

// The largest font file read: far beyond the game's own, which are a few hundred kilobytes.
static const size_t MAX_FONT_BYTES = 64u << 20;

// Reads a font file whole: a plain file (links followed, as an installed game's fonts are
// links to the system's), not empty and at most MAX_FONT_BYTES. A pipe or a device is
// refused without waiting on it.
static bool read_font_file(const std::string& path, std::vector<uint8_t>* bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && (uint64_t)st.st_size <= MAX_FONT_BYTES;
    if (ok) {
        bytes->resize((size_t)st.st_size);
        size_t got = read_up_to(fd, bytes->data(), bytes->size());
        ok = got == bytes->size();
    }
    close(fd);
    return ok;
}

// The file is read whole and opened once for all the sizes: FreeType would otherwise map
// the file anew for each, and each face opened builds its own tables (the auto-hinter's
// among them) before its first glyph.
std::vector<Font*> load_font_sizes(const std::string& path, const std::vector<FontSize>& sizes) {
    std::vector<Font*> fonts(sizes.size(), nullptr);
    bool any = std::any_of(sizes.begin(), sizes.end(), [](const FontSize& z) { return z.pixel_size >= 1 && z.pixel_size <= 256; });
    std::vector<uint8_t> bytes;
    if (!any || !ft_ready() || !read_font_file(path, &bytes)) return fonts;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(gfont.ft, bytes.data(), (FT_Long)bytes.size(), 0, &face) != 0) return fonts;
    if (hinting_plausible(face))
        for (size_t i = 0; i < sizes.size(); i++) fonts[i] = font_at_size(face, sizes[i].pixel_size, sizes[i].smooth);
    FT_Done_Face(face);   // before its bytes go
    return fonts;
}

Font* load_font(const std::string& path, int32_t pixel_size, bool smooth) {
    return load_font_sizes(path, {FontSize{pixel_size, smooth}})[0];
}

// ---- the built-in font ------------------------------------------------------------

// The game's text face, built into the program (generated at build time, see
// CMakeLists.txt), so that text drawn before the fonts are loaded looks like the rest.
extern const unsigned char k_builtin_font_ttf[];
extern const size_t k_builtin_font_ttf_size;

static const int32_t BUILTIN_SIZE = 22;       // the size of the game's messages

// The built-in font: the built-in face at 22 pixels, smoothed. Rendered at the first
// call and kept for the run.
Font* builtin_font() {
    Font*& font = gfont.builtin;
    if (font) return font;
    FT_Face face = nullptr;
    if (ft_ready() && FT_New_Memory_Face(gfont.ft, k_builtin_font_ttf, (FT_Long)k_builtin_font_ttf_size, 0, &face) == 0) {
        font = font_at_size(face, BUILTIN_SIZE, true);
        FT_Done_Face(face);
    }
    if (!font) {                              // cannot happen with the font built in; draw nothing
        font = new Font;
        font->size = BUILTIN_SIZE;
        font->atlas = pack_atlas(font, {}, true);
    }
    return font;
}

void free_font(Font* f) {
    if (!f || f == builtin_font()) return;
    gfx_forget_font(f);
    gfx_release_image(f->atlas);
    free_image(f->atlas);
    delete f;
}

// ---- characters -------------------------------------------------------------------

const Glyph& font_glyph(const Font* f, uint32_t code) {
    static const Glyph none;
    if (code == EM_DASH && f->glyphs[EM_DASH_SLOT].present) return f->glyphs[EM_DASH_SLOT];
    const uint32_t unknown = '?';   // drawn for a character the face lacks
    bool control = code < 32 || (code >= 127 && code < 160);
    if (control) return none;
    if (code < 256 && f->glyphs[code].present) return f->glyphs[code];
    return f->glyphs[unknown].present ? f->glyphs[unknown] : none;
}

uint32_t font_next_code(const std::string& s, size_t* i) {
    const uint8_t c0 = (uint8_t)s[*i];
    int32_t extra = c0 >= 0xF0 && c0 < 0xF5 ? 3 : c0 >= 0xE0 ? 2 : c0 >= 0xC2 && c0 < 0xE0 ? 1 : 0;
    if (c0 < 0x80 || extra == 0 || *i + extra >= s.size()) { ++*i; return c0; }
    uint32_t code = c0 & (0x3F >> extra);
    for (int32_t k = 1; k <= extra; k++) {
        uint8_t ck = (uint8_t)s[*i + k];
        if ((ck & 0xC0) != 0x80) { ++*i; return c0; }
        code = (code << 6) | (ck & 0x3F);
    }
    static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (code < least[extra] || code > 0x10FFFF) { ++*i; return c0; }
    *i += extra + 1;
    return code;
}

// ---- text faces: TrueType into pixel maps ---------------------------------------------

struct TextFace {
    FT_Face face = nullptr;
    int32_t size = 0;
    FT_Pos embolden = 0;            // 26.6 pixels added to every stroke
};

TextFace* load_text_face(const std::string& path, int32_t pixel_size, float embolden) {
    if (!gfont.ft && FT_Init_FreeType(&gfont.ft) != 0) { gfont.ft = nullptr; return nullptr; }
    TextFace* f = new TextFace;
    if (FT_New_Face(gfont.ft, path.c_str(), 0, &f->face) != 0 || !hinting_plausible(f->face) ||
        FT_Set_Pixel_Sizes(f->face, 0, (FT_UInt)pixel_size) != 0) {
        free_text_face(f);
        return nullptr;
    }
    f->size = pixel_size;
    f->embolden = (FT_Pos)std::lround(embolden * 64);
    return f;
}

void free_text_face(TextFace* f) {
    if (!f) return;
    if (f->face) FT_Done_Face(f->face);
    delete f;
}

// The next code point of a UTF-8 text; i moves past it. Broken bytes read as themselves.
static uint32_t next_code_point(const std::string& s, size_t* i) {
    uint8_t c = (uint8_t)s[*i];
    int32_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (*i + extra >= s.size()) extra = 0;
    uint32_t cp = extra ? (c & (0x3F >> extra)) : c;
    for (int32_t k = 1; k <= extra; k++) cp = (cp << 6) | ((uint8_t)s[*i + k] & 0x3F);
    *i += 1 + extra;
    return cp;
}

// Loads glyph gi as an outline, thickens it when the face asks for that, and renders it
// when `render` is set. False when the face has no such glyph.
static bool load_face_glyph(TextFace* f, FT_UInt gi, bool render) {
    if (FT_Load_Glyph(f->face, gi, FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot g = f->face->glyph;
    if (f->embolden && g->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Embolden(&g->outline, f->embolden);
        g->advance.x += f->embolden;
    }
    return !render || FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) == 0;
}

// Walks the glyphs of s, calling fn(glyph slot, pen x in 26.6) with each rendered glyph;
// returns the total advance in 26.6 units.
template <typename Fn>
static int64_t walk_glyphs(TextFace* f, const std::string& s, bool render, Fn fn) {
    int64_t pen = 0;
    FT_UInt prev = 0;
    for (size_t i = 0; i < s.size();) {
        FT_UInt gi = FT_Get_Char_Index(f->face, next_code_point(s, &i));
        if (prev && gi && FT_HAS_KERNING(f->face)) {
            FT_Vector k;
            if (FT_Get_Kerning(f->face, prev, gi, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        if (load_face_glyph(f, gi, render)) {
            if (render) fn(f->face->glyph, pen);
            pen += f->face->glyph->advance.x;
        }
        prev = gi;
    }
    return pen;
}

int32_t text_face_width(TextFace* f, const std::string& s) {
    if (!f) return 0;
    return (int32_t)((walk_glyphs(f, s, false, [](FT_GlyphSlot, int64_t) {}) + 63) / 64);
}

int32_t text_face_ascent(TextFace* f) {
    return f ? (int32_t)((f->face->size->metrics.ascender + 63) / 64) : 0;
}

int32_t text_face_cap_height(TextFace* f) {
    if (!f) return 0;
    FT_UInt gi = FT_Get_Char_Index(f->face, 'H');
    if (!load_face_glyph(f, gi, true)) return f->size * 7 / 10;
    return f->face->glyph->bitmap_top;
}

void text_face_ink(TextFace* f, const std::string& s, int32_t x, int32_t y,
                   const std::function<void(int32_t, int32_t, uint8_t)>& ink) {
    if (!f) return;
    walk_glyphs(f, s, true, [&](FT_GlyphSlot g, int64_t pen) {
        const FT_Bitmap& bm = g->bitmap;
        int32_t gx = x + (int32_t)((pen + 32) / 64) + g->bitmap_left;
        int32_t gy = y - g->bitmap_top;
        for (uint32_t row = 0; row < bm.rows; row++)
            for (uint32_t col = 0; col < bm.width; col++) {
                uint8_t v = bm.buffer[row * bm.pitch + col];
                if (v) ink(gx + (int32_t)col, gy + (int32_t)row, v);
            }
    });
}

// ---- text -------------------------------------------------------------------------

Font* get_font() {
    Font* f = chosen_font();
    return f ? f : builtin_font();
}

// Each glyph is a rectangle of the font's atlas (its handle at the top-left corner). Its offset from the text's
// top-left corner is turned and scaled like the glyph itself, so the line stays whole.
void draw_text(const std::string& s, float x, float y) {
    const Font* f = get_font();
    if (!f->atlas) return;
    float c, sn, scx, scy;
    rot_cs(get_rotation(), &c, &sn);
    get_scale(&scx, &scy);
    int32_t pen = 0;
    for (size_t i = 0; i < s.size();) {
        const Glyph& g = font_glyph(f, font_next_code(s, &i));
        if (g.w > 0) {
            float dx = (float)(pen + g.bx) * scx, dy = (float)(f->ascender - g.by) * scy;
            draw_image_rect(f->atlas, x + c * dx - sn * dy, y + sn * dx + c * dy, g.x, g.y, g.w, g.h);
        }
        pen += g.adv;
    }
}

int32_t text_width(const std::string& s) {
    const Font* f = get_font();
    int32_t w = 0;
    for (size_t i = 0; i < s.size();) w += font_glyph(f, font_next_code(s, &i)).adv;
    return w;
}

int32_t text_height(const std::string&) { return get_font()->size; }

void font_reset() {
    if (gfont.builtin) {
        gfx_forget_font(gfont.builtin);
        free_image(gfont.builtin->atlas);
        delete gfont.builtin;
    }
    if (gfont.ft) FT_Done_FreeType(gfont.ft);
    gfont = font_state{};
}
