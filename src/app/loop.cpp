// SPDX-License-Identifier: GPL-3.0-or-later
// app/loop.cpp — the main loop, the game states and the command keys.
//
// Sections: the game states; one pass; events; the key commands (the global keys, the
// table keys, the three stages); sleeping; the first-frame hook.
//
// One pass draws one frame and then waits for exactly one event. A click only raises a
// pending flag here; the state function of the next pass acts on it, with the pointer
// sampled right after this pass's frame. When a pass without an event could change
// nothing, the wait holds the timer's ticks and sleeps until the next event.
#include "app/loop.h"

#include "anim/anim.h"
#include "anim/flash.h"
#include "boxes/box_screen.h"
#include "boxes/boxes.h"
#include "boxes/colour_sort.h"
#include "browser/browser.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "puzzle/loader.h"
#include "puzzle/model.h"
#include "puzzle/scatter.h"
#include "saves/played.h"
#include "saves/reload.h"
#include "saves/saves.h"
#include "screens/help.h"
#include "screens/photo.h"
#include "screens/popup.h"
#include "screens/prefer.h"
#include "screens/state.h"
#include "shell/screen.h"
#include "shell/sound.h"
#include "shell/state.h"
#include "table/commands.h"
#include "table/pickup.h"
#include "table/rotate.h"
#include "table/table.h"

const std::string gweb = "www.tarrowind.com";

static void first_frame(const std::string& state_of_pass);
static bool something_live();
static bool pass_would_change(const loop_state& before, int32_t presented_before);

// ---- the game states --------------------------------------------------------------
// A state without a row here draws nothing and takes no click.

// The start run is over: the pointer shows, and the end of any later fly-together is
// taken for a replay.
static void finish_start_run() {
    gloop.gstart = 0;
    gloop.gmouse_visible = 1;
}

// The fly-together, the table under it, then what follows its end.
static void anim_pass() {
    anim();
    display();
    if (ganim.ganim_state != 4) return;
    if (gloop.gstart == 0) {   // a replay or the 7-7-7 command
        if (gpuzzle.gname == "4975red_mixer") vm::flash("You have just completed VL number 1000!");
        gloop.gstate = "jigsaw";
        return;
    }
    std::string next = "jigsaw";   // the start-up run: the table, or its help page
    if (ganim.ganim_int == 0 && gshell.gauto_help != 0) {
        if (gshell.gfull_screen == 0) zoom();
        gloop.gstate1 = "jigsaw";
        next = "help";
    }
    finish_start_run();
    gloop.gstate = next;
}

// The straightening, the table under it, then back to the table once it is done.
static void unrotate_pass() {
    unrotate();
    display();
    if (gtable.gunrotate_state == 4) gloop.gstate = "jigsaw";
}

struct state_row {
    const char* name;
    void (*step)();
};

static const state_row STATES[] = {
    {"title", title},
    {"anim", anim_pass},
    {"jigsaw", jigsaw},
    {"box", box1},
    {"new1", new1},
    {"delete1", delete1},
    {"load1", load1},
    {"help", help},
    {"unrotate", unrotate_pass},
    {"prefer", prefer},
};

// The state function of gstate; a state without a row calls nothing.
static void state_step() {
    for (const state_row& s : STATES)
        if (gloop.gstate == s.name) {
            s.step();
            return;
        }
}

// ---- one pass ------------------------------------------------------------------------

// The message, the pop-up and the pointer over the state's screen. While a piece is
// carried on the table the piece stands in for the pointer. The pointer is the system's
// colour pointer where one can be made, so moving it draws no frame; otherwise the game
// draws it.
static void draw_overlays() {
    if (!gloop.gmessage.empty()) message(0.5f, "", 0);
    pop_display();
    bool shown = gloop.gmouse_visible != 0 && !(gtable.gmov > 0 && gloop.gstate == "jigsaw");
    if (!system_pointer(gshell.gpointer, shown) && shown && gshell.gpointer != nullptr)
        draw_image(gshell.gpointer, (float)mouse_x(), (float)mouse_y());
}

