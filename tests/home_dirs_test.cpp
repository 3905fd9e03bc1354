// SPDX-License-Identifier: GPL-3.0-or-later
// home_dirs_test.cpp — where the player's own puzzles live, and how their folder is made:
// theirs alone, never through a link of someone else's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/home_dirs.h"
#include "test_support.h"

// Each case traces one rule: an absolute XDG_DATA_HOME is used with repeated trailing slashes
// dropped ("/data/ann//" gives "/data/ann/velmora/jigsaws"); an empty or relative one falls back
// to HOME plus ".local/share"; a root "/" adds no second slash; when neither gives an absolute
// base, the result is "".
TEST(OwnJigsaws, XdgDataHomeWhenAbsoluteElseTheHomesLocalShare) {
    struct Case { const char* xdg; const char* home; const char* dir; };
    for (const Case& c : {Case{"/data/ann", "/home/ann", "/data/ann/velmora/jigsaws"},
                          Case{"/data/ann//", "/home/ann", "/data/ann/velmora/jigsaws"},
                          Case{"", "/home/ann", "/home/ann/.local/share/velmora/jigsaws"},
                          Case{"rel/data", "/home/ann", "/home/ann/.local/share/velmora/jigsaws"},
                          Case{"/", "/home/ann", "/velmora/jigsaws"},
                          Case{"", "/", "/.local/share/velmora/jigsaws"},
                          Case{"", "", ""}, Case{"rel", "ann", ""}})
        EXPECT_EQ(own_jigsaws_dir(c.xdg, c.home), c.dir) << "XDG_DATA_HOME=" << c.xdg << " HOME=" << c.home;
}

TEST(OwnJigsaws, MadeWithTheFoldersOnTheWayClosedToOthersWhateverTheUmask) {
    TempDir t;
    std::string home = t / "home", dir = own_jigsaws_dir("", home);
    ASSERT_TRUE(create_dir(home, 0755));
    // With the umask cleared, the expected 0700 and 0755 modes can only hold if make_own_jigsaws
    // sets each folder's mode itself.
    mode_t old = umask(0);
    std::string why;
    bool made = make_own_jigsaws(dir, &why);
    // The umask is restored before the ASSERT so that an early return cannot leave umask 0 for
    // later tests.
    umask(old);
    ASSERT_TRUE(made) << why;
    EXPECT_EQ(mode_of(home + "/.local"), 0700u);
    EXPECT_EQ(mode_of(home + "/.local/share"), 0700u);
    EXPECT_EQ(mode_of(home + "/.local/share/velmora"), 0755u);
    EXPECT_EQ(mode_of(dir), 0755u);
    // Folders that already exist with the right modes must be accepted, not treated as an error.
    EXPECT_TRUE(make_own_jigsaws(dir, &why)) << "a second time: " << why;
}

// Someone else's link, or a folder every user can write in, is refused and left as it was.
TEST(OwnJigsaws, ALinkOrAFolderOpenToOthersIsRefused) {
    enum Kind { LINK_VELMORA, LINK_JIGSAWS, OPEN_VELMORA, OPEN_JIGSAWS, FILE_JIGSAWS };
    for (Kind k : {LINK_VELMORA, LINK_JIGSAWS, OPEN_VELMORA, OPEN_JIGSAWS, FILE_JIGSAWS}) {
        TempDir t;
        // XDG_DATA_HOME is absolute here, so "/nowhere" as HOME is never reached.
        std::string data = t / "data", elsewhere = t / "elsewhere", dir = own_jigsaws_dir(data, "/nowhere");
        ASSERT_TRUE(create_dir(data) && create_dir(elsewhere));
        // Only LINK_VELMORA plants a link at "velmora"; every other kind makes a real 0755 folder
        // there and then adds its own fault below.
        bool planted = k == LINK_VELMORA ? symlink(elsewhere.c_str(), (data + "/velmora").c_str()) == 0
                                         : create_dir(data + "/velmora", 0755);
        if (k == OPEN_VELMORA) planted = planted && chmod((data + "/velmora").c_str(), 0777) == 0;
        if (k == LINK_JIGSAWS) planted = planted && symlink(elsewhere.c_str(), dir.c_str()) == 0;
        if (k == OPEN_JIGSAWS) planted = planted && create_dir(dir) && chmod(dir.c_str(), 01777) == 0;
        if (k == FILE_JIGSAWS) write_file(dir, "not a folder");
        // This keeps a failed symlink or chmod in the setup from passing as a refusal.
        ASSERT_TRUE(planted) << k;
        std::string why;
        EXPECT_FALSE(make_own_jigsaws(dir, &why)) << k;
        EXPECT_NE(why.find("is a link, not a folder, not yours, or other users can write in it"), std::string::npos) << why;
        std::vector<std::string> left;
        // "elsewhere" must stay empty: nothing was written through a link.
        list_dir(elsewhere, &left);
        EXPECT_TRUE(left.empty()) << k;
    }
}

TEST(OwnJigsaws, OnlyAPathEndingInTheGamesFolderIsMade) {
    TempDir t;
    std::string why;
    for (const std::string& p : {t / "jigsaws", t / "velmora/jigsaws/x", std::string("velmora/jigsaws"), std::string()}) {
        EXPECT_FALSE(make_own_jigsaws(p, &why)) << p;
        // A refused path must not leave even a partly made "velmora" folder behind.
        EXPECT_FALSE(path_taken(t / "velmora")) << p;
    }
}
