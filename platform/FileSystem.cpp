// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

namespace platform {

namespace {
template <auto Fn>
struct Deleter {
    void operator()(auto* p) const { Fn(p); }
};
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

bool MakeSureDirectoryPathExists(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    std::string folder = path.substr(0, slash);
    if (folder.empty())
        return true;  // the root
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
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

bool DescribePath(const std::string& path, DirItem& item)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    item.fullPath = path;
    item.size = 0;
    if (S_ISDIR(st.st_mode)) {
        item.kind = ItemKind::Folder;
    } else if (S_ISREG(st.st_mode)) {
        item.kind = ItemKind::File;
        item.size = static_cast<std::uint64_t>(st.st_size);
    } else if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        if (stat(path.c_str(), &target) != 0) {
            item.kind = ItemKind::Dangling;
        } else if (S_ISDIR(target.st_mode)) {
            item.kind = ItemKind::LinkToFolder;
        } else if (S_ISREG(target.st_mode)) {
            item.kind = ItemKind::File;
            item.size = static_cast<std::uint64_t>(target.st_size);
        } else {
            item.kind = ItemKind::Other;
        }
    } else {
        item.kind = ItemKind::Other;
    }
    return true;
}

std::vector<DirItem> ListFolderSorted(const std::string& folder)
{
    std::vector<DirItem> items;
    DirPtr dir(opendir(folder.c_str()));
    if (!dir)
        return items;
    std::string base = folder;
    if (base.empty() || base.back() != '/')
        base += '/';
    while (dirent* e = readdir(dir.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        DirItem item;
        item.name = name;
        if (!DescribePath(base + name, item))
            continue;
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(), [](const DirItem& a, const DirItem& b) { return NameLessNoCase(a.name, b.name); });
    return items;
}

std::int64_t FreeSpace(const std::string& path)
{
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) != 0)
        return -1;
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

}  // namespace platform
