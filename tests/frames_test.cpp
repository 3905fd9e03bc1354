// SPDX-License-Identifier: GPL-3.0-or-later
// What a frame costs: only what changed is redrawn and shown, the pointer moves without
// a frame, and the back-end is chosen by what OpenGL really is. The back-end cases need
// an X display (the suite runs under xvfb-run); they are skipped without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/backend.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "platform/window.h"
#include "puzzle/model.h"
#include "shell/state.h"
#include "table/table.h"
#include "test_support.h"

namespace {

bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// A 40 x 30 piece with transparent corners, its handle in the middle.
Image* piece(uint32_t rgb) {
    PixelMap* pm = filled(40, 30, rgb);
    for (int32_t x : {0, 39})
        for (int32_t y : {0, 29}) write_pixel(pm, x, y, 0);
    Image* img = image_from_pixmap(pm, IMG_MASK);
    free_pixmap(pm);
    mid_handle(img);
    return img;
}

// A table: a clear, 24 pieces in rows, an outlined number and a half-transparent box.
struct Table {
    int32_t clear_r = 40;
    float px[24], py[24];
    int32_t number = 12;
    bool box = true;
    Table() {
        for (int32_t i = 0; i < 24; i++) {
            px[i] = 40.0f + (float)(i % 6) * 52.0f;
            py[i] = 40.0f + (float)(i / 6) * 44.0f;
        }
    }
};

struct Pieces {
    std::vector<Image*> img;
    Pieces() {
        for (uint32_t i = 0; i < 24; i++) img.push_back(piece(0x203040u + i * 0x090507u));
    }
    ~Pieces() {
        for (Image* i : img) free_image(i);
    }
};

void draw_table(const Table& t, const Pieces& p) {
    set_clear_colour(t.clear_r, 60, 80);
    cls();
    for (int32_t i = 0; i < 24; i++) {
        set_rotation((float)(90 * (i % 4)));
        draw_image(p.img[i], t.px[i], t.py[i]);
    }
    set_rotation(0);
    set_colour(0, 0, 0);
    draw_text(std::to_string(t.number), 270, 202);
    set_colour(255, 255, 255);
    draw_text(std::to_string(t.number), 268, 200);
    if (t.box) {
        set_blend(BLEND_ALPHA);
        set_alpha(0.5f);
        set_colour(0, 255, 255);
        draw_rect(200, 150, 60, 40);
        set_blend(BLEND_MASK);
        set_alpha(1.0f);
        set_colour(255, 255, 255);
    }
}

std::unique_ptr<PixelMap> grab_all() { return std::unique_ptr<PixelMap>(grab_frame(0, 0, 320, 240)); }

struct DamageCase {
    const char* what;
    std::function<void(Table&)> change;
    Damage want;
    int32_t rects;        // how many rectangles, for DAMAGE_RECTS
};

const DamageCase DAMAGE_CASES[] = {
    {"a moved piece", [](Table& t) { t.px[7] += 9; t.py[7] += 3; }, DAMAGE_RECTS, 1},
    {"a piece moved far", [](Table& t) { t.px[3] = 280; t.py[3] = 200; }, DAMAGE_RECTS, 2},
    {"a number change", [](Table& t) { t.number = 13; }, DAMAGE_RECTS, 1},
    {"an unchanged frame", [](Table&) {}, DAMAGE_NONE, 0},
    {"a state switch", [](Table& t) { t.clear_r = 90; }, DAMAGE_WHOLE, 0},
    {"overlapping changes merged", [](Table& t) { t.px[0] += 20; t.px[1] -= 20; }, DAMAGE_RECTS, 1},
    {"a box that closes", [](Table& t) { t.box = false; }, DAMAGE_RECTS, 1},
    {"a change over the limit",
     [](Table& t) {
         for (int32_t i = 0; i < 24; i++) t.py[i] += 50;
     },
     DAMAGE_WHOLE, 0},
};

struct DamageRule : ::testing::TestWithParam<std::tuple<Backend, int32_t>> {
    void TearDown() override { platform_reset(); }
};

}  // namespace

