// app/prefs.cpp — reading and writing the player's settings.
#include "app/prefs.h"

#include "app/app.h"
#include "app/startup.h"
#include "platform/files.h"
#include "puzzle/model.h"

// Reads refresh.txt and prefer.txt once at start-up. Files written with fewer lines keep
// the start values of the settings they lack.
void fetch_prefer() {
    if (gsave_dir.empty()) return;      // no home folder: the start values stay
    LineReader r;
    if (open_read(&r, gsave_dir + "refresh.txt")) {
        grefresh_rate = to_int(read_line(&r));
        if (grefresh_rate < 0) grefresh_rate = 0;
        close_read(&r);
    }
    if (!open_read(&r, gsave_dir + "prefer.txt")) return;
    gauto_help = to_int(read_line(&r));
    gfull_screen0 = to_int(read_line(&r));
    gsound = to_int(read_line(&r));
    for (int32_t* setting : {&gwindow0, &ghelp_popup, &gsave, &gbgd_save})
        if (!eof(&r)) *setting = to_int(read_line(&r));
    if (gbgd_save != 0) {
        gred = gredk = to_int(read_line(&r));
        green = greenk = to_int(read_line(&r));
        gblue = gbluek = to_int(read_line(&r));
    }
    close_read(&r);
}

// Writes prefer.txt through a temporary file, so a crash or a full disk never leaves a
// truncated file behind. Only the player may change it.
void save_prefer() {
    if (gsave_dir.empty()) {
        error_exit("No home folder, so nothing will be saved");
        return;
    }
    std::string path = gsave_dir + "prefer.txt";
    std::vector<std::string> lines;
    for (int32_t v : {gauto_help, gfull_screen0, gsound, gwindow0, ghelp_popup, gsave, gbgd_save})
        lines.push_back(std::to_string(v));
    if (gbgd_save != 0) {
        gredk = gred; greenk = green; gbluek = gblue;
        for (int32_t v : {gred, green, gblue}) lines.push_back(std::to_string(v));
    }
    if (!write_lines_atomic(path, lines, 0644)) error_exit("Unable to save to " + path);
}
