// SPDX-License-Identifier: GPL-3.0-or-later
// The window the player can resize: the frame scaled to fill it keeping its shape, the
// first size, the size kept across a restart, and clicks mapped back to frame pixels.
//
// The scaling and the first size are checked directly. The window itself is checked on
// an X server of its own, a 2560 x 1440 screen with no window manager, so that each
// ScaledWindow case needs running alone (ctest runs every case in a process of its own).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/backend.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/state.h"
#include "test_support.h"

// ---- the first size ---------------------------------------------------------------------

TEST(WindowSize, FirstSizeIsTheLargestWholeMultipleWithinMostOfTheDesktop) {
    struct Case { int32_t fw, fh, dw, dh, w, h; };
    const Case cases[] = {
        {800, 600, 2560, 1440, 1600, 1200},    // 85 %: 2176 x 1224
        {1024, 768, 2560, 1440, 1024, 768},    // twice would be 1536 high
        {800, 600, 3840, 2160, 2400, 1800},
        {800, 600, 1920, 1080, 800, 600},
        {800, 600, 1280, 1024, 800, 600},
        {800, 600, 640, 480, 800, 600},         // a desktop smaller than the frame: at least once
        {800, 600, 2000, 1412, 1600, 1200},     // 85 % of 1412 is 1200.2: twice fits
        {800, 600, 2000, 1411, 800, 600},       // 85 % of 1411 is 1199.35: it does not
        {800, 600, 1882, 5000, 800, 600},       // 85 % of 1882 is 1599.7
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        first_window_size(c.fw, c.fh, c.dw, c.dh, &w, &h);
        EXPECT_EQ(w, c.w) << c.fw << "x" << c.fh << " on " << c.dw << "x" << c.dh;
        EXPECT_EQ(h, c.h) << c.fw << "x" << c.fh << " on " << c.dw << "x" << c.dh;
    }
}

// ---- scaling the frame ------------------------------------------------------------------

namespace {

// A frame of w x h pixels, each a colour of its own.
std::vector<uint32_t> patterned(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint32_t> f((size_t)w * h);
    uint32_t v = seed;
    for (uint32_t& p : f) {
        v = v * 1664525u + 1013904223u;
        p = 0xFF000000u | (v >> 8);
    }
    return f;
}

struct Window {
    int32_t w, h;
    std::vector<uint32_t> px;
    Window(int32_t w_, int32_t h_) : w(w_), h(h_), px((size_t)w_ * h_, 0x12345678u) {}
    uint32_t at(int32_t x, int32_t y) const { return px[(size_t)y * w + x]; }
};

Rect scale_into(Window& win, const std::vector<uint32_t>& frame, int32_t fw, int32_t fh, const Rect& r) {
    Letterbox lb = letterbox_for(fw, fh, win.w, win.h);
    return scale_frame_rect(frame.data(), fw, fh, r, lb, win.px.data(), win.w, win.w, win.h);
}

}  // namespace

