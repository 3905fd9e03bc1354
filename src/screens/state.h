// SPDX-License-Identifier: GPL-3.0-or-later
// screens/state.h — the state of the help pages, the pop-up and the preferences screen.
#pragma once
#include <cstdint>

#include <string>

struct Image;
struct PixelMap;
struct photo_job;

struct screens_state {
    // The preferences screen's working copies of the five settings that take effect only
    // at Accept. gauto_helpk (the shell's record) is the sixth and says whether they are loaded.
    int32_t gfull_screenk = 0;     // row 2: start at 1024x768
    int32_t gsoundk = 0;           // row 3: sound and music
    int32_t gwindowk = 0;          // row 4: start in a window
    int32_t ghelp_popupk = 0;      // row 5: the start hint
    // The preferences screen's images, loaded together the first time it is drawn
    // (gprefer decides whether they are); owned, freed by screens_reset.
    Image* gprefer = nullptr;      // the panel with the labels of the rows and buttons
    Image* gyes = nullptr;         // lit yes button
    Image* gno = nullptr;          // lit no button
    Image* gyes_grey = nullptr;    // unlit yes button
    Image* gno_grey = nullptr;     // unlit no button
    int32_t ghelp_tried[5] = {};   // page i was looked for in the data folder (help pages load once)

    // A picture the player gave the game to cut (screens/photo.h). gpop is "P" while its
    // question or its cut is shown. Written by photo.cpp only.
    std::string gphoto_wait;       // given during an animation: opened once the animation is over
    std::string gphoto;            // the picture asked about, its path; "" = none
    std::string gphoto_name;       // the puzzle it becomes: its folder's name and its title
    std::string gphoto_title;
    int32_t gphoto_counts[4] = {}; // the piece counts offered, the picture large enough for each
    int32_t gphoto_n = 0;          // how many are offered
    int32_t gphoto_chosen = 0;     // the count being cut, 0 while the question is open
    PixelMap* gphoto_px = nullptr; // the picture, kept for the cut; owned
    Image* gphoto_img = nullptr;   // the picture small, as the puzzle shows it; owned
    photo_job* gphoto_job = nullptr;   // the cut running beside the loop; owned, joined by photo_stop

    // Field by field; the reset test holds a record against a freshly constructed one.
    bool operator==(const screens_state&) const = default;
};
extern screens_state gscreens;

// Frees the preferences images and puts every field back to its start value.
void screens_reset();
