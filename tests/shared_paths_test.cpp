// SPDX-License-Identifier: GPL-3.0-or-later
// shared_paths_test.cpp — another local user against the cutter, the install and the
// game's save folder: links and folders planted where those write, in a temporary root.
//
// Run as root (as CI runs), the planting is done by a second account: a child process
// that takes the user and group 65534 (nobody), which needs no entry in the user
// database. Run as anyone else, the cases that need a second account are skipped.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "saves/saves.h"
#include "shell/state.h"
#include "test_support.h"
#include "cut/cutter.h"

namespace {

const uid_t OTHER = 65534;

// What the second account does, in a child process; true when every step of it worked.
bool as_other(const std::function<bool()>& steps) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(OTHER) != 0 || setuid(OTHER) != 0) _exit(2);
        _exit(steps() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool plant_link(const std::string& target, const std::string& at) { return symlink(target.c_str(), at.c_str()) == 0; }
bool make_folder(const std::string& path, mode_t mode) { return mkdir(path.c_str(), mode) == 0 && chmod(path.c_str(), mode) == 0; }

// The temporary root: open for the second account to enter, a folder "shared" that every
// user can write in (not sticky: a careless shared folder), and the victim's private things.
struct Root {
    TempDir t;
    std::string shared = t / "shared", priv = t / "private", secret = t / "private/secret";
    Root() {
        chmod(t.path.c_str(), 0755);
        make_folder(shared, 0777);
        make_folder(priv, 0700);
        write_file(secret, "mine");
        chmod(secret.c_str(), 0600);
        write_file(priv + "/notes.tmp99999", "root's notes");   // named like a temporary file
    }
    std::string operator/(const std::string& name) const { return t / name; }
    std::vector<std::string> private_names() const {
        std::vector<std::string> names;
        list_dir(priv, &names);
        return names;
    }
};

// A 2 x 3 cut of a flat picture into parent, run with umask 000; at the first piece the
// second account tries to put links to the secret in the folder being cut.
bool cut_with_planting(const Root& r, const std::string& parent, std::string* error) {
    PixelMap* pic = filled(300, 225, 0x4080C0);
    CutOptions opt;
    opt.source = pic;
    opt.picture = "flat.png";
    opt.rows = 2;
    opt.cols = 3;
    opt.name = "9999flat";
    opt.out_dir = parent;
    std::string cutting = parent + "/.9999flat.cutting";
    opt.progress = [&](int32_t done, int32_t) {
        if (done == 1)
            as_other([&] { return plant_link(r.secret, cutting + "/tn.png") && plant_link(r.secret, cutting + "/6.png"); });
    };
    mode_t old = umask(0);
    bool ok = cut_puzzle(opt, error);
    umask(old);
    free_pixmap(pic);
    return ok;
}

std::string install(const std::string& action, const std::string& prefix) {
    Outcome o = run_command("PREFIX='" + prefix + "' BUILD='" VELMORA_BINARY_DIR "' bash '" VELMORA_SOURCE_DIR
                            "/scripts/install.sh' " + action);
    return std::to_string(o.status) + ": " + o.out;
}

// The game's start-up with HOME at home over a fixture data folder; keys answer any
// message. Gives what it said on standard error.
std::string start_game(const Root& r, const std::string& home) {
    fresh_game();
    setenv("HOME", home.c_str(), 1);
    write_fixture_quill(r / "data/");
    gshell.gdata = r / "data/";
    gshell.gshared_root = r / "Shared/Tarrowind";
    script_events({key('A'), key('A'), key('A')});
    testing::internal::CaptureStderr();
    startup();
    std::string said = testing::internal::GetCapturedStderr();
    stop_timer();
    return said;
}

// The game refused the save folder at path: it named it at start, and S writes nothing
// and says why.
void expect_no_saving(const std::string& said, const std::string& path) {
    EXPECT_NE(said.find(path + " is a link, another user's, or open to other users, so nothing will be saved"),
              std::string::npos) << said;
    EXPECT_EQ(gshell.gsave_dir, "");
    gloop.gmessage = "";
    save1();
    EXPECT_EQ(gloop.gmessage, "The save folder is not yours alone: nothing is saved");
}

struct Case {
    const char* name;
    std::function<void(Root&)> run;     // plants as the second account, acts, checks its own outcome
};

}  // namespace