// For each change: what the comparison decides, and that the frame after the partial
// redraw is the frame drawn whole, pixel for pixel.
TEST_P(DamageRule, PartialRedrawEqualsAWholeFrame) {
    auto [backend, index] = GetParam();
    const DamageCase& c = DAMAGE_CASES[index];
    if (backend != BACKEND_SOFTWARE && !have_display()) GTEST_SKIP() << "needs an X display";
    gfx_set_backend(backend);
    ASSERT_TRUE(open_display(320, 240, 0, 60));
    ASSERT_EQ(gfx_backend(), backend);
    Pieces p;
    Table before, after;
    c.change(after);

    draw_table(before, p);
    present(false);
    int32_t presented = frames_presented();
    draw_table(after, p);
    present(false);
    std::vector<Rect> rects;
    EXPECT_EQ(last_present_damage(&rects), c.want) << c.what;
    EXPECT_EQ(frames_presented() - presented, c.want == DAMAGE_NONE ? 0 : 1) << c.what;
    if (c.want == DAMAGE_RECTS) {
        EXPECT_EQ((int32_t)rects.size(), c.rects) << c.what;
    }
    std::unique_ptr<PixelMap> partial = grab_all();

    draw_table(Table{}, p);                     // something else on screen first
    set_clear_colour(0, 0, 0);
    cls();
    present(false);
    gfx_invalidate();
    draw_table(after, p);
    present(false);
    EXPECT_EQ(last_present_damage(nullptr), DAMAGE_WHOLE);
    std::unique_ptr<PixelMap> whole = grab_all();
    ASSERT_TRUE(partial && whole);
    int32_t differ = 0;
    for (size_t i = 0; i < whole->rgba.size(); i++) differ += partial->rgba[i] != whole->rgba[i];
    EXPECT_EQ(differ, 0) << c.what;
}

// A frame left partly run (a grab with drawing pending, and nothing presented after) is
// the old display's: a test or a screen that opens the display anew compares its frames
// from its first one, as the table above does.
TEST(Frames, ReopenedDisplayForgetsAFrameLeftPartlyRun) {
    gfx_set_backend(BACKEND_SOFTWARE);
    ASSERT_TRUE(open_display(320, 240, 0, 60));
    Pieces p;
    draw_table(Table{}, p);
    std::unique_ptr<PixelMap> early = grab_all();   // runs the pending drawing early
    ASSERT_TRUE(open_display(320, 240, 0, 60));
    Table moved;
    moved.px[7] += 9;
    draw_table(Table{}, p);
    present(false);
    draw_table(moved, p);
    present(false);
    EXPECT_EQ(last_present_damage(nullptr), DAMAGE_RECTS);
    close_display();
}

// A resized or exposed window has lost what it showed, but not the kept frame: the next
// frame is compared as ever and the kept one shown whole, without drawing it again, and
// only once; a frame that changed meanwhile is redrawn only where it changed.
TEST(Frames, WindowThatLostItsPixelsIsShownTheKeptFrameWhole) {
    for (Backend backend : {BACKEND_SOFTWARE, BACKEND_SOFTWARE_WINDOW, BACKEND_OPENGL}) {
        SCOPED_TRACE((int)backend);
        if (backend != BACKEND_SOFTWARE && !have_display()) continue;
        gfx_set_backend(backend);
        ASSERT_TRUE(open_display(320, 240, 0, 60));
        Pieces p;
        draw_table(Table{}, p);
        present(false);
        std::unique_ptr<PixelMap> before = grab_all();
        int32_t presented = frames_presented(), skipped = frames_skipped(), reshown = frames_reshown();

        gfx_reshow();
        draw_table(Table{}, p);
        present(false);
        EXPECT_EQ(last_present_damage(nullptr), DAMAGE_NONE) << "nothing drawn again";
        EXPECT_EQ(frames_presented() - presented, 1) << "but shown";
        EXPECT_EQ(frames_reshown() - reshown, 1);
        EXPECT_EQ(frames_skipped(), skipped);
        std::unique_ptr<PixelMap> after = grab_all();
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->rgba, before->rgba);

        draw_table(Table{}, p);                   // the window is whole again: skipped
        present(false);
        EXPECT_EQ(frames_skipped() - skipped, 1);
        EXPECT_EQ(frames_reshown() - reshown, 1);

        Table moved;
        moved.px[3] += 7;
        gfx_reshow();
        draw_table(moved, p);
        present(false);
        EXPECT_EQ(last_present_damage(nullptr), DAMAGE_RECTS);
        EXPECT_EQ(frames_reshown() - reshown, 2);
        close_display();
    }
    gfx_set_backend(BACKEND_SOFTWARE);
}

