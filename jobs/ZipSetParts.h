// SPDX-License-Identifier: GPL-3.0-or-later
// Which files hold a ZIP archive that may be split: from any part's path and
// the names beside it, the set's parts in order, or the one that is missing.
#pragma once

#include <string>
#include <vector>

#include "ZipReader.h"

struct ZipSetParts {
    std::vector<std::string> parts;  // in reading order; the path alone for a plain archive
    ZipPartLayout layout = ZipPartLayout::Pieces;
    bool isSet = false;  // named as a set (even one of a single part)
    std::string missing;  // the path of a part that is not there; parts is empty then
};

// folderNames: one listing of the path's folder. "NAME.zNN" and a "NAME.zip"
// with such names beside it are a spanned set (NAME.z01 ... NAME.zip); pieces
// "NAME.zip.001" up run to the first gap, and a later piece past that gap
// makes the gap the missing part.
ZipSetParts FindZipSetParts(const std::string& path, const std::vector<std::string>& folderNames);

// For a spanned set refused as damaged: the path of the numbered disk that
// the last disk's end record says should come next, when the folder lacks it
// (NAME.z01 and NAME.z02 present, NAME.zip saying it is disk 3: NAME.z03);
// "" otherwise.
std::string MissingLastDisk(const ZipSetParts& set);
