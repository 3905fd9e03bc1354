// The application shell: start-up and folders, preferences, the display helpers.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/prefs.h"
#include "app/screen.h"
#include "app/startup.h"
#include "platform/backend.h"
#include "puzzle/model.h"
#include "test_support.h"

namespace {

// A fresh account: HOME and the shared tree in a temporary folder, an empty data folder.
struct FreshAccount {
    TempDir dir;
    std::string old_home = get_env("HOME");
    FreshAccount() {
        fresh_game();
        setenv("HOME", (dir / "home").c_str(), 1);
        gmac_home = dir / "home";
        create_dir(dir / "home");
        create_dir(dir / "data");
        gdata = dir / "data/";
        gshared_root = dir / "Shared/Tarrowind";
        create_dir(dir / "Shared");
    }
    ~FreshAccount() { setenv("HOME", old_home.c_str(), 1); }
    std::string save_folder() const { return dir / "home/Library/Application Support/Tarrowind/Velmora"; }
    void add_quill() {
        create_dir(dir / "data/jigsaws");
        create_dir(dir / "data/jigsaws/0000quill");
        write_file(dir / "data/jigsaws/0000quill/pieces.txt", "1\r\n2\r\n");
    }
};

uint32_t pixel(int32_t x, int32_t y) {
    PixelMap* pm = grab_frame(x, y, 1, 1);
    uint32_t p = pm ? read_pixel(pm, 0, 0) & 0xFFFFFF : 0xDEADBEEF;
    free_pixmap(pm);
    return p;
}

}  // namespace

TEST(Startup, FreshAccountGetsBothSaveFoldersPrivately) {
    FreshAccount acc;
    acc.add_quill();
    startup();
    EXPECT_TRUE(is_dir(acc.dir / "home/Library/Application Support/Tarrowind"));
    EXPECT_TRUE(is_dir(acc.save_folder()));
    EXPECT_EQ(gsave_dir, acc.save_folder() + "/");
    // The save folder is the player's own: never writable by other users.
    EXPECT_EQ(mode_of(acc.save_folder()) & 0022, 0u);
    EXPECT_EQ(gmessage, "");
    EXPECT_EQ(gtitle, "Velmora v6.9");
    EXPECT_EQ(gnew, gdata);
    EXPECT_EQ(display_width(), 800);
    EXPECT_EQ(gswatch_x, 10);
    EXPECT_EQ(gswatch_y, 463);
    // With the first puzzle present the shared tree is never made.
    EXPECT_FALSE(is_dir(acc.dir / "Shared/Tarrowind"));
}

TEST(Startup, ExistingSaveFolderIsLeftAsItIs) {
    FreshAccount acc;
    acc.add_quill();
    startup();
    ASSERT_TRUE(set_mode(acc.save_folder(), 0750));
    write_file(acc.save_folder() + "/keep.txt", "x");
    gsave_dir.clear();
    startup();
    EXPECT_EQ(mode_of(acc.save_folder()), 0750u);
    EXPECT_EQ(read_file(acc.save_folder() + "/keep.txt"), "x");
    std::string before = gsave_dir;
    gmac_home = "/elsewhere";
    save_dir();                       // does nothing the second time
    EXPECT_EQ(gsave_dir, before);
}

TEST(Startup, MissingFirstPuzzleFillsTheSharedTree) {
    FreshAccount acc;
    for (const char* name : {"0000quill", "9995market1"}) {
        create_dir(acc.dir / "data/jigsaws");
        create_dir(acc.dir / "data/jigsaws/" + name);
        write_file(acc.dir / "data/jigsaws/" + name + "/1.png", "png");
    }
    startup();
    std::string j = acc.dir / "Shared/Tarrowind/Dunmarrow/jigsaws";
    for (const std::string& f : {acc.dir / "Shared/Tarrowind", acc.dir / "Shared/Tarrowind/Dunmarrow", j,
                                 j + "/0000quill", j + "/9995market1"})
        EXPECT_EQ(mode_of(f), 01777u) << f;
    EXPECT_EQ(read_file(j + "/9995market1/1.png"), "png");
    EXPECT_EQ(mode_of(j + "/0000quill/1.png"), 0666u);
}

