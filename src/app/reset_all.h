// SPDX-License-Identifier: GPL-3.0-or-later
// app/reset_all.h — every record of the game back to its start values, subsystem by
// subsystem. Above every subsystem, since it calls each one's reset.
#pragma once

void reset_all_globals();
