// SPDX-License-Identifier: GPL-3.0-or-later
#include "FreeSpaceCheck.h"

#include "FileSystem.h"

std::string FreeSpaceShortfallLine(std::int64_t bytes, const std::string& folder)
{
    const std::int64_t freeSpace = platform::FreeSpace(folder);
    if (freeSpace >= 0 && bytes > freeSpace)
        return "Not enough free disk space to unpack this archive";
    return {};
}
