// SPDX-License-Identifier: GPL-3.0-or-later
// The OpenGL back-end against the software renderer: the same scene drawn by each must
// give the same picture, quarter turns to the exact pixel. Needs an X display (the suite
// runs under xvfb-run); skipped without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "platform/reset.h"
#include "platform/xform.h"

namespace {

const char* const k_font_path = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

using PixelFn = std::function<uint32_t(int32_t x, int32_t y)>;   // 0xAARRGGBB

Image* make_image(int32_t w, int32_t h, int32_t flags, const PixelFn& fn) {
    PixelMap* pm = create_pixmap(w, h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) write_pixel(pm, x, y, fn(x, y));
    Image* img = image_from_pixmap(pm, flags);
    free_pixmap(pm);
    return img;
}

// No two pixels alike and no symmetry: any wrong turn or mirror shows. Three corner
// pixels are transparent.
uint32_t asym_pixel(int32_t x, int32_t y) {
    if ((y == 0 && x < 2) || (x == 8 && y == 6)) return 0x00000000u;
    uint32_t r = 20 + x * 25, g = 20 + y * 30, b = 200 - x * 10 - y * 5;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// A colour ramp with alpha rising left to right, for the blends.
uint32_t ramp_pixel(int32_t x, int32_t y) {
    uint32_t a = (uint32_t)(x * 17), r = 255 - y * 12, g = 60 + x * 10, b = 40 + y * 13;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

struct Scene {
    Image* asym = nullptr;         // 9 x 7, handle (2, 3)
    Image* ramp = nullptr;         // 16 x 16
    Image* smooth = nullptr;       // the ramp, drawn filtered
    Font* font = nullptr;
};

void rotate_quarter(int k) { set_rotation(90.0f * (float)k); }

// Where the quarter-turned copies of the asymmetric image go.
float quarter_x(int k) { return 20.0f + 30.0f * (float)k; }
const float k_quarter_y = 20.0f;

// Every blend, four quarter turns, scaled and turned images, text, rectangles, lines and
// a viewport.
void draw_scene(const Scene& s) {
    set_clear_colour(30, 40, 50);
    cls();
    for (int k = 0; k < 4; k++) {
        rotate_quarter(k);
        draw_image(s.asym, quarter_x(k), k_quarter_y);
    }
    set_rotation(0);

    set_blend(BLEND_SOLID);
    set_colour(200, 120, 60);
    draw_rect(10, 60, 300, 40);
    const Blend blends[] = {BLEND_MASK, BLEND_SOLID, BLEND_ALPHA, BLEND_LIGHT, BLEND_SHADE};
    for (int i = 0; i < 5; i++) {
        set_blend(blends[i]);
        set_alpha(0.6f);
        set_colour(255, 200, 160);
        draw_image(s.ramp, 20.0f + 55.0f * (float)i, 70.0f);
    }
    set_alpha(1.0f);
    set_colour(255, 255, 255);

    // Shrunk by half, every pixel centre falls on an edge between two image pixels:
    // both back-ends must take the one after it.
    set_blend(BLEND_MASK);
    set_scale(0.5f, 2.0f);
    draw_image(s.ramp, 20, 120);
    set_scale(3.0f, 1.0f);
    draw_image(s.ramp, 40, 120);
    set_rotation(30);
    draw_image(s.smooth, 120, 130);
    set_rotation(0);
    set_scale(1, 1);

    set_blend(BLEND_ALPHA);
    set_colour(250, 250, 120);
    set_font(s.font);
    draw_text("Velmora 123", 170, 110);

    set_colour(0, 0, 255);
    set_alpha(0.5f);
    draw_rect(200, 140, 60, 30);
    set_blend(BLEND_LIGHT);
    set_colour(90, 90, 0);
    draw_rect(230, 150, 60, 30);
    set_alpha(1.0f);

    set_blend(BLEND_SOLID);
    set_colour(255, 255, 255);
    draw_line(5, 230, 300, 185);
    draw_line(310.5f, 5, 312, 235);

    set_viewport(240, 190, 50, 40);
    set_clear_colour(90, 0, 90);
    cls();
    set_blend(BLEND_MASK);
    set_scale(3, 3);
    draw_image(s.asym, 250, 200);
    set_scale(1, 1);
    set_viewport(0, 0, 320, 240);
}

std::unique_ptr<PixelMap> draw_with(Backend b, const Scene& s) {
    gfx_set_backend(b);
    if (!open_display(320, 240, 0, 60)) return nullptr;
    draw_scene(s);
    std::unique_ptr<PixelMap> pm(grab_frame(0, 0, 320, 240));
    present(false);
    return pm;
}

int max_channel_diff(const PixelMap& a, const PixelMap& b, size_t i) {
    int d = 0;
    for (int c = 0; c < 3; c++) d = std::max(d, std::abs((int)a.rgba[i * 4 + c] - (int)b.rgba[i * 4 + c]));
    return d;
}

uint32_t rgb_at(const PixelMap& pm, int32_t x, int32_t y) { return read_pixel(&pm, x, y) & 0xFFFFFFu; }

class PlatformGl : public ::testing::Test {
protected:
    Scene s;
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) GTEST_SKIP() << "no X display";
        s.asym = make_image(9, 7, 0, asym_pixel);
        set_handle(s.asym, 2, 3);
        s.ramp = make_image(16, 16, 0, ramp_pixel);
        s.smooth = make_image(16, 16, IMG_FILTER, ramp_pixel);
        s.font = load_font(k_font_path, 16, true);
        ASSERT_TRUE(s.asym && s.ramp && s.smooth);
        ASSERT_TRUE(s.font) << k_font_path;
    }
    void TearDown() override {
        free_image(s.asym);
        free_image(s.ramp);
        free_image(s.smooth);
        free_font(s.font);
        platform_reset();
    }
};

}  // namespace

