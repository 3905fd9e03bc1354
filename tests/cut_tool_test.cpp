// SPDX-License-Identifier: GPL-3.0-or-later
// cut_tool_test.cpp — velmora-cut as a player runs it: camera orientation tags, the names
// it gives, refusing small pictures and names already taken, and listing and removing the
// player's own puzzles without ever following a link.
//
// Pictures are written here: four flat quadrants of different colours, so the pieces show
// at once which way up the picture was cut.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "picture_files.h"
#include "test_support.h"
#include "cut/orient.h"
#include "cut/own_puzzles.h"

namespace {

using PixelMapPtr = std::unique_ptr<PixelMap, void (*)(PixelMap*)>;
PixelMapPtr own(PixelMap* pm) { return PixelMapPtr(pm, free_pixmap); }

const std::string CUT = std::string(VELMORA_BINARY_DIR) + "/velmora-cut";

Outcome run_cut(const std::string& args) { return run_command(CUT + " " + args); }

// The upright picture's quadrants, top-left, top-right, bottom-left, bottom-right.
const uint32_t RED = 0xDC1E1E, GREEN = 0x1EC81E, BLUE = 0x1E1EDC, YELLOW = 0xE6DC1E;
const std::array<uint32_t, 4> UPRIGHT = {RED, GREEN, BLUE, YELLOW};

// How a camera stores that picture for each orientation tag (the colours at the stored
// top-left, top-right, bottom-left, bottom-right); tags 5 to 8 store it on its side.
const std::array<uint32_t, 4> STORED[9] = {
    {}, {RED, GREEN, BLUE, YELLOW}, {GREEN, RED, YELLOW, BLUE}, {YELLOW, BLUE, GREEN, RED},
    {BLUE, YELLOW, RED, GREEN}, {RED, BLUE, GREEN, YELLOW}, {GREEN, YELLOW, RED, BLUE},
    {YELLOW, GREEN, BLUE, RED}, {BLUE, RED, YELLOW, GREEN},
};

// The quadrant colour most of a piece's opaque pixels are closest to.
uint32_t main_colour(const PixelMap* pm) {
    int32_t votes[4] = {0, 0, 0, 0};
    for (int32_t y = 0; y < pm->h; y++)
        for (int32_t x = 0; x < pm->w; x++) {
            uint32_t p = read_pixel(pm, x, y);
            if ((p >> 24) < 128) continue;
            int32_t best = 0, best_d = 1 << 30;
            for (int32_t k = 0; k < 4; k++) {
                int32_t d = 0;
                for (int32_t s : {0, 8, 16}) d += std::abs((int32_t)((p >> s) & 255) - (int32_t)((UPRIGHT[k] >> s) & 255));
                if (d < best_d) { best_d = d; best = k; }
            }
            votes[best]++;
        }
    int32_t top = 0, total = votes[0] + votes[1] + votes[2] + votes[3];
    for (int32_t k = 1; k < 4; k++) if (votes[k] > votes[top]) top = k;
    return votes[top] * 10 > total * 6 ? UPRIGHT[top] : 0;
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    list_dir(dir, &names);
    return names;
}

}  // namespace

TEST(CutTool, EveryOrientationTagGivesUprightPieces) {
    TempDir tmp;
    for (int32_t o = 1; o <= 8; o++) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        PixelMapPtr stored = own(o < 5 ? quadrants(160, 120, STORED[o]) : quadrants(120, 160, STORED[o]));
        std::string pic = tmp / ("photo" + std::to_string(o) + ".jpg");
        write_file(pic, with_app1(jpeg_bytes(stored.get()), exif_block(o, o % 2 == 0)));
        Outcome r = run_cut(pic + " --grid 2x2 --out " + tmp.path);
        ASSERT_EQ(r.status, 0) << r.out;
        std::string folder = tmp / ("9999photo" + std::to_string(o));
        for (int32_t n = 1; n <= 4; n++) {
            PixelMapPtr piece = own(load_pixmap(folder + "/" + std::to_string(n) + ".png"));
            ASSERT_TRUE(piece) << n;
            EXPECT_EQ(main_colour(piece.get()), UPRIGHT[n - 1]) << "piece " << n;
        }
        PixelMapPtr tn = own(load_pixmap(folder + "/tn.png"));
        ASSERT_TRUE(tn);
        EXPECT_GT(tn->w, tn->h);                     // upright: the wide picture stays wide
    }
}

