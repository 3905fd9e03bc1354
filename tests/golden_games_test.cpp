// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted games on the real main loop whose saved games must stay what they were: a
// 4 x 4 puzzle started from the browser, played on the large screen (carrying, turning,
// joining, a box, showing and hiding, tidying), saved with S, fetched back with "=" and
// saved again, resumed from the saved-games browser, restarted on the small screen and
// saved, then finished by joining every piece, replayed, and saved once more. After each
// S the save folder's files are held against the recordings in tests/data/golden/: the saved
// game and working_on.txt byte for byte, the thumbnail pixel for pixel. (The time played
// is the clock's, so only its presence is checked.)
//
// VELMORA_GOLDEN_RECORD=DIR writes the files of each save into DIR instead of comparing:
// the way the recordings were made, and the way to make them again after a change that
// is meant to change a saved game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "anim/state.h"
#include "app/loop.h"
#include "boxes/state.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/state.h"
#include "table/state.h"
#include "test_support.h"

namespace {

using Script = std::deque<Event>;

const char* const GOLDEN = "0001golden";
const int32_t ROWS = 4, COLS = 4, PW = 40, PH = 30;

Event move(int32_t x, int32_t y) { return Event{EV_MOUSE_MOVE, 0, x, y}; }
Event button(int32_t b) { return Event{EV_MOUSE_DOWN, b, 0, 0}; }

// The 4 x 4 puzzle: flat PW x PH pieces of sixteen colours with transparent corners, homes
// PW and PH apart, a preview picture of its own, a title.
void write_golden_puzzle(const std::string& data) {
    std::string dir = data + "jigsaws/" + GOLDEN + "/";
    create_dir(dir);
    std::string lines = std::to_string(ROWS) + "\r\n" + std::to_string(COLS) + "\r\n0\r\n0\r\n";
    for (int32_t n = 1; n <= ROWS * COLS; n++) {
        int32_t r = (n - 1) / COLS, c = (n - 1) % COLS;
        lines += std::to_string(320 + PW * c) + "\r\n" + std::to_string(240 + PH * r) + "\r\n";
        uint32_t rgb = (uint32_t)(15 * n) << 16 | (uint32_t)(255 - 13 * n) << 8 | (uint32_t)(40 + 9 * n);
        PixelMap* pm = filled(PW, PH, rgb);
        for (int32_t x : {0, PW - 1})
            for (int32_t y : {0, PH - 1}) write_pixel(pm, x, y, 0);
        write_png(dir + std::to_string(n) + ".png", pm);
    }
    lines += "20\r\n90\r\n60\r\n";   // the puzzle's own table colour
    write_file(dir + "pieces.txt", lines);
    write_file(dir + "title.txt", "Golden grid\r\n");
    write_png(dir + "tn.png", filled(80, 60, 0x30A0E0));
}

// One save's files, as they are compared: the bytes of the saved game and of
// working_on.txt, the thumbnail's size and pixels.
struct SaveFiles {
    std::string game, working_on;
    int32_t tn_w = 0, tn_h = 0;
    std::vector<uint32_t> tn;
};

SaveFiles files_in(const std::string& folder, const std::string& name) {
    SaveFiles f;
    f.game = read_file(folder + name + ".txt");
    f.working_on = read_file(folder + "working_on.txt");
    if (PixelMap* pm = load_pixmap(folder + name + ".png")) {
        f.tn_w = pm->w;
        f.tn_h = pm->h;
        for (int32_t y = 0; y < pm->h; y++)
            for (int32_t x = 0; x < pm->w; x++) f.tn.push_back(read_pixel(pm, x, y));
        free_pixmap(pm);
    }
    return f;
}

class GoldenGames : public ::testing::Test {
protected:
    TempDir dir;
    std::string old_home = get_env("HOME");
    std::string saves;    // the game's save folder, ending in "/"
    std::string record = get_env("VELMORA_GOLDEN_RECORD");

    void SetUp() override {
        fresh_game();
        std::string data = dir / "data/";
        write_fixture_quill(data);
        write_png(data + "images/white.bmp", filled(2, 2, 0xFFFFFF));
        write_golden_puzzle(data);
        saves = enter_home(dir / "home") + "/";
        start_up_scripted(data, dir / "Shared");
        ganim.ganim_clock = stepping_clock;
    }
    void TearDown() override {
        setenv("HOME", old_home.c_str(), 1);
        script_events({});
    }

