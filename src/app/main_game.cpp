// The game's entry point.
#include "app/startup.h"
#include "platform/input.h"

int main(int argc, char** argv) {
    try {
        run_game(argc > 0 ? argv[0] : "velmora");
    } catch (const ProgramEnd&) {
    }
    return 0;
}