// The tag is read only inside its segment: damaged blocks read as "as stored".
TEST(ReadersExif, DamagedOrForeignBlocksReadAsStored) {
    std::string good = exif_block(6, false);
    EXPECT_EQ(exif_orientation((const uint8_t*)good.data(), good.size()), 6);
    std::string big = exif_block(8, true);
    EXPECT_EQ(exif_orientation((const uint8_t*)big.data(), big.size()), 8);
    std::vector<std::string> bad;
    for (size_t keep : {(size_t)0, (size_t)6, (size_t)13, (size_t)20, good.size() - 8}) bad.push_back(good.substr(0, keep));
    bad.push_back(exif_block(0, false));
    bad.push_back(exif_block(9, true));
    std::string far = good;
    far[10] = '\xFF';                                 // the first folder of tags beyond the end
    bad.push_back(far);
    std::string many = good;
    many[14] = '\xFF';                                // more entries than the block holds
    many[15] = '\xFF';
    many[16] = '\x00';                                // and the first is not the tag
    bad.push_back(many);
    std::string wrong_type = good;
    wrong_type[18] = 4;                               // a LONG, not a SHORT
    bad.push_back(wrong_type);
    bad.push_back(std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41));
    std::string no_magic = good;
    no_magic[6] = 'X';
    bad.push_back(no_magic);
    for (size_t i = 0; i < bad.size(); i++)
        EXPECT_EQ(exif_orientation((const uint8_t*)bad[i].data(), bad[i].size()), 1) << "case " << i;
}

