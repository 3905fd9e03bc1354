// SPDX-License-Identifier: GPL-3.0-or-later
// app/startup.cpp — the start-up sequence, the save and shared folders, and
// the creation of the long-lived records.
#include "app/startup.h"

#include "app/loop.h"
#include "boxes/boxes.h"
#include "browser/browser.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/font_sizes.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/loader.h"
#include "shell/prefs.h"
#include "shell/screen.h"
#include "shell/sound.h"

#include <cstdio>
#include "puzzle/model.h"
#include "screens/state.h"
#include "shell/state.h"
#include "table/state.h"

// Modes of created folders. The save folder and the folders on the way to it are the
// player's own: whatever the umask, no other local user may write there and replace saved
// games. The shared tree is meant for every user, so it is world-writable with the sticky
// bit, as system-wide shared folders are.
static const uint32_t PRIVATE_DIR_MODE = 0755;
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
    gshell.gmac_home = choose_home(get_env("HOME"), user_home());
    if (gshell.gmac_home.empty()) error_exit("No home folder, so nothing will be saved");
    else save_dir();
    fetch_prefer();
    fetch_window_size();
    gshell.gwindow = gshell.gwindow0;
    gshell.gnew = gshell.gdata;
    gshell.gown_jigsaws = own_jigsaws_dir(get_env("XDG_DATA_HOME"), gshell.gmac_home);
    if (!gshell.gown_jigsaws.empty()) gshell.gown_jigsaws += "/";
    // The title puzzle is read on a thread while the window opens; title() takes it.
    read_ahead(TITLE_PUZZLE);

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

    // The sound device opens on a thread while the rest starts; sound off opens none.
    if (gshell.gsound != 0) audio_open_early();

    hide_pointer();
    move_pointer(379, 279);
    if (gshell.gfull_screen == 1) move_pointer(494, 368);
    please_wait(gshell.gtitle);

    mac_init();
    seed_rnd(entropy_seed());

    gshell.gpointer = load_data_image("images/pointer.bmp", IMG_MASKED);
    for (Image*& h : gscreens.ghelp) h = nullptr;
    gshell.gwhite = load_data_image("images/white.bmp", IMG_PLAIN);
    gscreens.gexit_img = load_data_image("images/exit.png", IMG_PLAIN);
    gboxes.gbox_img = load_data_image("images/box.png", IMG_MASKED);
    gboxes.gboxf_img = load_data_image("images/boxf.png", IMG_MASKED);
    gscreens.greload_img = load_data_image("images/reload.png", IMG_PLAIN);
    gboxes.gjigsaw_img = load_data_image("images/jigsaw.png", IMG_PLAIN);
    gscreens.gquick_pick_img = load_data_image("images/quick_pick.png", IMG_PLAIN);
    gscreens.gfetch_img = load_data_image("images/fetch.png", IMG_PLAIN);
    gscreens.gdo_new_img = load_data_image("images/do_new.png", IMG_PLAIN);

    // The piece, box and order tables are fixed arrays (puzzle/state.h, boxes/state.h); init() below
    // puts fresh records in them.
    start_timer(50);

    std::vector<Font*> tahoma = load_font_sizes(gshell.gdata + "fonts/Tahoma.ttf", {{22, true}, {14, true}});
    gshell.gfont1 = tahoma[0];
    gshell.gfont2 = tahoma[1];

    for (int32_t n = 1; n <= 4; n++)
        gshell.garrow3[n] = load_image(gshell.gdata + "images/arrow" + std::to_string(n) + ".png", IMG_MASKED);

    music_start();
    init();
}

// The save folder's chain below the home folder. "Library/Application Support" is a
// standard folder of every account on the desktop this layout comes from; on Linux a
// fresh account lacks it, so it is made quietly.
static const char* const SAVE_CHAIN[] = {"Library", "Application Support", "Tarrowind", "Velmora"};
// The lock a running copy holds in its save folder; hidden, so never taken for a puzzle.
static const char* const SAVE_LOCK = ".velmora.lock";
static const char* const ALREADY_RUNNING = "Velmora is already running: this copy will not save";
// Said at each S: short enough for one line of the message bar (the path was named at start).
static const char* const SAVE_FOLDER_UNSAFE = "The save folder is not yours alone: nothing is saved";

