// SPDX-License-Identifier: GPL-3.0-or-later
// measures.h — how a picture will play as a jigsaw, measured from its pixels.
//
// A puzzle is hard to enjoy when its picture is dark, grey, without contrast, or flat
// in large parts (a sky, a smooth gradient): its pieces all look alike. The data folder
// builder measures every picture of the collection, prints the figures and refuses the
// ones that fall short. The measures are taken on the middle 4:3 part of the picture (the
// part a puzzle shows) scaled to 320×240, so they do not depend on the picture's size.
#pragma once
#include <string>

struct PixelMap;

struct PictureMeasures {
    double luminance = 0;   // mean luma, 0..255
    double contrast = 0;    // standard deviation of luma
    double colour = 0;      // colourfulness (Hasler and Süsstrunk): 0 grey, 30+ clearly coloured
    double detail = 0;      // mean luma gradient, per pixel
    double busy = 0;        // share of the 8 × 6 tiles with detail of their own, 0..1
};

PictureMeasures measure_picture(const PixelMap* pm);

// Why a picture is not fit for a puzzle ("too dark: ..."), or "" when it is.
std::string picture_verdict(const PictureMeasures& m);

// One line of figures, for the builder's output.
std::string measures_text(const PictureMeasures& m);
