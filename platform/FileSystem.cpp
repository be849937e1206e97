// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSystem.h"

#include "Handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace platform {

namespace {
using DirPtr = std::unique_ptr<DIR, Deleter<closedir>>;

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string CurrentDirectory()
{
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

bool NameLessNoCase(const std::string& a, const std::string& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = FoldAscii(a[i]);
        char y = FoldAscii(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

namespace {
// What `name` in the folder `folderFd` is; fullPath is only recorded.
bool DescribeAt(int folderFd, const char* name, const std::string& fullPath, DirItem& item)
{
    struct stat st {};
    if (fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    item.fullPath = fullPath;
    item.size = 0;
    item.device = st.st_dev;
    item.inode = st.st_ino;
    item.throughLink = false;
    if (S_ISDIR(st.st_mode)) {
        item.kind = ItemKind::Folder;
    } else if (S_ISREG(st.st_mode)) {
        item.kind = ItemKind::File;
        item.size = static_cast<std::uint64_t>(st.st_size);
    } else if (S_ISLNK(st.st_mode)) {
        item.throughLink = true;
        struct stat target {};
        if (fstatat(folderFd, name, &target, 0) != 0) {
            item.kind = ItemKind::Dangling;
        } else if (S_ISDIR(target.st_mode)) {
            item.kind = ItemKind::LinkToFolder;
        } else if (S_ISREG(target.st_mode)) {
            item.kind = ItemKind::File;
            item.size = static_cast<std::uint64_t>(target.st_size);
            item.device = target.st_dev;
            item.inode = target.st_ino;
        } else {
            item.kind = ItemKind::Other;
        }
    } else {
        item.kind = ItemKind::Other;
    }
    return true;
}

// Reads dir to its end, describing each item relative to the folder it lists.
bool ListOpenFolder(DIR* dir, const std::string& folder, std::vector<DirItem>* items)
{
    std::string base = folder;
    if (base.empty() || base.back() != '/')
        base += '/';
    const int folderFd = dirfd(dir);
    bool complete = true;
    for (;;) {
        errno = 0;
        dirent* e = readdir(dir);
        if (!e) {
            if (errno != 0)
                complete = false;
            break;
        }
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        DirItem item;
        item.name = name;
        if (!DescribeAt(folderFd, name.c_str(), base + name, item)) {
            if (errno != ENOENT)
                complete = false;
            continue;
        }
        items->push_back(std::move(item));
    }
    std::sort(items->begin(), items->end(),
        [](const DirItem& a, const DirItem& b) { return NameLessNoCase(a.name, b.name); });
    return complete;
}
}  // namespace

bool DescribePath(const std::string& path, DirItem& item)
{
    return DescribeAt(AT_FDCWD, path.c_str(), path, item);
}

std::vector<DirItem> ListFolderSorted(const std::string& folder)
{
    std::vector<DirItem> items;
    ListFolderSorted(folder, &items);
    return items;
}

bool ListFolderSorted(const std::string& folder, std::vector<DirItem>* items)
{
    items->clear();
    DirPtr dir(opendir(folder.c_str()));
    if (!dir)
        return false;
    return ListOpenFolder(dir.get(), folder, items);
}

bool ListFolderSortedAt(int folderFd, const std::string& folder, std::vector<DirItem>* items)
{
    items->clear();
    // A copy for the listing, which closes it; the caller's stays open.
    UniqueFd copy(fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!copy)
        return false;
    DirPtr dir(fdopendir(copy.Get()));
    if (!dir)
        return false;
    copy.Release();
    // The copy shares the caller's read position, which an earlier listing may have moved.
    rewinddir(dir.get());
    return ListOpenFolder(dir.get(), folder, items);
}

MoveOutcome MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveOutcome::Moved;
    if (errno == EEXIST)
        return MoveOutcome::NameTaken;
    if (errno != EINVAL && errno != ENOSYS)
        return MoveOutcome::Failed;
    // No exclusive rename here: hold the name with an exclusive create, then
    // rename onto the empty file that is ours.
    if (!UniqueFd(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)))
        return errno == EEXIST ? MoveOutcome::NameTaken : MoveOutcome::Failed;
    if (rename(from.c_str(), to.c_str()) == 0)
        return MoveOutcome::Moved;
    const int error = errno;
    unlink(to.c_str());
    errno = error;
    return MoveOutcome::Failed;
}

std::vector<std::string> ListFolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    DirPtr dir(opendir(folder.c_str()));
    if (!dir)
        return names;
    while (dirent* e = readdir(dir.get())) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    return names;
}

std::int64_t FreeSpace(const std::string& path)
{
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) != 0)
        return -1;
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::int64_t FreeSpace(int folderFd)
{
    struct statvfs vfs {};
    if (fstatvfs(folderFd, &vfs) != 0)
        return -1;
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

}  // namespace platform
