// SPDX-License-Identifier: GPL-3.0-or-later
// The jobs' own lines that belong to no one format.
#pragma once

#include "ShownNames.h"

#include <string>

namespace jobtext {
inline constexpr const char* kWrongType = "Wrong type of file";
inline constexpr const char* kCouldNotFind = "Could not find file: ";  // followed by the path in double quotes

// The line for a file the job needs and cannot find: an archive, a RAR
// volume, a part of a split ZIP archive.
inline std::string CouldNotFindLine(const std::string& path)
{
    return kCouldNotFind + ("\"" + entrynames::ShownName(path) + "\"");
}
}  // namespace jobtext
