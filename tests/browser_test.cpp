// SPDX-License-Identifier: GPL-3.0-or-later
// The puzzle browser: the two lists and their order, the page grid and paging, marking
// and deleting puzzles, and the ways a puzzle is started from the browser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boxes/boxes.h"
#include "browser/browser.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "saves/saves.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "table/state.h"
#include "test_support.h"

namespace {

// A fresh game over a temporary data folder holding the fixture title puzzle, and an
// empty save folder.
struct Browser : ::testing::Test {
    TempDir tmp;
    void SetUp() override { open_at(800, 600); }
    void open_at(int32_t w, int32_t h) {
        fresh_game(w, h);
        gshell.gfull_screen = w == 1024 ? 1 : 0;
        gshell.gdata = gshell.gnew = tmp / "data/";
        gshell.gsave_dir = tmp / "save/";
        create_dir(tmp / "save");
        write_fixture_quill(gshell.gnew);
    }
    std::string jigsaws() const { return gshell.gnew + "jigsaws/"; }
    // A listed puzzle: its folder with a small thumbnail, or none when tn is false.
    void thumb_only(const std::string& name, bool tn = true) {
        create_dir(jigsaws() + name);
        if (tn) write_png(jigsaws() + name + "/tn.png", filled(20, 15, 0x3060A0));
    }
    // A puzzle that loads: a copy of the fixture title puzzle under another name.
    void playable(const std::string& name) { ASSERT_TRUE(copy_tree(jigsaws() + "0000quill", jigsaws() + name)); }
    void saved_game(const std::string& name) {
        write_file(gshell.gsave_dir + name + ".txt", "x\r\n");
        write_png(gshell.gsave_dir + name + ".png", filled(20, 15, 0x208020));
    }
    std::vector<std::string> names(const std::vector<tn3_type>& list) {
        std::vector<std::string> v;
        for (const tn3_type& t : list) v.push_back(t.vl);
        return v;
    }
    tn3_type& record(const std::string& name) {
        for (tn3_type& t : gbrowser.gnew_list)
            if (t.vl == name) return t;
        static tn3_type none;
        ADD_FAILURE() << name << " not listed";
        return none;
    }
    // The pending left click at (x, y), as the loop leaves it for the next pass.
    void click_at(int32_t x, int32_t y) {
        move_pointer(x, y);
        gloop.gleft_click = 1;
    }
    void click_on(const std::string& name) { click_at(record(name).x + 5, record(name).y + 5); }
};

// The commands the please-wait notice leaves in the frame being drawn.
int32_t notice_commands() {
    present();
    please_wait("please wait");
    int32_t n = frame_command_count();
    present();
    return n;
}

std::string pad3(int32_t i) {
    std::string s = std::to_string(i);
    return std::string(3 - s.size(), '0') + s;
}

// ---- the lists ----------------------------------------------------------------------

TEST_F(Browser, PuzzlesInUtf16OrderThenTheTitlePuzzle) {
    for (const char* n : {"b", "A", "a2", "a", "\xEF\xBC\x81", "\xF0\x9F\x98\x80"}) thumb_only(n);
    write_file(jigsaws() + "plainfile", "not a puzzle");
    new_init();
    // U+1F600 is a surrogate pair (D83D DE00) and sorts before U+FF01, unlike in UTF-8.
    EXPECT_EQ(names(gbrowser.gnew_list),
              (std::vector<std::string>{"A", "a", "a2", "b", "\xF0\x9F\x98\x80", "\xEF\xBC\x81", "0000quill"}));
    EXPECT_EQ(gbrowser.gnew_last, 7);
    EXPECT_EQ(gshell.gnew_page, 1);
    for (int32_t i = 0; i < 7; i++) EXPECT_EQ(gbrowser.gnew_list[i].n, i + 1);
}

TEST_F(Browser, SavedGamesNamedByThumbnailTitlePuzzleLast) {
    for (const char* f : {"b.png", "0000quill.png", "B.png", ".png", "c.txt", "d.PNG"}) write_file(gshell.gsave_dir + f, "");
    load_init();
    EXPECT_EQ(names(gbrowser.gload_list), (std::vector<std::string>{"B", "b", "0000quill"}));
    EXPECT_EQ(gbrowser.gload_last, 3);
    EXPECT_EQ(gshell.gload_page, 1);
}

// ---- the page grid --------------------------------------------------------------------

struct PageCase {
    int32_t w, h, records, last_page;
    int32_t x0;   // the first column at this size
};

struct PageCount : Browser, ::testing::WithParamInterface<PageCase> {};

// The last record goes to the first cell of the last page; the heading counts the pages.
TEST_P(PageCount, RecordsFillPagesOfTheScreenSize) {
    const PageCase& c = GetParam();
    open_at(c.w, c.h);
    for (int32_t i = 1; i < c.records; i++) thumb_only("p" + pad3(i));
    new_display("new1");
    EXPECT_EQ(gbrowser.gnew_last, c.records);
    EXPECT_EQ(gbrowser.gnew_last_page, c.last_page);
    gshell.gnew_page = c.last_page;
    new_display("new1");
    const tn3_type& title = gbrowser.gnew_list.back();
    EXPECT_EQ(title.vl, "0000quill");
    if (c.records % (c.w == 800 ? 56 : 90) == 1) {   // alone on its page
        EXPECT_EQ(title.x, c.x0);
        EXPECT_EQ(title.y, 66);
    }
}

INSTANTIATE_TEST_SUITE_P(Browser, PageCount,
                         ::testing::Values(PageCase{800, 600, 1, 1, 8}, PageCase{800, 600, 56, 1, 8},
                                           PageCase{800, 600, 57, 2, 8}, PageCase{1024, 768, 90, 1, 23},
                                           PageCase{1024, 768, 91, 2, 23}, PageCase{1024, 768, 57, 1, 23}));

// A thumbnail is kept at the size it is drawn at; the page shows the same pixels as the
// whole picture drawn scaled would.
TEST_F(Browser, ThumbnailLooksAsThePictureDrawnScaled) {
    create_dir(jigsaws() + "a");
    PixelMap* pm = create_pixmap(264, 198);
    for (int32_t y = 0; y < 198; y++)
        for (int32_t x = 0; x < 264; x++) write_pixel(pm, x, y, 0xFF000000u | (uint32_t)(x * 0x010307 + y * 0x0B0500));
    write_png(jigsaws() + "a/tn.png", pm);
    set_clear_colour(224, 255, 255);
    cls();
    Image* full = load_image(jigsaws() + "a/tn.png", 0);
    set_scale(0.36f, 0.36f);
    draw_image(full, 8, 66);
    set_scale(1, 1);
    PixelMap* want = grab_frame(0, 60, 106, 90);   // up to the next cell
    free_image(full);
    present();
    new_display("new1");
    PixelMap* got = grab_frame(0, 60, 106, 90);
    EXPECT_EQ(got->rgba, want->rgba);
    EXPECT_EQ(record("a").img->w, 95);
    EXPECT_EQ(record("a").img->h, 71);
    free_pixmap(want);
    free_pixmap(got);
}

TEST_F(Browser, FailedThumbnailTakesNoCellAndNoClick) {
    thumb_only("a");
    thumb_only("b", false);
    thumb_only("c");
    gloop.gstate = "new1";
    new1();
    EXPECT_EQ(record("a").x, 8);
    EXPECT_EQ(record("c").x, 8 + 98);   // in the cell b would have had
    EXPECT_EQ(record("0000quill").x, 8 + 2 * 98);
    EXPECT_EQ(record("b").img, nullptr);
    click_at(20, 20);   // where b's never-drawn corner (0, 0) lies: the first-page arrow
    new1();
    EXPECT_EQ(gloop.gstate, "new1");
    EXPECT_EQ(gloop.gleft_click, 0);   // taken by the arrow
    click_at(8 + 98 + 10, 70);
    EXPECT_EQ(new_which(), "c");
}

// A thumbnail that cannot be read is decoded once per build of its list, not at every
// drawing: a file mended meanwhile shows only once the list is built again.
TEST_F(Browser, BrokenThumbnailIsTriedOncePerListBuild) {
    thumb_only("a");
    thumb_only("b", false);
    write_file(jigsaws() + "b/tn.png", "not a picture");
    thumb_only("c");
    gloop.gstate = "new1";
    for (int32_t pass = 0; pass < 3; pass++) new1();
    EXPECT_EQ(record("b").unreadable, 1);
    write_png(jigsaws() + "b/tn.png", filled(20, 15, 0x3060A0));
    new1();
    EXPECT_EQ(record("b").img, nullptr);
    EXPECT_EQ(record("c").x, 8 + 98);   // still in the cell b would have had
    gshell.gnew_page = 0;               // built again, as after a kill
    new1();
    EXPECT_NE(record("b").img, nullptr);
    EXPECT_EQ(record("b").x, 8 + 98);
    EXPECT_EQ(record("c").x, 8 + 2 * 98);
}

// Hidden folders are a cut in progress (".NAME.new", ".NAME.cutting"), and hidden files
// no saved game: neither is listed, so neither can be chosen.
TEST_F(Browser, HiddenFoldersAndFilesAreNeverListed) {
    for (const char* n : {".a.new", ".b.cutting", "..c.new.cutting", "d"}) thumb_only(n);
    for (const char* n : {".e", "f", "prefer", "working_on"}) saved_game(n);
    new_init();
    load_init();
    EXPECT_EQ(names(gbrowser.gnew_list), (std::vector<std::string>{"d", "0000quill"}));
    EXPECT_EQ(names(gbrowser.gload_list), (std::vector<std::string>{"f"}));
}

TEST_F(Browser, HeadingCountsPagesAndMarkedPuzzles) {
    for (int32_t i = 1; i <= 60; i++) thumb_only("p" + pad3(i));
    saved_game("a");
    new_init();
    gshell.gnew_page = 2;
    gloop.gstate = "delete1";
    delete1();
    EXPECT_EQ(heading_text("delete1"), "Page 2 of 2");
    record("p001").marked = 1;
    EXPECT_EQ(heading_text("delete1"), "Page 2 of 2   Press K to Kill 1 jigsaw");
    record("p002").marked = 1;
    EXPECT_EQ(heading_text("delete1"), "Page 2 of 2   Press K to Kill 2 jigsaws");
    EXPECT_EQ(heading_text("new1"), "Page 2 of 2");
    gloop.gstate = "load1";
    load_display();
    EXPECT_EQ(heading_text("load1"), "Saved Jigsaws    Page 1 of 1");
}

// ---- paging -----------------------------------------------------------------------------

// Help over the saved games keeps their arrows: one page of saved games shows none, even
// when the puzzle list has a second page.
TEST_F(Browser, HelpOverTheSavedGamesDrawsTheirArrows) {
    for (int32_t i = 1; i <= 60; i++) thumb_only("p" + pad3(i), false);
    saved_game("a");
    new_init();
    gloop.gstate = "new1";
    new_display("new1");
    gloop.gstate = "load1";
    load_display();
    ASSERT_EQ(gbrowser.gnew_last_page, 2);
    ASSERT_EQ(gbrowser.gload_last_page, 1);
    for (int32_t k = 1; k <= 4; k++) gshell.garrow3[k] = solid_image(84, 40, 0xc08020);
    gshell.gnew_page = gshell.gload_page = 1;
    gloop.gstate = "help";
    gloop.gstate1 = "load1";
    present();
    draw_arrows();
    EXPECT_EQ(frame_command_count(), 0);
    gloop.gstate1 = "new1";
    draw_arrows();
    EXPECT_EQ(frame_command_count(), 2) << "next and last of the puzzle list";
}

struct ArrowCase {
    int32_t x, y;         // the click
    int32_t page, last;   // before
    int32_t handled, page_after;
};

struct Arrows : Browser, ::testing::WithParamInterface<ArrowCase> {};

TEST_P(Arrows, ZonesActWhetherOrNotTheirArrowIsDrawn) {
    const ArrowCase& c = GetParam();
    for (int32_t i = 1; i < 56 * c.last; i++) thumb_only("p" + pad3(i), false);
    new_init();
    gloop.gstate = "new1";
    gshell.gnew_page = c.page;
    new_display("new1");
    int32_t notice = notice_commands();
    move_pointer(c.x, c.y);
    EXPECT_EQ(try_arrow(), c.handled);
    EXPECT_EQ(gshell.gnew_page, c.page_after);
    EXPECT_EQ(frame_command_count(), c.handled ? notice : 0) << "the please-wait notice";
}

INSTANTIATE_TEST_SUITE_P(Browser, Arrows,
                         ::testing::Values(ArrowCase{9, 12, 1, 3, 1, 1},      // first, on page 1
                                           ArrowCase{96 + 84, 52, 1, 3, 1, 1},  // previous, on page 1
                                           ArrowCase{619, 30, 1, 3, 1, 2},    // next
                                           ArrowCase{706 + 84, 40, 1, 3, 1, 3},  // last
                                           ArrowCase{9 + 84, 30, 3, 3, 1, 1},   // first
                                           ArrowCase{100, 30, 3, 3, 1, 2},    // previous
                                           ArrowCase{620, 30, 3, 3, 1, 3},    // next, on the last page
                                           ArrowCase{94, 30, 2, 3, 0, 2},     // between two zones
                                           ArrowCase{30, 53, 2, 3, 0, 2}));   // below the zones

struct KeyPageCase {
    const char* state;
    bool right;
    int32_t page, page_after;
};

struct KeyPaging : Browser, ::testing::WithParamInterface<KeyPageCase> {};

TEST_P(KeyPaging, LeftAndRightStopAtTheEndsSilently) {
    const KeyPageCase& c = GetParam();
    saved_game("a");
    new_init();
    load_init();
    gbrowser.gnew_last_page = 3;
    gbrowser.gload_last_page = 3;
    gshell.gnew_page = gshell.gload_page = c.page;
    gloop.gstate = c.state;
    int32_t notice = notice_commands();
    if (c.right) right1();
    else left1();
    int32_t& page = gloop.gstate == "load1" ? gshell.gload_page : gshell.gnew_page;
    EXPECT_EQ(page, c.page_after);
    EXPECT_EQ(frame_command_count(), c.page_after != c.page ? notice : 0);
}

INSTANTIATE_TEST_SUITE_P(Browser, KeyPaging,
                         ::testing::Values(KeyPageCase{"new1", false, 1, 1}, KeyPageCase{"new1", false, 2, 1},
                                           KeyPageCase{"delete1", true, 3, 3}, KeyPageCase{"delete1", true, 2, 3},
                                           KeyPageCase{"load1", true, 1, 2}, KeyPageCase{"load1", false, 1, 1},
                                           KeyPageCase{"jigsaw", true, 1, 1}, KeyPageCase{"box", false, 2, 2}));

TEST_F(Browser, SizeSwitchOnPageThreeShowsPageOneAtTheOtherGrid) {
    for (int32_t i = 1; i < 120; i++) thumb_only("p" + pad3(i));
    new_init();
    gshell.gnew_page = 3;
    gloop.gstate = "new1";
    run_main_loop({key('F'), tick()});
    EXPECT_EQ(display_width(), 1024);
    EXPECT_EQ(gshell.gnew_page, 1);
    EXPECT_EQ(gbrowser.gnew_last_page, 2);
    EXPECT_EQ(record("p001").x, 23);
    EXPECT_EQ(record("p011").y, 66 + 74);   // ten to a row now
}

// ---- the browser keys ----------------------------------------------------------------------

struct KeyCase {
    const char* state;
    const char* pop;
    int32_t key;
    const char* state_after;
    const char* pop_after;
};

struct BrowserKeys : Browser, ::testing::WithParamInterface<KeyCase> {};

TEST_P(BrowserKeys, OpenThePagesAndAnswerTheQuestions) {
    const KeyCase& c = GetParam();
    playable("a");
    saved_game("a");
    gpuzzle.gname = "a";
    gloop.gstate = c.state;
    gloop.gpop = c.pop;
    run_main_loop({key(c.key)});
    EXPECT_EQ(gloop.gstate, c.state_after);
    EXPECT_EQ(gloop.gpop, c.pop_after);
}

INSTANTIATE_TEST_SUITE_P(Browser, BrowserKeys,
                         ::testing::Values(KeyCase{"jigsaw", "", 'N', "new1", ""},
                                           KeyCase{"jigsaw", "Q", 'N', "jigsaw", ""},   // N closes the question
                                           KeyCase{"load1", "", 'K', "delete1", ""},
                                           KeyCase{"box", "", 'L', "load1", ""},
                                           KeyCase{"delete1", "", KEY_ESCAPE, "jigsaw", "X"},
                                           KeyCase{"new1", "Q", 'Y', "jigsaw", ""}));   // a random puzzle

// ---- marking -------------------------------------------------------------------------------

struct MarkCase {
    const char* name;
    int32_t clicks, marked;
};

struct MarkByClick : Browser, ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkByClick, ClickTogglesExceptOnNamesStartingWith0000) {
    const MarkCase& c = GetParam();
    for (const char* n : {"a", "0000x", "b"}) thumb_only(n);
    gloop.gstate = "delete1";
    delete1();
    for (int32_t i = 0; i < c.clicks; i++) {
        click_on(c.name);
        delete1();
        EXPECT_EQ(gloop.gleft_click, 0) << "the click counts as taken";
        EXPECT_EQ(gloop.gstate, "delete1");
    }
    EXPECT_EQ(record(c.name).marked, c.marked);
    EXPECT_EQ(marked_count(), c.marked);
}