// A left click that no state function took. Over help it closes help and, when it missed
// the page, reaches the screen underneath in the same pass; elsewhere, with auto help on,
// it opens help.
static void unclaimed_click() {
    if (gloop.gleft_click == 0) return;
    if (gloop.gstate == "help") {
        help_leave_click();
    } else if (gshell.gauto_help != 0) {
        gloop.gstate1 = gloop.gstate;
        gloop.gstate = "help";
        gloop.gmx = gloop.g_mx;
        gloop.gmy = gloop.g_my;
    }
    gloop.gleft_click = 0;
}

// A finished picture is scattered again and flies together once more, with a line that
// names the puzzle and tells the time it took. A picture that was finished while carried
// (turned upright by a right click or U) is put down first.
static void completion() {
    if (complete() == 0 || gloop.gfinale != 0) return;
    put_down_carried();
    gloop.gmessage = finish_line();
    music_start();
    shuffle();
    wow();
    gloop.gfinale = 1;
}

// Rules that hold whatever route changed the screen (a key, a help entry, a pop-up's
// answer). The start run ends once its fly-together is left for anything but help over
// it. Only the table carries a piece (the straightening runs over it): any other screen
// puts the piece down where it lies, so it is never boxed, listed or carried back.
static void screen_left() {
    bool on_start_run = gloop.gstate == "title" || gloop.gstate == "anim" ||
                        (gloop.gstate == "help" && gloop.gstate1 == "anim");
    if (gloop.gstart != 0 && !on_start_run) finish_start_run();
    if (gloop.gstate != "jigsaw" && gloop.gstate != "unrotate") put_down_carried();
}

// After the event, with the pointer sampled before the wait: a carried preview and a
// carried piece follow it, and an open pop-up takes a pending left click first.
static void follow_pointer() {
    if (gpuzzle.gpic_carrying != 0) follow_with_preview(gloop.g_mx, gloop.g_my);
    if (gloop.gleft_click != 0) pop_check();
    carry_step();
}

// ---- the key commands ---------------------------------------------------------------
// One table per screen: a key code and its action. A key without a row does nothing there.

struct key_row {
    int32_t key;
    void (*action)();
};

static bool is_browser(const std::string& s) { return s == "new1" || s == "delete1" || s == "load1"; }

// Escape: leaves during the start animation or at the exit question; otherwise goes
// back to the table and asks whether to leave, except from help over another screen
// and from the preferences.
static void escape_key() {
    if (gloop.gstate == "anim" && gloop.gstart != 0) end_program();
    if (gloop.gpop == "X") quit_game();
    if (is_browser(gloop.gstate)) gloop.gstate = "jigsaw";
    if (gloop.gstate == "box") back_to_table();
    if (gloop.gstate == "help" && gloop.gstate1 != "jigsaw") {
        gloop.gstate = "jigsaw";
        gloop.gpop = "";
    } else {
        gloop.gpop = "X";
    }
    if (gloop.gstate == "prefer") {
        cancel_preferences();
        gloop.gstate = "jigsaw";
        gloop.gpop = "";
    }
}

// H: help over the five screens that have a page, remembering where the pointer was.
static void h_key() {
    if (gloop.gstate == "help") {
        gloop.gstate = gloop.gstate1;
    } else if (gloop.gstate == "box" || gloop.gstate == "jigsaw" || is_browser(gloop.gstate)) {
        gloop.gstate1 = gloop.gstate;
        gloop.gstate = "help";   // which puts a carried piece down (screen_left)
        gloop.gmx = gloop.g_mx;
        gloop.gmy = gloop.g_my;
    }
}

static void x_key() { gloop.gmessage = gshell.gtitle + " from " + gweb; }

// F1: help from any state, remembering nothing.
static void f1_key() {
    if (gloop.gstate == "help") {
        gloop.gstate = gloop.gstate1;
    } else {
        gloop.gstate1 = gloop.gstate;
        gloop.gstate = "help";
    }
}