using DamageParam = ::testing::TestParamInfo<std::tuple<Backend, int32_t>>;
static std::string damage_case_name(const DamageParam& info) {
    static const char* const names[] = {"Auto", "Software", "OpenGL", "SoftwareWindow"};
    return std::string(names[std::get<0>(info.param)]) + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DamageRule,
    ::testing::Combine(::testing::Values(BACKEND_SOFTWARE, BACKEND_SOFTWARE_WINDOW, BACKEND_OPENGL),
                       ::testing::Range(0, (int32_t)(sizeof DAMAGE_CASES / sizeof DAMAGE_CASES[0]))),
    damage_case_name);

// ---- the back-end choice ----------------------------------------------------------------

TEST(BackendChoice, SoftwareRasterisersAreKnownByTheRendererName) {
    struct { const char* name; bool software; } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"", true},                                             // no OpenGL at all
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(renderer_is_software(c.name), c.software) << c.name;
}

// Either back-end can be forced; the game's own choice under Xvfb (a software rasteriser
// at best) is the software window.
TEST(BackendChoice, EitherCanBeForcedAndXvfbGetsTheSoftwareWindow) {
    if (!have_display()) GTEST_SKIP() << "needs an X display";
    for (Backend b : {BACKEND_OPENGL, BACKEND_SOFTWARE_WINDOW, BACKEND_AUTO}) {
        gfx_set_backend(b);
        ASSERT_TRUE(open_display(200, 100, 0, 60));
        EXPECT_EQ(gfx_backend(), b == BACKEND_AUTO ? BACKEND_SOFTWARE_WINDOW : b);
        EXPECT_TRUE(display_is_window());
        set_clear_colour(1, 2, 3);
        cls();
        present(false);
        std::unique_ptr<PixelMap> pm(grab_frame(199, 99, 1, 1));
        ASSERT_TRUE(pm);
        EXPECT_EQ(read_pixel(pm.get(), 0, 0) & 0xFFFFFFu, 0x010203u);
        close_display();
    }
    gfx_set_backend(BACKEND_SOFTWARE);
}

// Frames reach a window at most once a refresh of its screen, as a swap held for the
// blank shows them, whatever the back-end: ten different frames drawn as fast as they can
// be take at least nine refreshes (less the little each wait ends early).
TEST(FramePace, FramesReachTheWindowAtMostOnceARefresh) {
    if (!have_display()) GTEST_SKIP() << "needs an X display";
    script_end();   // the system's events, as a player's: a script's frames are not paced
    for (Backend b : {BACKEND_SOFTWARE_WINDOW, BACKEND_OPENGL}) {
        gfx_set_backend(b);
        ASSERT_TRUE(open_display(200, 100, 0, 60));
        int32_t hz = window_refresh_hz(), presented = frames_presented();
        auto t0 = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < 10; i++) {
            set_clear_colour(0, 0, (uint8_t)(20 * i));
            cls();
            present();
        }
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(frames_presented() - presented, 10) << "back-end " << b;
        EXPECT_GE(ms, 9 * (1000.0 / hz - 1.5)) << "back-end " << b << " at " << hz << " Hz";
        close_display();
    }
    gfx_set_backend(BACKEND_SOFTWARE);
}