TEST(ScaleFrame, LetterboxKeepsTheShapeAndCentres) {
    struct Case { int32_t ww, wh; float scale; int32_t ox, oy; bool sharp; Rect area; };
    const Case cases[] = {
        {1600, 1200, 2, 0, 0, true, {0, 0, 1600, 1200}},
        {1600, 900, 1.5f, 200, 0, false, {200, 0, 1400, 900}},    // bars left and right
        {1000, 1000, 1.25f, 0, 125, false, {0, 125, 1000, 875}},  // bars above and below
        {2560, 1440, 2.4f, 320, 0, false, {320, 0, 2240, 1440}},
        {1600, 1300, 2, 0, 50, true, {0, 50, 1600, 1250}},       // whole scale, bars above and below
        {400, 300, 0.5f, 0, 0, false, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        Letterbox lb = letterbox_for(800, 600, c.ww, c.wh);
        EXPECT_FLOAT_EQ(lb.scale, c.scale) << c.ww << "x" << c.wh;
        EXPECT_EQ(lb.ox, c.ox) << c.ww << "x" << c.wh;
        EXPECT_EQ(lb.oy, c.oy) << c.ww << "x" << c.wh;
        EXPECT_EQ(lb.sharp, c.sharp) << c.ww << "x" << c.wh;
        EXPECT_FALSE(lb.exact);
        Rect a = letterbox_area(lb, 800, 600, c.ww, c.wh);
        EXPECT_EQ(a.x0, c.area.x0) << c.ww << "x" << c.wh;
        EXPECT_EQ(a.y0, c.area.y0) << c.ww << "x" << c.wh;
        EXPECT_EQ(a.x1, c.area.x1) << c.ww << "x" << c.wh;
        EXPECT_EQ(a.y1, c.area.y1) << c.ww << "x" << c.wh;
    }
    EXPECT_TRUE(letterbox_for(800, 600, 800, 600).exact);
}

// At twice the size every game pixel is a 2 x 2 block of its own colour, nothing mixed.
TEST(ScaleFrame, WholeNumberScaleRepeatsEachPixelSharp) {
    const int32_t fw = 40, fh = 30;
    std::vector<uint32_t> frame = patterned(fw, fh, 7);
    for (int32_t k : {2, 3}) {
        Window win(fw * k + 6, fh * k);     // bars of 3 pixels either side
        Rect w = scale_into(win, frame, fw, fh, Rect{0, 0, fw, fh});
        EXPECT_EQ(w.x0, 3);
        EXPECT_EQ(w.x1, 3 + fw * k);
        for (int32_t y = 0; y < win.h; y++)
            for (int32_t x = 3; x < 3 + fw * k; x++)
                ASSERT_EQ(win.at(x, y), frame[(size_t)(y / k) * fw + (x - 3) / k]) << k << "x at " << x << "," << y;
        EXPECT_EQ(win.at(0, 0), 0x12345678u) << "the bars are not the scaler's to touch";
        EXPECT_EQ(win.at(win.w - 1, 0), 0x12345678u);
    }
}

// At another scale each window pixel mixes the frame pixels about its centre: a flat
// frame stays flat to the edges (no seams, no dark border), and a black-to-white edge
// becomes a ramp that only rises.
TEST(ScaleFrame, OtherScalesAreSmoothWithoutSeams) {
    const int32_t fw = 64, fh = 48;
    std::vector<uint32_t> flat((size_t)fw * fh, 0xFF4080C0u);
    Window win(100, 75);                        // 1.5625, as 1024 x 768 in 1600 x 1200
    scale_into(win, flat, fw, fh, Rect{0, 0, fw, fh});
    for (uint32_t p : win.px) ASSERT_EQ(p, 0xFF4080C0u);

    std::vector<uint32_t> edge((size_t)fw * fh);
    for (int32_t y = 0; y < fh; y++)
        for (int32_t x = 0; x < fw; x++) edge[(size_t)y * fw + x] = x < fw / 2 ? 0xFF000000u : 0xFFFFFFFFu;
    Window smooth(100, 75);
    scale_into(smooth, edge, fw, fh, Rect{0, 0, fw, fh});
    int32_t between = 0;
    uint32_t last = 0;
    for (int32_t x = 0; x < smooth.w; x++) {
        uint32_t v = smooth.at(x, 30) & 0xFF;
        EXPECT_GE(v, last) << "at " << x;
        last = v;
        if (v != 0 && v != 255) between++;
        EXPECT_EQ(smooth.at(x, 30), smooth.at(x, 31)) << "rows of a vertical edge differ at " << x;
    }
    EXPECT_GE(between, 1) << "the edge was not smoothed";
    EXPECT_EQ(smooth.at(0, 30) & 0xFFFFFF, 0u);
    EXPECT_EQ(smooth.at(99, 30) & 0xFFFFFF, 0xFFFFFFu);
}

// What the damage rule relies on: scaling only the rectangle that changed gives the same
// window as scaling the whole new frame, at whole and at other scales, growing and
// shrinking.
TEST(ScaleFrame, ScalingTheChangedRectangleEqualsScalingTheWholeFrame) {
    const int32_t fw = 80, fh = 60;
    for (auto [ww, wh] : {std::pair{160, 120}, std::pair{125, 94}, std::pair{250, 120}, std::pair{57, 43}}) {
        std::vector<uint32_t> before = patterned(fw, fh, 1), after = before;
        Rect changed{23, 17, 41, 29};
        std::vector<uint32_t> patch = patterned(fw, fh, 2);
        for (int32_t y = changed.y0; y < changed.y1; y++)
            for (int32_t x = changed.x0; x < changed.x1; x++) after[(size_t)y * fw + x] = patch[(size_t)y * fw + x];

        Window part(ww, wh), whole(ww, wh);
        scale_into(part, before, fw, fh, Rect{0, 0, fw, fh});
        Rect w = scale_into(part, after, fw, fh, changed);
        scale_into(whole, after, fw, fh, Rect{0, 0, fw, fh});
        EXPECT_EQ(part.px, whole.px) << ww << "x" << wh;
        int64_t written = (int64_t)(w.x1 - w.x0) * (w.y1 - w.y0);
        EXPECT_LT(written, (int64_t)ww * wh / 4) << "more than the changed part was scaled, " << ww << "x" << wh;
    }
}

// Rectangles partly or wholly outside the frame are cut to it; nothing outside the
// window is written.
TEST(ScaleFrame, RectanglesOutsideTheFrameAreCut) {
    const int32_t fw = 20, fh = 10;
    std::vector<uint32_t> frame = patterned(fw, fh, 3);
    for (auto [ww, wh] : {std::pair{40, 20}, std::pair{33, 17}}) {
        Window win(ww, wh);
        Rect none = scale_into(win, frame, fw, fh, Rect{30, 0, 50, 10});
        EXPECT_EQ(none.x1 - none.x0, 0);
        for (uint32_t p : win.px) ASSERT_EQ(p, 0x12345678u);
        Rect some = scale_into(win, frame, fw, fh, Rect{-5, -5, 3, 3});
        EXPECT_GE(some.x0, 0);
        EXPECT_GE(some.y0, 0);
        EXPECT_LE(some.x1, ww);
        EXPECT_LE(some.y1, wh);
        EXPECT_GT(some.x1, some.x0);
    }
}

// ---- the window on a large screen -------------------------------------------------------

namespace {

// An X server of its own: a 2560 x 1440 screen and no window manager, made the display of
// this process (and of the tools it runs) before anything opens a window.
struct LargeScreen {
    pid_t pid = -1;
    int notice = -1;                  // the pipe the server tells its display number through
    std::string display;
    std::string old_display = get_env("DISPLAY");

    bool start() {
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import "
                        ">/dev/null") != 0)
            return false;
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1440x24", "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // The number and its line end may come in two writes; the pipe stays open until
        // the server goes, so that no write of it ever fails.
        notice = fds[0];
        std::string got;
        char c;
        while (pid > 0 && got.find('\n') == std::string::npos && read(notice, &c, 1) == 1) got += c;
        if (got.find('\n') == std::string::npos) return false;
        display = ":" + std::to_string(std::atoi(got.c_str()));
        setenv("DISPLAY", display.c_str(), 1);
        return true;
    }
    ~LargeScreen() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (notice >= 0) close(notice);
        setenv("DISPLAY", old_display.c_str(), 1);
    }
};

