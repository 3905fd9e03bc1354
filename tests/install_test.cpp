// SPDX-License-Identifier: GPL-3.0-or-later
// install_test.cpp — make install and make uninstall into a staging folder, the installed
// game started from its launcher, and the icons the data builder draws.
//
// The install test starts the game in a window, so its suite runs with the tests that need
// the display alone (the Makefile's run-alone group matches "GameRun").
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/icons.h"

namespace fs = std::filesystem;

namespace {

Outcome run(const std::string& cmd) { return run_command(cmd); }

bool have(const char* tool) { return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Every path under dir, relative to it, folders ending in "/"; links are not followed.
std::set<std::string> tree(const std::string& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = it->path().string().substr(dir.size() + 1);
        bool folder = it->symlink_status(ec).type() == fs::file_type::directory;
        out.insert(folder ? rel + "/" : rel);
    }
    return out;
}

std::string script(const std::string& action, const std::string& stage, const std::string& prefix) {
    return "PREFIX='" + prefix + "' DESTDIR='" + stage + "' BUILD='" VELMORA_BINARY_DIR "' bash '" VELMORA_SOURCE_DIR
           "/scripts/install.sh' " + action;
}

// Starts the program with a fresh HOME; true when its window appeared. The game is then
// asked to end (and ended if it does not).
bool window_from(const std::string& exe, const std::string& home) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(exe.c_str(), exe.c_str(), (char*)nullptr);
        _exit(127);
    }
    bool found = false;
    for (int i = 0; i < 100 && !found; i++) {
        usleep(100 * 1000);
        found = !run("xdotool search --name '^Velmora v6\\.9$'").out.empty();
    }
    kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 30 && done == 0; i++) {
        usleep(100 * 1000);
        done = waitpid(pid, &status, WNOHANG);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return found;
}

}  // namespace

TEST(GameRunInstalled, InstallStartsFromTheLauncherAndUninstallLeavesThePrefixAsItWas) {
    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    for (const char* tool : {"xdotool", "desktop-file-validate", "appstreamcli"})
        if (!have(tool)) GTEST_SKIP() << "needs " << tool << " (make deps)";
    TempDir t;
    std::string stage = t / "stage", prefix = "/opt/velmora-test", root = stage + prefix;
    for (const char* d : {"", "/opt", "/opt/velmora-test", "/opt/velmora-test/share", "/opt/velmora-test/share/applications"})
        ASSERT_TRUE(create_dir(stage + d));
    write_file(root + "/share/applications/other.desktop", "not ours");
    std::set<std::string> before = tree(stage);

    Outcome inst = run(script("install", stage, prefix));
    ASSERT_EQ(inst.status, 0) << inst.out;

    // Every path the install made is on its list, and everything on the list is there.
    std::vector<std::string> listed;
    ASSERT_TRUE(read_lines(root + "/lib/velmora/install-manifest.txt", &listed));
    std::set<std::string> want = before;
    want.insert("opt/velmora-test/lib/velmora/install-manifest.txt");
    for (const std::string& rel : listed) want.insert("opt/velmora-test/" + rel);
    EXPECT_EQ(tree(stage), want);
    std::set<std::string> list_set(listed.begin(), listed.end());
    std::string app = "lib/velmora/velmora.app/Contents/";
    for (const std::string& rel : std::vector<std::string>{"bin/velmora", "bin/velmora-cut", "lib/velmora/velmora-cut", app + "MacOS/velmora",
                            app + "Resources/data/jigsaws/0000quill/pieces.txt", app + "Resources/data/fonts/Tahoma.ttf",
                            "share/applications/com.tarrowind.Velmora.desktop",
                            "share/metainfo/com.tarrowind.Velmora.metainfo.xml", "share/man/man6/velmora.6",
                            "share/man/man6/velmora-cut.6", "share/doc/velmora/CREDITS", "lib/", "lib/velmora/"})
        EXPECT_EQ(list_set.count(rel), 1u) << rel;
    EXPECT_EQ(list_set.count("share/applications/"), 0u);          // there before: not the install's
    for (int32_t n : ICON_SIZES) {
        std::string rel = "share/icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/velmora.png";
        EXPECT_EQ(list_set.count(rel), 1u) << rel;
        PixelMap* icon = load_pixmap(root + "/" + rel);
        ASSERT_TRUE(icon) << rel;
        EXPECT_EQ(icon->w, n);
        EXPECT_EQ(icon->h, n);
        free_pixmap(icon);
    }
    std::error_code ec;
    EXPECT_EQ(fs::canonical(root + "/bin/velmora", ec), fs::canonical(root + "/" + app + "MacOS/velmora", ec));
    std::string desktop = read_file(root + "/share/applications/com.tarrowind.Velmora.desktop");
    // "Open with Velmora" in a file manager hands the game the picture's path (%f).
    EXPECT_NE(desktop.find("Exec=" + prefix + "/bin/velmora %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nMimeType=image/jpeg;image/png;\n"), std::string::npos) << desktop;
    Outcome dv = run("desktop-file-validate '" + root + "/share/applications/com.tarrowind.Velmora.desktop'");
    EXPECT_EQ(dv.status, 0) << dv.out;
    EXPECT_EQ(dv.out, "");
    Outcome av = run("appstreamcli validate --no-net '" + root + "/share/metainfo/com.tarrowind.Velmora.metainfo.xml'");
    EXPECT_EQ(av.status, 0) << av.out;

    // The launcher, a link, starts the installed game, which finds its bundle through it
    // and makes its save folder in the fresh home.
    std::string home = t / "home";
    ASSERT_TRUE(create_dir(home));
    EXPECT_TRUE(window_from(root + "/bin/velmora", home)) << "no window titled \"Velmora v6.9\"";
    std::string saves = home + "/Library/Application Support/Tarrowind/Velmora";
    EXPECT_TRUE(is_dir(saves));
    write_file(saves + "/working_on.txt", "9999mine\r\n");

    // The installed cutter writes into the player's own folder by default, never into the
    // installed collection; a puzzle cut into the collection (as earlier versions did) is
    // the player's all the same.
    PixelMap* pic = filled(400, 300, 0x3060C0);
    write_png(t / "Mine.png", pic);
    std::string env = "env -u XDG_DATA_HOME HOME='" + home + "' ";
    Outcome cut = run(env + "'" + root + "/bin/velmora-cut' '" + t / "Mine.png" + "' --pieces 12");
    EXPECT_EQ(cut.status, 0) << cut.out;
    EXPECT_TRUE(file_readable(home + "/.local/share/velmora/jigsaws/9999mine/pieces.txt"));
    std::string mine = root + "/" + app + "Resources/data/jigsaws/9999mine";
    EXPECT_FALSE(path_taken(mine));
    Outcome earlier = run(env + "'" + root + "/bin/velmora-cut' '" + t / "Mine.png" + "' --pieces 12 --out '" +
                          root + "/" + app + "Resources/data/jigsaws'");
    EXPECT_EQ(earlier.status, 0) << earlier.out;
    EXPECT_TRUE(file_readable(mine + "/pieces.txt"));

    // The uninstall removes what was listed; the player's puzzles and saved games stay.
    Outcome un = run(script("uninstall", stage, prefix));
    EXPECT_EQ(un.status, 0) << un.out;
    EXPECT_TRUE(file_readable(mine + "/pieces.txt"));
    EXPECT_TRUE(file_readable(home + "/.local/share/velmora/jigsaws/9999mine/pieces.txt"));
    EXPECT_EQ(read_file(saves + "/working_on.txt"), "9999mine\r\n");
    std::set<std::string> left = tree(stage);
    std::string mine_rel = "opt/velmora-test/" + app + "Resources/data/jigsaws/9999mine/";
    for (const std::string& p : left) {
        if (before.count(p)) continue;
        bool on_way = mine_rel.compare(0, p.size(), p) == 0 && p.back() == '/';
        bool inside = p.compare(0, mine_rel.size(), mine_rel) == 0;
        bool kept_list = p == "opt/velmora-test/lib/velmora/install-kept-folders.txt";   // for the next install
        EXPECT_TRUE(on_way || inside || kept_list) << "left behind: " << p;
    }
    delete_tree(root + "/lib");
    EXPECT_EQ(tree(stage), before);
}

