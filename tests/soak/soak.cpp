// SPDX-License-Identifier: GPL-3.0-or-later
// soak.cpp — the soak: the real main loop, driven through the scripted event source by a
// long run of random player events, on a 300-piece puzzle, with the software renderer and
// no display. After every pass of the loop the table's invariants are checked
// (tests/table_invariants.h); the first fault stops the soak with the seed and the event
// number that reproduce it.
//
//   velmora_soak [EVENTS] [SEED]        (or SOAK_EVENTS and SOAK_SEED in the environment)
//
// The events: pointer moves (anywhere, onto a piece, onto a box-screen entry, or to drop
// the carried piece beside a neighbour), left and right clicks, Control-clicks, timer
// ticks and every command key, which brings in the box screen, the browsers, saves and
// loads, help, the preferences and both screen sizes. The game's data folder is copied
// into a temporary folder, which is HOME too, so the soak's saves and deletions touch no
// real file. A puzzle folder the player deleted with K is put back, so that the soak goes
// on with its 300 pieces.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <string>

#include "../table_invariants.h"
#include "anim/state.h"
#include "app/loop.h"
#include "app/reset_all.h"
#include "app/startup.h"
#include "browser/browser.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "shell/state.h"

#ifndef VELMORA_BINARY_DIR
#define VELMORA_BINARY_DIR "."
#endif

