// SPDX-License-Identifier: GPL-3.0-or-later
// File-system services the jobs need, in the form the jobs use them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The process's current directory ("" if it cannot be read).
std::string CurrentDirectory();

enum class ItemKind {
    File,  // a regular file, or a link to one
    Folder,  // a real folder (links to folders are not folders here)
    LinkToFolder,  // not entered: no cycles, no duplicate trees
    Dangling,  // a link whose target is missing
    Other,  // devices, sockets, pipes
};

struct DirItem {
    std::string name;
    std::string fullPath;
    ItemKind kind = ItemKind::Other;
    std::uint64_t size = 0;  // of the file, or of a link's target file
    // Which file it is (of a link: its target), to tell one file reached by two names.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool throughLink = false;  // the name is a symbolic link (kind says to what)
};

// A folder's items without "." and "..", sorted by name without regard to
// case, as the file systems this program's users know list them.
std::vector<DirItem> ListFolderSorted(const std::string& folder);
// The same, or false when the folder cannot be read to its end or an item in
// it cannot be looked at (a folder that may be read but not entered). Items
// that vanish meanwhile are left out.
bool ListFolderSorted(const std::string& folder, std::vector<DirItem>* items);
// The same for an open folder, each item looked at relative to it, so that the
// folder cannot be swapped for another under its path meanwhile. `folder` only
// makes the items' fullPath. The descriptor stays open.
bool ListFolderSortedAt(int folderFd, const std::string& folder, std::vector<DirItem>* items);

// The names in a folder without "." and "..", unsorted, without a stat of each.
std::vector<std::string> ListFolderNames(const std::string& folder);

// What a path is, judged like a listed item.
bool DescribePath(const std::string& path, DirItem& item);

// Case-insensitive comparison of names (ASCII letters folded), ties broken bytewise.
bool NameLessNoCase(const std::string& a, const std::string& b);

enum class MoveOutcome {
    Moved,
    NameTaken,  // something has that name already; it is left as it was
    Failed,  // errno tells why
};

// Gives the file `from` the name `to` in the same file system, never replacing
// anything. Where the file system cannot rename without replacing (NFS, many
// FUSE mounts), the name is first reserved with an exclusive create.
MoveOutcome MoveWithoutReplacing(const std::string& from, const std::string& to);

// Free bytes for an unprivileged user on the file system holding path; -1 if unknown.
std::int64_t FreeSpace(const std::string& path);
// The same for the file system holding an open folder, whatever its path names now.
std::int64_t FreeSpace(int folderFd);

}  // namespace platform
