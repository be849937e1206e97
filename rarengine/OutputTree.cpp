// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputTree.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace rarengine {
namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

int OutputTree::Open(const std::string& destination)
{
    m_destination = destination;
    m_adopted = false;
    m_cached.Reset();
    m_cachedPath.clear();
    // The caller made the destination (the program makes a new folder for each
    // job); it is only opened here, never created. It may lie behind links.
    const std::string path = destination.empty() ? "." : destination;
    m_root.Reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return m_root ? 0 : errno;
}

int OutputTree::Adopt(UniqueFd root)
{
    m_destination.clear();
    m_adopted = true;
    m_cached.Reset();
    m_cachedPath.clear();
    struct stat st {};
    if (!root)
        return EBADF;
    if (::fstat(root.Get(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    m_root = std::move(root);
    return 0;
}

int OutputTree::Walk(const std::vector<std::string>& components, std::size_t count, bool create)
{
    if (count == 0)
        return m_root.Get();
    if (m_cached && m_cachedPath.size() == count &&
        std::equal(m_cachedPath.begin(), m_cachedPath.end(), components.begin()))
        return m_cached.Get();
    m_cached.Reset();
    m_cachedPath.clear();
    UniqueFd current;
    int at = m_root.Get();
    for (std::size_t i = 0; i < count; ++i) {
        const char* name = components[i].c_str();
        int fd = ::openat(at, name, kFolderOpenFlags);
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(at, name, 0777) != 0 && errno != EEXIST)
                return -1;
            fd = ::openat(at, name, kFolderOpenFlags);
        }
        if (fd < 0)
            return -1;
        current.Reset(fd);
        at = fd;
    }
    m_cachedPath.assign(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(count));
    m_cached = std::move(current);
    return m_cached.Get();
}

int OutputTree::ParentFor(const std::vector<std::string>& components, bool create)
{
    if (components.empty()) {
        errno = EINVAL;
        return -1;
    }
    return Walk(components, components.size() - 1, create);
}

UniqueFd OutputTree::OpenFolderOf(const std::vector<std::string>& components)
{
    const int folder = ParentFor(components, false);
    return UniqueFd(folder < 0 ? -1 : ::fcntl(folder, F_DUPFD_CLOEXEC, 0));
}

int OutputTree::MakeFolder(const std::vector<std::string>& components, unsigned mode)
{
    const int parent = ParentFor(components, true);
    if (parent < 0)
        return errno;
    if (::mkdirat(parent, components.back().c_str(), static_cast<mode_t>(mode)) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    // Something of that name exists: fine if it is a real folder, refused if a link or a file.
    struct stat st {};
    if (::fstatat(parent, components.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : EEXIST;
}

void OutputTree::RememberFolderTime(const std::vector<std::string>& components, const timespec& mtime)
{
    m_folderTimes.push_back({components, mtime});
}

void OutputTree::RememberOwnFolder(std::optional<timespec> mtime, unsigned mode)
{
    m_ownFolder = OwnFolder{mtime, mode};
}

void OutputTree::ApplyFolderTimes()
{
    // Deepest last-seen first, so setting a parent's time comes after its children changed it.
    for (auto it = m_folderTimes.rbegin(); it != m_folderTimes.rend(); ++it) {
        const int parent = ParentFor(it->components, false);
        if (parent < 0)
            continue;
        const timespec times[2] = {{0, UTIME_OMIT}, it->mtime};
        ::utimensat(parent, it->components.back().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    m_folderTimes.clear();
    if (m_ownFolder) {
        // Narrowed by what the destination has, as the umask narrows a folder made for an entry.
        struct stat st {};
        if (::fstat(m_root.Get(), &st) == 0)
            ::fchmod(m_root.Get(), static_cast<mode_t>(m_ownFolder->mode) & st.st_mode & 0777);
        if (m_ownFolder->mtime) {
            const timespec times[2] = {{0, UTIME_OMIT}, *m_ownFolder->mtime};
            ::futimens(m_root.Get(), times);
        }
        m_ownFolder.reset();
    }
}

}  // namespace rarengine
