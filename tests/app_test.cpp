// SPDX-License-Identifier: GPL-3.0-or-later
// The application shell: start-up and folders, preferences, the display helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "app/reset_all.h"
#include "app/startup.h"
#include "platform/backend.h"
#include "puzzle/model.h"
#include "shell/prefs.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/state.h"
#include "test_support.h"

namespace {

// A fresh account: HOME and the shared tree in a temporary folder, an empty data folder.
struct FreshAccount {
    TempDir dir;
    std::string old_home = get_env("HOME");
    FreshAccount() {
        fresh_game();
        setenv("HOME", (dir / "home").c_str(), 1);
        gshell.gmac_home = dir / "home";
        create_dir(dir / "home");
        create_dir(dir / "data");
        gshell.gdata = dir / "data/";
        gshell.gshared_root = dir / "Shared/Tarrowind";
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


}  // namespace

TEST(Startup, FreshAccountGetsBothSaveFoldersPrivately) {
    FreshAccount acc;
    acc.add_quill();
    startup();
    EXPECT_TRUE(is_dir(acc.dir / "home/Library/Application Support/Tarrowind"));
    EXPECT_TRUE(is_dir(acc.save_folder()));
    EXPECT_EQ(gshell.gsave_dir, acc.save_folder() + "/");
    // The save folder is the player's own: never writable by other users.
    EXPECT_EQ(mode_of(acc.save_folder()) & 0022, 0u);
    EXPECT_EQ(gloop.gmessage, "");
    EXPECT_EQ(gshell.gtitle, "Velmora v6.9");
    EXPECT_EQ(gshell.gnew, gshell.gdata);
    // The player's own puzzles are looked for in their home; the start makes nothing there.
    std::string xdg = get_env("XDG_DATA_HOME");
    EXPECT_EQ(gshell.gown_jigsaws, (xdg.empty() || xdg[0] != '/' ? acc.dir / "home/.local/share" : xdg) + "/velmora/jigsaws/");
    EXPECT_FALSE(path_taken(acc.dir / "home/.local"));
    EXPECT_EQ(display_width(), 800);
    EXPECT_EQ(gtable.gswatch_x, 10);
    EXPECT_EQ(gtable.gswatch_y, 463);
    // With the first puzzle present the shared tree is never made.
    EXPECT_FALSE(is_dir(acc.dir / "Shared/Tarrowind"));
}

TEST(Startup, ExistingSaveFolderIsLeftAsItIsLessAKilledSavesTemporaryFile) {
    FreshAccount acc;
    acc.add_quill();
    startup();
    ASSERT_TRUE(set_mode(acc.save_folder(), 0750));
    write_file(acc.save_folder() + "/keep.txt", "x");
    write_file(acc.save_folder() + "/keep.txt.tmp4194305", "half");   // a save killed mid-write
    gshell.gsave_dir.clear();
    startup();
    EXPECT_EQ(mode_of(acc.save_folder()), 0750u);
    EXPECT_EQ(read_file(acc.save_folder() + "/keep.txt"), "x");
    EXPECT_FALSE(file_readable(acc.save_folder() + "/keep.txt.tmp4194305"));
    std::string before = gshell.gsave_dir;
    gshell.gmac_home = "/elsewhere";
    save_dir();                       // does nothing the second time
    EXPECT_EQ(gshell.gsave_dir, before);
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
    write_file(gshell.gsave_dir + "prefer.txt", "0\r\n1\r\n0\r\n1\r\n");
    gshell.gsave_dir.clear();
    startup();
    EXPECT_EQ(gshell.gfull_screen, 1);
    EXPECT_EQ(display_width(), 1024);
    EXPECT_EQ(display_height(), 768);
    EXPECT_EQ(mouse_x(), 494);
    EXPECT_EQ(mouse_y(), 368);
}

TEST(Startup, FullScreenSmallStartAtTheRefreshRateEndsInAWindow) {
    FreshAccount acc;
    acc.add_quill();
    save_dir();
    write_file(gshell.gsave_dir + "prefer.txt", "0\r\n0\r\n0\r\n0\r\n");
    write_file(gshell.gsave_dir + "refresh.txt", "75\r\n");
    gshell.gsave_dir.clear();
    startup();
    EXPECT_EQ(gshell.grefresh_rate, 75);
    EXPECT_EQ(gshell.gwindow, 1);
    EXPECT_EQ(gshell.gwindow0, 0);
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
        gshell.gsave_dir = d.path + "/";
        if (k.prefer) write_file(gshell.gsave_dir + "prefer.txt", k.prefer);
        fetch_prefer();
        std::string what = k.prefer ? k.prefer : "(none)";
        EXPECT_EQ(gshell.gauto_help, k.auto_help) << what;
        EXPECT_EQ(gshell.gfull_screen0, k.full0) << what;
        EXPECT_EQ(gshell.gsound, k.sound) << what;
        EXPECT_EQ(gshell.gwindow0, k.window0) << what;
        EXPECT_EQ(gshell.ghelp_popup, k.hint) << what;
        EXPECT_EQ(gshell.gsave, k.save) << what;
        EXPECT_EQ(gshell.gbgd_save, k.bgd) << what;
        EXPECT_EQ(gshell.gredk, k.red) << what;
        EXPECT_EQ(gshell.greenk, k.grn) << what;
        EXPECT_EQ(gshell.gbluek, k.blu) << what;
        EXPECT_EQ(gshell.gred, k.red) << what;
    }
}

TEST(Prefs, RefreshFileTable) {
    struct { const char* refresh; int32_t want; } cases[] = {
        {nullptr, 0}, {"75\r\n", 75}, {"-5\r\n", 0}, {"fast\r\n", 0}, {"", 0},
    };
    for (auto& k : cases) {
        TempDir d;
        reset_all_globals();
        gshell.gsave_dir = d.path + "/";
        if (k.refresh) write_file(gshell.gsave_dir + "refresh.txt", k.refresh);
        fetch_prefer();
        EXPECT_EQ(gshell.grefresh_rate, k.want) << (k.refresh ? k.refresh : "(none)");
    }
}

TEST(Prefs, SaveWritesSevenOrTenLinesAndReadsBack) {
    TempDir d;
    reset_all_globals();
    gshell.gsave_dir = d.path + "/";
    gshell.gauto_help = 1; gshell.gsound = 0;
    save_prefer();
    EXPECT_EQ(read_file(gshell.gsave_dir + "prefer.txt"), "1\r\n0\r\n0\r\n1\r\n1\r\n1\r\n0\r\n");

    gshell.gbgd_save = 1; gshell.gred = 12; gshell.green = 34; gshell.gblue = 56;
    save_prefer();
    EXPECT_EQ(read_file(gshell.gsave_dir + "prefer.txt"), "1\r\n0\r\n0\r\n1\r\n1\r\n1\r\n1\r\n12\r\n34\r\n56\r\n");
    EXPECT_EQ(gshell.gredk, 12);
    EXPECT_EQ(gshell.gbluek, 56);

    reset_all_globals();
    gshell.gsave_dir = d.path + "/";
    fetch_prefer();
    EXPECT_EQ(gshell.gauto_help, 1);
    EXPECT_EQ(gshell.gsound, 0);
    EXPECT_EQ(gshell.green, 34);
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
        gshell.gsave_dir = save + "/";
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
    gshell.gwindow = 1;
    screen_set();
    f2();
    EXPECT_EQ(gloop.gmessage, "width:800 height:600 depth:0 freq:60");
}

TEST(Screen, WindowAndSizeSwitchesReturnWhereTheyStarted) {
    fresh_game();
    gshell.gwindow = 1;
    screen_set();
    gshell.gnew_page = 3;
    full_screen();
    EXPECT_EQ(display_width(), 1024);
    EXPECT_EQ(gshell.gnew_page, 1);
    full_screen();
    EXPECT_EQ(display_width(), 800);
    vm::window();
    EXPECT_FALSE(display_is_window());
    vm::window();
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
        gshell.gwindow = 0;
        EXPECT_EQ(graphics_set(800, 600), 1);
        EXPECT_EQ(display_depth(), k.depth);
        EXPECT_EQ(display_rate(), k.rate);
    }
    fresh_game();
    gshell.gwindow = 0;
    gshell.grefresh_rate = 75;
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
    set_font(gshell.gfont1);
    int32_t tw = text_width(s), th = text_height(s);
    message(1.0f, s, 300);
    int32_t cx = 400 - tw / 2, top = 300 - th / 2;
    EXPECT_EQ(frame_pixel(cx - 12, top - 12), 0x4040FFu);          // outer frame
    EXPECT_EQ(frame_pixel(cx - 13, top - 12), 0x000000u);
    EXPECT_EQ(frame_pixel(cx - 12 + tw + 23, top - 12 + th + 23), 0x4040FFu);
    EXPECT_EQ(frame_pixel(cx - 12 + tw + 24, top - 12), 0x000000u);
    EXPECT_EQ(frame_pixel(cx - 10, top - 10), 0x000080u);          // inner panel, opaque
    EXPECT_EQ(frame_pixel(cx - 11, top - 10), 0x4040FFu);
    EXPECT_EQ(get_blend(), BLEND_MASK);                        // the caller's blend is back
}