// Every case: whatever the second account planted, the victim's private folder and its
// secret are as they were, with nothing added, changed or removed.
TEST(SharedPaths, PlantedLinksAndForeignFoldersLeadNowhere) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant as a second account";
    const std::string save_path = "/Library/Application Support/Tarrowind/Velmora";
    const Case cases[] = {
        // The cutter (velmora-cut and velmora-data both cut through cut_puzzle).
        {"cut: links planted in the folder being cut", [](Root& r) {
             ASSERT_TRUE(make_folder(r / "jigsaws", 0755));
             std::string error;
             EXPECT_TRUE(cut_with_planting(r, r / "jigsaws", &error)) << error;
             std::string dir = r / "jigsaws/9999flat";
             EXPECT_EQ(mode_of(dir), 0755u);
             std::vector<std::string> names;
             ASSERT_TRUE(list_dir(dir, &names));
             EXPECT_EQ(names.size(), 8u);
             for (const std::string& n : names) {
                 EXPECT_TRUE(is_plain_file(dir + "/" + n)) << n;
                 EXPECT_EQ(mode_of(dir + "/" + n), 0644u) << n;
             }
         }},
        {"cut: into a folder other users can write", [](Root& r) {
             std::string error;
             EXPECT_FALSE(cut_with_planting(r, r.shared, &error));
             EXPECT_NE(error.find("other users can write in it"), std::string::npos) << error;
             EXPECT_FALSE(path_taken(r.shared + "/9999flat"));
         }},
        {"cut: into another user's folder", [](Root& r) {
             ASSERT_TRUE(as_other([&] { return make_folder(r.shared + "/theirs", 0755); }));
             std::string error;
             EXPECT_FALSE(cut_with_planting(r, r.shared + "/theirs", &error));
             EXPECT_NE(error.find("is not yours"), std::string::npos) << error;
         }},
        // make install and make uninstall.
        {"install: a link in place of share/man/man6", [](Root& r) {
             std::string prefix = r / "prefix";
             ASSERT_TRUE(make_folder(prefix, 0755));
             ASSERT_TRUE(make_folder(prefix + "/share", 0777));
             ASSERT_TRUE(as_other([&] { return make_folder(prefix + "/share/man", 0777) &&
                                               plant_link(r.priv, prefix + "/share/man/man6"); }));
             std::string out = install("install", prefix);
             EXPECT_NE(out.substr(0, 2), "0:") << out;
             EXPECT_FALSE(path_taken(prefix + "/bin")) << out;
         }},
        {"install: a prefix of another user's", [](Root& r) {
             std::string prefix = r / "prefix";
             ASSERT_TRUE(make_folder(prefix, 0755));
             ASSERT_EQ(chown(prefix.c_str(), OTHER, OTHER), 0);
             std::string out = install("install", prefix);
             EXPECT_NE(out.find("belongs to another user"), std::string::npos) << out;
             EXPECT_FALSE(path_taken(prefix + "/lib")) << out;
         }},
        {"uninstall: a list planted by another user", [](Root& r) {
             std::string prefix = r / "prefix";
             for (const char* d : {"", "/etc", "/lib"}) ASSERT_TRUE(make_folder(prefix + d, 0755));
             chmod((prefix + "/lib").c_str(), 0777);
             write_file(prefix + "/etc/important.conf", "root's");
             ASSERT_TRUE(as_other([&] {
                 if (!make_folder(prefix + "/lib/velmora", 0755)) return false;
                 write_file(prefix + "/lib/velmora/install-manifest.txt", "etc/important.conf\n");
                 return true;
             }));
             std::string out = install("uninstall", prefix);
             EXPECT_NE(out.substr(0, 2), "0:") << out;
             EXPECT_EQ(read_file(prefix + "/etc/important.conf"), "root's") << out;
         }},
        {"uninstall: a listed file of another user's", [](Root& r) {
             std::string prefix = r / "prefix";
             for (const char* d : {"", "/share", "/lib", "/lib/velmora"}) ASSERT_TRUE(make_folder(prefix + d, 0755));
             write_file(prefix + "/share/theirs.txt", "theirs");
             ASSERT_EQ(chown((prefix + "/share/theirs.txt").c_str(), OTHER, OTHER), 0);
             write_file(prefix + "/share/mine.txt", "installed");
             write_file(prefix + "/lib/velmora/install-manifest.txt", "share/mine.txt\nshare/theirs.txt\n");
             chmod((prefix + "/lib/velmora/install-manifest.txt").c_str(), 0644);
             std::string out = install("uninstall", prefix);
             EXPECT_FALSE(path_taken(prefix + "/share/mine.txt")) << out;
             EXPECT_EQ(read_file(prefix + "/share/theirs.txt"), "theirs") << out;
         }},
        // The game's save folder.
        {"game: a link in place of the save folder", [save_path](Root& r) {
             std::string home = r / "home";
             std::string tarrowind = home + "/Library/Application Support/Tarrowind";
             for (const std::string& d : {home, home + "/Library", home + "/Library/Application Support"})
                 ASSERT_TRUE(make_folder(d, 0755));
             ASSERT_TRUE(make_folder(tarrowind, 0777));
             ASSERT_TRUE(as_other([&] { return plant_link(r.priv, tarrowind + "/Velmora"); }));
             chmod(tarrowind.c_str(), 0755);          // closed again, the link left in it
             std::string said = start_game(r, home);
             expect_no_saving(said, home + save_path);
         }},
        {"game: a folder on the way open to others", [](Root& r) {
             std::string home = r / "home";
             std::string tarrowind = home + "/Library/Application Support/Tarrowind";
             for (const std::string& d : {home, home + "/Library", home + "/Library/Application Support"})
                 ASSERT_TRUE(make_folder(d, 0755));
             ASSERT_TRUE(make_folder(tarrowind, 0777));
             std::string said = start_game(r, home);
             expect_no_saving(said, tarrowind);
         }},
        {"game: a home others can write, its folders made by another user", [](Root& r) {
             std::string home = r.shared;
             ASSERT_TRUE(as_other([&] {
                 std::string p = home;
                 for (const char* d : {"/Library", "/Application Support", "/Tarrowind"})
                     if (!make_folder(p += d, 0755)) return false;
                 return plant_link(r.priv, p + "/Velmora");
             }));
             std::string said = start_game(r, home);
             expect_no_saving(said, home);
         }},
        {"game: a save folder of another user's", [save_path](Root& r) {
             std::string home = r / "home";
             std::string tarrowind = home + "/Library/Application Support/Tarrowind";
             for (const std::string& d : {home, home + "/Library", home + "/Library/Application Support"})
                 ASSERT_TRUE(make_folder(d, 0755));
             ASSERT_TRUE(make_folder(tarrowind, 0777));
             ASSERT_TRUE(as_other([&] { return make_folder(tarrowind + "/Velmora", 0755); }));
             chmod(tarrowind.c_str(), 0755);
             std::string said = start_game(r, home);
             expect_no_saving(said, home + save_path);
             EXPECT_FALSE(path_taken(home + save_path + "/working_on.txt"));
         }},
        {"game: temporary-looking files in a sound save folder", [](Root& r) {
             std::string home = r / "home";
             ASSERT_TRUE(make_folder(home, 0755));
             std::string saves = enter_home(home);
             write_file(saves + "/notes.tmp99999", "not the game's");
             write_file(saves + "/theirs.txt.tmp99999", "another user's");
             ASSERT_EQ(chown((saves + "/theirs.txt.tmp99999").c_str(), OTHER, OTHER), 0);
             write_file(saves + "/mine.txt.tmp99999", "a killed save");
             start_game(r, home);
             EXPECT_EQ(gshell.gsave_dir, saves + "/");
             EXPECT_EQ(read_file(saves + "/notes.tmp99999"), "not the game's");
             EXPECT_EQ(read_file(saves + "/theirs.txt.tmp99999"), "another user's");
             EXPECT_FALSE(path_taken(saves + "/mine.txt.tmp99999"));
         }},
    };
    std::string old_home = get_env("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root r;
        std::vector<std::string> before = r.private_names();
        c.run(r);
        EXPECT_EQ(r.private_names(), before);
        EXPECT_EQ(read_file(r.secret), "mine");
        EXPECT_EQ(mode_of(r.secret), 0600u);
        EXPECT_EQ(read_file(r.priv + "/notes.tmp99999"), "root's notes");
        EXPECT_EQ(mode_of(r.priv), 0700u);
    }
    setenv("HOME", old_home.c_str(), 1);
    fresh_game();
}