// What a command printed, its errors dropped.
std::string output_of(const std::string& cmd) { return run_command("{ " + cmd + " 2>/dev/null; }").out; }

// The game window's size as the X server has it, "WxH".
std::string window_geometry() {
    std::string out = output_of("xdotool search --name '^Velmora v6\\.9$' getwindowgeometry --shell");
    int32_t w = 0, h = 0;
    size_t at = out.find("WIDTH=");
    if (at != std::string::npos) w = std::atoi(out.c_str() + at + 6);
    at = out.find("HEIGHT=");
    if (at != std::string::npos) h = std::atoi(out.c_str() + at + 7);
    return std::to_string(w) + "x" + std::to_string(h);
}

// The whole X screen as the player sees it.
std::unique_ptr<PixelMap> screenshot(const std::string& path) {
    delay_ms(300);
    if (std::system(("import -window root " + path + " >/dev/null 2>&1").c_str()) != 0) return nullptr;
    PixelMap pm;
    bool alpha = false;
    if (!decode_png_file(path, pm, &alpha)) return nullptr;
    return std::make_unique<PixelMap>(std::move(pm));
}

uint32_t rgb(const PixelMap& pm, int32_t x, int32_t y) { return read_pixel(&pm, x, y) & 0xFFFFFFu; }