// A message wider than the screen is wrapped into lines inside its box, with the whole
// box on the screen; a short one stays on one line (the geometry above).
TEST(Screen, LongMessageIsWrappedToTheScreenWidth) {
    for (int32_t w : {800, 1024}) {
        fresh_game(w, w * 3 / 4);
        set_clear_colour(0, 0, 0);
        cls();
        std::string s;
        for (int32_t i = 0; i < 30; i++) s += "word" + std::to_string(i) + " ";
        s += std::string(200, 'x');                                  // one word wider than the screen
        set_font(gshell.gfont1);
        int32_t th = text_height(s);
        message(1.0f, s, 0);
        PixelMap* pm = grab_frame(0, 0, w, w * 3 / 4);
        int32_t minx = w, maxx = -1, miny = w, maxy = -1;
        for (int32_t y = 0; y < pm->h; y++)
            for (int32_t x = 0; x < pm->w; x++)
                if ((read_pixel(pm, x, y) & 0xFFFFFF) == 0x4040FFu) {
                    minx = std::min(minx, x); maxx = std::max(maxx, x);
                    miny = std::min(miny, y); maxy = std::max(maxy, y);
                }
        free_pixmap(pm);
        ASSERT_GE(maxx, 0) << w;
        EXPECT_GT(minx, 0) << w;                                     // the frame whole on the screen
        EXPECT_LT(maxx, w - 1) << w;
        EXPECT_GE(maxy - miny + 1, 3 * th + 24) << w;                // several lines inside it
    }
}

