// SPDX-License-Identifier: GPL-3.0-or-later
// The real executable under the X server of the test run (Xvfb in `make test`).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "picture_files.h"
#include "test_support.h"

namespace {

// What a command printed, its errors dropped.
std::string run(const std::string& cmd) { return run_command("{ " + cmd + " 2>/dev/null; }").out; }

// The game's window, waited for up to 10 s: xdotool's window id, or empty.
std::string wait_for_window() {
    std::string found;
    for (int i = 0; i < 100 && found.empty(); i++) {
        usleep(100 * 1000);
        found = run("xdotool search --name '^Velmora v6\\.9$'");
    }
    return found;
}

// Presses Escape in the game's window until the game ends, up to `attempts` times, 2 s
// apart; then kills it. The pid waited for (0 when Escape did not end it).
pid_t escape_until_ended(pid_t pid, int attempts, int* status) {
    pid_t done = 0;
    for (int attempt = 0; attempt < attempts && done == 0; attempt++) {
        run("xdotool search --name '^Velmora v6\\.9$' windowfocus --sync key Escape");
        for (int i = 0; i < 20 && done == 0; i++) {
            usleep(100 * 1000);
            done = waitpid(pid, status, WNOHANG);
        }
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, status, 0);
    }
    return done;
}

}  // namespace

