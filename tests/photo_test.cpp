// SPDX-License-Identifier: GPL-3.0-or-later
// photo_test.cpp — the player's own picture made into a puzzle from inside the game: the
// window system's drop event through the scripted event source, the picture question, the
// cut beside the loop, and every kind of bad picture, which leaves nothing behind.
//
// The game runs its real loop over the fixture title puzzle; pictures are written here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "anim/state.h"
#include "browser/browser.h"
#include "cut/cutter.h"
#include "cut/own_puzzles.h"
#include "picture_files.h"
#include "puzzle/loader.h"
#include "puzzle/state.h"
#include "screens/photo.h"
#include "screens/state.h"
#include "test_support.h"

namespace {

const std::array<uint32_t, 4> COLOURS = {0xDC1E1E, 0x1EC81E, 0x1E1EDC, 0xE6DC1E};

Event drop(const std::string& path) { return Event(EV_DROP, 0, 0, 0, path); }
Event click() { return Event{EV_MOUSE_DOWN, 1, 0, 0}; }

// A w x h JPEG as a camera on its side stores it, with orientation tag 6 (turn a quarter
// clockwise): the picture seen upright is w x h.
void write_turned_jpeg(const std::string& path, int32_t w, int32_t h) {
    const std::array<uint32_t, 4> stored = {COLOURS[1], COLOURS[3], COLOURS[0], COLOURS[2]};
    PixelMap* pm = quadrants(h, w, stored);
    write_file(path, with_app1(jpeg_bytes(pm), exif_block(6, false)));
    free_pixmap(pm);
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    list_dir(dir, &names);
    return names;
}

class Photo : public ::testing::Test {
protected:
    TempDir dir;
    std::string old_home = get_env("HOME"), old_data_home = get_env("XDG_DATA_HOME");

    std::string pictures() const { return dir / "pictures"; }
    std::string data_home() const { return dir / "xdg"; }
    std::string own() const { return data_home() + "/velmora/jigsaws"; }

