// app/startup.cpp — the start-up sequence, the save and shared folders, error_exit, and
// the creation of the long-lived records.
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

#include <cstdio>
#include "puzzle/model.h"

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
    gmac_home = choose_home(get_env("HOME"), user_home());
    if (gmac_home.empty()) error_exit("No home folder, so nothing will be saved");
    else save_dir();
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
    seed_rnd(entropy_seed());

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

// The home folder: HOME when it names a folder from the root; otherwise (unset, empty or
// relative, which would put the save folder at the root of the disk or wherever the game
// was started) the one in the user database. "" when there is none.
std::string choose_home(const std::string& env_home, const std::string& db_home) {
    if (!env_home.empty() && env_home[0] == '/') return env_home;
    if (!db_home.empty() && db_home[0] == '/') return db_home;
    return "";
}

// Shows a failure white on black in the middle of the screen, wrapped to its width, and
// waits for a key. Before the display exists (the save folder is made first) a window is
// opened for it. The message goes to standard error too. The key stays in the event
// queue, so the main loop handles it as an ordinary press; so does a close of the window.
void error_exit(const std::string& msg) {
    std::string s = msg + " - press any key";
    std::fprintf(stderr, "%s\n", msg.c_str());
    if (screen_width() <= 0) open_display(800, 600, 0, 60);
    set_clear_colour(0, 0, 0);
    set_viewport(0, 0, screen_width(), screen_height());
    cls();
    set_font(gfont2);
    set_colour(255, 255, 255);
    set_blend(BLEND_ALPHA);
    std::vector<std::string> lines = wrap_text(s, screen_width() - 20);
    int32_t lh = text_height(s);
    int32_t y = screen_height() / 2 - ((int32_t)lines.size() - 1) * lh / 2;
    for (const std::string& line : lines) {
        draw_text(line, (float)((screen_width() - text_width(line)) / 2), (float)y);
        y += lh;
    }
    present();
    // Without a display there is no keyboard either: nobody could answer.
    if (gfx_backend() == BACKEND_SOFTWARE && !scripting()) return;
    wait_key();
}

void save_dir() {
    if (!gsave_dir.empty()) return;
    // "Library/Application Support" is a standard folder of every account on the desktop
    // this layout comes from; on Linux a fresh account lacks it, so it is made quietly.
    create_dir(gmac_home + "/Library", PRIVATE_DIR_MODE);
    create_dir(gmac_home + "/Library/Application Support", PRIVATE_DIR_MODE);
    std::string path = gmac_home + "/Library/Application Support/Tarrowind";
    // When a folder cannot be made, the one inside it cannot be either: one message.
    if (make_dir(path)) make_dir(path + "/Velmora");
    gsave_dir = path + "/Velmora/";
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
// when missing and opened to every user. -1 (after the message) when it is not a plain
// folder of the player's.
static int32_t shared_dir(int32_t parent, const std::string& path, const std::string& name) {
    int32_t dir = own_dir_at(parent, name, SHARED_DIR_MODE);
    if (dir < 0) error_exit("Unable to access " + path);
    return dir;
}

// Other local users can write in the shared tree, so it is walked one folder at a time
// from the folder that holds it, never through a link, and modes are changed only on
// folders and files the player owns.
void mac_init() {
    if (file_readable(gnew + "jigsaws/0000quill/pieces.txt")) return;
    size_t slash = gshared_root.rfind('/');
    if (slash == std::string::npos) return;
    std::string parent_path = slash == 0 ? "/" : gshared_root.substr(0, slash);
    int32_t parent = open_dir_handle(parent_path), root = -1;
    if (parent < 0) error_exit("Unable to access " + gshared_root);
    else root = shared_dir(parent, gshared_root, gshared_root.substr(slash + 1));
    close_dir_handle(parent);
    std::string path = gshared_root + "/Dunmarrow";
    int32_t maker = root < 0 ? -1 : shared_dir(root, path, "Dunmarrow");
    close_dir_handle(root);
    path += "/jigsaws";
    int32_t jigsaws = maker < 0 ? -1 : shared_dir(maker, path, "jigsaws");
    close_dir_handle(maker);
    if (jigsaws < 0) return;
    for (const char* name : {"0000quill", "9995market1"}) {
        int32_t dst = shared_dir(jigsaws, path + "/" + name, name);
        if (dst < 0) continue;
        copy_tree_into(gdata + "jigsaws/" + name, dst);   // a failed copy is not reported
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