TEST(Screen, TextCentresOnItsPoint) {
    fresh_game();
    set_clear_colour(0, 0, 0);
    cls();
    set_colour(255, 255, 255);
    set_blend(BLEND_SOLID);
    const std::string s = "MMMM";
    int32_t tw = text_width(s);
    vm::text(s, 400, 300, 1, 1);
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

// ---- start-up with broken homes, planted links, seeds ------------------------------

namespace {

// Every path under root (links not followed), with its mode.
void walk(const std::string& root, std::map<std::string, uint32_t>* out) {
    std::vector<std::string> names;
    if (!list_dir(root, &names)) return;
    for (const std::string& n : names) {
        std::string p = root + "/" + n;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) continue;
        (*out)[p] = st.st_mode;
        if (S_ISDIR(st.st_mode)) walk(p, out);
    }
}

// A folder nobody can create anything in, the superuser included when it runs the tests.
std::string read_only_folder(const TempDir& dir) {
    create_dir(dir / "ro");
    set_mode(dir / "ro", 0555);
    write_file(dir / "ro/probe", "x");
    if (!file_readable(dir / "ro/probe")) return dir / "ro";
    return "/proc";                                 // the superuser writes anywhere on disk
}

}  // namespace

TEST(Startup, HomeComesFromTheUserDatabaseWhenHomeIsUnsetEmptyOrRelative) {
    struct Case { const char* env; const char* db; const char* home; };
    for (const Case& c : {Case{"/home/ann", "/home/db", "/home/ann"}, Case{"", "/home/db", "/home/db"},
                          Case{"ann", "/home/db", "/home/db"}, Case{"", "", ""}, Case{"ann", "rel", ""}})
        EXPECT_EQ(choose_home(c.env, c.db), c.home) << "HOME=" << c.env << " db=" << c.db;
    EXPECT_FALSE(user_home().empty());              // the account running the tests has one
}

