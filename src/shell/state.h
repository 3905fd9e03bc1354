// SPDX-License-Identifier: GPL-3.0-or-later
// shell/state.h — the application shell's state, in two records: the shell's own (folders,
// settings, the display, the images, fonts and sounds every screen shares) and the main
// loop's (the game state, the message, the pending clicks, the pointer samples).
//
// Every field starts at the value the program starts with; shell_reset and loop_reset put
// a fresh record back. Both records sit below every subsystem: every screen reads them.
#pragma once
#include <cstdint>
#include <string>

struct Image;
struct PixelMap;
struct Font;
struct Sound;

struct shell_state {
    // ---- folders, set by the start-up sequence ------------------------------------
    std::string gver;             // the version text
    std::string gtitle;           // the window title, "Velmora v" + gver
    std::string gmac_home;        // HOME
    std::string gsave_dir;        // the per-user save folder, ending in "/"; "" until save_dir
    // Why this run writes nothing in the save folder ("" = it saves): its folders are not
    // the player's alone, or another copy of the game holds them. Set by save_dir.
    std::string gno_save;
    int32_t gsave_lock = -1;      // this copy's lock on the save folder, -1 = none; taken by save_dir
    std::string gdata;            // the data folder, relative to the bundle's folder, ending in "/"
    std::string gnew;             // root of the puzzle folders (= gdata)
    // The player's own puzzles, listed with the included ones: $XDG_DATA_HOME/velmora/jigsaws/
    // (home_dirs.h), ending in "/"; "" when there is no home.
    std::string gown_jigsaws;
    std::string gshared_root = "/Users/Shared/Tarrowind";   // the shared folder tree filled by mac_init

    // ---- settings: prefer.txt and refresh.txt, read by fetch_prefer, written by save_prefer
    int32_t gauto_help = 0;       // a click nothing takes opens help
    int32_t gfull_screen0 = 0;    // start at 1024x768
    int32_t gsound = 1;           // sound effects and music
    int32_t gwindow0 = 1;         // start in a window
    int32_t ghelp_popup = 1;      // show the start hint
    int32_t gsave = 1;            // say "jigsaw saved" after a save
    int32_t gbgd_save = 0;        // keep the player's table colour for new puzzles
    int32_t gfirst_run = 0;       // there was no prefer.txt at start-up; set by fetch_prefer
    int32_t gredk = 0, greenk = 0, gbluek = 0;   // the kept table colour
    // The table colour: set by the loader, the swatch and, when it is kept, prefer.txt.
    int32_t gred = 0, green = 0, gblue = 0;
    int32_t grefresh_rate = 0;    // full-screen rate from refresh.txt; 0 = from the mode list
    int32_t gauto_helpk = -1;     // the preferences screen's copy of gauto_help; -1 = none

    // ---- the display, changed by graphics_set and the W and F keys ------------------
    int32_t gwindow = 0;          // the display is a window
    int32_t gfull_screen = 0;     // the display is 1024x768 (else 800x600)
    // The browser's pages. They sit with the display because every size switch sends them
    // back to page 1: a page holds another number of thumbnails at the other size.
    int32_t gnew_page = 0, gload_page = 0;

    // ---- shared images and fonts, loaded by the start-up sequence; owned -------------
    Image* gpointer = nullptr;    // the pointer drawn by the loop
    Image* gwhite = nullptr;      // the pointer's hit marker
    Image* gexit_img = nullptr;   // the exit question's panel
    Image* gbox_img = nullptr;    // the box screen's strip, small screen
    Image* gboxf_img = nullptr;   // the same, large screen
    Image* greload_img = nullptr; // the restart question's panel
    Image* gjigsaw_img = nullptr; // the box screen's way back to the table
    Image* gquick_pick_img = nullptr;   // the random puzzle question's panel
    Image* gfetch_img = nullptr;  // the panel asking to resume the puzzle last worked on
    Image* gdo_new_img = nullptr; // the panel asking to start the first unsaved puzzle
    Image* ghelp[5] = {};         // help pages 0..4, loaded on first use
    Image* garrow3[5] = {};       // page arrows, slots 1..4
    Font* gfont1 = nullptr;       // 22 pixels: messages and numbers
    Font* gfont2 = nullptr;       // 14 pixels: error_exit

    // ---- sounds, loaded on first use by music_start, click and magic; owned ----------
    Sound* gmusic_snd = nullptr;
    int32_t gmusic_chn = 0;       // channel the music last started on, 0 = none
    float gmusic_vol = 1.0f;
    Sound* gclick_snd = nullptr;
    Sound* gmagic_snd = nullptr;

    // Field by field; the reset test holds a record against a freshly constructed one.
    bool operator==(const shell_state&) const = default;
};
extern shell_state gshell;

// The main loop's flags. The loop (app/loop.cpp) writes most of them; the screens read
// them and clear the clicks they take.
struct loop_state {
    std::string gstate = "title"; // the game state: "title", "anim", "jigsaw", ...
    std::string gstate1;          // the state under the help screen
    std::string gpop;             // the pop-up shown: "", "D", "Q", "R", "=" or "X"
    std::string gmessage;         // the message drawn over every frame, "" = none; cleared by a key or button
    int32_t gstart_message = 0;   // the start hint is shown; set by title, cleared by a button
    int32_t gmouse_visible = 0;   // the pointer image is drawn; set when the start run ends
    int32_t gstart = 1;           // 1 until the start animation has ended
    int32_t gfinale = 1;          // 1 when the completion replay must not start; cleared by reset
    int32_t g777 = 0;             // presses of 7 in a row
    int32_t gcontrol = 0;         // a Control key is held: a left click then counts as a right click
    int32_t gleft_click = 0;      // pending left click; set by the loop, cleared by whoever acts on it
    int32_t gright_click = 0;     // pending right click, the same
    int32_t g_mx = 0, g_my = 0;   // pointer, sampled once per pass of the loop
    int32_t gmx = -1, gmy = 0;    // pointer when help was opened; gmx = -1 marks a keyed tidy
    // A left press that found nothing carried, until its release: where it was pressed and
    // whether the pointer has since gone further than the drag distance. Set by the loop.
    int32_t gdrag = 0, gdrag_x = 0, gdrag_y = 0, gdragged = 0;
    // The start hint's further lines, "" = none; set by title.
    std::string gstart_back;      // "press = to go back to TITLE" when working_on.txt names a loadable game
    std::string gstart_mouse;     // how the mouse works, on the first run
    bool gfirst_frame_done = false;        // the first frame of "anim" has been presented
    void (*gfirst_frame_hook)() = nullptr; // called then, once; set by the start-up benchmark's build
    void (*gpass_hook)() = nullptr;        // called every pass before its wait; set by the soak (tests/soak)

    // Field by field; the reset test holds a record against a freshly constructed one.
    bool operator==(const loop_state&) const = default;
};
extern loop_state gloop;

// Frees the shell's images, fonts and sounds, then puts a fresh record back.
void shell_reset();
void loop_reset();