// A second copy of the game with the same home reads the save folder but writes nothing,
// and says so; the lock goes with the copy that holds it, however that copy ends.
TEST(SharedPaths, SecondCopySavesNothingUntilTheFirstEnds) {
    TempDir t;
    std::string old_home = get_env("HOME");
    std::string saves = enter_home(t / "home");
    gshell.gdata = "";
    // The first copy: a child that takes the lock and waits to be killed.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        fresh_game();
        gshell.gmac_home = t / "home";
        save_dir();
        char c = gshell.gsave_lock >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(c, 'y');

    fresh_game();
    script_events({key('A')});
    gshell.gmac_home = t / "home";
    save_dir();
    EXPECT_EQ(gshell.gsave_dir, saves + "/");                 // read as usual
    EXPECT_EQ(gshell.gno_save, "Velmora is already running: this copy will not save");
    gloop.gmessage = "";
    save1();
    EXPECT_EQ(gloop.gmessage, "Velmora is already running: this copy will not save");
    EXPECT_FALSE(path_taken(saves + "/working_on.txt"));

    // The first copy crashes: the next start saves.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    gshell.gsave_dir.clear();
    save_dir();
    EXPECT_EQ(gshell.gno_save, "");
    EXPECT_GE(gshell.gsave_lock, 0);
    setenv("HOME", old_home.c_str(), 1);
    fresh_game();
}