TEST(GameRun, FreshHomeShowsTheTitledWindowAndMakesTheSaveFolder) {
    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    std::string exe = std::string(VELMORA_BINARY_DIR) + "/velmora.app/Contents/MacOS/velmora";
    ASSERT_TRUE(file_readable(exe)) << exe;
    TempDir home;

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("HOME", home.path.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(exe.c_str(), exe.c_str(), (char*)nullptr);
        _exit(127);
    }
    EXPECT_FALSE(wait_for_window().empty()) << "no window titled \"Velmora v6.9\"";
    EXPECT_TRUE(is_dir(home / "Library/Application Support/Tarrowind/Velmora"));

    // Escape ends the game during the start animation; after it, Escape asks first and a
    // second Escape ends it.
    int status = 0;
    pid_t done = escape_until_ended(pid, 3, &status);
    EXPECT_NE(done, 0) << "the game did not end on Escape";
    if (done != 0) {
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// Starts the game with HOME naming a plain file in DIR, its standard error written to
// ERR_FILE; gives the child's pid, or -1 when the game is missing or could not start.
static pid_t start_with_home_a_file(const TempDir& dir, const std::string& err_file) {
    std::string exe = std::string(VELMORA_BINARY_DIR) + "/velmora.app/Contents/MacOS/velmora";
    if (!file_readable(exe)) return -1;
    write_file(dir / "home", "a file, not a folder");
    pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!freopen(err_file.c_str(), "w", stderr)) _exit(126);
        execl(exe.c_str(), exe.c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}

// What the game wrote on standard error, once it has written something (up to 5 s); ""
// when nothing came.
static std::string wait_for_message(const std::string& err_file) {
    std::string err = read_file(err_file);
    for (int i = 0; i < 50 && err.empty(); i++) {
        usleep(100 * 1000);
        err = read_file(err_file);
    }
    return err;
}

// HOME names a file, so the save folder cannot be made: the message comes in the game's
// window and on standard error, one key goes on, and the game then runs as usual.
TEST(GameRun, UnusableHomeShowsItsMessageInAWindowAndOneKeyGoesOn) {
    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    TempDir dir;
    std::string err_file = dir / "stderr.txt";
    pid_t pid = start_with_home_a_file(dir, err_file);
    ASSERT_GT(pid, 0) << "the game did not start";
    EXPECT_FALSE(wait_for_window().empty()) << "no window for the message";
    std::string err = wait_for_message(err_file);
    EXPECT_EQ(err, "Unable to access " + (dir / "home") + "/Library/Application Support/Tarrowind\n");

    // One key goes on to the game; it runs on until Escape ends it.
    run("xdotool search --name '^Velmora v6\\.9$' windowfocus --sync key space");
    usleep(1000 * 1000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the game ended after the message";
    pid_t done = escape_until_ended(pid, 4, &status);
    EXPECT_NE(done, 0) << "the game did not end on Escape";
    EXPECT_EQ(read_file(err_file), err) << "more than one message";
}

// The error screen waits for a key, but a quit request ends the game as it would anywhere
// else: a SIGTERM while "Unable to access ..." is shown ends it within moments, whether or
// not the window system has anything to say meanwhile.
TEST(GameRun, QuitSignalEndsTheWaitOfTheErrorScreen) {
    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    TempDir dir;
    std::string err_file = dir / "stderr.txt";
    pid_t pid = start_with_home_a_file(dir, err_file);
    ASSERT_GT(pid, 0) << "the game did not start";
    EXPECT_FALSE(wait_for_window().empty()) << "no window for the message";
    ASSERT_FALSE(wait_for_message(err_file).empty()) << "no message";
    usleep(500 * 1000);                                  // the screen is waiting for its key

    kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 30 && done == 0; i++) {          // 3 s: far more than a wait's 100 ms
        usleep(100 * 1000);
        done = waitpid(pid, &status, WNOHANG);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_NE(done, 0) << "the error screen ignored SIGTERM";
    if (done != 0) {
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

namespace {

// The game's window grabbed into a pixel map (ImageMagick's import); nullptr when it fails.
PixelMap* grab_window(const std::string& window, const std::string& png) {
    delete_file(png);
    run("import -window " + window + " '" + png + "'");
    return load_pixmap(png);
}

// Pixels of the grab within 40 of colour in each channel, and how far apart they lie.
struct ColourSpread {
    int32_t count = 0, x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};

ColourSpread spread_of(const PixelMap* pm, uint32_t colour) {
    ColourSpread s;
    for (int32_t y = 0; y < pm->h; y++)
        for (int32_t x = 0; x < pm->w; x++) {
            uint32_t p = read_pixel(pm, x, y);
            bool near = true;
            for (int32_t sh : {0, 8, 16}) near = near && std::abs((int32_t)((p >> sh) & 255) - (int32_t)((colour >> sh) & 255)) <= 40;
            if (!near) continue;
            s.count++;
            s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x), s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
        }
    return s;
}

}  // namespace

// "Open with Velmora": velmora photo.jpg, from the picture's folder. Once the start
// animation is over the picture question shows; a click on 108 cuts the photo into the
// player's own folder, and the table shows its pieces scattered. The last grab is kept
// as photo-run.png in the build folder, for a person to look at.
TEST(GameRun, PictureOnTheCommandLineBecomesAScatteredPuzzle) {
    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    if (system("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs xdotool and ImageMagick";
    std::string exe = std::string(VELMORA_BINARY_DIR) + "/velmora.app/Contents/MacOS/velmora";
    ASSERT_TRUE(file_readable(exe)) << exe;
    TempDir home;
    const std::array<uint32_t, 4> colours = {0xDC1E1E, 0x1EC81E, 0x1E1EDC, 0xE6DC1E};
    PixelMap* photo = quadrants(800, 600, colours);
    write_file(home / "photo.jpg", jpeg_bytes(photo));
    free_pixmap(photo);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("HOME", home.path.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (chdir(home.path.c_str()) != 0) _exit(126);
        execl(exe.c_str(), exe.c_str(), "photo.jpg", (char*)nullptr);
        _exit(127);
    }
    std::string window = wait_for_window();
    ASSERT_FALSE(window.empty()) << "no window titled \"Velmora v6.9\"";
    window = window.substr(0, window.find('\n'));
    std::string png = std::string(VELMORA_BINARY_DIR) + "/photo-run.png";

    // The question's panel (its slate fill 20 pixels inside its corner, the panel centred
    // in the 800 x 600 frame, which on the test run's 1280 x 1024 screen is the window's
    // size) once the start animation has flown together.
    bool asked = false;
    for (int i = 0; i < 60 && !asked; i++) {
        usleep(500 * 1000);
        PixelMap* pm = grab_window(window, png);
        asked = pm && pm->w == 800 && (read_pixel(pm, 180 + 20, 105 + 20) & 0xFFFFFF) == 0x2E395Cu;
        free_pixmap(pm);
    }
    ASSERT_TRUE(asked) << "no picture question";

    // 108, the second of the four counts: its button 102 pixels right of the first.
    run("xdotool mousemove --window " + window + " " + std::to_string(202 + 102 + 45) + " " + std::to_string(105 + 282 + 22) +
        " click 1");
    std::string puzzle = home / "data/velmora/jigsaws/9999photo";
    for (int i = 0; i < 100 && !file_readable(puzzle + "/pieces.txt"); i++) usleep(100 * 1000);
    ASSERT_TRUE(file_readable(puzzle + "/pieces.txt")) << "no puzzle cut";
    EXPECT_EQ(read_file(puzzle + "/pieces.txt").substr(0, 7), "9\r\n12\r\n");    // 9 rows of 12: 108
    EXPECT_EQ(read_file(puzzle + "/title.txt"), "photo\r\n");

    // The scattered table: every quadrant's colour on it, each spread far wider than its
    // quarter of the assembled picture (380 x 285), and the panel gone.
    bool scattered = false;
    for (int i = 0; i < 40 && !scattered; i++) {
        usleep(250 * 1000);
        PixelMap* pm = grab_window(window, png);
        if (!pm) continue;
        scattered = (read_pixel(pm, 180 + 20, 105 + 20) & 0xFFFFFF) != 0x2E395Cu;
        for (uint32_t c : colours) {
            ColourSpread s = spread_of(pm, c);
            scattered = scattered && s.count > 5000 && s.x1 - s.x0 > 500 && s.y1 - s.y0 > 350;
        }
        free_pixmap(pm);
    }
    EXPECT_TRUE(scattered) << "the photo's pieces are not on the table, scattered; see " << png;

    int status = 0;
    pid_t done = escape_until_ended(pid, 4, &status);
    EXPECT_NE(done, 0) << "the game did not end on Escape";
}