// What the window system sent is taken, as the game's wait would take it, for a while.
void take_events(uint32_t ms) {
    script_end();
    for (uint32_t t0 = millisecs(); millisecs() - t0 < ms;) {
        Event e;
        while (poll_event(&e)) {}
        delay_ms(5);
    }
}

class ScaledWindow : public ::testing::TestWithParam<Backend> {
protected:
    LargeScreen screen;
    TempDir dir;
    std::string old_home = get_env("HOME");
    std::string save;

    void SetUp() override {
        if (!screen.start()) GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
        int32_t dw = 0, dh = 0;
        gfx_set_backend(GetParam());
        if (!desktop_size(&dw, &dh) || dw != 2560 || dh != 1440)
            GTEST_SKIP() << "video was started on another display: run this case alone (ctest does)";
        save = enter_home(dir / "home");
        std::string data = dir / "data/";
        write_fixture_quill(data);
        PixelMap* arrow = filled(12, 18, 0xF0F0F0);
        write_png(data + "images/pointer.bmp", arrow);
    }
    void TearDown() override {
        setenv("HOME", old_home.c_str(), 1);
        platform_reset();
    }

    // The real start-up in a window at 800 x 600 (the prefer.txt of a fresh game), then
    // the table with the four pieces loose.
    void start_game() {
        reset_all_globals();
        gfx_set_backend(GetParam());
        script_events({});
        write_file(save + "/prefer.txt", "0\r\n0\r\n0\r\n1\r\n0\r\n");   // window, no help, no sound
        start_up_scripted(dir / "data/", dir / "Shared");
        run_main_loop({tick(), left(), tick()});
        for (int32_t n = 1; n <= gpuzzle.gtot; n++) gpuzzle.gpiece[n].gp = 0;
        run_main_loop({tick()});
    }

    // A real click through the X server at a screen point; the game's loop then takes it.
    // Gives the piece picked up (0 for none).
    int32_t click_at(int32_t sx, int32_t sy) {
        std::string to = "xdotool mousemove " + std::to_string(sx) + " " + std::to_string(sy);
        EXPECT_EQ(std::system(to.c_str()), 0);
        take_events(300);
        EXPECT_EQ(std::system("xdotool click 1"), 0);
        Event down{};
        for (uint32_t t0 = millisecs(); millisecs() - t0 < 1000 && down.kind != EV_MOUSE_DOWN;) {
            Event e;
            if (poll_event(&e) && e.kind == EV_MOUSE_DOWN) down = e;
            delay_ms(5);
        }
        EXPECT_EQ(down.kind, EV_MOUSE_DOWN) << "the click did not arrive";
        if (down.kind != EV_MOUSE_DOWN) return 0;
        run_main_loop({Event{EV_MOUSE_MOVE, 0, down.x, down.y}, tick(), down, tick()});
        int32_t got = gtable.gmov;
        gtable.gmov = 0;                      // let go without dropping: nothing joins
        for (int32_t n = 1; n <= gpuzzle.gtot; n++) gpuzzle.gpiece[n].gp = 0;
        return got;
    }

