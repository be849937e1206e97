// SPDX-License-Identifier: GPL-3.0-or-later
// The folder an archive is unpacked into. It is always a new folder, made by
// the job itself, so nothing the user already had can be replaced, deleted or
// written through.
#pragma once

#include "DestinationFolder.h"

#include <sys/types.h>

#include <string>
#include <vector>

struct MadeFolder {
    std::string archivePath;  // the archive it was made for
    std::string path;  // without a trailing "/"
    dev_t device = 0;
    ino_t inode = 0;

    bool IsSet() const { return !path.empty(); }
};

// Makes firstName, or the first free of "firstName (2)", "firstName (3)", ...,
// with one mkdir each and no check before it. On success fd holds the folder,
// opened without following links, and made describes it; otherwise error is
// why no folder could be made.
bool MakeNewFolder(const std::string& firstName, MadeFolder& made, UniqueFd& fd, int& error);

// Opens a folder made earlier, only while it is still that folder (not a link, same inode).
UniqueFd ReopenMadeFolder(const MadeFolder& made);

// The names in a folder, "." and ".." left out; false when it cannot be read.
bool ListNamesIn(int folderFd, std::vector<std::string>& names);

// Removes a folder made earlier when it is still that folder and holds
// nothing but (empty) folders, which go with it.
void RemoveMadeFolderIfEmpty(const MadeFolder& made);
