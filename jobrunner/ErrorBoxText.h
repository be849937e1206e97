// SPDX-License-Identifier: GPL-3.0-or-later
// What the error box shows of a job's error lines: few enough to keep the box
// on the screen, with the whole list behind its details button.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kErrorBoxLines = 20;

struct ErrorBoxText {
    std::string shown;  // each line followed by "\r\n"; past kErrorBoxLines, a count of the rest
    std::string details;  // every line, joined the same way; empty when all are shown
};

ErrorBoxText ErrorBoxTextFor(const std::vector<std::string>& lines);