TEST_F(PlatformGl, SceneMatchesSoftwareRenderer) {
    std::unique_ptr<PixelMap> gl = draw_with(BACKEND_OPENGL, s);
    ASSERT_TRUE(gl) << "OpenGL display did not open";
    ASSERT_EQ(gfx_backend(), BACKEND_OPENGL);
    std::unique_ptr<PixelMap> sw = draw_with(BACKEND_SOFTWARE, s);
    ASSERT_TRUE(sw);

    // Overall, and in every 16 x 16 tile, so that no small part of the scene can go
    // wrong unseen: at most 5% of a tile may differ by more than 8 in a channel.
    size_t n = 320 * 240, off = 0, drawn = 0;
    int tile_off[15][20] = {};
    for (size_t i = 0; i < n; i++) {
        bool bad = max_channel_diff(*gl, *sw, i) > 8;
        off += bad;
        tile_off[i / 320 / 16][i % 320 / 16] += bad;
        drawn += (read_pixel(sw.get(), (int32_t)(i % 320), (int32_t)(i / 320)) & 0xFFFFFFu) != 0x1E2832u;
    }
    EXPECT_GT(drawn, n / 5) << "the scene hardly drew anything";
    EXPECT_LE(off, n / 100) << off << " pixels differ by more than 8";
    for (int ty = 0; ty < 15; ty++)
        for (int tx = 0; tx < 20; tx++)
            EXPECT_LE(tile_off[ty][tx], 12) << "tile at " << tx * 16 << "," << ty * 16;
    if (HasFailure()) {
        save_png(gl.get(), "/tmp/velmora_gl_scene.png", 1);
        save_png(sw.get(), "/tmp/velmora_sw_scene.png", 1);
    }
}

