// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBoxText.h"

ErrorBoxText ErrorBoxTextFor(const std::vector<std::string>& lines)
{
    ErrorBoxText box;
    for (std::size_t i = 0; i < lines.size() && i < kErrorBoxLines; ++i)
        box.shown += lines[i] + "\r\n";
    if (lines.size() > kErrorBoxLines) {
        box.shown += "\u2026 and " + std::to_string(lines.size() - kErrorBoxLines) + " more\r\n";
        for (const auto& line : lines)
            box.details += line + "\r\n";
    }
    return box;
}
