// SPDX-License-Identifier: GPL-3.0-or-later
// The text-line reader and the text-to-number rule, which every text file of the game
// goes through. The lines read must be the file's bytes split at line feeds, without
// carriage returns, each cut at MAX_LINE_BYTES; every number read must write back as
// itself, and every line must read as a number and as a float without a fault.
#include "fuzz_support.h"

// The lines as the reader's contract states them, worked out from the bytes alone.
static std::vector<std::string> expected_lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; i++) {
        char c = (char)data[i];
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r' && line.size() < MAX_LINE_BYTES) {
            line.push_back(c);
        }
    }
    if (size > 0 && data[size - 1] != '\n') lines.push_back(line);
    return lines;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_dir() + "lines.txt";
    write_input(path, data, size);
    std::vector<std::string> lines;
    fuzz_check(read_lines(path, &lines), "a written file cannot be read");
    fuzz_check(lines == expected_lines(data, size), "the lines read differ from the file's lines");
    for (const std::string& line : lines) {
        int32_t v = to_int(line);
        fuzz_check(to_int(std::to_string(v)) == v, "a number does not read back as itself");
        (void)to_float(line);
    }
    return 0;
}
