// SPDX-License-Identifier: GPL-3.0-or-later
// Files, text lines and the text-to-number rule.
#include <gtest/gtest.h>

#include "test_support.h"

TEST(ReadersNumbers, TextToNumberRule) {
    // Each case pairs text with what to_int must give. Leading blanks are skipped, and a sign must
    // touch the digits ("- 4" gives 0). Reading stops at the first character that does not fit
    // ("12abc" gives 12, "3.9" gives 3). "$" reads hex and "%" binary, so "%102" stops after "%10"
    // and gives 2. Text with no digits gives 0.
    struct { const char* s; int32_t want; } cases[] = {
        {"", 0}, {"abc", 0}, {"42", 42}, {"  42", 42}, {"\t7", 7}, {"-13", -13}, {"+5", 5},
        {"12abc", 12}, {"3.9", 3}, {"- 4", 0}, {"$ff", 255}, {"$1A", 26}, {"%101", 5},
        {"%102", 2}, {"$g", 0}, {"-$10", -16}, {"2147483647", 2147483647},
    };
    // The case's text goes into the failure message, so a failing row names itself.
    for (auto& k : cases) EXPECT_EQ(to_int(k.s), k.want) << '"' << k.s << '"';
}

TEST(ReadersLines, LineReaderTable) {
    TempDir d;
    // Lines end at "\n" or "\r\n", and a last line without an ending is still kept. Any other "\r"
    // is dropped, so "b\rc" reads "bc". An empty file gives no lines, and "\n\n" gives two empty
    // ones.
    struct { const char* bytes; std::vector<std::string> lines; } cases[] = {
        {"", {}},
        {"1\r\n2\r\n", {"1", "2"}},
        {"1\n2", {"1", "2"}},
        {"a\r\r\nb\rc\n", {"a", "bc"}},
        {"\n\n", {"", ""}},
        {"x\n\ny", {"x", "", "y"}},
    };
    for (auto& k : cases) {
        // The one file is rewritten for each case, so each read sees only that case's bytes.
        write_file(d / "t.txt", k.bytes);
        std::vector<std::string> got;
        ASSERT_TRUE(read_lines(d / "t.txt", &got));
        EXPECT_EQ(got, k.lines) << '"' << k.bytes << '"';
    }
}

TEST(ReadersLines, OverLongLineKeepsItsStartAndTheLinesAfterIt) {
    TempDir d;
    // A line of exactly the limit is kept whole. Anything longer is cut to its first
    // MAX_LINE_BYTES bytes, and the rest up to its line end is skipped, so "3" still reads as the
    // next line.
    std::string longest(MAX_LINE_BYTES, 'a');
    struct { std::string middle, kept; } cases[] = {
        {longest, longest},
        {longest + "b", longest},
        {std::string(1 << 20, '7') + "\r", std::string(MAX_LINE_BYTES, '7')},
    };
    for (auto& k : cases) {
        write_file(d / "t.txt", "1\r\n" + k.middle + "\n3\r\n");
        std::vector<std::string> got;
        ASSERT_TRUE(read_lines(d / "t.txt", &got));
        // ASSERT rather than EXPECT, so the indexing below never reads past the end of got.
        ASSERT_EQ(got.size(), 3u) << k.middle.size();
        EXPECT_EQ(got[0], "1");
        EXPECT_EQ(got[1], k.kept) << k.middle.size();
        EXPECT_EQ(got[2], "3");
    }
}

TEST(ReadersLines, MissingLinesReadEmptyAndEofIsSticky) {
    TempDir d;
    write_file(d / "t.txt", "5\r\n");
    LineReader r;
    ASSERT_TRUE(open_read(&r, d / "t.txt"));
    EXPECT_FALSE(eof(&r));
    EXPECT_EQ(read_line(&r), "5");
    // eof turns true as soon as the last line has been read, not only after a read fails.
    EXPECT_TRUE(eof(&r));
    // Reads past the end keep returning empty text.
    EXPECT_EQ(read_line(&r), "");
    EXPECT_EQ(read_line(&r), "");
    close_read(&r);
    EXPECT_FALSE(open_read(&r, d / "missing.txt"));
    // After a failed open, read_line still returns empty text.
    EXPECT_EQ(read_line(&r), "");
}

TEST(Files, WriterEndsLinesWithCrLfAndAtomicWriteReplaces) {
    TempDir d;
    LineWriter w;
    ASSERT_TRUE(open_write(&w, d / "a.txt"));
    write_line(&w, "1");
    write_line(&w, "two");
    EXPECT_TRUE(close_write(&w));
    // write_line ends every line with "\r\n".
    EXPECT_EQ(read_file(d / "a.txt"), "1\r\ntwo\r\n");

    write_file(d / "b.txt", "old old old old\r\n");
    // The old, longer content is wholly replaced; the mode is given in octal.
    ASSERT_TRUE(write_lines_atomic(d / "b.txt", {"7", "8"}, 0644));
    EXPECT_EQ(read_file(d / "b.txt"), "7\r\n8\r\n");
    std::vector<std::string> names;
    ASSERT_TRUE(list_dir(d.path, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));  // no temporary left
    // Both writers return false when the parent folder does not exist.
    EXPECT_FALSE(write_lines_atomic(d / "nofolder/c.txt", {"1"}, 0644));
    EXPECT_FALSE(open_write(&w, d / "nofolder/c.txt"));
}

