// SPDX-License-Identifier: GPL-3.0-or-later
#include "DestinationFolder.h"

#include "EntryNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

void DestinationFolder::Open(UniqueFd root)
{
    m_root = std::move(root);
    m_chain.clear();
    m_deepFolder = UniqueFd();
}

bool DestinationFolder::IsFolderEntry(const std::string& entryName)
{
    return !entryName.empty() && (entryName.back() == '/' || entryName.back() == '\\');
}

bool DestinationFolder::Split(const std::string& entryName, std::vector<std::string>& parts)
{
    parts.clear();
    if (entrynames::ClimbsOut(entryName))
        return false;
    std::string current;
    for (char c : entryName + "/") {
        if (c == '/' || c == '\\') {
            // Empty and "." components (doubled separators, "./x") add nothing.
            if (!current.empty() && current != ".")
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return true;
}

namespace {
// Deep enough for any real tree; deeper paths are walked with two descriptors at a time.
constexpr std::size_t kMaxChain = 64;

// A real folder under parent, made when missing; links are never followed.
PlaceResult OpenOrMakeFolder(int parent, const char* name, UniqueFd& out, int& error)
{
    // Made first: unpacking mostly goes into new folders, where this saves a failed open.
    const int makeError = ::mkdirat(parent, name, 0777) == 0 ? 0 : errno;
    out = UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (out)
        return PlaceResult::Ok;
    error = errno;
    // A link where a folder should be could lead anywhere.
    struct stat st {};
    if (error == ELOOP || (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)))
        return PlaceResult::Unsafe;
    if (makeError != 0 && makeError != EEXIST)
        error = makeError;  // the reason the folder is missing
    return PlaceResult::Failed;
}
}  // namespace

PlaceResult DestinationFolder::FolderFd(const std::vector<std::string>& parts, std::size_t count, int& fd, int& error)
{
    fd = m_root.Get();
    if (count == 0)
        return PlaceResult::Ok;
    std::size_t shared = 0;
    while (shared < m_chain.size() && shared < count && m_chain[shared].name == parts[shared])
        ++shared;
    if (shared == count && count <= m_chain.size()) {
        // A folder above the last one reached: the deeper ones stay open for the next entry.
        fd = m_chain[count - 1].fd.Get();
        return PlaceResult::Ok;
    }
    m_chain.resize(shared);
    m_deepFolder = UniqueFd();
    int parent = shared == 0 ? m_root.Get() : m_chain[shared - 1].fd.Get();
    UniqueFd deep;
    for (std::size_t i = shared; i < count; ++i) {
        UniqueFd next;
        PlaceResult opened = OpenOrMakeFolder(parent, parts[i].c_str(), next, error);
        if (opened != PlaceResult::Ok)
            return opened;
        if (m_chain.size() < kMaxChain) {
            m_chain.push_back({parts[i], std::move(next)});
            parent = m_chain.back().fd.Get();
        } else {
            deep = std::move(next);
            parent = deep.Get();
        }
    }
    if (deep) {
        m_deepFolder = std::move(deep);
        fd = m_deepFolder.Get();
    } else {
        fd = m_chain[count - 1].fd.Get();
    }
    return PlaceResult::Ok;
}

void DestinationFolder::SetFolderTime(const std::string& entryName, const struct timespec& modified)
{
    std::vector<std::string> parts;
    if (!Split(entryName, parts) || parts.empty())
        return;
    int fd = -1;
    int error = 0;
    if (FolderFd(parts, parts.size(), fd, error) != PlaceResult::Ok)
        return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
    ::futimens(fd, times);
}

PlaceResult DestinationFolder::EnsureFolders(const std::string& entryName)
{
    std::vector<std::string> parts;
    if (!Split(entryName, parts))
        return PlaceResult::Unsafe;
    std::size_t count = IsFolderEntry(entryName) ? parts.size() : (parts.empty() ? 0 : parts.size() - 1);
    int fd = -1;
    int error = 0;
    return FolderFd(parts, count, fd, error);
}

PlaceResult DestinationFolder::CreateFile(const std::string& entryName, UniqueFd& out, int& error)
{
    std::vector<std::string> parts;
    if (!Split(entryName, parts) || parts.empty())
        return PlaceResult::Unsafe;
    int folder = -1;
    PlaceResult placed = FolderFd(parts, parts.size() - 1, folder, error);
    if (placed != PlaceResult::Ok)
        return placed;
    const char* leaf = parts.back().c_str();
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    out = UniqueFd(::openat(folder, leaf, kFlags, 0666));
    // Only this job writes into its new folder: what is there is an earlier
    // entry of the same name. unlinkat without AT_REMOVEDIR refuses a folder.
    if (!out && errno == EEXIST && ::unlinkat(folder, leaf, 0) == 0)
        out = UniqueFd(::openat(folder, leaf, kFlags, 0666));
    if (out)
        return PlaceResult::Ok;
    error = errno;
    return error == ELOOP ? PlaceResult::Unsafe : PlaceResult::Failed;
}

void DestinationFolder::RemoveFile(const std::string& entryName)
{
    std::vector<std::string> parts;
    if (!Split(entryName, parts) || parts.empty())
        return;
    int folder = -1;
    int error = 0;
    if (FolderFd(parts, parts.size() - 1, folder, error) == PlaceResult::Ok)
        ::unlinkat(folder, parts.back().c_str(), 0);
}