// A file the install did not write is never replaced; the install stops before writing.
TEST(Install, RefusesToReplaceAFileItDidNotWrite) {
    TempDir t;
    std::string root = t / "prefix";
    ASSERT_TRUE(create_dir(root));
    ASSERT_TRUE(create_dir(root + "/bin"));
    write_file(root + "/bin/velmora", "someone else's velmora");
    std::set<std::string> before = tree(root);
    Outcome inst = run(script("install", "", root));
    EXPECT_NE(inst.status, 0);
    EXPECT_NE(inst.out.find("was not installed by Velmora"), std::string::npos) << inst.out;
    EXPECT_EQ(tree(root), before);
    Outcome un = run(script("uninstall", "", root));
    EXPECT_NE(un.status, 0);
    EXPECT_EQ(read_file(root + "/bin/velmora"), "someone else's velmora");
}

// A list that names paths outside the prefix is refused whole: nothing is removed.
TEST(Install, UninstallRefusesAListThatClimbsOut) {
    TempDir t;
    std::string root = t / "prefix", victim = t / "victim.txt";
    write_file(victim, "keep");
    for (const char* d : {"", "/lib", "/lib/velmora", "/bin"}) ASSERT_TRUE(create_dir(root + d));
    write_file(root + "/bin/velmora", "x");
    for (const char* line : {"../victim.txt", "/etc/hostname", "bin/./velmora"}) {
        write_file(root + "/lib/velmora/install-manifest.txt", std::string("bin/velmora\n") + line + "\n");
        Outcome un = run(script("uninstall", "", root));
        EXPECT_NE(un.status, 0) << line;
        EXPECT_TRUE(file_readable(root + "/bin/velmora")) << line;
    }
    EXPECT_EQ(read_file(victim), "keep");
}

TEST(Icons, PieceOnATransparentSquareAtEverySize) {
    PixelMap* piece = filled(120, 100, 0xC03020);
    for (int32_t n : ICON_SIZES) {
        PixelMap* icon = draw_icon(piece, n);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->w, n);
        EXPECT_EQ(icon->h, n);
        EXPECT_EQ(read_pixel(icon, 0, 0) >> 24, 0u) << n;                   // a clear corner
        EXPECT_EQ(read_pixel(icon, n / 2, n / 2), 0xFFC03020u) << n;       // the piece, unchanged
        free_pixmap(icon);
    }
    free_pixmap(piece);
}