// ---- the pointer and the carried piece in the real loop ------------------------------

namespace {

// The real start-up and loop over a fresh account and the 2 x 2 fixture puzzle, on a
// back-end with a window, with a pointer image the system can show.
class FramesLoop : public ::testing::Test {
protected:
    TempDir dir;
    std::string old_home = get_env("HOME");

    void start(Backend backend) {
        fresh_game();
        gfx_set_backend(backend);
        std::string save = enter_home(dir / "home");
        write_file(save + "/prefer.txt", "0\r\n0\r\n0\r\n1\r\n0\r\n");   // window, no help, no sound
        std::string data = dir / "data/";
        write_fixture_quill(data);
        PixelMap* arrow = filled(12, 18, 0xF0F0F0);
        for (int32_t y = 0; y < 18; y++)
            for (int32_t x = y * 2 / 3 + 1; x < 12; x++) write_pixel(arrow, x, y, 0);
        write_png(data + "images/pointer.bmp", arrow);
        start_up_scripted(data, dir / "Shared");
    }
    void TearDown() override {
        setenv("HOME", old_home.c_str(), 1);
        platform_reset();
        set_window_title("Velmora frames test");   // no hidden window keeps the game's title
    }
};

Event move_to(int32_t x, int32_t y) { return Event{EV_MOUSE_MOVE, 0, x, y}; }
Event left() { return Event{EV_MOUSE_DOWN, 1, 0, 0}; }

// The bounds of the pieces of piece n's group as drawn now.
Rect group_bounds(int32_t n) {
    Rect r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (int32_t m = 1; m <= gpuzzle.gtot; m++)
        if (m == n || (gpuzzle.gpiece[n].gp > 0 && gpuzzle.gpiece[m].gp == gpuzzle.gpiece[n].gp)) {
            int32_t hw = (gpuzzle.gpiece[m].a % 2 ? 15 : 20), hh = (gpuzzle.gpiece[m].a % 2 ? 20 : 15);
            r = Rect{std::min(r.x0, gpuzzle.gpiece[m].x - hw), std::min(r.y0, gpuzzle.gpiece[m].y - hh),
                     std::max(r.x1, gpuzzle.gpiece[m].x + hw), std::max(r.y1, gpuzzle.gpiece[m].y + hh)};
        }
    return r;
}

}  // namespace

// A pointer moving over a still table changes nothing the game draws: no frame is drawn
// or shown, and the game's own pointer image is not in the frame (the system shows it).
TEST_F(FramesLoop, PointerOverAStillTablePresentsNoFrame) {
    if (!have_display()) GTEST_SKIP() << "needs an X display";
    start(BACKEND_SOFTWARE_WINDOW);
    run_main_loop({tick(), left(), tick(), tick()});      // the animation cut short: the table
    ASSERT_EQ(gloop.gstate, "jigsaw");
    ASSERT_EQ(gloop.gmouse_visible, 1);
    int32_t presented = frames_presented();
    std::deque<Event> moves;
    for (int32_t i = 0; i < 50; i++) moves.push_back(move_to(100 + i * 3, 100 + i * 2));
    run_main_loop(moves);
    EXPECT_EQ(frames_presented(), presented);
    std::unique_ptr<PixelMap> at(grab_frame(253, 201, 1, 1));
    ASSERT_TRUE(at);
    EXPECT_NE(read_pixel(at.get(), 0, 0) & 0xFFFFFFu, 0xF0F0F0u) << "the drawn pointer is in the frame";
}