TEST(CutTool, NamesFromPicturesAreSafeAndSortAfterTheIncludedOnes) {
    struct Case { const char* picture; const char* name; } cases[] = {
        {"/home/p/Pictures/Beach 2024.JPG", "9999beach_2024"},
        {"holiday.photo.png", "9999holiday_photo"},
        {".hidden.jpg", "9999hidden"},
        {"../../etc/passwd", "9999passwd"},
        {"Été à Nice!.jpeg", "9999t_nice"},
        {"---.png", "9999picture"},
        {"a/b/", "9999picture"},
    };
    for (const Case& c : cases) EXPECT_EQ(puzzle_name_from_picture(c.picture), c.name) << c.picture;
    std::string long_name = puzzle_name_from_picture(std::string(200, 'x') + ".jpg");
    EXPECT_EQ(long_name.size(), MAX_NAME_BYTES);
    std::string why;
    EXPECT_TRUE(safe_puzzle_name(long_name, &why));
    for (const char* bad : {"", ".x", "..", "a/b", "a b", "x\n", "é"}) EXPECT_FALSE(safe_puzzle_name(bad, &why)) << bad;
    // A saved game of the puzzle would be written over the save folder's own files.
    for (const char* own : {"prefer", "refresh", "working_on"}) {
        EXPECT_FALSE(safe_puzzle_name(own, &why)) << own;
        Outcome r = run_cut(std::string("any.png --name ") + own + " --out /tmp");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("game's own files"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(safe_puzzle_name("preferred", &why));
    EXPECT_TRUE(safe_puzzle_name("0500canopy_mid", &why));
    // The highest included name sorts before every name the cutter gives.
    EXPECT_LT(std::string("9995market1"), puzzle_name_from_picture("a.jpg"));
}

// The title the browsers show: the picture's file name, or --title; one line either way.
TEST(CutTool, TitleComesFromThePictureNameOrTheTitleOption) {
    TempDir tmp;
    std::string pic = tmp / "fig_bowl-blue.png", out = tmp / "jigsaws";
    write_png(pic, quadrants(400, 300, UPRIGHT));
    create_dir(out);
    ASSERT_EQ(run_cut(pic + " --grid 2x2 --out " + out).status, 0);
    EXPECT_EQ(read_file(out + "/9999fig_bowl-blue/title.txt"), "fig bowl blue\r\n");
    ASSERT_EQ(run_cut(pic + " --grid 2x2 --name 9999other --title 'Fig bowl\tat noon' --out " + out).status, 0);
    EXPECT_EQ(read_file(out + "/9999other/title.txt"), "Fig bowlat noon\r\n");
    Outcome blank = run_cut(pic + " --grid 2x2 --name 9999blank --title '  ' --out " + out);
    EXPECT_EQ(blank.status, 1);
    EXPECT_NE(blank.out.find("--title"), std::string::npos) << blank.out;
    EXPECT_FALSE(is_dir(out + "/9999blank"));
}

// The count the refusal names is one the cutter then cuts exactly, as asked.
TEST(CutTool, PictureSmallerThanItsPiecesIsRefusedAndLeavesNothing) {
    for (auto [w, h] : {std::pair{200, 150}, std::pair{112, 84}, std::pair{260, 130}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TempDir tmp;
        std::string pic = tmp / "small.png";
        write_png(pic, quadrants(w, h, UPRIGHT));
        std::string out = tmp / "jigsaws";
        create_dir(out);
        Outcome r = run_cut(pic + " --pieces 300 --out " + out);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("too small for 300 pieces"), std::string::npos) << r.out;
        EXPECT_TRUE(names_in(out).empty());
        size_t at = r.out.find("--pieces ");
        ASSERT_NE(at, std::string::npos) << r.out;   // names a count that fits
        int32_t fits = to_int(r.out.substr(at + 9));
        EXPECT_GE(fits, 2);
        EXPECT_LT(fits, 300);
        Outcome cut = run_cut(pic + " --pieces " + std::to_string(fits) + " --out " + out);
        EXPECT_EQ(cut.status, 0) << cut.out;
        std::vector<std::string> lines;
        ASSERT_TRUE(read_lines(out + "/9999small/pieces.txt", &lines));
        EXPECT_EQ(to_int(lines.at(0)) * to_int(lines.at(1)), fits) << cut.out;
    }
}

TEST(CutTool, TakenNameAsksForForceAndForceReplacesOnlyItsOwn) {
    TempDir tmp;
    std::string pic = tmp / "Beach.png", out = tmp / "jigsaws";
    write_png(pic, quadrants(400, 300, UPRIGHT));
    create_dir(out);
    ASSERT_EQ(run_cut(pic + " --grid 2x2 --out " + out).status, 0);
    std::string pieces = out + "/9999beach/pieces.txt";
    std::string first = read_file(pieces);

    Outcome again = run_cut(pic + " --grid 3x4 --out " + out);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.out.find("--force"), std::string::npos) << again.out;
    EXPECT_EQ(read_file(pieces), first);

    Outcome forced = run_cut(pic + " --grid 3x4 --out " + out + " --force");
    EXPECT_EQ(forced.status, 0) << forced.out;
    std::vector<std::string> lines;
    ASSERT_TRUE(read_lines(pieces, &lines));
    EXPECT_EQ(lines.at(0), "3");                      // the new grid, 3 rows
    EXPECT_EQ(names_in(out), std::vector<std::string>{"9999beach"});   // nothing hidden left

    // An included puzzle (no mark) is never replaced, --force or not.
    create_dir(out + "/0200pier");
    write_file(out + "/0200pier/pieces.txt", "included");
    Outcome included = run_cut(pic + " --name 0200pier --out " + out + " --force");
    EXPECT_EQ(included.status, 1);
    EXPECT_EQ(read_file(out + "/0200pier/pieces.txt"), "included");
}

// Another local user plants a link where the puzzle would go, or a name tries to climb out:
// nothing is written or deleted through it.
TEST(CutTool, LinksAtTheNameAreNeverFollowedOrReplaced) {
    TempDir tmp;
    std::string pic = tmp / "shore.png", out = tmp / "jigsaws", elsewhere = tmp / "elsewhere";
    write_png(pic, quadrants(400, 300, UPRIGHT));
    create_dir(out);
    create_dir(elsewhere);
    write_file(elsewhere + "/" + PLAYER_MARK, "planted");
    write_file(elsewhere + "/keep.txt", "keep");
    ASSERT_EQ(symlink(elsewhere.c_str(), (out + "/9999shore").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "nowhere").c_str(), (out + "/9999dangling").c_str()), 0);

    for (const char* extra : {"", " --force"}) {
        Outcome r = run_cut(pic + " --grid 2x2 --out " + out + extra);
        EXPECT_EQ(r.status, 1) << r.out;
        Outcome d = run_cut(pic + " --grid 2x2 --name 9999dangling --out " + out + extra);
        EXPECT_EQ(d.status, 1) << d.out;
    }
    EXPECT_FALSE(path_taken(tmp / "nowhere"));
    Outcome rm = run_cut("--remove 9999shore --out " + out);
    EXPECT_EQ(rm.status, 1);
    EXPECT_EQ(names_in(elsewhere), (std::vector<std::string>{PLAYER_MARK, "keep.txt"}));
    for (const char* name : {"..", "../elsewhere", ".", "/tmp"}) EXPECT_EQ(run_cut(std::string("--remove ") + name + " --out " + out).status, 1) << name;
    EXPECT_TRUE(is_dir(elsewhere));
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"9999dangling", "9999shore"}));

    // A folder every user can write in is refused before anything is written.
    std::string open = tmp / "open";
    ASSERT_TRUE(create_dir(open));
    ASSERT_EQ(chmod(open.c_str(), 01777), 0);
    Outcome o = run_cut(pic + " --grid 2x2 --out " + open);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("other users can write in it"), std::string::npos) << o.out;
    EXPECT_TRUE(names_in(open).empty());
}

