// SPDX-License-Identifier: GPL-3.0-or-later
// The idle-frame skip of the OpenGL back-end: an unchanged frame is not drawn again.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "test_support.h"

namespace {

struct GlDisplay : ::testing::Test {
    void SetUp() override {
        if (!getenv("DISPLAY") || !*getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        close_display();
        gfx_set_backend(BACKEND_OPENGL);
        ASSERT_TRUE(open_display(320, 240, 0, 60));
        ASSERT_EQ(gfx_backend(), BACKEND_OPENGL);
    }
    void TearDown() override { platform_reset(); }
    static void scene(int32_t shade) {
        set_clear_colour(10, 20, shade);
        cls();
        set_colour(200, 100, 50);
        draw_rect(10, 10, 40, 30);
    }
    static uint32_t pixel(int32_t x, int32_t y) {
        PixelMap* pm = grab_frame(x, y, 1, 1);
        uint32_t p = pm ? read_pixel(pm, 0, 0) & 0xFFFFFF : 0;
        free_pixmap(pm);
        return p;
    }
};

}  // namespace

TEST_F(GlDisplay, UnchangedFramesAreSkippedAndChangesShow) {
    int32_t s0 = frames_skipped();
    scene(30);
    present(false);
    scene(30);
    present(false);
    scene(30);
    present(false);
    EXPECT_EQ(frames_skipped() - s0, 2);
    EXPECT_EQ(pixel(100, 100), 0x0A141Eu);     // the frame on screen is still the scene

    scene(90);                                   // a changed frame is drawn
    present(false);
    EXPECT_EQ(frames_skipped() - s0, 2);
    EXPECT_EQ(pixel(100, 100), 0x0A145Au);
    EXPECT_EQ(pixel(20, 20), 0xC86432u);
}

TEST_F(GlDisplay, InvalidatedOrGrabbedFramesAreDrawn) {
    int32_t s0 = frames_skipped();
    scene(30);
    present(false);
    gfx_invalidate();                            // e.g. the window was exposed
    scene(30);
    present(false);
    EXPECT_EQ(frames_skipped() - s0, 0);
    scene(30);
    EXPECT_EQ(pixel(20, 20), 0xC86432u);         // a grab runs part of the frame early
    present(false);
    EXPECT_EQ(frames_skipped() - s0, 0);
    ASSERT_TRUE(open_display(320, 240, 0, 60));  // a reopened display starts afresh
    scene(30);
    present(false);
    EXPECT_EQ(frames_skipped() - s0, 0);
}