// Without a window (the frame grabs the tests compare) the game still draws its pointer.
TEST_F(FramesLoop, WithoutAWindowThePointerIsDrawn) {
    start(BACKEND_SOFTWARE);
    run_main_loop({tick(), left(), tick(), move_to(253, 201), tick()});
    std::unique_ptr<PixelMap> at(grab_frame(253, 201, 1, 1));
    ASSERT_TRUE(at);
    EXPECT_EQ(read_pixel(at.get(), 0, 0) & 0xFFFFFFu, 0xF0F0F0u);
}

// Carrying the puzzle redraws only where it was and where it is now.
TEST_F(FramesLoop, CarryingRedrawsOnlyTheOldAndNewPlaces) {
    if (!have_display()) GTEST_SKIP() << "needs an X display";
    start(BACKEND_SOFTWARE_WINDOW);
    run_main_loop({tick(), left(), tick()});
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) gpuzzle.gpiece[n].gp = n <= 2 ? 1 : 0;   // pieces 1 and 2 joined, the rest loose
    run_main_loop({move_to(390, 290), tick(), left(), tick()});
    ASSERT_EQ(gtable.gmov, 1) << "piece 1 was not picked up";
    int32_t carried = gtable.gmov;
    for (int32_t step = 1; step <= 4; step++) {
        Rect old_place = group_bounds(carried);
        // The piece follows the pointer sampled before the wait, so the move shows two
        // passes later.
        run_main_loop({move_to(390 + 37 * step, 290 + 11 * step), tick(), tick()});
        Rect new_place = group_bounds(carried);
        std::vector<Rect> rects;
        ASSERT_EQ(last_present_damage(&rects), DAMAGE_RECTS) << "step " << step;
        int64_t area = 0;
        for (const Rect& r : rects) {
            area += (int64_t)(r.x1 - r.x0) * (r.y1 - r.y0);
            EXPECT_GE(r.x0, std::min(old_place.x0, new_place.x0) - 2);
            EXPECT_GE(r.y0, std::min(old_place.y0, new_place.y0) - 2);
            EXPECT_LE(r.x1, std::max(old_place.x1, new_place.x1) + 2);
            EXPECT_LE(r.y1, std::max(old_place.y1, new_place.y1) + 2);
        }
        int64_t both = (int64_t)(old_place.x1 - old_place.x0 + 4) * (old_place.y1 - old_place.y0 + 4) +
                       (int64_t)(new_place.x1 - new_place.x0 + 4) * (new_place.y1 - new_place.y0 + 4);
        EXPECT_LE(area, both) << "step " << step;
        EXPECT_GT(area, 0);
    }
}

// ---- full screen without a window manager -------------------------------------------

namespace {

// The whole X screen as the player sees it, through ImageMagick's import.
std::unique_ptr<PixelMap> grab_screen(const std::string& path) {
    delay_ms(300);
    std::string cmd = "import -window root " + path + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return nullptr;
    PixelMap pm;
    bool alpha = false;
    if (!decode_png_file(path, pm, &alpha)) return nullptr;
    return std::make_unique<PixelMap>(std::move(pm));
}

uint32_t rgb(const PixelMap& pm, int32_t x, int32_t y) { return read_pixel(&pm, x, y) & 0xFFFFFFu; }

class FullScreenLoop : public FramesLoop, public ::testing::WithParamInterface<Backend> {};

}  // namespace