INSTANTIATE_TEST_SUITE_P(Browser, MarkByClick,
                         ::testing::Values(MarkCase{"a", 1, 1}, MarkCase{"b", 2, 0}, MarkCase{"b", 3, 1},
                                           MarkCase{"0000x", 1, 0}, MarkCase{"0000quill", 1, 0}));

TEST_F(Browser, KeysAAndUMarkThePageButTheTitlePuzzle) {
    for (int32_t i = 1; i <= 57; i++) thumb_only("p" + pad3(i));   // page 2: p057 and the title puzzle
    new_init();
    record("p001").marked = 1;
    gshell.gnew_page = 2;
    gloop.gstate = "delete1";
    run_main_loop({key('A'), tick()});
    EXPECT_EQ(record("p057").marked, 1);
    EXPECT_EQ(record("0000quill").marked, 0);
    EXPECT_EQ(record("p056").marked, 0);   // other pages keep their marks
    EXPECT_EQ(record("p001").marked, 1);
    run_main_loop({key('U'), tick()});
    EXPECT_EQ(record("p057").marked, 0);
    EXPECT_EQ(record("p001").marked, 1);
    EXPECT_EQ(gloop.gstate, "delete1");
}

// ---- deleting -------------------------------------------------------------------------------

// A piece carried into the browser (K on the table) is put down with its puzzle.
TEST_F(Browser, KillWithNothingMarkedDeletesNothingAndLoadsTheTitlePuzzleWithNothingCarried) {
    playable("a");
    saved_game("a");
    gpuzzle.gname = "a";
    gloop.gstate = "delete1";
    gtable.gmov = 3;
    run_main_loop({key('K')});   // K on the delete browser
    EXPECT_EQ(gtable.gmov, 0);
    EXPECT_TRUE(is_dir(jigsaws() + "a"));
    EXPECT_TRUE(file_readable(gshell.gsave_dir + "a.txt"));
    EXPECT_EQ(gpuzzle.gname, "0000quill");
    EXPECT_EQ(gpuzzle.gtot, 4);
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gshell.gnew_page, 0);
    EXPECT_EQ(gshell.gload_page, 0);
}

