// app/startup.cpp — the start-up sequence, the save and shared folders, and the creation
// of the long-lived records.
#include "app/startup.h"

#include "app/loop.h"
#include "boxes/boxes.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/model.h"
#include "shell/prefs.h"
#include "shell/screen.h"
#include "shell/sound.h"
#include "shell/state.h"
#include "table/state.h"

// Modes of created folders. The save folder keeps what the user's umask gives, so that no
// other local user can replace saved games; the shared tree is meant for every user, so it
// is world-writable with the sticky bit, as system-wide shared folders are.
static const uint32_t SHARED_DIR_MODE = 01777;
static const uint32_t SHARED_FILE_MODE = 0666;

static const int32_t IMG_MASKED = IMG_MASK | IMG_FILTER;
static const int32_t IMG_PLAIN = 0;

static Image* load_data_image(const char* file, int32_t flags) {
    return load_image(gshell.gdata + file, flags);
}

// Runs once per program: the start-up sequence, then the main loop. Called by main().
void run_game(const std::string& argv0) {
    std::string exe = exe_path();
    if (exe.empty()) exe = argv0;
    enter_bundle_folder(exe);
    gshell.gdata = strip_dir(exe) + ".app/Contents/Resources/data/";
    startup();
    main_loop();
}

// The start-up sequence. gdata must name the data folder (run_game sets it from the
// executable's name) before the call.
void startup() {
    gshell.gver = "6.9";
    gshell.gtitle = "Velmora v" + gshell.gver;
    set_window_title(gshell.gtitle);
    gshell.gmac_home = get_env("HOME");
    save_dir();
    fetch_prefer();
    gshell.gwindow = gshell.gwindow0;

    if (gshell.gfull_screen0 == 0) {
        gshell.gfull_screen = 0;
        if (graphics_set(800, 600) == 0) {
            // A full-screen 800x600 start at the rate of refresh.txt ends in a window.
            open_display(800, 600, 0, 60);
            gshell.gwindow = 1;
        }
    } else {
        gshell.gfull_screen = 1;
        graphics_set(1024, 768);
    }

    hide_pointer();
    move_pointer(379, 279);
    if (gshell.gfull_screen == 1) move_pointer(494, 368);
    please_wait(gshell.gtitle);

    gshell.gnew = gshell.gdata;
    mac_init();
    seed_rnd(millisecs());

    gshell.gpointer = load_data_image("images/pointer.bmp", IMG_MASKED);
    for (Image*& h : gshell.ghelp) h = nullptr;
    gshell.gwhite = load_data_image("images/white.bmp", IMG_PLAIN);
    gshell.gexit_img = load_data_image("images/exit.png", IMG_PLAIN);
    gshell.gbox_img = load_data_image("images/box.png", IMG_MASKED);
    gshell.gboxf_img = load_data_image("images/boxf.png", IMG_MASKED);
    gshell.greload_img = load_data_image("images/reload.png", IMG_PLAIN);
    gshell.gjigsaw_img = load_data_image("images/jigsaw.png", IMG_PLAIN);
    gshell.gquick_pick_img = load_data_image("images/quick_pick.png", IMG_PLAIN);
    gshell.gfetch_img = load_data_image("images/fetch.png", IMG_PLAIN);
    gshell.gdo_new_img = load_data_image("images/do_new.png", IMG_PLAIN);

    // The piece, box and order tables are fixed arrays (model.h, boxes); init() below
    // puts fresh records in them.
    start_timer(50);

    gshell.gfont1 = load_font(gshell.gdata + "fonts/Tahoma.ttf", 22, true);
    gshell.gfont2 = load_font(gshell.gdata + "fonts/Tahoma.ttf", 14, true);

    for (int32_t n = 1; n <= 4; n++)
        gshell.garrow3[n] = load_image(gshell.gdata + "images/arrow" + std::to_string(n) + ".png", IMG_MASKED);

    music_start();
    init();
}

void save_dir() {
    if (!gshell.gsave_dir.empty()) return;
    // "Library/Application Support" is a standard folder of every account on the desktop
    // this layout comes from; on Linux a fresh account lacks it, so it is made quietly.
    create_dir(gshell.gmac_home + "/Library");
    create_dir(gshell.gmac_home + "/Library/Application Support");
    std::string path = gshell.gmac_home + "/Library/Application Support/Tarrowind";
    make_dir(path, false);
    path += "/Velmora";
    make_dir(path, false);
    gshell.gsave_dir = path + "/";
}

// Makes sure the folder exists. A shared folder is opened to every user; a private one
// keeps the mode the user's umask gives.
bool make_dir(const std::string& path, bool shared) {
    if (dir_readable(path)) return true;
    if (create_dir(path)) {
        if (shared) set_mode(path, SHARED_DIR_MODE);
        if (dir_readable(path)) return true;
    }
    error_exit("Unable to access " + path);
    return false;
}

static void shared_dir(const std::string& path) {
    make_dir(path, true);
    set_mode(path, SHARED_DIR_MODE);
}

void mac_init() {
    if (file_readable(gshell.gnew + "jigsaws/0000quill/pieces.txt")) return;
    std::string jigsaws = gshell.gshared_root + "/Dunmarrow/jigsaws";
    shared_dir(gshell.gshared_root);
    shared_dir(gshell.gshared_root + "/Dunmarrow");
    shared_dir(jigsaws);
    for (const char* name : {"0000quill", "9995market1"}) {
        std::string dst = jigsaws + "/" + name;
        shared_dir(dst);
        copy_tree(gshell.gdata + "jigsaws/" + name, dst);   // a failed copy is not reported
        mac_files_666(dst);
    }
}

void mac_files_666(const std::string& folder) {
    std::vector<std::string> names;
    if (!list_dir(folder, &names)) {
        error_exit("Can't open " + folder);
        return;
    }
    for (const std::string& n : names)
        if (n[0] != '.') set_mode(folder + "/" + n, SHARED_FILE_MODE);
}

void init() {
    for (int32_t i = 1; i <= MAX_PIECES; i++) {
        free_image(gpuzzle.gpiece[i].img);
        gpuzzle.gpiece[i] = piece_type();
        gboxes.gord_pce[i] = pce_type();
        for (int32_t b = 1; b <= NUM_BOXES; b++) gboxes.gbox_pce[b][i] = pce_type();
    }
    free_image(gtable.gswatch_img);
    free_pixmap(gtable.gswatch_px);
    gtable.gswatch_img = load_data_image("images/swatch.bmp", IMG_PLAIN);
    gtable.gswatch_px = load_pixmap(gshell.gdata + "images/swatch.bmp");
    gtable.gswatch_x = 10;
    gtable.gswatch_y = 463;
    gtable.gswatch_visible = 0;
    gloop.gpop = "";
}