TEST(Startup, LargeSizeFromPreferencesMovesThePointer) {
    FreshAccount acc;
    acc.add_quill();
    save_dir();
    write_file(gsave_dir + "prefer.txt", "0\r\n1\r\n0\r\n1\r\n");
    gsave_dir.clear();
    startup();
    EXPECT_EQ(gfull_screen, 1);
    EXPECT_EQ(display_width(), 1024);
    EXPECT_EQ(display_height(), 768);
    EXPECT_EQ(mouse_x(), 494);
    EXPECT_EQ(mouse_y(), 368);
}

TEST(Startup, FullScreenSmallStartAtTheRefreshRateEndsInAWindow) {
    FreshAccount acc;
    acc.add_quill();
    save_dir();
    write_file(gsave_dir + "prefer.txt", "0\r\n0\r\n0\r\n0\r\n");
    write_file(gsave_dir + "refresh.txt", "75\r\n");
    gsave_dir.clear();
    startup();
    EXPECT_EQ(grefresh_rate, 75);
    EXPECT_EQ(gwindow, 1);
    EXPECT_EQ(gwindow0, 0);
    EXPECT_TRUE(display_is_window());
    EXPECT_EQ(display_rate(), 60);
    EXPECT_EQ(display_width(), 800);
}

TEST(Prefs, ShortAndOddFilesKeepTheirDefaults) {
    struct Case {
        const char* prefer;     // nullptr = no file
        int32_t auto_help, full0, sound, window0, hint, save, bgd, red, grn, blu;
    } cases[] = {
        {nullptr, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0},
        {"1\r\n1\r\n0\r\n", 1, 1, 0, 1, 1, 1, 0, 0, 0, 0},
        {"", 0, 0, 0, 1, 1, 1, 0, 0, 0, 0},
        {"0\r\n0\r\n1\r\n1\r\n1\r\n1\r\n1\r\n", 0, 0, 1, 1, 1, 1, 1, 0, 0, 0},
        {"0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n1\r\n10\r\n20\r\n30\r\n", 0, 0, 1, 0, 0, 0, 1, 10, 20, 30},
        {"1\n0\n1\n1\n", 1, 0, 1, 1, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        TempDir d;
        reset_all_globals();
        gsave_dir = d.path + "/";
        if (k.prefer) write_file(gsave_dir + "prefer.txt", k.prefer);
        fetch_prefer();
        std::string what = k.prefer ? k.prefer : "(none)";
        EXPECT_EQ(gauto_help, k.auto_help) << what;
        EXPECT_EQ(gfull_screen0, k.full0) << what;
        EXPECT_EQ(gsound, k.sound) << what;
        EXPECT_EQ(gwindow0, k.window0) << what;
        EXPECT_EQ(ghelp_popup, k.hint) << what;
        EXPECT_EQ(gsave, k.save) << what;
        EXPECT_EQ(gbgd_save, k.bgd) << what;
        EXPECT_EQ(gredk, k.red) << what;
        EXPECT_EQ(greenk, k.grn) << what;
        EXPECT_EQ(gbluek, k.blu) << what;
        EXPECT_EQ(gred, k.red) << what;
    }
}

TEST(Prefs, RefreshFileTable) {
    struct { const char* refresh; int32_t want; } cases[] = {
        {nullptr, 0}, {"75\r\n", 75}, {"-5\r\n", 0}, {"fast\r\n", 0}, {"", 0},
    };
    for (auto& k : cases) {
        TempDir d;
        reset_all_globals();
        gsave_dir = d.path + "/";
        if (k.refresh) write_file(gsave_dir + "refresh.txt", k.refresh);
        fetch_prefer();
        EXPECT_EQ(grefresh_rate, k.want) << (k.refresh ? k.refresh : "(none)");
    }
}

TEST(Prefs, SaveWritesSevenOrTenLinesAndReadsBack) {
    TempDir d;
    reset_all_globals();
    gsave_dir = d.path + "/";
    gauto_help = 1; gsound = 0;
    save_prefer();
    EXPECT_EQ(read_file(gsave_dir + "prefer.txt"), "1\r\n0\r\n0\r\n1\r\n1\r\n1\r\n0\r\n");

    gbgd_save = 1; gred = 12; green = 34; gblue = 56;
    save_prefer();
    EXPECT_EQ(read_file(gsave_dir + "prefer.txt"), "1\r\n0\r\n0\r\n1\r\n1\r\n1\r\n1\r\n12\r\n34\r\n56\r\n");
    EXPECT_EQ(gredk, 12);
    EXPECT_EQ(gbluek, 56);

    reset_all_globals();
    gsave_dir = d.path + "/";
    fetch_prefer();
    EXPECT_EQ(gauto_help, 1);
    EXPECT_EQ(gsound, 0);
    EXPECT_EQ(green, 34);
}

// The frame error_exit leaves for msg, grabbed whole; the key that ends its wait is given.
static std::vector<uint32_t> frame_of_failure(const std::string& msg) {
    script_events({key('A')});
    error_exit(msg);
    PixelMap* pm = grab_frame(0, 0, display_width(), display_height());
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < pm->h; y++)
        for (int32_t x = 0; x < pm->w; x++) px.push_back(read_pixel(pm, x, y) & 0xFFFFFF);
    free_pixmap(pm);
    return px;
}

