// app/app.h — the application shell's state: folders, settings, the loop's globals, and
// the shared images and fonts loaded at start-up.
#pragma once
#include <cstdint>
#include <string>

struct Image;
struct PixelMap;
struct Font;

// ---- folders (set by the start-up sequence) ---------------------------------------
extern std::string gver;          // the version text
extern std::string gtitle;        // the window title, "Velmora v" + gver
extern std::string gmac_home;     // HOME
extern std::string gsave_dir;     // the per-user save folder, ending in "/"; "" until save_dir
extern std::string gdata;         // the data folder, relative to the bundle's folder, ending in "/"
extern std::string gnew;          // root of the puzzle folders (= gdata)
extern std::string gshared_root; // the shared folder tree filled by mac_init

// ---- settings (prefer.txt and refresh.txt; read by fetch_prefer, written by save_prefer)
extern int32_t gauto_help;        // a click nothing takes opens help
extern int32_t gfull_screen0;     // start at 1024x768
extern int32_t gsound;            // sound effects and music
extern int32_t gwindow0;          // start in a window
extern int32_t ghelp_popup;       // show the start hint
extern int32_t gsave;             // say "jigsaw saved" after a save
extern int32_t gbgd_save;         // keep the player's table colour for new puzzles
extern int32_t gredk, greenk, gbluek;   // the kept table colour
extern int32_t grefresh_rate;     // full-screen rate from refresh.txt; 0 = from the mode list
extern int32_t gauto_helpk;       // the preferences screen's copy of gauto_help; -1 = none

// ---- the display (changed by graphics_set and the W and F keys) ---------------------
extern int32_t gwindow;           // the display is a window
extern int32_t gfull_screen;      // the display is 1024x768 (else 800x600)
extern int32_t gnew_page, gload_page;   // browser pages, reset by the size switch

// ---- the main loop ------------------------------------------------------------------
extern std::string gstate;        // the game state: "title", "anim", "jigsaw", ...
extern std::string gstate1;       // the state under the help screen
extern std::string gpop;          // the pop-up shown: "", "D", "Q", "R", "=" or "X"
extern std::string gmessage;      // the message drawn over every frame, "" = none
extern int32_t gstart_message;    // the start hint is shown
extern int32_t gmouse_visible;    // the pointer image is drawn
extern int32_t gstart;            // 1 until the start animation has ended
extern int32_t gfinale;           // 1 when the completion replay must not start
extern int32_t ganim_state;       // the fly-together's stage
extern int32_t g777;              // presses of 7 in a row
extern int32_t gbox;              // the current sorting box, 1..5

// ---- shared images and fonts (loaded at start-up) -----------------------------------
extern Image* gpointer;           // the pointer drawn by the loop
extern Image* gwhite;             // the pointer's hit marker
extern Image* gexit_img;
extern Image* gbox_img;
extern Image* gboxf_img;
extern Image* greload_img;
extern Image* gjigsaw_img;
extern Image* gquick_pick_img;
extern Image* gfetch_img;
extern Image* gdo_new_img;
extern Image* ghelp[5];           // help pages 0..4, loaded on first use
extern Image* garrow3[5];         // page arrows, slots 1..4
extern Image* gswatch_img;        // the colour swatch
extern PixelMap* gswatch_px;      // the swatch's pixels, for picking a colour
extern int32_t gswatch_x, gswatch_y, gswatch_visible;
extern Font* gfont1;              // 22 pixels: messages and numbers
extern Font* gfont2;              // 14 pixels: error_exit

// Puts every global of the application shell back to its start value (tests).
void app_reset();
// Puts every global of the game back to its start value, subsystem by subsystem.
void reset_all_globals();