TEST(Files, CopyTreeNeverFollowsLinks) {
    TempDir d;
    ASSERT_TRUE(create_dir(d / "src"));
    ASSERT_TRUE(create_dir(d / "src/sub"));
    write_file(d / "src/a.txt", "A");
    write_file(d / "src/sub/b.txt", "B");
    write_file(d / "secret.txt", "S");
    // This link in the source points outside the tree; the copy must not give dst a readable
    // link.txt.
    ASSERT_EQ(symlink((d / "secret.txt").c_str(), (d / "src/link.txt").c_str()), 0);
    // A planted link in the destination must be replaced, not written through.
    ASSERT_TRUE(create_dir(d / "dst"));
    ASSERT_EQ(symlink((d / "secret.txt").c_str(), (d / "dst/a.txt").c_str()), 0);

    EXPECT_TRUE(copy_tree(d / "src", d / "dst"));
    EXPECT_EQ(read_file(d / "dst/a.txt"), "A");
    EXPECT_EQ(read_file(d / "dst/sub/b.txt"), "B");
    // secret.txt still holds "S", so copying a.txt did not write through the planted link.
    EXPECT_EQ(read_file(d / "secret.txt"), "S");
    EXPECT_FALSE(file_readable(d / "dst/link.txt"));
}

// A save killed mid-write leaves NAME.tmpPID behind; only such plain files of processes
// that no longer run are removed. PID 4194305 is above the kernel's largest.
TEST(Files, StaleTemporaryFilesOfDeadProcessesAreRemovedAndNothingElse) {
    // The link's target lives outside dir, so removing through the link would show as a change to
    // "kept".
    TempDir dir, outside;
    write_file(outside / "target", "kept");
    // own is the suffix this process's own temporary files would carry.
    std::string own = ".tmp" + std::to_string((long)getpid());
    struct Case { std::string name; bool removed; };
    const Case cases[] = {
        {"p.txt.tmp4194305", true}, {"working_on.txt.tmp4194305", true}, {"p.png.tmp4194306", true},
        {"p.time.tmp4194307", true}, {".time.tmp4194305", false},
        {"p.txt" + own, false},                // our own save in progress
        {"p.txt.tmp1", false},                 // a process that runs (init)
        {"p.txt.tmp", false}, {"p.txt.tmpx4194305", false}, {".tmp4194305", false}, {"p.txt", false},
        {"notes.tmp4194305.txt", false},
        {"notes.tmp4194305", false},           // not a name the game writes
    };
    for (const Case& c : cases) write_file(dir / c.name, "x");
    ASSERT_EQ(symlink((outside / "target").c_str(), (dir / "link.tmp4194305").c_str()), 0);
    ASSERT_TRUE(create_dir(dir / "folder.tmp4194305"));

    // The count equals the four cases marked removed; the link and the folder with a dead PID's
    // suffix are not counted.
    EXPECT_EQ(delete_stale_temps(dir.path), 4);
    for (const Case& c : cases) EXPECT_EQ(file_readable(dir / c.name), !c.removed) << c.name;
    // The link entry itself still exists, and its target is checked below.
    EXPECT_EQ(mode_of(dir / "link.tmp4194305") != 0, true);   // the link itself stays
    EXPECT_EQ(read_file(outside / "target"), "kept");
    EXPECT_TRUE(is_dir(dir / "folder.tmp4194305"));
}

TEST(Files, DeleteSucceedsWhenThePathIsGone) {
    TempDir d;
    ASSERT_TRUE(create_dir(d / "t"));
    ASSERT_TRUE(create_dir(d / "t/u"));
    write_file(d / "t/u/f", "x");
    EXPECT_TRUE(delete_tree(d / "t"));
    EXPECT_FALSE(is_dir(d / "t"));
    // A path that is already absent counts as deleted, so repeated cleanup does not fail.
    EXPECT_TRUE(delete_tree(d / "t"));      // already gone
    EXPECT_TRUE(delete_file(d / "nothing"));
}

TEST(Files, BundleFolderAndName) {
    // strip_dir keeps what follows the last "/", and a name with no "/" comes back unchanged.
    EXPECT_EQ(strip_dir("/a/b/velmora.app/Contents/MacOS/velmora"), "velmora");
    EXPECT_EQ(strip_dir("velmora"), "velmora");
    TempDir d;
    // The working directory is saved and restored because enter_bundle_folder changes it for the
    // whole process.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // For a path inside NAME.app/Contents/MacOS, the folder entered is the one holding the .app,
    // here d.path.
    enter_bundle_folder(d.path + "/velmora.app/Contents/MacOS/velmora");
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), d.path);
    ASSERT_EQ(chdir(old), 0);
}
