// SPDX-License-Identifier: GPL-3.0-or-later
// icons.h — the desktop icons of the game, drawn by the data builder from the game's own
// art: the piece of the title puzzle with the most knobs out, on a transparent square
// with a soft shadow.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PixelMap;

// The sizes a desktop looks for in the hicolor theme.
inline const std::vector<int32_t> ICON_SIZES = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon at size x size from one piece image (straight alpha). nullptr for no piece.
PixelMap* draw_icon(const PixelMap* piece, int32_t size);

// Writes icons_dir/velmora-N.png for every size from the title puzzle in data_dir (the
// data folder). Files are only rewritten when their bytes change. False, with the reason
// in *error, when the title puzzle cannot be read or a file cannot be written.
bool write_icons(const std::string& data_dir, const std::string& icons_dir, std::string* error);

// The data builder's step: the icons into the folder "icons" beside the data folder
// (velmora.app/Contents/Resources/icons), with a line on standard output, or the reason on
// standard error and false.
bool build_icons(const std::string& data_dir);