    static Event left() { return Event{EV_MOUSE_DOWN, 1, 0, 0}; }
};

std::string size_text(int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

// The first window is twice the 800 x 600 frame, the frame drawn twice as large and
// sharp; a click at a piece's drawn centre takes that piece; F gives the 1024 x 768 frame
// in the same window, filling it.
TEST_P(ScaledWindow, FirstWindowIsTwiceTheFrameAndClicksLandOnTheDrawnPieces) {
    start_game();
    int32_t w = 0, h = 0;
    get_window_size(&w, &h);
    EXPECT_EQ(size_text(w, h), "1600x1200");
    EXPECT_EQ(window_geometry(), "1600x1200");
    EXPECT_EQ(display_width(), 800) << "the frame keeps its size";

    // Without a window manager the window sits in the middle of the screen: (480, 120).
    std::unique_ptr<PixelMap> shot = screenshot(dir / "first.png");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->w, 2560);
    for (int32_t n = 1; n <= 4; n++) {
        int32_t sx = 480 + gpuzzle.gpiece[n].x * 2, sy = 120 + gpuzzle.gpiece[n].y * 2;
        EXPECT_EQ(rgb(*shot, sx, sy), FIXTURE_RGB[n]) << "piece " << n;
    }
    // Piece 1's top-left corner is transparent: its game pixel shows the table as a sharp
    // 2 x 2 block beside the piece's colour.
    int32_t cx = 480 + (gpuzzle.gpiece[1].x - 20) * 2, cy = 120 + (gpuzzle.gpiece[1].y - 15) * 2;
    uint32_t table = rgb(*shot, cx, cy);
    EXPECT_NE(table, FIXTURE_RGB[1]);
    for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
        EXPECT_EQ(rgb(*shot, cx + dx, cy + dy), table) << "the corner block is not sharp";
    EXPECT_EQ(rgb(*shot, cx + 2, cy), FIXTURE_RGB[1]);
    EXPECT_EQ(rgb(*shot, 470, 700), 0u) << "the screen beside the window";

    EXPECT_EQ(click_at(480 + gpuzzle.gpiece[3].x * 2, 120 + gpuzzle.gpiece[3].y * 2), 3);
    EXPECT_EQ(click_at(480 + gpuzzle.gpiece[2].x * 2, 120 + gpuzzle.gpiece[2].y * 2), 2);

    run_main_loop({key('F'), tick(), key(KEY_F2), tick()});
    EXPECT_EQ(gloop.gmessage, "width:1024 height:768 depth:0 freq:60");
    get_window_size(&w, &h);
    EXPECT_EQ(size_text(w, h), "1600x1200");
    EXPECT_EQ(window_geometry(), "1600x1200");
    run_main_loop({key(KEY_LCONTROL), Event{EV_KEY_UP, KEY_LCONTROL, 0, 0}, tick()});   // the message goes
    shot = screenshot(dir / "large.png");
    ASSERT_TRUE(shot);
    // 1024 x 768 at 1.5625 fills 1600 x 1200 exactly.
    for (int32_t n = 1; n <= 4; n++) {
        int32_t sx = 480 + (int32_t)(gpuzzle.gpiece[n].x * 1.5625f), sy = 120 + (int32_t)(gpuzzle.gpiece[n].y * 1.5625f);
        EXPECT_EQ(rgb(*shot, sx, sy), FIXTURE_RGB[n]) << "piece " << n << " in the larger frame";
    }
    EXPECT_EQ(click_at(480 + (int32_t)(gpuzzle.gpiece[4].x * 1.5625f), 120 + (int32_t)(gpuzzle.gpiece[4].y * 1.5625f)), 4);
}