// A save folder that is missing, and a folder in the way of prefer.txt: the failure is
// shown with the file's path, and nothing is written or left behind in the save folder.
TEST(Prefs, UnwritableFileIsReportedAndNothingIsLeft) {
    struct Case {
        const char* name;
        bool make_folder, folder_in_the_way;
    };
    for (Case c : {Case{"missing save folder", false, false}, Case{"folder named prefer.txt", true, true}}) {
        SCOPED_TRACE(c.name);
        TempDir d;
        fresh_game();
        std::string save = d / "save";
        if (c.make_folder) create_dir(save);
        if (c.folder_in_the_way) {
            create_dir(save + "/prefer.txt");
            write_file(save + "/prefer.txt/keep", "kept");
        }
        gsave_dir = save + "/";
        script_events({key('A')});
        save_prefer();
        PixelMap* pm = grab_frame(0, 0, display_width(), display_height());
        std::vector<uint32_t> shown;
        for (int32_t y = 0; y < pm->h; y++)
            for (int32_t x = 0; x < pm->w; x++) shown.push_back(read_pixel(pm, x, y) & 0xFFFFFF);
        free_pixmap(pm);
        EXPECT_EQ(shown, frame_of_failure("Unable to save to " + save + "/prefer.txt"));
        EXPECT_NE(shown, frame_of_failure("Unable to save to " + save + "/refresh.txt"));

        std::vector<std::string> names;
        if (c.make_folder) {
            ASSERT_TRUE(list_dir(save, &names));
            EXPECT_EQ(names, std::vector<std::string>({"prefer.txt"}));
            EXPECT_TRUE(is_dir(save + "/prefer.txt"));
            EXPECT_EQ(read_file(save + "/prefer.txt/keep"), "kept");
        } else {
            EXPECT_FALSE(is_dir(save));
            EXPECT_FALSE(file_readable(save + "/prefer.txt"));
        }
    }
}

TEST(Screen, ModeReportInASmallWindow) {
    fresh_game();
    gwindow = 1;
    screen_set();
    f2();
    EXPECT_EQ(gmessage, "width:800 height:600 depth:0 freq:60");
}

TEST(Screen, WindowAndSizeSwitchesReturnWhereTheyStarted) {
    fresh_game();
    gwindow = 1;
    screen_set();
    gnew_page = 3;
    full_screen();
    EXPECT_EQ(display_width(), 1024);
    EXPECT_EQ(gnew_page, 1);
    full_screen();
    EXPECT_EQ(display_width(), 800);
    window();
    EXPECT_FALSE(display_is_window());
    window();
    EXPECT_TRUE(display_is_window());
    EXPECT_EQ(display_width(), 800);
}

