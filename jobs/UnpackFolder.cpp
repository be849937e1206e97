// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnpackFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
}  // namespace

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
    if (!ReopenMadeFolder(made))
        return;
    // rmdir itself refuses a folder that is not empty.
    ::rmdir(made.path.c_str());
}
