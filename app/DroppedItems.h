// SPDX-License-Identifier: GPL-3.0-or-later
// Which job a path given without a button gets (dropped on the main window
// or named on the command line), and the local paths a drop carries.
#pragma once

#include <string>
#include <vector>

class QMimeData;

struct JobChoice {
    int createZip = 0;     // 1 = pack the path into a ZIP, 0 = unpack it
    int sourceIsFile = 0;  // for packing: 1 = one file, 0 = a folder tree
};

// A ZIP or RAR file (by its extension, in any case) is unpacked; a folder is
// packed as a tree; any other file is packed alone.
JobChoice ChooseJobFor(const std::string& path);

// A folder (or a link to one) is packed as a tree, anything else as one file.
JobChoice PackJobFor(const std::string& path);

// The local files and folders a drag carries, in its order, as 8-bit paths;
// other addresses (web pages, remote files) are left out.
std::vector<std::string> LocalPathsOf(const QMimeData* data);