TEST_F(Browser, KillRemovesPuzzlesAndSavedGamesAndBothListsAreBuiltAgain) {
    for (const char* n : {"a", "b", "c"}) playable(n);
    saved_game("a");
    saved_game("c");
    gloop.gstate = "delete1";
    delete1();
    load_init();
    ASSERT_EQ(gbrowser.gload_last, 2);
    click_on("a");
    delete1();
    click_on("b");   // never saved: its missing saved game counts as deleted
    delete1();
    script_events({});
    delete_k();
    EXPECT_FALSE(is_dir(jigsaws() + "a"));
    EXPECT_FALSE(is_dir(jigsaws() + "b"));
    EXPECT_FALSE(file_readable(gshell.gsave_dir + "a.png"));
    EXPECT_FALSE(file_readable(gshell.gsave_dir + "a.txt"));
    EXPECT_TRUE(file_readable(gshell.gsave_dir + "c.txt"));
    EXPECT_EQ(gpuzzle.gname, "0000quill");
    gloop.gstate = "new1";
    new1();
    EXPECT_EQ(names(gbrowser.gnew_list), (std::vector<std::string>{"c", "0000quill"}));
    EXPECT_EQ(marked_count(), 0);
    gloop.gstate = "load1";
    load1();
    EXPECT_EQ(names(gbrowser.gload_list), (std::vector<std::string>{"c"}));
}