    void run(const Script& s) { run_main_loop(s); }
    void pass() { run({tick()}); }

    // The files of the save just made, written to the recording folder or held against the
    // recording of that step.
    void check_save(const std::string& step) {
        SCOPED_TRACE("save " + step);
        ASSERT_TRUE(file_readable(saves + GOLDEN + ".time"));
        if (!record.empty()) {
            create_dir(record);
            for (const char* ext : {".txt", ".png"})
                write_file(record + "/" + step + ext, read_file(saves + GOLDEN + ext));
            write_file(record + "/" + step + "_working_on.txt", read_file(saves + "working_on.txt"));
            return;
        }
        std::string golden = std::string(VELMORA_SOURCE_DIR) + "/tests/data/golden/";
        SaveFiles now = files_in(saves, GOLDEN);
        SaveFiles want;
        want.game = read_file(golden + step + ".txt");
        want.working_on = read_file(golden + step + "_working_on.txt");
        SaveFiles pic = files_in(golden, step);
        want.tn_w = pic.tn_w;
        want.tn_h = pic.tn_h;
        want.tn = pic.tn;
        ASSERT_FALSE(want.game.empty()) << "no recording " << golden << step << ".txt";
        EXPECT_EQ(now.game, want.game);
        EXPECT_EQ(now.working_on, want.working_on);
        EXPECT_EQ(now.tn_w, want.tn_w);
        EXPECT_EQ(now.tn_h, want.tn_h);
        EXPECT_TRUE(now.tn == want.tn) << "the thumbnail's pixels differ";
    }

    const piece_type& piece(int32_t n) { return gpuzzle.gpiece[n]; }

    // Whether the point (x, y) lies on piece m, drawn PW x PH about its centre, turned.
    bool covers(int32_t m, int32_t x, int32_t y) {
        const piece_type& p = piece(m);
        int32_t hw = (p.a % 2 == 0 ? PW : PH) / 2 - 2, hh = (p.a % 2 == 0 ? PH : PW) / 2 - 2;
        return p.visible != 0 && x >= p.x - hw && x <= p.x + hw && y >= p.y - hh && y <= p.y + hh;
    }

    // A point of piece n that no piece drawn over it hides: the scatter and the tidy may
    // lay pieces over one another. Its middle when nothing hides it.
    Event onto(int32_t n) {
        int32_t slot = 1;
        while (slot < gpuzzle.gtot && gpuzzle.gz[slot] != n) slot++;
        const int32_t offsets[][2] = {{0, 0}, {-8, -6}, {8, -6}, {-8, 6}, {8, 6}, {-12, 0}, {12, 0}, {0, -9}, {0, 9}};
        for (const auto& o : offsets) {
            int32_t x = piece(n).x + o[0], y = piece(n).y + o[1];
            bool hidden = false;
            for (int32_t above = slot + 1; above <= gpuzzle.gtot && !hidden; above++) hidden = covers(gpuzzle.gz[above], x, y);
            if (!hidden && covers(n, x, y)) return move(x, y);
        }
        return move(piece(n).x, piece(n).y);
    }

    // Points at piece n and takes it up with a left click.
    void take(int32_t n) { run({onto(n), tick(), button(1), tick()}); }

    // Carries piece n (and whatever it is joined to) so that it lies beside its neighbour
    // nb, turned as nb is, a few pixels off, and drops it there: the two join.
    void join(int32_t n, int32_t nb) {
        take(n);
        ASSERT_EQ(gtable.gmov, n);
        for (int32_t turns = 0; turns < 4 && piece(n).a != piece(nb).a; turns++) run({button(2), tick()});
        int32_t dx = 0, dy = 0;
        solved_offset(n, nb, piece(nb).a, &dx, &dy);
        run({move(piece(nb).x + dx + gtable.gmdx + 3, piece(nb).y + dy + gtable.gmdy - 2), tick(), button(1), tick()});
        EXPECT_EQ(gtable.gmov, 0);
    }
};

}  // namespace

