// SPDX-License-Identifier: GPL-3.0-or-later
// "working_on.txt" through fetch_working_on: a name that is not one plain name in the
// save folder is refused; any other starts its puzzle and its saved game, when the
// puzzle folder of that name exists. The folder holds the puzzle "fz" and its saved game.
#include "fuzz_support.h"
#include "puzzle/state.h"
#include "saves/reload.h"
#include "saves/saves.h"
#include "shell/state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start();
    fuzz_folders_with_tiny_puzzle();
    std::vector<std::string> game;
    for (int32_t i = 1; i <= 6; i++)
        for (int32_t v : {100 + 20 * i, 200, i % 4, 1, 0, 7 - i, 0}) game.push_back(std::to_string(v));
    for (int32_t v : {115, 8, 33, 0, 0}) game.push_back(std::to_string(v));
    write_lines_atomic(gshell.gsave_dir + "fz.txt", game, 0644);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_input(gshell.gsave_dir + "working_on.txt", data, size);
    gpuzzle.gname = "";
    fetch_working_on();
    if (gpuzzle.gname.empty()) return 0;
    const std::string& name = gpuzzle.gname;
    fuzz_check(name != "." && name != ".." && name.find('/') == std::string::npos,
               "a name leading out of the save folder was taken");
    fuzz_check(gpuzzle.gtot >= 0 && gpuzzle.gtot <= MAX_PIECES, "the piece count left the table");
    return 0;
}
