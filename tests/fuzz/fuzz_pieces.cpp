// SPDX-License-Identifier: GPL-3.0-or-later
// "pieces.txt" through load_fixed, in a puzzle folder with six tiny piece pictures and a
// preview beside it. Whatever the file says, the piece table stays inside its bounds:
// either the puzzle is refused whole (and nothing of the table changed) or rows x columns
// pieces, at most MAX_PIECES, each with its picture.
#include "fuzz_support.h"
#include "puzzle/loader.h"
#include "puzzle/state.h"
#include "shell/state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start();
    fuzz_folders_with_tiny_puzzle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = gshell.gnew + "jigsaws/fz/pieces.txt";
    write_input(path, data, size);
    static puzzle_state before;
    before = gpuzzle;
    if (load_fixed("fz") == 0) fuzz_check(gpuzzle == before, "a refused puzzle changed the table");
    fuzz_check(gpuzzle.gtot >= 0 && gpuzzle.gtot <= MAX_PIECES, "the piece count left the table");
    fuzz_check(gpuzzle.gtot == gpuzzle.gnr * gpuzzle.gnc, "the piece count is not rows times columns");
    return 0;
}