static void control_down() { gloop.gcontrol = 1; }

// Y answers yes to the question on show; each answer closes its pop-up first.
static void y_key() {
    if (gloop.gpop == "Q") { gloop.gpop = ""; quick_pick(); }
    if (gloop.gpop == "R") { gloop.gpop = ""; reload(); }
    if (gloop.gpop == "D") { gloop.gpop = ""; dont_look_first(); }
    if (gloop.gpop == "=") { gloop.gpop = ""; fetch_working_on(); }
}

static const key_row GLOBAL_KEYS[] = {
    {KEY_ESCAPE, escape_key},
    {'D', [] { pop_toggle("D"); }},
    {'F', switch_size},
    {'H', h_key},
    {'K', [] { if (gloop.gstate == "delete1") delete_k(); else gloop.gstate = "delete1"; }},
    {'L', [] { gloop.gstate = "load1"; }},
    {'N', [] { if (!gloop.gpop.empty()) gloop.gpop = ""; else gloop.gstate = "new1"; }},   // N closes a question first
    {'Q', [] { pop_toggle("Q"); }},
    {'S', save1},
    {'W', vm::window},
    {'X', x_key},
    {'Y', y_key},
    {KEY_LEFT, left1},
    {KEY_RIGHT, right1},
    {KEY_F1, f1_key},
    {KEY_F2, f2},
    {KEY_LCONTROL, control_down},
    {KEY_RCONTROL, control_down},
};

// 7 three times in a row flies the pieces home; the puzzle ends solved, with no replay.
// A carried piece is put down first, or the finished picture would follow the pointer.
static void seven_key() {
    gloop.g777++;
    if (gloop.g777 < 3) return;
    gloop.g777 = 0;
    put_down_carried();
    gloop.gfinale = 1;
    wow();
}

// T tidies around the pointer where it is now, not where help last saw it.
static void t_key() {
    gloop.gmx = -1;
    tidy();
}

static const key_row TABLE_KEYS[] = {
    {'1', [] { flip_box(1); }},
    {'2', [] { flip_box(2); }},
    {'3', [] { flip_box(3); }},
    {'4', [] { flip_box(4); }},
    {'5', [] { flip_box(5); }},
    {'7', seven_key},
    {'A', all},
    {'B', open_box_screen},
    {'C', flip_swatch},
    {'E', edge},
    {'G', flip_groups},
    {'I', [] { gloop.gstate = "prefer"; }},
    {'J', just},
    {'M', vm::move},
    {'O', flip_orphans},
    {'P', flip_preview},
    {'R', [] { pop_toggle("R"); }},
    {'T', t_key},
    {'U', start_unrotate},
    {'V', very},
    {'Z', zap},
    {KEY_EQUALS, [] { pop_toggle("="); }},
};

static void box_z_key() {
    zap();
    gloop.gstate = "jigsaw";
}

static const key_row BOX_KEYS[] = {
    {KEY_LEFT, box_dec},
    {KEY_DOWN, box_dec},
    {KEY_UP, box_inc},
    {KEY_RIGHT, box_inc},
    {'0', clear_box},
    {'1', [] { pick_box(1); }},
    {'2', [] { pick_box(2); }},
    {'3', [] { pick_box(3); }},
    {'4', [] { pick_box(4); }},
    {'5', [] { pick_box(5); }},
    {'B', ord_init},
    {'I', [] { gloop.gstate = "prefer"; }},
    {'J', back_to_table},
    {'M', colour_match},
    {'P', flip_preview},
    {'Z', box_z_key},
};

static const key_row DELETE_KEYS[] = {
    {'A', [] { mark_all(1); }},
    {'U', [] { mark_all(0); }},
};

// Runs the row of k, if the table has one.
template <size_t N>
static void run_key(const key_row (&table)[N], int32_t k) {
    for (const key_row& r : table)
        if (r.key == k) {
            r.action();
            return;
        }
}

// The screen whose keys work now: the one shown, or the one under help.
static bool keys_of(const char* screen) {
    return gloop.gstate == screen || (gloop.gstate == "help" && gloop.gstate1 == screen);
}