namespace {

const char* const BIG_PUZZLE = "0135fig_bowl_300";

struct soak_run {
    uint64_t events = 0;          // events the soak wants to run
    uint32_t seed = 0;
    std::mt19937_64 rng;          // the soak's own choices; the game's generator is seeded apart
    uint64_t pushed = 0;          // events put in the script
    uint64_t passes = 0;          // passes of the main loop checked
    uint64_t ends = 0;            // times the program ended (Escape at the exit question) and was run again
    uint64_t saves = 0, puts_back = 0;
    uint64_t returns = 0;         // times the 300-piece puzzle was started again
    uint64_t on_big = 0, joins = 0;   // passes on the 300-piece puzzle; drops that joined
    uint64_t in_flight = 0;       // passes whose groups were not compared (pieces in flight)
    std::map<std::string, uint64_t> states;   // passes in each game state
    std::string data;             // the soak's copy of the data folder, ending in "/"
    std::string source;           // the game's data folder it is copied from
};
soak_run g_run;

int32_t pick(int32_t lo, int32_t hi) { return (int32_t)std::uniform_int_distribution<int32_t>(lo, hi)(g_run.rng); }

// A clock that moves one millisecond each reading, so the fly-together takes the same
// passes on any machine.
uint32_t stepping_clock() {
    static uint32_t t = 0;
    return t += 1;
}

// Every key the game has a command for, and one it has none for.
const int32_t KEYS[] = {
    KEY_ESCAPE, 'D', 'F', 'H', 'K', 'L', 'N', 'Q', 'S', 'W', 'X', 'Y', KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN,
    KEY_F1, KEY_F2, '0', '1', '2', '3', '4', '5', '7', 'A', 'B', 'C', 'E', 'G', 'I', 'J', 'M', 'O', 'P', 'R',
    'T', 'U', 'V', 'Z', KEY_EQUALS, KEY_OTHER,
};
// Keys the player presses more often than the rest: save, the load question and its yes,
// the box screen, the screen size and the rotation-free moves around the table.
const int32_t OFTEN[] = {'S', KEY_EQUALS, 'Y', 'B', 'J', 'F', '7'};

Event move_to(int32_t x, int32_t y) { return Event{EV_MOUSE_MOVE, 0, x, y}; }

// A point worth moving to: anywhere on the screen, a piece, an entry of the box screen's
// lists, or where the carried piece would lie beside one of its neighbours.
Event random_move() {
    int32_t w = std::max(display_width(), 1), h = std::max(display_height(), 1);
    int32_t kind = pick(0, 9);
    int32_t tot = gpuzzle.gtot;
    if (kind <= 2 && tot > 0) {
        const piece_type& p = gpuzzle.gpiece[pick(1, tot)];
        return move_to(p.x + pick(-8, 8), p.y + pick(-8, 8));
    }
    if (kind == 3 && gboxes.gord_pce_n > 0) {
        const pce_type& e = gboxes.gord_pce[pick(1, gboxes.gord_pce_n)];
        return move_to(e.x + pick(-5, 5), e.y + pick(-5, 5));
    }
    if (kind == 4) {
        int32_t k = pick(1, NUM_BOXES);
        if (gboxes.gbox_pce_n[k] > 0) {
            const pce_type& e = gboxes.gbox_pce[k][pick(1, gboxes.gbox_pce_n[k])];
            return move_to(e.x + pick(-5, 5), e.y + pick(-5, 5));
        }
    }
    if (kind <= 6 && gtable.gmov > 0 && gtable.gmov <= tot) {
        const piece_type& c = gpuzzle.gpiece[gtable.gmov];
        int32_t nb = std::array<int32_t, 4>{c.n, c.e, c.w, c.s}[(size_t)pick(0, 3)];
        if (nb > 0 && nb <= tot) {
            const piece_type& q = gpuzzle.gpiece[nb];
            int32_t dx, dy;
            solved_offset(gtable.gmov, nb, q.a, &dx, &dy);
            return move_to(q.x + dx + gtable.gmdx + pick(-6, 6), q.y + dy + gtable.gmdy + pick(-6, 6));
        }
    }
    return move_to(pick(-20, w + 20), pick(-20, h + 20));
}

Event g_last;   // the event put in the script last: the loop handles it after this pass

// SOAK_TRACE=1 prints, every pass, the event the loop handles next and the state it
// meets, for reading a replay.
void trace() {
    static const bool on = std::getenv("SOAK_TRACE") != nullptr;
    if (!on) return;
    std::printf("event %llu: kind %d data %d at (%d, %d), in state \"%s\" pop-up \"%s\", carried %d\n",
                (unsigned long long)g_run.pushed, (int)g_last.kind, g_last.data, g_last.x, g_last.y,
                gloop.gstate.c_str(), gloop.gpop.c_str(), gtable.gmov);
}

void push(const Event& ev) {
    g_run.pushed++;
    g_last = ev;
    script_push(ev);
}

// A player joining pieces, over several passes: take a piece, turn what was taken to
// match one of its neighbours, carry it beside that neighbour and drop it there. Each
// step looks at the table as it is then. 0 = not joining.
int32_t g_join_step = 0;
int32_t g_join_nb = 0;

// The loop handles an event one pass after it is put in the script, and a click acts in
// the pass after that: a tick between two steps lets each see what the last one did.
bool g_join_settle = false;

bool join_step() {
    int32_t tot = gpuzzle.gtot, m = gtable.gmov;
    if (g_join_settle) {
        g_join_settle = false;
        push(Event{EV_TIMER, 0, 0, 0});
        return true;
    }
    g_join_settle = true;
    switch (g_join_step) {
    case 1: {
        const piece_type& c = gpuzzle.gpiece[pick(1, tot)];
        g_join_step = 2;
        push(move_to(c.x, c.y));
        return true;
    }
    case 2:
        g_join_step = 3;
        push(Event{EV_MOUSE_DOWN, 1, 0, 0});
        return true;
    case 3: {
        const piece_type& c = gpuzzle.gpiece[m];
        g_join_nb = m > 0 ? std::array<int32_t, 4>{c.n, c.e, c.w, c.s}[(size_t)pick(0, 3)] : 0;
        g_join_step = g_join_nb > 0 ? 4 : 0;
        return join_step();
    }
    case 4:
        if (m <= 0 || gloop.gstate != "jigsaw") break;
        if (gpuzzle.gpiece[m].a != gpuzzle.gpiece[g_join_nb].a) {
            push(Event{EV_MOUSE_DOWN, 2, 0, 0});
            return true;
        }
        {
            const piece_type& q = gpuzzle.gpiece[g_join_nb];
            int32_t dx, dy;
            solved_offset(m, g_join_nb, q.a, &dx, &dy);
            g_join_step = 5;
            push(move_to(q.x + dx + gtable.gmdx + pick(-4, 4), q.y + dy + gtable.gmdy + pick(-4, 4)));
            return true;
        }
    case 5:
        g_join_step = 0;
        push(Event{EV_MOUSE_DOWN, 1, 0, 0});
        return true;
    default:
        break;
    }
    g_join_step = 0;
    g_join_settle = false;
    return false;
}

// The screens that are not the table or the box screen are left now and then, as a
// player does, so that most passes are spent playing.
bool leave_other_screen() {
    const std::string& st = gloop.gstate;
    if (st == "jigsaw" || st == "box" || st == "anim" || st == "unrotate" || pick(0, 99) >= 15) return false;
    push(Event{EV_KEY_DOWN, st == "help" ? KEY_F1 : KEY_ESCAPE, 0, 0});
    return true;
}

// The next event a restless player might cause.
void push_random_event() {
    if (g_join_step > 0 && join_step()) return;
    if (leave_other_screen()) return;
    int32_t roll = pick(0, 99);
    if (roll < 8 && gloop.gstate == "jigsaw" && gpuzzle.gtot > 1) {
        g_join_step = 1;
        if (join_step()) return;
    }
    if (roll < 30) {
        push(random_move());
    } else if (roll < 48) {
        push(Event{EV_MOUSE_DOWN, 1, 0, 0});
    } else if (roll < 56) {
        push(Event{EV_MOUSE_DOWN, 2, 0, 0});
    } else if (roll < 58) {
        push(Event{EV_KEY_DOWN, pick(0, 1) ? KEY_LCONTROL : KEY_RCONTROL, 0, 0});
    } else if (roll < 60) {
        push(Event{EV_KEY_UP, pick(0, 1) ? KEY_LCONTROL : KEY_RCONTROL, 0, 0});
    } else if (roll < 76) {
        push(Event{EV_TIMER, 0, 0, 0});
    } else if (roll < 82) {
        int32_t k = OFTEN[(size_t)pick(0, (int32_t)std::size(OFTEN) - 1)];
        if (k == 'S') g_run.saves++;
        push(Event{EV_KEY_DOWN, k, 0, 0});
    } else {
        int32_t k = KEYS[(size_t)pick(0, (int32_t)std::size(KEYS) - 1)];
        if (k == 'S') g_run.saves++;
        push(Event{pick(0, 9) == 0 ? EV_KEY_REPEAT : EV_KEY_DOWN, k, 0, 0});
    }
}

[[noreturn]] void fail(const std::string& fault) {
    std::printf("soak: FAULT after event %llu (pass %llu, state \"%s\", puzzle %s): %s\n",
                (unsigned long long)(g_run.pushed - 1), (unsigned long long)g_run.passes, gloop.gstate.c_str(),
                gpuzzle.gname.c_str(), fault.c_str());
    std::printf("soak: replay with SOAK_SEED=%u SOAK_EVENTS=%llu\n", g_run.seed, (unsigned long long)g_run.pushed);
    std::fflush(stdout);
    std::_Exit(1);
}

// The fly-together moves every piece on its own, so groups lie apart while it runs, also
// under help opened over it, and after a global key (L, N, K, I, ...) left it in flight:
// the pieces stay where the flight stopped until each group is next moved.
bool pieces_at_rest() {
    bool in_flight = ganim.ganim_state == 2 || ganim.ganim_state == 3;
    return gloop.gstate != "anim" && !(gloop.gstate == "help" && gloop.gstate1 == "anim") && !in_flight;
}

// The border command J moves border pieces out of their groups, which stay so until the
// player next moves them, also through a save and a load. It runs on the key J, or on a
// click on its entry of the help page; from the first time either is handled, the border
// members' places within their groups are no longer compared.
bool g_border_moved = false;
bool g_just_handled = false;   // the event handled after the last pass could run J

// Run every pass before the checks: what the loop handled since the last pass shows now.
void follow_just() {
    g_border_moved = g_border_moved || g_just_handled;
    bool key_j = (g_last.kind == EV_KEY_DOWN || g_last.kind == EV_KEY_REPEAT) && g_last.data == 'J';
    bool help_click = g_last.kind == EV_MOUSE_DOWN && g_last.data == 1 && gloop.gstate == "help";
    g_just_handled = key_j || help_click;
}

// A quick pick, the first puzzle without a saved game or a deletion may start the title
// puzzle instead; after a while on it the player starts the 300-piece puzzle again, as
// the browser does, so that most of the soak is spent on it.
void back_to_the_big_puzzle() {
    static uint64_t other_since = 0;
    if (gpuzzle.gname == BIG_PUZZLE) other_since = g_run.passes;
    if (g_run.passes - other_since < 200 || gloop.gstate != "jigsaw" || gtable.gmov != 0) return;
    new_fetch(BIG_PUZZLE);
    g_run.returns++;
    other_since = g_run.passes;
}

// Run by the loop every pass, before it waits for its event: the checks, then one more
// event, so that one always waits in the script beyond the one the loop takes next.
void each_pass() {
    static int32_t last_gp_curr = 0;
    g_run.passes++;
    g_run.on_big += gpuzzle.gname == BIG_PUZZLE;
    g_run.states[gloop.gstate]++;
    if (gpuzzle.gp_curr > last_gp_curr) g_run.joins += (uint64_t)(gpuzzle.gp_curr - last_gp_curr);
    last_gp_curr = gpuzzle.gp_curr;
    follow_just();
    g_run.in_flight += !pieces_at_rest();
    std::string fault = table_fault(pieces_at_rest(), g_border_moved);
    if (!fault.empty()) fail(fault);
    if (!file_readable(g_run.data + "jigsaws/" + BIG_PUZZLE + "/pieces.txt")) {
        copy_tree(g_run.source + "jigsaws/" + BIG_PUZZLE, g_run.data + "jigsaws/" + BIG_PUZZLE);
        g_run.puts_back++;
    }
    back_to_the_big_puzzle();
    trace();
    if (g_run.pushed < g_run.events) push_random_event();
}

uint64_t env_number(const char* name, const char* arg, uint64_t fallback) {
    const char* s = arg ? arg : std::getenv(name);
    if (!s || !*s) return fallback;
    return std::strtoull(s, nullptr, 10);
}

// The soak's own data folder: the game's fonts, pictures, sounds, the title puzzle and the
// 300-piece puzzle.
bool copy_data(const std::string& tmp) {
    g_run.data = tmp + "/data/";
    bool ok = create_dir(g_run.data) && create_dir(g_run.data + "jigsaws");
    for (const char* d : {"fonts", "images", "sounds"}) ok = ok && copy_tree(g_run.source + d, g_run.data + d);
    for (const char* j : {"0000quill", BIG_PUZZLE})
        ok = ok && copy_tree(g_run.source + "jigsaws/" + j, g_run.data + "jigsaws/" + j);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    g_run.events = env_number("SOAK_EVENTS", argc > 1 ? argv[1] : nullptr, 100000);
    g_run.seed = (uint32_t)env_number("SOAK_SEED", argc > 2 ? argv[2] : nullptr, (uint64_t)entropy_seed());
    g_run.rng.seed(g_run.seed);
    const char* source = std::getenv("SOAK_DATA");
    g_run.source = source ? std::string(source) + "/" : VELMORA_BINARY_DIR "/velmora.app/Contents/Resources/data/";

    char tmp_name[] = "/tmp/velmora_soak_XXXXXX";
    std::string tmp = mkdtemp(tmp_name) ? tmp_name : "";
    if (tmp.empty() || !copy_data(tmp)) {
        std::printf("soak: cannot copy the data folder %s into a temporary folder\n", g_run.source.c_str());
        return 2;
    }
    create_dir(tmp + "/home");
    setenv("HOME", (tmp + "/home").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::printf("soak: seed %u, %llu events, data copied to %s\n", g_run.seed, (unsigned long long)g_run.events,
                tmp.c_str());
    std::fflush(stdout);

    // The start-up sequence as the program runs it, then the 300-piece puzzle started as
    // the browser starts it.
    reset_all_globals();
    gfx_set_backend(BACKEND_SOFTWARE);
    open_display(800, 600, 0, 60);
    script_events({});
    gshell.gdata = g_run.data;
    gshell.gshared_root = tmp + "/Shared";
    startup();
    stop_timer();
    seed_rnd(g_run.seed);
    ganim.ganim_clock = stepping_clock;
    // The title's fly-together is over, and the player has chosen the 300-piece puzzle
    // in the browser.
    gloop.gstate = "jigsaw";
    gloop.gstart = 0;
    gloop.gmouse_visible = 1;
    new_fetch(BIG_PUZZLE);
    if (gpuzzle.gtot != 300) {
        std::printf("soak: %s did not load as 300 pieces\n", BIG_PUZZLE);
        return 2;
    }
    gloop.gpass_hook = each_pass;

    auto t0 = std::chrono::steady_clock::now();
    while (g_run.pushed < g_run.events) {
        // One event waits beyond the next; the program may have ended with it unread.
        if (script_pending() == 0) push_random_event();
        try {
            main_loop();
        } catch (const ProgramEnd&) {
            g_run.ends++;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    follow_just();
    std::string fault = table_fault(pieces_at_rest(), g_border_moved);
    if (!fault.empty()) fail(fault);

    std::printf("soak: %llu events run, %llu passes checked, no fault (%.0f s; the program ended %llu times "
                "and was run again; %llu saves; the 300-piece puzzle put back %llu times and started again %llu times)\n",
                (unsigned long long)(g_run.pushed - script_pending()), (unsigned long long)g_run.passes, seconds,
                (unsigned long long)g_run.ends, (unsigned long long)g_run.saves, (unsigned long long)g_run.puts_back,
                (unsigned long long)g_run.returns);
    std::printf("soak: %llu passes on the 300-piece puzzle, %llu joins, %llu passes with pieces in flight "
                "(groups not compared); passes by state:",
                (unsigned long long)g_run.on_big, (unsigned long long)g_run.joins, (unsigned long long)g_run.in_flight);
    for (const auto& [state, n] : g_run.states) std::printf(" %s %llu", state.c_str(), (unsigned long long)n);
    std::printf("\n");
    std::fflush(stdout);
    // Everything the records own is given back, so that the leak check at exit reports
    // only what the game lost on the way.
    reset_all_globals();
    script_end();
    delete_tree(tmp);
    return 0;
}
