// app/startup.cpp — the start-up sequence, the save and shared folders, and the creation
// of the long-lived records.
#include "app/startup.h"

#include "app/app.h"
#include "app/loop.h"
#include "app/prefs.h"
#include "app/screen.h"
#include "app/sound.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "boxes/boxes.h"
#include "puzzle/model.h"

// Modes of created folders. The save folder keeps what the user's umask gives, so that no
// other local user can replace saved games; the shared tree is meant for every user, so it
// is world-writable with the sticky bit, as system-wide shared folders are.
static const uint32_t SHARED_DIR_MODE = 01777;
static const uint32_t SHARED_FILE_MODE = 0666;

static const int32_t IMG_MASKED = IMG_MASK | IMG_FILTER;
static const int32_t IMG_PLAIN = 0;

static Image* load_data_image(const char* file, int32_t flags) {
    return load_image(gdata + file, flags);
}

// Runs once per program: the start-up sequence, then the main loop. Called by main().
void run_game(const std::string& argv0) {
    std::string exe = exe_path();
    if (exe.empty()) exe = argv0;
    enter_bundle_folder(exe);
    gdata = strip_dir(exe) + ".app/Contents/Resources/data/";
    startup();
    main_loop();
}

// The start-up sequence. gdata must name the data folder (run_game sets it from the
// executable's name) before the call.
void startup() {
    gver = "6.9";
    gtitle = "Velmora v" + gver;
    set_window_title(gtitle);
    gmac_home = get_env("HOME");
    save_dir();
    fetch_prefer();
    gwindow = gwindow0;

    if (gfull_screen0 == 0) {
        gfull_screen = 0;
        if (graphics_set(800, 600) == 0) {
            // A full-screen 800x600 start at the rate of refresh.txt ends in a window.
            open_display(800, 600, 0, 60);
            gwindow = 1;
        }
    } else {
        gfull_screen = 1;
        graphics_set(1024, 768);
    }

    hide_pointer();
    move_pointer(379, 279);
    if (gfull_screen == 1) move_pointer(494, 368);
    please_wait(gtitle);

    gnew = gdata;
    mac_init();
    seed_rnd(millisecs());

    gpointer = load_data_image("images/pointer.bmp", IMG_MASKED);
    for (Image*& h : ghelp) h = nullptr;
    gwhite = load_data_image("images/white.bmp", IMG_PLAIN);
    gexit_img = load_data_image("images/exit.png", IMG_PLAIN);
    gbox_img = load_data_image("images/box.png", IMG_MASKED);
    gboxf_img = load_data_image("images/boxf.png", IMG_MASKED);
    greload_img = load_data_image("images/reload.png", IMG_PLAIN);
    gjigsaw_img = load_data_image("images/jigsaw.png", IMG_PLAIN);
    gquick_pick_img = load_data_image("images/quick_pick.png", IMG_PLAIN);
    gfetch_img = load_data_image("images/fetch.png", IMG_PLAIN);
    gdo_new_img = load_data_image("images/do_new.png", IMG_PLAIN);

    // The piece, box and order tables are fixed arrays (model.h, boxes); init() below
    // puts fresh records in them.
    start_timer(50);

    gfont1 = load_font(gdata + "fonts/Tahoma.ttf", 22, true);
    gfont2 = load_font(gdata + "fonts/Tahoma.ttf", 14, true);

    for (int32_t n = 1; n <= 4; n++)
        garrow3[n] = load_image(gdata + "images/arrow" + std::to_string(n) + ".png", IMG_MASKED);

    music_start();
    init();
}

void save_dir() {
    if (!gsave_dir.empty()) return;
    // "Library/Application Support" is a standard folder of every account on the desktop
    // this layout comes from; on Linux a fresh account lacks it, so it is made quietly.
    create_dir(gmac_home + "/Library");
    create_dir(gmac_home + "/Library/Application Support");
    std::string path = gmac_home + "/Library/Application Support/Tarrowind";
    make_dir(path, false);
    path += "/Velmora";
    make_dir(path, false);
    gsave_dir = path + "/";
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
    if (file_readable(gnew + "jigsaws/0000quill/pieces.txt")) return;
    std::string jigsaws = gshared_root + "/Dunmarrow/jigsaws";
    shared_dir(gshared_root);
    shared_dir(gshared_root + "/Dunmarrow");
    shared_dir(jigsaws);
    for (const char* name : {"0000quill", "9995market1"}) {
        std::string dst = jigsaws + "/" + name;
        shared_dir(dst);
        copy_tree(gdata + "jigsaws/" + name, dst);   // a failed copy is not reported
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
        free_image(gpiece[i].img);
        gpiece[i] = piece_type();
        gord_pce[i] = pce_type();
        for (int32_t b = 1; b <= NUM_BOXES; b++) gbox_pce[b][i] = pce_type();
    }
    free_image(gswatch_img);
    free_pixmap(gswatch_px);
    gswatch_img = load_data_image("images/swatch.bmp", IMG_PLAIN);
    gswatch_px = load_pixmap(gdata + "images/swatch.bmp");
    gswatch_x = 10;
    gswatch_y = 463;
    gswatch_visible = 0;
    gpop = "";
}
