// SPDX-License-Identifier: GPL-3.0-or-later
// screens/help.h — the help pages: a picture of each screen's commands, drawn centred
// over that screen, whose entries run their commands when clicked.
//
// Help is the state "help"; gstate1 holds the screen it was opened from and picks the
// page. Five screens have one: "jigsaw", "box", "load1", "new1", "delete1". The pages are
// loaded into ghelp (app/app.h) the first time each is drawn.
#pragma once
#include <cstdint>

struct Image;

void help();                       // the state "help", once per pass: draw, then a click on an entry
// The page of gstate1, or -1 for a state without one.
int32_t help_page_index();
// The entry of page i under the pointer, from 1; 0 for none, or while a pop-up is shown.
int32_t help_entry_at(int32_t i);
// The letter of entry k of page i (as printed on the page), 0 for none.
char help_letter(int32_t i, int32_t k);
// A left click that help left pending, in the loop: help closes and, when the click
// missed the page, the table or the box screen underneath acts on it in the same pass.
void help_leave_click();