// Each opaque pixel of each quarter turn lands on the screen pixel under its centre, in
// both back-ends, with its exact colour.
TEST_F(PlatformGl, QuarterTurnsLandOnExactPixels) {
    std::unique_ptr<PixelMap> gl = draw_with(BACKEND_OPENGL, s);
    ASSERT_TRUE(gl);
    std::unique_ptr<PixelMap> sw = draw_with(BACKEND_SOFTWARE, s);
    ASSERT_TRUE(sw);
    int wrong = 0;
    for (int k = 0; k < 4; k++) {
        Placement p = make_placement(quarter_x(k), k_quarter_y, 2, 3, 90.0f * (float)k, 1, 1, 9, 7);
        for (int32_t v = 0; v < 7; v++)
            for (int32_t u = 0; u < 9; u++) {
                uint32_t want = asym_pixel(u, v);
                if (!(want >> 24)) continue;
                float X, Y;
                map_to_screen(p, (float)u + 0.5f, (float)v + 0.5f, &X, &Y);
                int32_t px = (int32_t)std::floor(X), py = (int32_t)std::floor(Y);
                wrong += rgb_at(*gl, px, py) != (want & 0xFFFFFFu);
                wrong += rgb_at(*sw, px, py) != (want & 0xFFFFFFu);
            }
    }
    EXPECT_EQ(wrong, 0);
    if (HasFailure()) {
        save_png(gl.get(), "/tmp/velmora_gl_quarter.png", 1);
        save_png(sw.get(), "/tmp/velmora_sw_quarter.png", 1);
    }
    // Around the turned images nothing else may differ either: transparent pixels stay clear.
    for (int32_t y = 0; y < 45; y++)
        for (int32_t x = 0; x < 130; x++) ASSERT_EQ(rgb_at(*gl, x, y), rgb_at(*sw, x, y)) << x << "," << y;
}

TEST_F(PlatformGl, ImageStaysUsableAcrossReopen) {
    gfx_set_backend(BACKEND_OPENGL);
    ASSERT_TRUE(open_display(320, 240, 0, 60));
    draw_image(s.asym, 50, 50);
    present(false);
    ASSERT_TRUE(open_display(400, 300, 0, 60));
    EXPECT_EQ(display_width(), 400);
    cls();
    draw_image(s.asym, 302, 203);
    std::unique_ptr<PixelMap> pm(grab_frame(300, 200, 9, 7));
    ASSERT_TRUE(pm);
    for (int32_t v = 0; v < 7; v++)
        for (int32_t u = 0; u < 9; u++) {
            uint32_t want = asym_pixel(u, v);
            EXPECT_EQ(rgb_at(*pm, u, v), (want >> 24) ? want & 0xFFFFFFu : 0u) << u << "," << v;
        }
}

// Texture space given back is used again without mixing images up: an image released
// and drawn again is uploaded afresh, a newcomer in its old place shows its own pixels,
// and an image too big for the shared pages gets a texture of its own.
TEST_F(PlatformGl, ReleasedTextureSpaceIsReusedSafely) {
    gfx_set_backend(BACKEND_OPENGL);
    ASSERT_TRUE(open_display(640, 100, 0, 60));
    auto solid = [](uint32_t argb) { return [argb](int32_t, int32_t) { return argb; }; };
    Image* red = make_image(20, 20, 0, solid(0xFFFF0000u));
    Image* wide = make_image(600, 10, 0, [](int32_t x, int32_t) { return 0xFF000000u | (uint32_t)(x % 256); });
    draw_image(red, 0, 0);
    draw_image(wide, 0, 50);
    present(false);
    gl_release_image(red);
    gl_release_image(wide);
    Image* green = make_image(20, 20, 0, solid(0xFF00FF00u));
    Image* wide2 = make_image(600, 10, 0, solid(0xFF0000FFu));
    cls();
    draw_image(green, 30, 0);
    draw_image(red, 60, 0);
    draw_image(wide, 0, 50);
    draw_image(wide2, 0, 70);
    std::unique_ptr<PixelMap> pm(grab_frame(0, 0, 640, 100));
    ASSERT_TRUE(pm);
    EXPECT_EQ(rgb_at(*pm, 35, 5), 0x00FF00u);
    EXPECT_EQ(rgb_at(*pm, 65, 5), 0xFF0000u);
    EXPECT_EQ(rgb_at(*pm, 300, 55), 300u % 256);
    EXPECT_EQ(rgb_at(*pm, 599, 55), 599u % 256);
    EXPECT_EQ(rgb_at(*pm, 599, 75), 0x0000FFu);
    present(false);
    for (Image* img : {red, wide, green, wide2}) free_image(img);
}

TEST_F(PlatformGl, WindowTitleReachesTheServer) {
    gfx_set_backend(BACKEND_OPENGL);
    ASSERT_TRUE(open_display(320, 240, 0, 60));
    set_window_title("Velmora title check 4711");
    present(false);
    FILE* f = popen("xdotool search --name '^Velmora title check 4711$' 2>/dev/null", "r");
    ASSERT_TRUE(f);
    char buf[64] = {};
    bool found = std::fgets(buf, sizeof buf, f) != nullptr;
    int rc = pclose(f);
    if (rc == 127 * 256) GTEST_SKIP() << "xdotool missing";
    EXPECT_TRUE(found) << "no window with that title";
}

