// SPDX-License-Identifier: GPL-3.0-or-later
// reset.h — the whole platform back to its start: for tests, which so begin where the
// program begins whatever an earlier test opened, scripted, held or seeded.
#pragma once

// Ends the script and the timer, empties the queue, closes the display, destroys the
// windows and the OpenGL context, closes the audio device, frees the built-in font, and
// puts every platform record back to its start values. Images, fonts and sounds the
// caller still holds stay valid. SDL's video, once started, stays up.
void platform_reset();