// W at 800 x 600 on a 1280 x 1024 screen with no window manager: the whole frame shows,
// scaled by 1.6 and centred; a real click on a piece's drawn centre picks that piece up;
// W again gives back the 800 x 600 window.
TEST_P(FullScreenLoop, FullScreenShowsTheWholeFrameAndClicksLandUnderThePointer) {
    if (!have_display()) GTEST_SKIP() << "needs an X display";
    if (std::system("command -v import >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "needs ImageMagick's import and xdotool";
    start(GetParam());
    run_main_loop({tick(), left(), tick()});
    for (int32_t n = 1; n <= gpuzzle.gtot; n++) gpuzzle.gpiece[n].gp = 0;    // loose pieces can be picked up
    run_main_loop({key('W'), tick(), key(KEY_F2), tick()});
    ASSERT_FALSE(display_is_window());
    EXPECT_EQ(display_width(), 800);
    EXPECT_EQ(gloop.gmessage, "width:800 height:600 depth:32 freq:60");
    run_main_loop({key(KEY_LCONTROL), Event{EV_KEY_UP, KEY_LCONTROL, 0, 0}, tick()});   // the message goes
    ASSERT_EQ(gloop.gmessage, "");

    TempDir shots;
    std::unique_ptr<PixelMap> screen = grab_screen(shots / "full.png");
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->w, 1280);
    ASSERT_EQ(screen->h, 1024);
    // Scale min(1280 / 800, 1024 / 600) = 1.6: 1280 x 960 from y = 32.
    EXPECT_EQ(rgb(*screen, 640, 10), 0u) << "the bar above the frame";
    EXPECT_EQ(rgb(*screen, 640, 1013), 0u) << "the bar below the frame";
    EXPECT_EQ(rgb(*screen, 4, 40), 0x730821u) << "the table's top-left corner";
    EXPECT_EQ(rgb(*screen, 1275, 985), 0x730821u) << "the table's bottom-right corner";
    for (int32_t n = 1; n <= 4; n++) {
        int32_t sx = (int32_t)(gpuzzle.gpiece[n].x * 1.6f), sy = 32 + (int32_t)(gpuzzle.gpiece[n].y * 1.6f);
        EXPECT_EQ(rgb(*screen, sx, sy), FIXTURE_RGB[n]) << "piece " << n;
    }

    // A real click through the X server on piece 3's drawn centre.
    script_end();
    int32_t sx = (int32_t)(gpuzzle.gpiece[3].x * 1.6f), sy = 32 + (int32_t)(gpuzzle.gpiece[3].y * 1.6f);
    // The pointer goes there first and its events are taken, as a player's hand comes to
    // rest before the click (SDL drops a click that it handles with the focus change).
    std::string to = "xdotool mousemove " + std::to_string(sx) + " " + std::to_string(sy);
    ASSERT_EQ(std::system(to.c_str()), 0);
    Event down{};
    for (uint32_t t0 = millisecs(); millisecs() - t0 < 300;) {
        Event e;
        while (poll_event(&e)) {}
        delay_ms(5);
    }
    ASSERT_EQ(std::system("xdotool click 1"), 0);
    for (uint32_t t0 = millisecs(); millisecs() - t0 < 1000 && down.kind != EV_MOUSE_DOWN;) {
        Event e;
        if (poll_event(&e) && e.kind == EV_MOUSE_DOWN) down = e;
        delay_ms(5);
    }
    ASSERT_EQ(down.kind, EV_MOUSE_DOWN) << "the click did not arrive";
    run_main_loop({move_to(down.x, down.y), tick(), down, tick()});
    EXPECT_EQ(gtable.gmov, 3) << "clicked at game pixel " << down.x << "," << down.y;

    run_main_loop({key('W'), tick()});
    EXPECT_TRUE(display_is_window());
    EXPECT_EQ(display_width(), 800);
    screen = grab_screen(shots / "window.png");
    ASSERT_TRUE(screen);
    EXPECT_EQ(rgb(*screen, 240 + 3, 212 + 3), 0x730821u) << "the window, centred, unscaled";
    EXPECT_EQ(rgb(*screen, 230, 500), 0u) << "the screen beside the window";
}

INSTANTIATE_TEST_SUITE_P(Frames, FullScreenLoop, ::testing::Values(BACKEND_SOFTWARE_WINDOW, BACKEND_OPENGL),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return std::string(info.param == BACKEND_OPENGL ? "OpenGL" : "SoftwareWindow");
                         });