// A full-screen size the desktop does not offer shows the game's frame scaled to fit and
// centred; the pointer maps back to game pixels, and grabs still read game pixels.
TEST_F(PlatformGl, ScaledFullScreenMapsPointerToGamePixels) {
    gfx_set_backend(BACKEND_OPENGL);
    std::vector<DisplayMode> modes = display_modes();
    ASSERT_FALSE(modes.empty());
    int32_t dw = 0, dh = 0;
    for (const DisplayMode& m : modes) {
        ASSERT_FALSE(m.w == 300 && m.h == 200) << "the desktop offers the test's odd size";
        if (m.w * m.h > dw * dh) { dw = m.w; dh = m.h; }
    }
    ASSERT_TRUE(open_display(300, 200, 32, 60));
    EXPECT_FALSE(display_is_window());
    float scale = std::min((float)dw / 300, (float)dh / 200);
    float ox = (dw - 300 * scale) / 2, oy = (dh - 200 * scale) / 2;
    struct { int32_t gx, gy; } points[] = {{0, 0}, {299, 199}, {150, 100}, {37, 181}};
    for (const auto& pt : points) {
        int32_t wx = (int32_t)(ox + (pt.gx + 0.5f) * scale), wy = (int32_t)(oy + (pt.gy + 0.5f) * scale);
        int32_t gx, gy;
        window_to_game(wx, wy, &gx, &gy);
        EXPECT_EQ(gx, pt.gx) << "window " << wx << "," << wy;
        EXPECT_EQ(gy, pt.gy) << "window " << wx << "," << wy;
    }
    set_colour(10, 200, 30);
    draw_rect(0, 0, 300, 200);
    std::unique_ptr<PixelMap> pm(grab_frame(0, 0, 300, 200));
    ASSERT_TRUE(pm);
    EXPECT_EQ(rgb_at(*pm, 299, 199), 0x0AC81Eu);
    present(false);
}

// The desktop's own size is a real mode: no scaling, pointer positions pass straight through.
TEST_F(PlatformGl, ExactFullScreenModeIsUnscaled) {
    gfx_set_backend(BACKEND_OPENGL);
    std::vector<DisplayMode> modes = display_modes();
    ASSERT_FALSE(modes.empty());
    const DisplayMode& m = modes.front();
    ASSERT_TRUE(open_display(m.w, m.h, m.depth, m.rate));
    EXPECT_FALSE(display_is_window());
    EXPECT_EQ(display_depth(), m.depth);
    EXPECT_EQ(display_rate(), m.rate);
    int32_t gx, gy;
    window_to_game(m.w - 1, 7, &gx, &gy);
    EXPECT_EQ(gx, m.w - 1);
    EXPECT_EQ(gy, 7);
}

// ---- X input reaching the game through SDL ------------------------------------------