enum key_screen { KEYS_NONE, KEYS_TABLE, KEYS_BOX, KEYS_DELETE };

// A key press in three stages: the global keys, then the keys of one screen (chosen once,
// as the global keys left the state, so a key that changes the screen is not looked up
// again in the new screen's keys), then the tail that counts 7s and closes pop-ups.
static void key_command(int32_t k) {
    gloop.gmessage = "";
    gloop.gstart_message = 0;
    if (gloop.gpop == "P") return photo_key(k);   // the picture question takes every key
    run_key(GLOBAL_KEYS, k);

    key_screen screen = keys_of("jigsaw")    ? KEYS_TABLE
                        : keys_of("box")     ? KEYS_BOX
                        : keys_of("delete1") ? KEYS_DELETE
                                             : KEYS_NONE;
    if (screen == KEYS_TABLE) {
        run_key(TABLE_KEYS, k);
        if (k != 'T') forget_tidy_number();   // the tidy number stays only for its own key
    }
    if (screen == KEYS_BOX) run_key(BOX_KEYS, k);
    if (screen == KEYS_DELETE) run_key(DELETE_KEYS, k);

    if (k != '7') gloop.g777 = 0;
    pop_key(k);
}

// ---- dragging -----------------------------------------------------------------------
// Press on a piece (or the preview), move more than DRAG_PX with the button held and
// release: the release drops it there as a second click would. A press and release in
// place keeps today's pick-up and carry, and a press that drops what was carried starts
// no drag.

static const int32_t DRAG_PX = 4;

static bool carrying() {
    return (gtable.gmov != 0 && gloop.gstate == "jigsaw") || gpuzzle.gpic_carrying != 0;
}

static void drag_press() {
    gloop.gdrag = carrying() ? 0 : 1;
    gloop.gdrag_x = mouse_x();
    gloop.gdrag_y = mouse_y();
    gloop.gdragged = 0;
}

static void drag_move() {
    int32_t dx = mouse_x() - gloop.gdrag_x, dy = mouse_y() - gloop.gdrag_y;
    if (gloop.gdrag != 0 && dx * dx + dy * dy > DRAG_PX * DRAG_PX) gloop.gdragged = 1;
}

static void drag_release() {
    if (gloop.gdrag != 0 && gloop.gdragged != 0 && carrying()) gloop.gleft_click = 1;
    gloop.gdrag = 0;
}

// ---- events -------------------------------------------------------------------------

// A button press only leaves a pending click for the next pass; a Control-click counts
// as a right click, which only the table and the box screen take.
static void handle_event(const Event& ev) {
    if (ev.kind == EV_KEY_DOWN || ev.kind == EV_MOUSE_DOWN || ev.kind == EV_MOUSE_UP || ev.kind == EV_MOUSE_MOVE) note_activity();
    switch (ev.kind) {
    case EV_QUIT:
        quit_game();
    case EV_KEY_DOWN:
        key_command(ev.data);
        break;
    case EV_KEY_UP:
        if (ev.data == KEY_LCONTROL || ev.data == KEY_RCONTROL) gloop.gcontrol = 0;
        break;
    case EV_MOUSE_DOWN:
        gloop.gmessage = "";
        gloop.gstart_message = 0;
        // A Control release that another wait took (an error message, the help zoom)
        // never came here: the platform still knows the key is up.
        if (gloop.gcontrol != 0 && !control_held()) gloop.gcontrol = 0;
        if (ev.data == 2 || (ev.data == 1 && gloop.gcontrol != 0)) {
            if (gloop.gstate == "jigsaw" || gloop.gstate == "box") gloop.gright_click = 1;
        } else if (ev.data == 1) {
            gloop.gleft_click = 1;
            drag_press();
        }
        break;
    case EV_MOUSE_MOVE:
        drag_move();
        break;
    case EV_MOUSE_UP:
        if (ev.data == 1) drag_release();
        break;
    case EV_DROP:
        photo_given(ev.text);
        break;
    default:
        break;   // a tick, a move or a key's auto-repeat only causes the next pass
    }
}