TEST_F(Browser, DeletingNeverFollowsALinkOutOfTheJigsawsFolder) {
    TempDir outside;
    create_dir(outside / "keep");
    write_file(outside / "keep/precious.txt", "mine");
    write_file(outside / "lone.txt", "mine too");
    playable("a");
    ASSERT_EQ(symlink((outside / "keep").c_str(), (jigsaws() + "a/folder_link").c_str()), 0);
    ASSERT_EQ(symlink((outside / "lone.txt").c_str(), (jigsaws() + "a/file_link").c_str()), 0);
    ASSERT_EQ(symlink((outside / "keep").c_str(), (jigsaws() + "linked").c_str()), 0);   // a puzzle that is a link
    delete0("a");
    delete0("linked");
    EXPECT_FALSE(is_dir(jigsaws() + "a"));
    EXPECT_EQ(mode_of(jigsaws() + "linked"), 0u) << "the link itself is gone";
    EXPECT_EQ(read_file(outside / "keep/precious.txt"), "mine");
    EXPECT_EQ(read_file(outside / "lone.txt"), "mine too");
    delete0("..");   // never a name that leaves the folder
    EXPECT_TRUE(is_dir(jigsaws() + "0000quill"));
}

// ---- the player's own puzzles ---------------------------------------------------------------
// They live in a folder of their own in the player's home (gown_jigsaws), since an installed
// game's collection is read-only; a puzzle cut into the collection earlier stays there.