namespace {

bool run_xdotool(const std::string& args) {
    std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Everything that arrives within ms milliseconds.
std::vector<Event> collect_events(uint32_t ms) {
    std::vector<Event> out;
    uint32_t t0 = millisecs();
    while (millisecs() - t0 < ms) {
        Event e;
        while (poll_event(&e)) out.push_back(e);
        delay_ms(5);
    }
    return out;
}

bool has_event(const std::vector<Event>& evs, EventKind kind, int32_t data) {
    for (const Event& e : evs)
        if (e.kind == kind && e.data == data) return true;
    return false;
}

}  // namespace

// Keys, buttons and moves typed at the X server come out as the game's events: letters in
// upper case, F1 as 112, the right button as 2, positions in game pixels, and a held key
// as one press.
TEST_F(PlatformGl, XInputArrivesAsGameEvents) {
    gfx_set_backend(BACKEND_OPENGL);
    ASSERT_TRUE(open_display(320, 240, 0, 60));
    set_window_title("Velmora input check");
    present(false);
    script_end();
    if (!run_xdotool("search --name '^Velmora input check$'")) GTEST_SKIP() << "xdotool missing";
    collect_events(100);
    // Other test programs may have windows on the same server: ours goes on top and takes
    // the keyboard, so the pointer and the keys reach it.
    ASSERT_TRUE(run_xdotool("search --name '^Velmora input check$' windowraise %1 windowfocus --sync %1 "
                            "mousemove --window %1 50 60"));
    run_xdotool("key a key F1 click 3");
    run_xdotool("keydown b sleep 1.2 keyup b");
    std::vector<Event> evs = collect_events(300);
    EXPECT_TRUE(has_event(evs, EV_KEY_DOWN, 'A'));
    EXPECT_TRUE(has_event(evs, EV_KEY_UP, 'A'));
    EXPECT_TRUE(has_event(evs, EV_KEY_DOWN, KEY_F1));
    EXPECT_TRUE(has_event(evs, EV_MOUSE_DOWN, 2));
    int b_presses = 0;
    for (const Event& e : evs) b_presses += e.kind == EV_KEY_DOWN && e.data == 'B';
    EXPECT_EQ(b_presses, 1);
    EXPECT_TRUE(has_event(evs, EV_KEY_REPEAT, 'B')) << "the server repeats a key held over a second";
    EXPECT_EQ(mouse_x(), 50);
    EXPECT_EQ(mouse_y(), 60);

    move_pointer(100, 80);
    evs = collect_events(200);
    EXPECT_EQ(mouse_x(), 100);
    EXPECT_EQ(mouse_y(), 80);
    EXPECT_TRUE(has_event(evs, EV_MOUSE_MOVE, 0)) << "warping the pointer sends a move";

    // Keys without a command are presses all the same, each with a code of its own that
    // no command has (the pad's 7 is not the digit 7).
    // xdotool may press Num Lock around a pad key, so a key may bring a modifier's press.
    struct KeyCase {
        const char* xkey;
        int32_t code;   // 0: any code but those of the digits
    };
    const KeyCase keys[] = {
        {"Alt_L", KEY_LMENU}, {"Caps_Lock", KEY_CAPITAL}, {"semicolon", 186}, {"slash", 191},
        {"apostrophe", 222}, {"bracketleft", 219}, {"grave", 192}, {"KP_7", 0}, {"KP_Add", 107},
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.xkey);
        run_xdotool(std::string("key ") + k.xkey);
        evs = collect_events(150);
        int32_t presses = 0;
        for (const Event& e : evs)
            if (e.kind == EV_KEY_DOWN) {
                presses++;
                EXPECT_TRUE(e.data > 0 && (e.data < '0' || e.data > '9')) << e.data;
            }
        EXPECT_GE(presses, 1);
        if (k.code != 0) {
            EXPECT_TRUE(has_event(evs, EV_KEY_DOWN, k.code));
        }
    }
    run_xdotool("key Caps_Lock");   // back as it was
}

// While every pass takes a tick's time or more (slow frames, a slow machine), each wait
// finds a tick already due and hands it out at once: a click typed meanwhile must still
// come within a few passes, on either back-end.
TEST_F(PlatformGl, XInputClickReachesPassesSlowerThanTheTimer) {
    for (Backend b : {BACKEND_SOFTWARE_WINDOW, BACKEND_OPENGL}) {
        gfx_set_backend(b);
        ASSERT_TRUE(open_display(320, 240, 0, 60));
        set_window_title("Velmora slow passes");
        present(false);
        script_end();
        if (!run_xdotool("search --name '^Velmora slow passes$'")) GTEST_SKIP() << "xdotool missing";
        ASSERT_TRUE(run_xdotool("search --onlyvisible --name '^Velmora slow passes$' windowraise %1 windowfocus --sync %1 "
                                "mousemove --window %1 50 60"));
        collect_events(100);
        start_timer(50);
        ASSERT_EQ(std::system("(xdotool sleep 0.2 click 1 >/dev/null 2>&1 &)"), 0);
        bool clicked = false;
        for (int pass = 0; pass < 100 && !clicked; pass++) {   // 3 s of passes of 30 ms each
            delay_ms(30);
            Event e = wait_event();
            clicked = e.kind == EV_MOUSE_DOWN && e.data == 1;
        }
        stop_timer();
        EXPECT_TRUE(clicked) << "back-end " << b;
        close_display();
    }
}