TEST(CutTool, ListShowsOnlyThePlayersPuzzlesAndRemoveDeletesOne) {
    TempDir tmp;
    std::string out = tmp / "jigsaws";
    create_dir(out);
    create_dir(out + "/0000quill");                   // an included puzzle: no mark
    for (const char* name : {"Sea.png", "hill.png"}) {
        write_png(tmp / name, quadrants(400, 300, UPRIGHT));
        ASSERT_EQ(run_cut(tmp / name + " --pieces 12 --out " + out).status, 0);
    }
    Outcome list = run_cut("--list --out " + out);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "9999hill\t12 pieces\tfrom hill.png\n9999sea\t12 pieces\tfrom Sea.png\n");
    EXPECT_EQ(run_cut("--remove 0000quill --out " + out).status, 1);
    EXPECT_EQ(run_cut("--remove 9999sea --out " + out).status, 0);
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"0000quill", "9999hill"}));
    EXPECT_EQ(run_cut("--remove 9999sea --out " + out).status, 1);
}

// Without --out the puzzle goes into the player's own folder in their home, made for it;
// the game's collection beside the program (read-only once installed) keeps its names, and
// a puzzle cut into it earlier is still listed and removed.
TEST(CutTool, WithoutOutThePuzzleGoesIntoThePlayersOwnFolder) {
    TempDir tmp;
    std::string bin = tmp / "bin", cut = bin + "/velmora-cut", collection = bin + "/velmora.app/Contents/Resources/data/jigsaws";
    std::string home = tmp / "home", own = home + "/.local/share/velmora/jigsaws";
    for (const std::string& d : {bin, bin + "/velmora.app", bin + "/velmora.app/Contents", bin + "/velmora.app/Contents/Resources",
                                 bin + "/velmora.app/Contents/Resources/data", collection, collection + "/0100forest", home})
        ASSERT_TRUE(create_dir(d, 0755)) << d;
    ASSERT_EQ(run_command("cp '" + CUT + "' '" + cut + "'").status, 0);
    write_png(tmp / "Sea.png", quadrants(400, 300, UPRIGHT));
    std::string env = "env -u XDG_DATA_HOME HOME='" + home + "' '" + cut + "' ";
    ASSERT_EQ(run_command(env + tmp / "Sea.png --pieces 12 --name 9999old --out " + collection).status, 0);

    Outcome made = run_command(env + tmp / "Sea.png --pieces 12");
    EXPECT_EQ(made.status, 0) << made.out;
    EXPECT_TRUE(file_readable(own + "/9999sea/pieces.txt"));
    EXPECT_EQ(names_in(collection), (std::vector<std::string>{"0100forest", "9999old"}));
    Outcome shadow = run_command(env + tmp / "Sea.png --pieces 12 --name 0100forest");
    EXPECT_EQ(shadow.status, 1);
    EXPECT_NE(shadow.out.find("the game's collection has a puzzle named 0100forest"), std::string::npos) << shadow.out;
    EXPECT_FALSE(path_taken(own + "/0100forest"));

    Outcome list = run_command(env + "--list");
    EXPECT_EQ(list.out, "9999sea\t12 pieces\tfrom Sea.png\nvelmora-cut: cut earlier into the game's collection, " + collection +
                            ":\n9999old\t12 pieces\tfrom Sea.png\n");
    EXPECT_EQ(run_command(env + "--remove 0100forest").status, 1);     // included: never removed
    EXPECT_EQ(run_command(env + "--remove 9999sea").status, 0);
    EXPECT_EQ(run_command(env + "--remove 9999old").status, 0);
    EXPECT_TRUE(names_in(own).empty());
    EXPECT_EQ(names_in(collection), (std::vector<std::string>{"0100forest"}));

    // XDG_DATA_HOME, when it names a folder from the root, holds the folder instead.
    Outcome xdg = run_command("XDG_DATA_HOME='" + tmp / "xdg" + "' " + env.substr(std::string("env -u XDG_DATA_HOME ").size()) +
                              tmp / "Sea.png --pieces 12");
    EXPECT_EQ(xdg.status, 0) << xdg.out;
    EXPECT_TRUE(file_readable(tmp / "xdg/velmora/jigsaws/9999sea/pieces.txt"));
}