struct OwnPuzzles : Browser {
    std::string own() const { return tmp / "home/jigsaws/"; }
    void SetUp() override {
        Browser::SetUp();
        create_dir(tmp / "home");
        create_dir(own());
        gshell.gown_jigsaws = own();
        playable("0100forest");                               // included
        playable("9999old");                                  // cut into the collection earlier
        for (const char* n : {"5000mine", "9999sea", "0100forest"})
            ASSERT_TRUE(copy_tree(jigsaws() + "0000quill", own() + n));
        write_png(own() + "9999sea/tn.png", filled(20, 15, 0xC03020));
    }
};

TEST_F(OwnPuzzles, ListedWithTheIncludedOnesInOneNameOrderAndDrawnFromTheirFolder) {
    gloop.gstate = "new1";
    new1();
    EXPECT_EQ(names(gbrowser.gnew_list),
              (std::vector<std::string>{"0100forest", "5000mine", "9999old", "9999sea", "0000quill"}));
    ASSERT_TRUE(record("9999sea").img);
    const Image* sea = record("9999sea").img;        // its own thumbnail, not the title puzzle's
    EXPECT_EQ(sea->w, 7);                            // 20 pixels at the page's 0.36
    EXPECT_EQ(std::vector<uint8_t>(sea->rgba.begin(), sea->rgba.begin() + 3), (std::vector<uint8_t>{0xC0, 0x30, 0x20}));
    click_on("9999sea");
    new1();
    EXPECT_EQ(gpuzzle.gname, "9999sea");
    EXPECT_EQ(gpuzzle.gjigsaw_dir, own() + "9999sea");
}