TEST(Screen, FullScreenRateComesFromTheModeList) {
    struct Case {
        std::vector<DisplayMode> modes;
        int32_t depth, rate;
    } cases[] = {
        {{{800, 600, 32, 60}, {800, 600, 32, 75}, {800, 600, 32, 85}, {1024, 768, 32, 100}}, 32, 85},
        {{{800, 600, 16, 70}, {800, 600, 16, 60}, {640, 480, 32, 60}}, 16, 70},
        {{{640, 480, 32, 60}}, 32, 60},
    };
    for (const Case& k : cases) {
        fresh_game();
        sw_set_modes(k.modes);
        gwindow = 0;
        EXPECT_EQ(graphics_set(800, 600), 1);
        EXPECT_EQ(display_depth(), k.depth);
        EXPECT_EQ(display_rate(), k.rate);
    }
    fresh_game();
    gwindow = 0;
    grefresh_rate = 75;
    EXPECT_EQ(graphics_set(1024, 768), 0);
    EXPECT_EQ(display_rate(), 75);
    EXPECT_EQ(display_depth(), 32);
    sw_set_modes({});
}

TEST(Screen, MessageBoxGeometry) {
    fresh_game();
    set_clear_colour(0, 0, 0);
    cls();
    const std::string s = "Hello table";
    set_font(gfont1);
    int32_t tw = text_width(s), th = text_height(s);
    message(1.0f, s, 300);
    int32_t cx = 400 - tw / 2, top = 300 - th / 2;
    EXPECT_EQ(pixel(cx - 12, top - 12), 0x4040FFu);          // outer frame
    EXPECT_EQ(pixel(cx - 13, top - 12), 0x000000u);
    EXPECT_EQ(pixel(cx - 12 + tw + 23, top - 12 + th + 23), 0x4040FFu);
    EXPECT_EQ(pixel(cx - 12 + tw + 24, top - 12), 0x000000u);
    EXPECT_EQ(pixel(cx - 10, top - 10), 0x000080u);          // inner panel, opaque
    EXPECT_EQ(pixel(cx - 11, top - 10), 0x4040FFu);
    EXPECT_EQ(get_blend(), BLEND_MASK);                        // the caller's blend is back
}

TEST(Screen, TextCentresOnItsPoint) {
    fresh_game();
    set_clear_colour(0, 0, 0);
    cls();
    set_colour(255, 255, 255);
    set_blend(BLEND_SOLID);
    const std::string s = "MMMM";
    int32_t tw = text_width(s);
    text(s, 400, 300, 1, 1);
    PixelMap* pm = grab_frame(0, 0, 800, 600);
    int32_t minx = 800, maxx = -1;
    for (int32_t y = 0; y < 600; y++)
        for (int32_t x = 0; x < 800; x++)
            if (read_pixel(pm, x, y) & 0xFFFFFF) { minx = std::min(minx, x); maxx = std::max(maxx, x); }
    free_pixmap(pm);
    ASSERT_GE(maxx, 0);
    EXPECT_GE(minx, 400 - tw / 2);
    EXPECT_LE(maxx, 400 + tw / 2 + 1);
    EXPECT_NEAR((minx + maxx) / 2.0, 400.0, tw / 4.0 + 1);
}

TEST(Startup, ErrorExitShowsItsTextCentredAndReturnsAfterOneKey) {
    fresh_game();
    script_events({tick(), key('Q'), key('W')});
    error_exit("can't find x");
    // White text on black around the middle of the screen.
    PixelMap* pm = grab_frame(0, 0, 800, 600);
    int32_t lit = 0;
    for (int32_t y = 0; y < 600; y++)
        for (int32_t x = 0; x < 800; x++)
            if (read_pixel(pm, x, y) & 0xFFFFFF) {
                lit++;
                EXPECT_GE(y, 290);
                EXPECT_LT(y, 330);
            }
    free_pixmap(pm);
    EXPECT_GT(lit, 50);
    EXPECT_EQ(get_blend(), BLEND_ALPHA);
    // The key that dismissed the message reaches the loop as an ordinary press.
    Event ev = wait_event();
    EXPECT_EQ(ev.kind, EV_KEY_DOWN);
    EXPECT_EQ(ev.data, 'Q');
}
