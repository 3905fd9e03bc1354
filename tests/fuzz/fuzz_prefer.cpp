// SPDX-License-Identifier: GPL-3.0-or-later
// "prefer.txt" and "refresh.txt" through fetch_prefer, both holding the input. What was
// read is written back by save_prefer and read again: the settings must come back the
// same, so a file the game wrote itself never changes a setting.
#include "fuzz_support.h"
#include "shell/prefs.h"
#include "shell/state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start();
    return 0;
}

static bool same_settings(const shell_state& a, const shell_state& b) {
    return a.gauto_help == b.gauto_help && a.gfull_screen0 == b.gfull_screen0 && a.gsound == b.gsound &&
           a.gwindow0 == b.gwindow0 && a.ghelp_popup == b.ghelp_popup && a.gsave == b.gsave &&
           a.gbgd_save == b.gbgd_save && (a.gbgd_save == 0 || (a.gred == b.gred && a.green == b.green && a.gblue == b.gblue));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    shell_reset();
    gshell.gsave_dir = fuzz_dir();
    write_input(gshell.gsave_dir + "prefer.txt", data, size);
    write_input(gshell.gsave_dir + "refresh.txt", data, size);
    fetch_prefer();
    fuzz_check(gshell.grefresh_rate >= 0, "a negative refresh rate was taken");
    shell_state read = gshell;
    save_prefer();
    shell_reset();
    gshell.gsave_dir = fuzz_dir();
    fetch_prefer();
    fuzz_check(same_settings(read, gshell), "the settings changed on their way through the file");
    return 0;
}