TEST_F(OwnPuzzles, KillDeletesFromThePlayersFolderAndLeavesTheCollectionAlone) {
    saved_game("5000mine");
    gloop.gstate = "delete1";
    delete1();
    for (const char* n : {"5000mine", "0100forest", "9999old"}) {
        click_on(n);
        delete1();
    }
    script_events({});
    delete_k();
    EXPECT_FALSE(path_taken(own() + "5000mine"));
    EXPECT_FALSE(path_taken(gshell.gsave_dir + "5000mine.txt"));
    EXPECT_FALSE(path_taken(own() + "0100forest"));        // the player's copy, not the included one
    EXPECT_TRUE(file_readable(jigsaws() + "0100forest/pieces.txt"));
    EXPECT_FALSE(path_taken(jigsaws() + "9999old"));        // only in the collection: deleted there
    EXPECT_TRUE(is_dir(own() + "9999sea"));
    gloop.gstate = "new1";
    new1();
    EXPECT_EQ(names(gbrowser.gnew_list), (std::vector<std::string>{"0100forest", "9999sea", "0000quill"}));
}

TEST_F(OwnPuzzles, NoHomeOrNoFolderYetListsTheCollectionAlone) {
    for (const std::string& folder : {std::string(), tmp / "home/none/"}) {
        gshell.gown_jigsaws = folder;
        new_init();
        EXPECT_EQ(names(gbrowser.gnew_list), (std::vector<std::string>{"0100forest", "9999old", "0000quill"})) << folder;
    }
}

// ---- starting a puzzle ----------------------------------------------------------------------