// Each broken home: the failure shows once (in a window opened for it, and on standard
// error), the start goes on to the game's display, nothing is written outside the save
// folder's path, and nothing the game made there is writable by others.
TEST(Startup, BrokenHomesShowOneMessageAndGoOn) {
    struct Case { const char* name; int home_kind; bool velmora_file; mode_t umask_; const char* message; };
    enum { HOME_DIR, HOME_FILE, HOME_READ_ONLY };
    const Case cases[] = {
        {"HOME a file", HOME_FILE, false, 022, "Unable to access "},
        {"HOME read-only", HOME_READ_ONLY, false, 022, "Unable to access "},
        {"save folder a file", HOME_DIR, true, 022, "Unable to access "},
        {"umask 000", HOME_DIR, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshAccount acc;
        acc.add_quill();
        std::string home = acc.dir / "home";
        if (c.home_kind == HOME_FILE) {
            delete_tree(home);
            write_file(home, "not a folder");
        } else if (c.home_kind == HOME_READ_ONLY) {
            home = read_only_folder(acc.dir);
        }
        if (c.velmora_file) {
            for (const char* d : {"/Library", "/Library/Application Support", "/Library/Application Support/Tarrowind"})
                create_dir(home + d);
            write_file(home + "/Library/Application Support/Tarrowind/Velmora", "in the way");
        }
        setenv("HOME", home.c_str(), 1);
        std::map<std::string, uint32_t> before, after;
        walk(acc.dir.path, &before);

        close_display();                            // the failure comes before the display opens
        mode_t old_umask = umask(c.umask_);
        script_events({key('Q')});
        testing::internal::CaptureStderr();
        startup();
        std::string err = testing::internal::GetCapturedStderr();
        if (c.velmora_file) save_prefer();          // a later write fails on its own, leaving nothing

        // The game's own lines on standard error (the sound library may add its own).
        std::vector<std::string> shown;
        for (size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string line = err.substr(at, end - at);
            if (line.rfind("Unable to", 0) == 0 || line.rfind("No home", 0) == 0) shown.push_back(line);
        }
        if (*c.message) {
            EXPECT_EQ(shown.size(), 1u) << err;
            if (!shown.empty()) {
                EXPECT_EQ(shown[0].rfind(c.message, 0), 0u) << err;
            }
        } else {
            EXPECT_TRUE(shown.empty()) << err;
        }
        EXPECT_EQ(display_width(), 800);            // the start went on
        EXPECT_EQ(gtable.gswatch_y, 463);                  // through to the last step
        Event ev = wait_event();                    // and the key is still for the main loop
        EXPECT_EQ(ev.kind, EV_KEY_DOWN);
        EXPECT_EQ(ev.data, 'Q');

        if (!*c.message) {
            script_events({});
            save_prefer();
            EXPECT_TRUE(file_readable(gshell.gsave_dir + "prefer.txt"));
        }
        umask(old_umask);
        std::string save = home + "/Library/Application Support/Tarrowind/Velmora";
        walk(acc.dir.path, &after);
        for (const auto& [path, mode] : after) {
            if (before.count(path)) {
                EXPECT_EQ(before[path], mode) << path;
                continue;
            }
            bool on_the_way = save.compare(0, path.size(), path) == 0;
            bool inside = path.compare(0, save.size() + 1, save + "/") == 0;
            EXPECT_TRUE(on_the_way || inside) << "written outside the save folder: " << path;
            EXPECT_EQ(mode & 0022, 0u) << path << " is writable by others";
        }
        if (c.home_kind == HOME_READ_ONLY) set_mode(acc.dir / "ro", 0755);
    }
}

// Before the display exists, a failure opens a window for itself; a message wider than the
// screen is wrapped, so its ending stays on screen.
TEST(Startup, ErrorExitBeforeTheDisplayOpensAWindowAndWrapsLongMessages) {
    fresh_game();
    close_display();
    script_events({key('A')});
    std::string path = "/home/player/jigsaws/" + std::string(60, 'p');
    testing::internal::CaptureStderr();
    error_exit("puzzle too large: 10000 rows would not fit in " + path);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("10000 rows"), std::string::npos);
    ASSERT_EQ(display_width(), 800);
    EXPECT_EQ(wait_event().data, 'A');

    set_font(gshell.gfont2);
    std::vector<std::string> lines =
        wrap_text("puzzle too large: 10000 rows would not fit in " + path + " - press any key", 780);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().substr(lines.back().size() - 13), "press any key");
    for (const std::string& l : lines) EXPECT_LE(text_width(l), 780) << l;

    PixelMap* pm = grab_frame(0, 0, 800, 600);
    int32_t minx = 800, maxx = -1, miny = 600, maxy = -1;
    for (int32_t y = 0; y < 600; y++)
        for (int32_t x = 0; x < 800; x++)
            if (read_pixel(pm, x, y) & 0xFFFFFF) {
                minx = std::min(minx, x); maxx = std::max(maxx, x);
                miny = std::min(miny, y); maxy = std::max(maxy, y);
            }
    free_pixmap(pm);
    EXPECT_GT(minx, 0);                             // nothing cut at either side
    EXPECT_LT(maxx, 799);
    EXPECT_GE(maxy - miny, (int32_t)(lines.size() - 1) * text_height("X"));   // on several lines
}