    void SetUp() override {
        fresh_game();
        for (const char* d : {"home", "pictures", "xdg", "outside"}) ASSERT_TRUE(create_dir(dir / d, 0700));
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", data_home().c_str(), 1);
        write_fixture_quill(dir / "data/");
        start_up_scripted(dir / "data/", dir / "Shared");
        ganim.ganim_clock = stepping_clock;
    }
    void TearDown() override {
        photo_stop();
        setenv("HOME", old_home.c_str(), 1);
        if (old_data_home.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", old_data_home.c_str(), 1);
        script_events({});
    }
    // The start animation cut short by a click: the table.
    void to_table() {
        run_main_loop({tick(), click(), tick()});
        ASSERT_EQ(gloop.gstate, "jigsaw");
    }
    // Waits for the cut beside the loop, then lets one pass start its puzzle.
    void finish_cut() {
        for (int32_t i = 0; i < 3000 && !photo_cut_finished(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(photo_cut_finished()) << "the cut did not end within 30 s";
        run_main_loop({tick()});
    }
};

}  // namespace

// Every kind of file a player may drop: a good picture gives the question with the counts
// it is large enough for; a bad one a message, and nothing is written anywhere.
TEST_F(Photo, DroppedFilesGiveTheQuestionOrTheirMessageAndBadOnesWriteNothing) {
    to_table();
    write_turned_jpeg(pictures() + "/holiday.jpg", 640, 480);
    write_png(pictures() + "/small_sea.png", quadrants(200, 150, COLOURS));
    write_file(pictures() + "/notes.txt", "not a picture at all\n");
    PixelMap* whole = quadrants(320, 240, COLOURS);
    std::string jpeg = jpeg_bytes(whole);
    free_pixmap(whole);
    write_file(pictures() + "/cut_short.jpg", jpeg.substr(0, jpeg.size() / 2));
    write_png(pictures() + "/tiny.png", quadrants(40, 30, COLOURS));
    ASSERT_TRUE(create_dir(pictures() + "/album.jpg"));
    write_png(dir / "outside/far.png", quadrants(400, 300, COLOURS));
    ASSERT_EQ(symlink((dir / "outside/far.png").c_str(), (pictures() + "/far.png").c_str()), 0);
    write_file(pictures() + "/huge.jpg", read_file(VELMORA_SOURCE_DIR "/tests/data/jpeg/declares-16384x16384.jpg"));
    std::ofstream writing(pictures() + "/arriving.jpg", std::ios::binary);   // still open for writing
    writing << jpeg;
    writing.flush();
    std::vector<std::string> before = entries(pictures());

    struct Case {
        std::string file;
        std::vector<int32_t> counts;     // the question's counts; empty for a refusal
        std::string message;
    };
    const std::vector<Case> cases = {
        {"holiday.jpg", {48, 108, 192, 300}, ""},
        {"small_sea.png", {48, 108}, ""},
        {"notes.txt", {}, "notes.txt is not a PNG or JPEG picture"},
        {"cut_short.jpg", {}, "cut_short.jpg is damaged: I can't make a jigsaw of it"},
        {"tiny.png", {}, "tiny.png is only 40 x 30 pixels: too small for a jigsaw of 48 pieces"},
        {"album.jpg", {}, "album.jpg is a folder, not a picture"},
        {"far.png", {}, "far.png is a link: give me the picture itself"},
        {"huge.jpg", {}, "huge.jpg is too large: I cut pictures of up to 64 megapixels, 16384 pixels a side"},
        {"arriving.jpg", {}, "arriving.jpg is still being written: try again when it is complete"},
        {"gone.jpg", {}, "I can't find gone.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        run_main_loop({drop(pictures() + "/" + c.file), tick()});
        EXPECT_EQ(gloop.gstate, "jigsaw");
        if (c.counts.empty()) {
            EXPECT_EQ(gloop.gmessage, c.message);
            EXPECT_EQ(gloop.gpop, "");
        } else {
            EXPECT_EQ(gloop.gpop, "P");
            EXPECT_EQ(std::vector<int32_t>(gscreens.gphoto_counts, gscreens.gphoto_counts + gscreens.gphoto_n), c.counts);
            run_main_loop({key(KEY_ESCAPE), tick()});      // Escape is the question's Cancel
            EXPECT_EQ(gloop.gpop, "");
        }
        EXPECT_FALSE(path_taken(data_home() + "/velmora")) << "something was written";
    }
    EXPECT_EQ(entries(pictures()), before);
    EXPECT_EQ(gpuzzle.gname, "0000quill");
}

// The turned photo comes out upright in the question, as the puzzle will show it.
TEST_F(Photo, QuestionShowsThePictureUprightByItsOrientationTag) {
    to_table();
    write_turned_jpeg(pictures() + "/holiday.jpg", 640, 480);
    run_main_loop({drop(pictures() + "/holiday.jpg"), tick()});
    ASSERT_EQ(gloop.gpop, "P");
    ASSERT_TRUE(gscreens.gphoto_px);
    EXPECT_EQ(gscreens.gphoto_px->w, 640);
    EXPECT_EQ(gscreens.gphoto_px->h, 480);
    ASSERT_TRUE(gscreens.gphoto_img);
    EXPECT_EQ(read_pixel(gscreens.gphoto_px, 10, 10) & 0xFFFFFF, 0xDC1E1Eu);    // red at the top left
    EXPECT_EQ(gscreens.gphoto_title, "holiday");
}

// A count cuts the puzzle beside the loop into the player's folder and starts it scattered,
// the puzzle on the table saved first; the browser lists it with its title; and the folder
// is byte for byte the one velmora-cut makes of the same picture and count.
TEST_F(Photo, ChosenCountStartsThePuzzleAndGivesVelmoraCutsVeryFolder) {
    to_table();
    ASSERT_TRUE(copy_tree(dir / "data/jigsaws/0000quill", dir / "data/jigsaws/0100lake"));
    new_fetch("0100lake");
    gpuzzle.gpiece[1].x += 40;                       // a move since the start: leaving saves it
    write_turned_jpeg(pictures() + "/Holiday_Photo.jpg", 640, 480);
    run_main_loop({drop(pictures() + "/Holiday_Photo.jpg"), tick(), key('1'), tick()});
    ASSERT_TRUE(photo_cutting());
    finish_cut();

    const std::string name = "9999holiday_photo";
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(gloop.gmessage, "");
    EXPECT_EQ(gpuzzle.gname, name);
    EXPECT_EQ(gpuzzle.gjigsaw_dir, own() + "/" + name);
    EXPECT_EQ(gpuzzle.gtot, 48);
    int32_t away = 0;
    for (int32_t n = 1; n <= gpuzzle.gtot; n++)
        away += gpuzzle.gpiece[n].x != gpuzzle.gpiece[n].x0 || gpuzzle.gpiece[n].y != gpuzzle.gpiece[n].y0;
    EXPECT_GT(away, 40) << "the pieces are not scattered";
    EXPECT_TRUE(file_readable(gshell.gsave_dir + "0100lake.txt")) << "the puzzle left was not saved";

    new_init();
    bool listed = false;
    for (const tn3_type& t : gbrowser.gnew_list) listed = listed || t.vl == name;
    EXPECT_TRUE(listed);
    EXPECT_EQ(puzzle_title(name), "Holiday Photo");
    EXPECT_EQ(puzzle_caption(name, false), "Holiday Photo \xE2\x80\x94 48 pieces");

    TempDir other;
    Outcome cut = run_command(std::string(VELMORA_BINARY_DIR) + "/velmora-cut '" + pictures() +
                              "/Holiday_Photo.jpg' --pieces 48 --out '" + other.path + "'");
    ASSERT_EQ(cut.status, 0) << cut.out;
    std::vector<std::string> files = entries(own() + "/" + name);
    EXPECT_EQ(entries(other.path + "/" + name), files);
    EXPECT_EQ(files.size(), 48u + 4u);                 // the pieces, pieces.txt, tn.png, title.txt, the mark
    for (const std::string& f : files)
        EXPECT_EQ(read_file(own() + "/" + name + "/" + f), read_file(other.path + "/" + name + "/" + f)) << f;
}

// Escape while the cut runs stops it: nothing is left in the player's folder, the puzzle on
// the table stays, and the player hears so. A picture given meanwhile waits its turn.
TEST_F(Photo, EscapeStopsTheCutAndLeavesNothing) {
    to_table();
    write_png(pictures() + "/meadow.png", quadrants(640, 480, COLOURS));
    run_main_loop({drop(pictures() + "/meadow.png"), tick(), key('4'), tick()});
    ASSERT_TRUE(photo_cutting());
    EXPECT_EQ(gscreens.gphoto_chosen, 300);
    run_main_loop({drop(pictures() + "/meadow.png"), tick()});
    EXPECT_EQ(gloop.gmessage, "A jigsaw is being cut: give me meadow.png again when it is done");
    run_main_loop({key('N'), tick(), key(KEY_ESCAPE), tick()});   // N waits; Escape stops the cut
    EXPECT_EQ(gloop.gstate, "jigsaw");
    finish_cut();
    EXPECT_EQ(gloop.gmessage, "Cutting stopped: nothing was made");
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_EQ(gpuzzle.gname, "0000quill");
    EXPECT_EQ(entries(own()), std::vector<std::string>{}) << "a half-cut puzzle was left";
}

// "Open with Velmora": the picture given at start-up waits for the start animation, then
// the question opens over the table.
TEST_F(Photo, PictureGivenAtStartUpIsAskedAboutOnceTheAnimationIsOver) {
    write_png(pictures() + "/meadow.png", quadrants(640, 480, COLOURS));
    photo_given(pictures() + "/meadow.png");
    run_main_loop({tick(), tick()});
    EXPECT_EQ(gloop.gstate, "anim");
    EXPECT_EQ(gloop.gpop, "");
    run_main_loop({drop(pictures() + "/meadow.png"), click(), tick(), tick()});   // a drop now waits too
    EXPECT_EQ(gloop.gstate, "jigsaw");
    EXPECT_EQ(gloop.gpop, "P");
    EXPECT_EQ(gscreens.gphoto, pictures() + "/meadow.png");
    EXPECT_EQ(gscreens.gphoto_wait, "");
    // A click on Cancel closes it; a click on a count cuts.
    int32_t cx = (800 - 440) / 2 + 220, cy = (600 - 390) / 2 + 340 + 18;
    run_main_loop({Event{EV_MOUSE_MOVE, 0, cx, cy}, click(), tick()});
    EXPECT_EQ(gloop.gpop, "");
    EXPECT_FALSE(path_taken(data_home() + "/velmora"));
}

// The reader of a picture handed to the game, on its bytes alone (also under the
// sanitizers): the picture, or which of the three reasons it is refused for.
TEST(ReadersHandedPicture, BytesGiveThePictureOrWhyNot) {
    PixelMap* q = quadrants(96, 72, COLOURS);
    std::string jpeg = jpeg_bytes(q);
    std::vector<uint8_t> png;
    ASSERT_TRUE(encode_png(q, 5, &png));
    free_pixmap(q);
    auto with_size = [&png](uint32_t w, uint32_t h) {     // the header's sides changed, nothing else
        std::string b(png.begin(), png.end());
        for (int32_t i = 0; i < 4; i++) {
            b[16 + i] = (char)(w >> (24 - 8 * i));
            b[20 + i] = (char)(h >> (24 - 8 * i));
        }
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int32_t read;
    };
    const std::vector<Case> cases = {
        {"a JPEG", jpeg, PICTURE_READ},
        {"a PNG", std::string(png.begin(), png.end()), PICTURE_READ},
        {"nothing", "", PICTURE_NOT_ONE},
        {"text", "hello, picture\n", PICTURE_NOT_ONE},
        {"half a JPEG", jpeg.substr(0, jpeg.size() / 2), PICTURE_DAMAGED},
        {"a JPEG's first bytes", jpeg.substr(0, 3), PICTURE_DAMAGED},
        {"half a PNG", std::string(png.begin(), png.begin() + (long)png.size() / 2), PICTURE_DAMAGED},
        {"a PNG's signature alone", std::string(png.begin(), png.begin() + 8), PICTURE_DAMAGED},
        {"a PNG 20000 pixels wide", with_size(20000, 10), PICTURE_TOO_LARGE},
        {"a PNG of 81 megapixels", with_size(9000, 9000), PICTURE_TOO_LARGE},
        {"a JPEG declaring 16384 x 16384",
         read_file(VELMORA_SOURCE_DIR "/tests/data/jpeg/declares-16384x16384.jpg"), PICTURE_TOO_LARGE},
    };
    for (const Case& c : cases) {
        PixelMap* pm = nullptr;
        EXPECT_EQ(decode_picture(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), &pm), c.read) << c.what;
        EXPECT_EQ(pm != nullptr, c.read == PICTURE_READ) << c.what;
        if (pm) {
            EXPECT_EQ(pm->w, 96) << c.what;
            EXPECT_EQ(pm->h, 72) << c.what;
            uint32_t p = read_pixel(pm, 70, 60);             // the yellow quarter, near enough for a JPEG
            for (int32_t sh : {0, 8, 16}) EXPECT_NEAR((int32_t)((p >> sh) & 255), (int32_t)((0xE6DC1Eu >> sh) & 255), 12) << c.what;
        }
        free_pixmap(pm);
    }
}