TEST_F(Browser, ClickOnAThumbnailStartsThatPuzzleAfresh) {
    playable("a");
    gshell.gbgd_save = 1;
    gshell.gredk = 1, gshell.greenk = 2, gshell.gbluek = 3;
    gtable.gmov = 3;
    gloop.gpop = "Q";
    gboxes.gbox_pce_n[2] = 5;
    gloop.gstate = "new1";
    new1();
    click_on("a");
    new1();
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gpuzzle.gname, "a");
    EXPECT_EQ(gpuzzle.gtot, 4);
    EXPECT_EQ(gtable.gmov, 0);
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(gboxes.gbox_pce_n[2], 0);
    EXPECT_EQ(gshell.green, 2);
    EXPECT_EQ(gloop.gleft_click, 0);
}

TEST_F(Browser, SavedGamesPageWithNoSavedGameGoesBackToTheTable) {
    gloop.gstate = "load1";
    load1();
    EXPECT_EQ(gloop.gmessage, "I can't find any saved jigsaws to load");
    EXPECT_EQ(gloop.gstate, "jigsaw");
}

TEST_F(Browser, ClickOnASavedGameResumesIt) {
    playable("a");
    new_fetch("a");
    gpuzzle.gpiece[2].x = 123;
    gpuzzle.gpiece[2].y = 234;
    gpuzzle.gpiece[2].a = 3;
    save();
    new_fetch("0000quill");
    gloop.gstate = "load1";
    load1();
    ASSERT_EQ(names(gbrowser.gload_list), (std::vector<std::string>{"a"}));
    click_at(8 + 30, 66 + 30);
    load1();
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gpuzzle.gname, "a");
    EXPECT_EQ(gpuzzle.gpiece[2].x, 123);
    EXPECT_EQ(gpuzzle.gpiece[2].y, 234);
    EXPECT_EQ(gpuzzle.gpiece[2].a, 3);
    EXPECT_EQ(gloop.gleft_click, 0);
}

TEST_F(Browser, RandomChoiceNeverTakesThePuzzleInPlay) {
    playable("a");
    gpuzzle.gname = "a";
    for (uint32_t seed = 1; seed <= 20; seed++) {
        seed_rnd(seed);
        gpuzzle.gname = "a";
        gshell.gnew_page = 0;
        quick_pick();
        EXPECT_EQ(gpuzzle.gname, "0000quill");
        EXPECT_EQ(gloop.gstate, "jigsaw");
    }
}

TEST_F(Browser, RandomChoiceWithNoOtherPuzzleSaysSoAndChangesNothing) {
    gpuzzle.gname = "0000quill";
    gloop.gstate = "new1";
    gpuzzle.gtot = 0;
    quick_pick();
    EXPECT_EQ(gloop.gmessage, "There is no other jigsaw to choose");
    EXPECT_EQ(gpuzzle.gname, "0000quill");
    EXPECT_EQ(gloop.gstate, "new1");
    EXPECT_EQ(gpuzzle.gtot, 0) << "nothing loaded";
}

struct FirstUnsavedCase {
    std::vector<std::string> saved;
    std::string current, started;
};

struct FirstUnsaved : Browser, ::testing::WithParamInterface<FirstUnsavedCase> {};

TEST_P(FirstUnsaved, StartsTheFirstPuzzleWithoutASavedGame) {
    const FirstUnsavedCase& c = GetParam();
    for (const char* n : {"a", "b", "c"}) playable(n);
    for (const std::string& s : c.saved) saved_game(s);
    gpuzzle.gname = c.current;
    seed_rnd(7);
    dont_look_first();
    if (c.started.empty()) EXPECT_NE(gpuzzle.gname, c.current);
    else EXPECT_EQ(gpuzzle.gname, c.started);
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gpuzzle.gtot, 4);
}

INSTANTIATE_TEST_SUITE_P(Browser, FirstUnsaved,
                         ::testing::Values(FirstUnsavedCase{{}, "b", "a"}, FirstUnsavedCase{{"a", "b"}, "a", "c"},
                                           FirstUnsavedCase{{"a", "b", "c"}, "a", "0000quill"},
                                           // as many saved games as puzzles: a random other one
                                           FirstUnsavedCase{{"a", "b", "c", "0000quill"}, "c", ""},
                                           // saved games whose puzzles are gone break any pairing
                                           // by position: each name is looked up
                                           FirstUnsavedCase{{"a", "aa_gone", "b"}, "a", "c"},
                                           FirstUnsavedCase{{"a", "b", "c", "gone"}, "a", "0000quill"}));

}  // namespace