// Saves and the clean-up of temporary files happen in the save folder, so every folder on
// its way is opened one inside the other, never through a link, and must be the player's
// with no other user able to write in it (the home folder may be the system's, or open to
// all as /tmp is); otherwise nothing is saved this run. A second copy of the game with
// the same save folder reads it but writes nothing.
void save_dir() {
    if (!gshell.gsave_dir.empty()) return;
    close_dir_handle(gshell.gsave_lock);
    gshell.gsave_lock = -1;
    gshell.gno_save = "";
    std::string path = gshell.gmac_home;
    int32_t dir = open_dir_handle(path);
    if (dir >= 0 && !dir_safe_to_hold(dir)) {
        close_dir_handle(dir);
        refuse_save_dir(path);
        return;
    }
    int32_t step = 0;
    for (; step < 4 && dir >= 0; step++) {
        path += std::string("/") + SAVE_CHAIN[step];
        int32_t sub = closed_dir_at(dir, SAVE_CHAIN[step], PRIVATE_DIR_MODE);
        close_dir_handle(dir);
        dir = sub;
        if (dir == FOLDER_UNSAFE) {
            refuse_save_dir(path);
            return;
        }
    }
    std::string tarrowind = gshell.gmac_home + "/Library/Application Support/Tarrowind";
    gshell.gsave_dir = tarrowind + "/Velmora/";
    // When a folder cannot be made, the one inside it cannot be either: one message, naming
    // Tarrowind for any step above it (those are made quietly).
    if (dir < 0) {
        error_exit("Unable to access " + (step < 4 ? tarrowind : tarrowind + "/Velmora"));
        return;
    }
    gshell.gsave_lock = take_lock_at(dir, SAVE_LOCK);
    close_dir_handle(dir);
    if (gshell.gsave_lock == FOLDER_UNSAFE) {
        gshell.gsave_lock = -1;
        gshell.gno_save = ALREADY_RUNNING;
        error_exit(gshell.gno_save);
        return;
    }
    delete_stale_temps(gshell.gsave_dir);   // left by a game killed while it saved
}

// The save folder's path leads through path, which is a link, another user's, or open to
// other users: the game reads and writes nothing there.
void refuse_save_dir(const std::string& path) {
    gshell.gsave_dir = "";
    gshell.gno_save = SAVE_FOLDER_UNSAFE;
    error_exit(path + " is a link, another user's, or open to other users, so nothing will be saved");
}

// Makes sure the folder of the save folder's path exists; one it makes is never writable
// by others.
bool make_dir(const std::string& path) {
    if (dir_readable(path)) return true;
    if (create_dir(path, PRIVATE_DIR_MODE) && dir_readable(path)) return true;
    error_exit("Unable to access " + path);
    return false;
}

// One folder of the shared tree, opened inside its parent without following a link, made
// when missing and opened to every user. -1 when it is not a plain folder of the player's.
static int32_t shared_dir(int32_t parent, const std::string& name) {
    return own_dir_at(parent, name, SHARED_DIR_MODE);
}

// Other local users can write in the shared tree, so it is walked one folder at a time
// from the folder that holds it, never through a link, and modes are changed only on
// folders and files the player owns. The tree is quietly left when it cannot be made: it
// is a folder of another system, which the player can do nothing about; what the player
// needs to hear, that the included jigsaws are missing and where the game looked, is
// said when the title puzzle cannot be loaded.
void mac_init() {
    if (file_readable(gshell.gnew + "jigsaws/0000quill/pieces.txt")) return;
    size_t slash = gshell.gshared_root.rfind('/');
    if (slash == std::string::npos) return;
    std::string parent_path = slash == 0 ? "/" : gshell.gshared_root.substr(0, slash);
    int32_t parent = open_dir_handle(parent_path), root = -1;
    if (parent >= 0) root = shared_dir(parent, gshell.gshared_root.substr(slash + 1));
    close_dir_handle(parent);
    std::string path = gshell.gshared_root + "/Dunmarrow";
    int32_t maker = root < 0 ? -1 : shared_dir(root, "Dunmarrow");
    close_dir_handle(root);
    path += "/jigsaws";
    int32_t jigsaws = maker < 0 ? -1 : shared_dir(maker, "jigsaws");
    close_dir_handle(maker);
    if (jigsaws < 0) return;
    for (const char* name : {"0000quill", "9995market1"}) {
        int32_t dst = shared_dir(jigsaws, name);
        if (dst < 0) continue;
        copy_tree_into(gshell.gdata + "jigsaws/" + name, dst);   // a failed copy is not reported
        mac_files_666(dst, path + "/" + name);
        close_dir_handle(dst);
    }
    close_dir_handle(jigsaws);
}

void mac_files_666(int32_t dir, const std::string& folder) {
    if (!set_file_modes_at(dir, SHARED_FILE_MODE)) error_exit("Can't open " + folder);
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
