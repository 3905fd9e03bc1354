// browser/reset.h — the clean-up that precedes every start of a puzzle.
#pragma once

void reset();