// Resized to another shape the frame is letterboxed, clicks still land, and the size the
// player gave is written down and comes back at the next start.
TEST_P(ScaledWindow, ResizedWindowLetterboxesAndItsSizeIsKeptAcrossARestart) {
    start_game();
    ASSERT_EQ(std::system("xdotool search --name '^Velmora v6\\.9$' windowsize --sync 1600 900"), 0);
    take_events(500);
    int32_t w = 0, h = 0;
    get_window_size(&w, &h);
    EXPECT_EQ(size_text(w, h), "1600x900");
    EXPECT_EQ(read_file(save + "/window.txt"), "1600\r\n900\r\n");
    EXPECT_EQ(read_file(save + "/prefer.txt"), "0\r\n0\r\n0\r\n1\r\n0\r\n") << "prefer.txt is not the place";
    int32_t reshown = frames_reshown();
    run_main_loop({tick()});
    EXPECT_EQ(frames_reshown() - reshown, 1) << "the kept frame shown in the new size, not drawn again";

    // 800 x 600 at 1.5 is 1200 x 900, from 200 pixels in; the window stays where it was.
    std::string pos = output_of("xdotool search --name '^Velmora v6\\.9$' getwindowgeometry --shell");
    int32_t wx = std::atoi(pos.c_str() + pos.find("X=") + 2), wy = std::atoi(pos.c_str() + pos.find("Y=") + 2);
    std::unique_ptr<PixelMap> shot = screenshot(dir / "wide.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(rgb(*shot, wx + 100, wy + 450), 0u) << "the bar on the left";
    EXPECT_EQ(rgb(*shot, wx + 1500, wy + 450), 0u) << "the bar on the right";
    EXPECT_NE(rgb(*shot, wx + 205, wy + 450), 0u) << "the table's left edge";
    for (int32_t n = 1; n <= 4; n++) {
        int32_t sx = wx + 200 + (int32_t)(gpuzzle.gpiece[n].x * 1.5f), sy = wy + (int32_t)(gpuzzle.gpiece[n].y * 1.5f);
        EXPECT_EQ(rgb(*shot, sx, sy), FIXTURE_RGB[n]) << "piece " << n;
    }
    EXPECT_EQ(click_at(wx + 200 + (int32_t)(gpuzzle.gpiece[1].x * 1.5f), wy + (int32_t)(gpuzzle.gpiece[1].y * 1.5f)), 1);

    // The next start.
    close_display();
    set_window_size(0, 0);
    start_game();
    get_window_size(&w, &h);
    EXPECT_EQ(size_text(w, h), "1600x900");
    EXPECT_EQ(window_geometry(), "1600x900");
}

// W gives full screen and W again the window at the size the player gave it.
TEST_P(ScaledWindow, FullScreenAndBackRestoresTheWindowSize) {
    start_game();
    ASSERT_EQ(std::system("xdotool search --name '^Velmora v6\\.9$' windowsize --sync 1000 700"), 0);
    take_events(500);
    run_main_loop({key('W'), tick()});
    ASSERT_FALSE(display_is_window());
    take_events(300);
    EXPECT_EQ(window_geometry(), "2560x1440");
    run_main_loop({key('W'), tick()});
    take_events(300);
    EXPECT_TRUE(display_is_window());
    EXPECT_EQ(window_geometry(), "1000x700");
    int32_t w = 0, h = 0;
    get_window_size(&w, &h);
    EXPECT_EQ(size_text(w, h), "1000x700");
    EXPECT_EQ(read_file(save + "/window.txt"), "1000\r\n700\r\n");
}

INSTANTIATE_TEST_SUITE_P(Window, ScaledWindow, ::testing::Values(BACKEND_SOFTWARE_WINDOW, BACKEND_OPENGL),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return std::string(info.param == BACKEND_OPENGL ? "OpenGL" : "SoftwareWindow");
                         });
