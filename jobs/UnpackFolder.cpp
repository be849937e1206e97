// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnpackFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
// Far more than anyone unpacks beside one archive; past it the job gives its line.
constexpr int kMaxNumber = 9999;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string NumberedName(const std::string& firstName, int number)
{
    return number == 1 ? firstName : firstName + " (" + std::to_string(number) + ")";
}

bool IsSameFolder(int fd, const MadeFolder& made)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == made.device && st.st_ino == made.inode;
}

// Deeper trees are left as they are rather than held open a level at a time.
constexpr int kMaxEmptyTreeDepth = 64;

// The names in the folder, "." and ".." left out; none when it cannot be read.
bool ListNames(int fd, std::vector<std::string>& names)
{
    // closedir closes the descriptor fdopendir takes: it gets a copy, which
    // shares the reading position, so the listing starts from the top.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return true;
}

// Whether the tree below fd holds nothing but folders, links never followed;
// with remove, those folders go too, deepest first. rmdir refuses a folder
// that is not empty, so whatever appears meanwhile stays, and so does its folder.
bool HoldsOnlyFolders(int fd, int depth, bool remove)
{
    std::vector<std::string> names;
    if (depth > kMaxEmptyTreeDepth || !ListNames(fd, names))
        return false;
    for (const std::string& name : names) {
        const UniqueFd child(::openat(fd, name.c_str(), kFolderFlags));
        if (!child || !HoldsOnlyFolders(child.Get(), depth + 1, remove))
            return false;
        if (remove && ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
            return false;
    }
    return true;
}
}  // namespace

bool ListNamesIn(int folderFd, std::vector<std::string>& names)
{
    return ListNames(folderFd, names);
}

bool MakeNewFolder(const std::string& firstName, MadeFolder& made, UniqueFd& fd, int& error)
{
    error = 0;
    if (firstName.empty()) {
        error = ENOENT;
        return false;
    }
    for (int number = 1; number <= kMaxNumber; ++number) {
        std::string name = NumberedName(firstName, number);
        // mkdir fails on anything already there, a dangling link included: that is the whole check.
        if (::mkdir(name.c_str(), 0777) != 0) {
            if (errno == EEXIST)
                continue;
            error = errno;
            return false;
        }
        fd = UniqueFd(::open(name.c_str(), kFolderFlags));
        struct stat st {};
        if (!fd || ::fstat(fd.Get(), &st) != 0) {
            error = errno;
            return false;
        }
        made.path = name;
        made.device = st.st_dev;
        made.inode = st.st_ino;
        return true;
    }
    error = EEXIST;
    return false;
}

UniqueFd ReopenMadeFolder(const MadeFolder& made)
{
    if (!made.IsSet())
        return UniqueFd();
    UniqueFd fd(::open(made.path.c_str(), kFolderFlags));
    if (fd && !IsSameFolder(fd.Get(), made))
        return UniqueFd();
    return fd;
}

void RemoveMadeFolderIfEmpty(const MadeFolder& made)
{
    const UniqueFd fd = ReopenMadeFolder(made);
    if (!fd)
        return;
    // Folders the job made on its way (a folder entry, the parents of a file
    // it did not finish) are not something it unpacked: with nothing else
    // below them they go too. Looked at whole first, so that a tree with a
    // file anywhere keeps every folder.
    if (!HoldsOnlyFolders(fd.Get(), 0, false) || !HoldsOnlyFolders(fd.Get(), 0, true))
        return;
    // rmdir itself refuses a folder that is not empty.
    ::rmdir(made.path.c_str());
}
