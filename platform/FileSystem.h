// SPDX-License-Identifier: GPL-3.0-or-later
// File-system services the jobs need, in the form the jobs use them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The process's current directory ("" if it cannot be read).
std::string CurrentDirectory();

// Creates every missing folder named before the path's last "/". True when
// that folder exists afterwards.
bool MakeSureDirectoryPathExists(const std::string& path);

enum class ItemKind {
    File,          // a regular file, or a link to one
    Folder,        // a real folder (links to folders are not folders here)
    LinkToFolder,  // not entered: no cycles, no duplicate trees
    Dangling,      // a link whose target is missing
    Other,         // devices, sockets, pipes
};

struct DirItem {
    std::string name;
    std::string fullPath;
    ItemKind kind = ItemKind::Other;
    std::uint64_t size = 0;  // of the file, or of a link's target file
};

// A folder's items without "." and "..", sorted by name without regard to
// case, as the file systems this program's users know list them.
std::vector<DirItem> ListFolderSorted(const std::string& folder);

// What a path is, judged like a listed item.
bool DescribePath(const std::string& path, DirItem& item);

// Case-insensitive comparison of names (ASCII letters folded), ties broken bytewise.
bool NameLessNoCase(const std::string& a, const std::string& b);

// Free bytes for an unprivileged user on the file system holding path; -1 if unknown.
std::int64_t FreeSpace(const std::string& path);

}  // namespace platform