// A removed puzzle takes its saved game with it, or the cutter says why it keeps it; the
// game's own files and other saved games stay.
TEST(CutTool, RemoveTakesThePuzzlesSavedGameOrSaysItKeepsIt) {
    struct Case { const char* what; uint32_t folder_mode; bool removed; const char* said; };
    const Case cases[] = {
        {"the player's save folder", 0755, true, ", and its saved game from "},
        {"a save folder others can write in", 0777, false, "; its saved game in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        std::string out = tmp / "jigsaws", home = tmp / "home";
        create_dir(out);
        std::string save = home;
        for (const char* sub : {"", "/Library", "/Application Support", "/Tarrowind", "/Velmora"}) create_dir(save += sub);
        ASSERT_EQ(chmod(save.c_str(), c.folder_mode), 0);
        write_png(tmp / "sea.png", quadrants(400, 300, UPRIGHT));
        ASSERT_EQ(run_cut(tmp / "sea.png --pieces 12 --out " + out).status, 0);
        for (const char* f : {"9999sea.txt", "9999sea.png", "9999hill.txt", "working_on.txt", "prefer.txt"}) write_file(save + "/" + f, "x");
        Outcome r = run_command("HOME='" + home + "' " + CUT + " --remove 9999sea --out " + out);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_EQ(path_taken(save + "/9999sea.txt"), !c.removed);
        EXPECT_EQ(path_taken(save + "/9999sea.png"), !c.removed);
        for (const char* f : {"9999hill.txt", "working_on.txt", "prefer.txt"}) EXPECT_EQ(read_file(save + "/" + f), "x") << f;
        EXPECT_FALSE(path_taken(out + "/9999sea"));
    }
}
