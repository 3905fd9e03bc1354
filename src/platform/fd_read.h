// SPDX-License-Identifier: GPL-3.0-or-later
// fd_read.h — reading an open file into a buffer, for the platform's whole-file readers.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads up to n bytes from fd into buf, through interrupted calls; stops at the end of the
// file or an error. Gives the number of bytes read.
size_t read_up_to(int fd, uint8_t* buf, size_t n);
