// SPDX-License-Identifier: GPL-3.0-or-later
// shell/error.h — error_exit, the one way a failure is shown: every reader of files and
// folders calls it and then carries on with its next step.
#pragma once
#include <string>

void error_exit(const std::string& message);   // show a failure, wait for a key, return