// ---- the loop -----------------------------------------------------------------------

static void one_pass() {
    loop_state before = gloop;
    int32_t presented_before = frames_presented();
    uint32_t reads_before = pointer_reads();
    std::string state_of_pass = gloop.gstate;
    photo_pass();                         // a picture given, a cut finished
    state_step();                         // the state draws its screen, acts on a click
    draw_overlays();                      // message, pop-up, pointer
    present();
    bool frame_reads_pointer = pointer_reads() != reads_before;
    first_frame(state_of_pass);
    gloop.g_mx = mouse_x();               // the pointer every screen reads this pass
    gloop.g_my = mouse_y();
    unclaimed_click();                    // help closes, or auto help opens
    completion();                         // the finished puzzle's replay
    if (gloop.gpass_hook != nullptr) gloop.gpass_hook();   // the soak's checks
    hold_ticks(!pass_would_change(before, presented_before));   // sleep if nothing can happen
    for (;;) {
        Event ev = wait_event();          // exactly one event
        handle_event(ev);
        screen_left();                    // the start run ended, the carried piece put down
        follow_pointer();                 // the carried preview and piece, the pop-up's click
        if (gtable.gmov > 0) drop_read_ahead();   // the player plays the puzzle on the table
        if (terminate_pending()) quit_game();
        if (!ticks_held() || frame_reads_pointer || ev.kind != EV_MOUSE_MOVE || something_live()) break;
        // A pointer move over a still screen (the ticks held) whose frame does not show
        // the pointer: the pass it causes would draw the frame on screen again and change
        // nothing but the pointer's sample, so only the sample is taken.
        gloop.g_mx = mouse_x();
        gloop.g_my = mouse_y();
    }
}

// The ticks are let go on the way out, so whatever waits next gets them.
void main_loop() {
    try {
        for (;;) one_pass();
    } catch (...) {
        hold_ticks(false);
        throw;
    }
}

// ---- sleeping -----------------------------------------------------------------------
// A pass that no event caused (a tick) acts on what is live: these run one step per pass
// or follow the pointer, so while any of them is there the ticks keep coming.
static bool (*const LIVE[])() = {
    [] { return gloop.gstate == "title"; },                          // the first pass starts the show
    [] { return gloop.gstate == "anim"; },                           // a fly-together, its pause included
    [] { return gloop.gstate == "unrotate"; },                       // one loose piece upright a tick
    [] { return gtable.gmov > 0; },                                  // a carried piece
    [] { return gpuzzle.gpic_carrying != 0; },                       // the carried preview
    [] { return gloop.gleft_click != 0 || gloop.gright_click != 0; },   // a click not yet taken
};

static bool something_live() {
    for (bool (*live)() : LIVE)
        if (live()) return true;
    return false;
}

// Whether a pass without an event could still change what is on screen or in the game.
// Besides what is live, it could when this pass changed the loop's own state after its
// frame (help opened by a click) or drew a frame unlike the one before: only a pass that
// found everything as the last one left it, and drew nothing new, lets the loop sleep.
// The pointer's sample alone is no change: with nothing live only a click or a carried
// piece or preview reads it, and none of them is there, so a pointer moving over a still
// screen brings no tick after it.
static bool pass_would_change(const loop_state& before, int32_t presented_before) {
    if (something_live()) return true;
    loop_state was = before;
    was.g_mx = gloop.g_mx;
    was.g_my = gloop.g_my;
    return !(gloop == was) || frames_presented() != presented_before;
}

// ---- the first-frame hook ------------------------------------------------------------

// The first frame presented by the state "anim" calls the hook once, if one is set.
static void first_frame(const std::string& state_of_pass) {
    if (gloop.gfirst_frame_done || state_of_pass != "anim") return;
    gloop.gfirst_frame_done = true;
    if (gloop.gfirst_frame_hook != nullptr) gloop.gfirst_frame_hook();
}
