// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBoxText.h"

#include <cstdio>

ErrorBoxText ErrorBoxTextFor(const std::vector<std::string>& lines)
{
    ErrorBoxText box;
    for (std::size_t i = 0; i < lines.size() && i < kErrorBoxLines; ++i)
        box.shown += lines[i] + "\r\n";
    if (lines.size() > kErrorBoxLines) {
        // One format string, kept whole in the program: pieces of a split
        // literal read as misspelt words to the package checker.
        char more[64];
        std::snprintf(more, sizeof more, "\u2026 and %zu more\r\n", lines.size() - kErrorBoxLines);
        box.shown += more;
        for (const auto& line : lines)
            box.details += line + "\r\n";
    }
    return box;
}
