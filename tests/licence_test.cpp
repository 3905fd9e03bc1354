// SPDX-License-Identifier: GPL-3.0-or-later
// licence_test.cpp — the tagging of source files with their licence: every kind of file
// gets its tag where its language allows, a second run changes nothing, and the check
// names what lacks one.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "test_support.h"

namespace {

const std::string TAG = "SPDX-License-Identifier: GPL-3.0-or-later";

Outcome spdx_tag(const std::string& root, const std::string& args = "") {
    return run_command("SPDX_ROOT='" + root + "' bash '" VELMORA_SOURCE_DIR "/scripts/spdx-tag.sh' " + args);
}

}  // namespace

TEST(Licence, EverySourceFileTaggedOnceInItsOwnCommentForm) {
    TempDir t;
    for (const char* d : {"src", "src/app", "tests", "tests/fuzz", "bench", "cmake", "scripts", "docs"})
        ASSERT_TRUE(create_dir(t / d));
    struct File { const char* path; std::string before, after; };
    const File files[] = {
        {"src/app/a.cpp", "int a;\n", "// " + TAG + "\nint a;\n"},
        {"src/app/a.h", "// " + TAG + "\n#pragma once\n", "// " + TAG + "\n#pragma once\n"},   // tagged already
        {"tests/fuzz/f.cpp", "", "// " + TAG + "\n"},                                       // empty
        {"bench/b.cpp", "// b.cpp\n", "// " + TAG + "\n// b.cpp\n"},
        {"cmake/e.cmake", "set(X 1)\n", "# " + TAG + "\nset(X 1)\n"},
        {"CMakeLists.txt", "project(x)\n", "# " + TAG + "\nproject(x)\n"},
        {"scripts/s.sh", "#!/bin/sh\necho hi\n", "#!/bin/sh\n# " + TAG + "\necho hi\n"},
        {"docs/notes.md", "# Notes\n", "# Notes\n"},                                      // not a source file
    };
    for (const File& f : files) write_file(t / f.path, f.before);
    Outcome check = spdx_tag(t.path, "--check");
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("no licence tag on line 2: scripts/s.sh"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("6 files lack"), std::string::npos) << check.out;
    EXPECT_EQ(read_file(t / "src/app/a.cpp"), "int a;\n") << "the check changes nothing";

    for (int run = 0; run < 2; run++) {
        Outcome tag = spdx_tag(t.path);
        EXPECT_EQ(tag.status, 0) << tag.out;
        for (const File& f : files) EXPECT_EQ(read_file(t / f.path), f.after) << f.path << ", run " << run + 1;
    }
    EXPECT_EQ(spdx_tag(t.path, "--check").status, 0);
}