// A word wider than the line is cut after the last whole character that fits, whatever
// its bytes: each piece fits (or is one character), the piece with the next character
// would not, and the pieces put together are the word.
TEST(Startup, WordsWiderThanTheLineAreCutAtTheLastCharacterThatFits) {
    set_font(builtin_font());
    auto char_size = [](const std::string& s, size_t at) {
        size_t n = 1;
        while (at + n < s.size() && ((uint8_t)s[at + n] & 0xC0) == 0x80) n++;
        return n;
    };
    std::string broken;
    for (int i = 0; i < 12; i++) broken += "ab\x80\x80" "c\xE2\x80" "x\xF0\x9F\x98\x80\xC3";
    struct Case { const char* what; std::string word; int32_t w; };
    const Case cases[] = {
        {"letters", std::string(90, 'm'), 200},
        {"two-byte characters", [] { std::string s; for (int i = 0; i < 70; i++) s += "\xC3\xA9\xC3\x86"; return s; }(), 150},
        {"broken and four-byte sequences", broken, 60},
        {"a line narrower than one character", "WWWW", 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = wrap_text(c.word, c.w);
        std::string joined;
        for (size_t i = 0; i < lines.size(); i++) {
            const std::string& l = lines[i];
            ASSERT_FALSE(l.empty()) << c.what;
            EXPECT_TRUE(text_width(l) <= c.w || char_size(l, 0) == l.size()) << c.what << ": line " << i;
            if (i + 1 < lines.size()) {
                const std::string& next = lines[i + 1];
                EXPECT_GT(text_width(l + next.substr(0, char_size(next, 0))), c.w) << c.what << ": line " << i;
            }
            joined += l;
        }
        EXPECT_EQ(joined, c.word) << c.what;
        EXPECT_GT(lines.size(), 1u) << c.what;
    }
}

// The shared tree with a link planted by another user at each level: nothing outside the
// tree changes mode or content, and the parts of the tree that are sound are still filled.
TEST(Startup, SharedTreeNeverFollowsPlantedLinks) {
    struct Case { const char* name; const char* at; bool folder_link; bool hard_link; };
    const Case cases[] = {
        {"the root a link", "Shared/Tarrowind", true, false},
        {"a folder a link", "Shared/Tarrowind/Dunmarrow/jigsaws", true, false},
        {"0000quill a link", "Shared/Tarrowind/Dunmarrow/jigsaws/0000quill", true, false},
        {"a file a link", "Shared/Tarrowind/Dunmarrow/jigsaws/0000quill/1.png", false, false},
        {"a file a hard link", "Shared/Tarrowind/Dunmarrow/jigsaws/0000quill/extra", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshAccount acc;
        for (const char* name : {"0000quill", "9995market1"}) {
            create_dir(acc.dir / "data/jigsaws");
            create_dir(acc.dir / "data/jigsaws/" + name);
            write_file(acc.dir / "data/jigsaws/" + name + "/1.png", "png");
        }
        // The victim's private things outside the tree.
        create_dir(acc.dir / "private", 0700);
        set_mode(acc.dir / "private", 0700);
        write_file(acc.dir / "secret", "mine");
        set_mode(acc.dir / "secret", 0600);
        // The tree down to the planted entry.
        std::string at = acc.dir / c.at;
        for (size_t k = (acc.dir / "Shared/").size(); (k = at.find('/', k)) != std::string::npos; k++)
            create_dir(at.substr(0, k));
        if (c.hard_link) ASSERT_EQ(link((acc.dir / "secret").c_str(), at.c_str()), 0);
        else ASSERT_EQ(symlink((c.folder_link ? acc.dir / "private" : acc.dir / "secret").c_str(), at.c_str()), 0);

        script_events({key('A'), key('A'), key('A')});
        testing::internal::CaptureStderr();
        mac_init();
        testing::internal::GetCapturedStderr();

        EXPECT_EQ(mode_of(acc.dir / "private"), 0700u);
        std::vector<std::string> inside;
        EXPECT_TRUE(list_dir(acc.dir / "private", &inside));
        EXPECT_TRUE(inside.empty()) << inside.size() << " entries put in the private folder";
        EXPECT_EQ(mode_of(acc.dir / "secret"), 0600u);
        EXPECT_EQ(read_file(acc.dir / "secret"), "mine");
        // Below the planted level the other puzzle is still copied and opened to all.
        if (!c.folder_link || std::string(c.name) == "0000quill a link") {
            std::string market = acc.dir / "Shared/Tarrowind/Dunmarrow/jigsaws/9995market1/1.png";
            EXPECT_EQ(read_file(market), "png");
            EXPECT_EQ(mode_of(market), 0666u);
        }
    }
}

// Two starts scatter differently: the generator is seeded from outside the program, not
// from its own clock, which starts near the same value at every launch.
TEST(Startup, TwoStartsSeedTheGeneratorDifferently) {
    std::vector<int32_t> draws[2];
    for (auto& d : draws) {
        FreshAccount acc;
        acc.add_quill();
        uint32_t t0 = millisecs();
        startup();
        uint32_t t1 = millisecs();
        for (int i = 0; i < 4; i++) d.push_back(rnd_int(1, 1000000));
        for (uint32_t t = t0; t <= t1; t++) {
            seed_rnd(t);
            std::vector<int32_t> from_clock;
            for (int i = 0; i < 4; i++) from_clock.push_back(rnd_int(1, 1000000));
            EXPECT_NE(from_clock, d) << "seeded with the program's clock, " << t;
        }
    }
    EXPECT_NE(draws[0], draws[1]);
}