TEST_F(GoldenGames, PlayedSavedFetchedAndFinishedGamesSaveAsRecorded) {
    run({tick(), button(1), tick()});   // the title puzzle's start run cut short
    ASSERT_EQ(gloop.gstate, "jigsaw");

    // The browser: N, then the first thumbnail of the page (the title puzzle is last).
    run({key('N'), tick(), move(50, 100), tick(), button(1), tick(), tick()});
    ASSERT_EQ(gpuzzle.gname, GOLDEN);
    ASSERT_EQ(gloop.gstate, "jigsaw");
    // Played on the large screen: the saved game carries the size.
    run({key('F'), tick()});
    ASSERT_EQ(gshell.gfull_screen, 1);

    // Carrying: piece 6 taken, carried and put down elsewhere.
    take(6);
    run({move(150, 130), tick(), tick(), button(1), tick()});
    // Turning: piece 11 turned while carried, piece 16 turned where it lies.
    take(11);
    run({button(2), tick(), button(2), tick(), move(700, 500), tick(), button(1), tick()});
    run({onto(16), tick(), button(2), tick()});
    // Joining: 2 beside 1, then 3 beside 2, then 5 beside 1.
    join(2, 1);
    join(3, 2);
    join(5, 1);
    // A box: the box screen, the first piece of its list into box 1, back to the table.
    run({key('B'), tick()});
    ASSERT_EQ(gloop.gstate, "box");
    ASSERT_GT(gboxes.gord_pce_n, 0);
    run({move(gboxes.gord_pce[1].x, gboxes.gord_pce[1].y), tick(), button(1), tick(), key('J'), tick()});
    ASSERT_EQ(gloop.gstate, "jigsaw");
    // Showing and hiding: box 1 hidden, the groups hidden and shown, the loose pieces
    // hidden, the border toggled twice.
    run({key('1'), tick(), key('G'), tick(), key('G'), tick(), key('O'), tick(), key('E'), tick(), key('E'), tick()});
    run({key('O'), tick()});
    // Tidying the lower right of the table.
    run({move(650, 480), tick(), key('T'), tick()});
    // Saved.
    run({key('S'), tick()});
    check_save("1_played");

    // Fetched back with "=" and its yes, a piece carried, saved again.
    run({key(KEY_EQUALS), tick(), key('Y'), tick(), tick()});
    ASSERT_EQ(gpuzzle.gname, GOLDEN);
    ASSERT_EQ(gloop.gstate, "jigsaw");
    take(16);
    run({move(100, 500), tick(), button(1), tick()});
    run({key('S'), tick()});
    check_save("2_fetched");

    // Resumed from the saved-games browser (L, its first thumbnail), then, on the small
    // screen, restarted with R and its yes: a fresh scatter of the same puzzle, saved.
    run({key('L'), tick(), move(100, 140), tick(), button(1), tick(), tick()});
    ASSERT_EQ(gpuzzle.gname, GOLDEN);
    ASSERT_EQ(gloop.gstate, "jigsaw");
    run({key('F'), tick(), key('R'), tick(), key('Y'), tick(), tick()});
    ASSERT_EQ(gshell.gfull_screen, 0);
    run({key('S'), tick()});
    check_save("3_restarted");

    // Finished: every piece shown and turned upright (U), then each joined to the one
    // before it in its row or the one above it; the last join starts the replay, which
    // ends solved.
    run({key('A'), tick(), key('U'), tick()});
    for (int32_t passes = 0; passes < 100 && gloop.gstate != "jigsaw"; passes++) pass();
    ASSERT_EQ(gloop.gstate, "jigsaw");
    for (int32_t n = 2; n <= ROWS * COLS; n++) {
        int32_t nb = (n - 1) % COLS != 0 ? n - 1 : n - COLS;
        if (piece(n).gp != 0 && piece(n).gp == piece(nb).gp) continue;
        join(n, nb);
        if (gloop.gstate == "anim") break;
    }
    ASSERT_EQ(gloop.gstate, "anim");
    EXPECT_EQ(gloop.gfinale, 1);
    run(Script(600, tick()));
    ASSERT_EQ(gloop.gstate, "jigsaw");
    ASSERT_EQ(complete(), 1);
    run({key('S'), tick()});
    check_save("4_finished");
}
