// SPDX-License-Identifier: GPL-3.0-or-later
#include "DestinationFolder.h"

#include "EntryNames.h"
#include "TopFolder.h"
#include "UnpackFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>

void DestinationFolder::Open(UniqueFd root)
{
    m_root = std::move(root);
    m_path.clear();
    m_folderOpens = 0;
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

std::string DestinationFolder::PlaceOf(const std::string& entryName)
{
    std::vector<std::string> parts;
    std::string place;
    if (!Split(entryName, parts))
        return place;
    for (const auto& part : parts)
        place += (place.empty() ? "" : "/") + part;
    return place;
}

namespace {
// Descriptors held for the outermost and the innermost folders of the last
// path: far fewer than a desktop's usual limit of 1024, deep enough that real
// trees never climb.
constexpr std::size_t kHeadLevels = 48;
constexpr std::size_t kTailLevels = 16;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A real folder under parent, made when missing; links are never followed.
PlaceResult OpenOrMakeFolder(int parent, const char* name, UniqueFd& out, int& error)
{
    // Made first: unpacking mostly goes into new folders, where this saves a failed open.
    const int makeError = ::mkdirat(parent, name, 0777) == 0 ? 0 : errno;
    out = UniqueFd(::openat(parent, name, kFolderFlags));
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

PlaceResult DestinationFolder::OpenLevel(int parent, const std::string& name, int& error)
{
    UniqueFd next;
    ++m_folderOpens;
    if (const PlaceResult opened = OpenOrMakeFolder(parent, name.c_str(), next, error); opened != PlaceResult::Ok)
        return opened;
    struct stat st {};
    if (::fstat(next.Get(), &st) != 0) {
        error = errno;
        return PlaceResult::Failed;
    }
    m_path.push_back({name, st.st_dev, st.st_ino, std::move(next)});
    DropMiddleDescriptor();
    return PlaceResult::Ok;
}

void DestinationFolder::DropMiddleDescriptor()
{
    if (m_path.size() > kHeadLevels + kTailLevels)
        m_path[m_path.size() - 1 - kTailLevels].fd = UniqueFd();
}

bool DestinationFolder::ReopenTail(std::size_t levels)
{
    if (levels <= kHeadLevels || m_path[levels - 1].fd)
        return true;
    // The shallowest folder below the cut that is still open; the ones above
    // it up to the new end are reached through "..", each checked to be the
    // very folder this job entered by name (a folder moved meanwhile is not).
    std::size_t open = levels;
    while (!m_path[open].fd)
        ++open;
    const std::size_t lowest = std::max(kHeadLevels, levels > kTailLevels ? levels - kTailLevels : 0);
    for (std::size_t i = open; i-- > lowest;) {
        if (m_path[i].fd)
            continue;
        ++m_folderOpens;
        UniqueFd up(::openat(m_path[i + 1].fd.Get(), "..", kFolderFlags));
        struct stat st {};
        if (!up || ::fstat(up.Get(), &st) != 0 || st.st_dev != m_path[i].device || st.st_ino != m_path[i].inode)
            return false;
        m_path[i].fd = std::move(up);
        // Below the cut a level is needed only to climb from: a leap up
        // thousands of levels must not hold one descriptor for each.
        if (i + 1 >= levels)
            m_path[i + 1].fd = UniqueFd();
    }
    return true;
}

PlaceResult DestinationFolder::FolderFd(const std::vector<std::string>& parts, std::size_t count, int& fd, int& error)
{
    fd = m_root.Get();
    if (count == 0)
        return PlaceResult::Ok;
    std::size_t shared = 0;
    while (shared < m_path.size() && shared < count && m_path[shared].name == parts[shared])
        ++shared;
    if (shared == count && m_path[count - 1].fd) {
        // The last folder reached or one above it that is still open: the
        // deeper ones stay for the next entry.
        fd = m_path[count - 1].fd.Get();
        return PlaceResult::Ok;
    }
    if (!ReopenTail(shared)) {
        m_path.clear();
        error = ENOENT;
        return PlaceResult::Failed;
    }
    m_path.resize(shared);
    for (std::size_t i = shared; i < count; ++i) {
        const int parent = i == 0 ? m_root.Get() : m_path[i - 1].fd.Get();
        if (const PlaceResult opened = OpenLevel(parent, parts[i], error); opened != PlaceResult::Ok)
            return opened;
    }
    fd = m_path[count - 1].fd.Get();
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

void DestinationFolder::SetFolderMode(const std::string& entryName, mode_t mode)
{
    std::vector<std::string> parts;
    if (!Split(entryName, parts) || parts.empty())
        return;
    int fd = -1;
    int error = 0;
    if (FolderFd(parts, parts.size(), fd, error) == PlaceResult::Ok)
        ::fchmod(fd, mode);
}

void DestinationFolder::SetOwnTime(const struct timespec& modified)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
    ::futimens(m_root.Get(), times);
}

void DestinationFolder::SetOwnMode(mode_t mode)
{
    // The folder the user is shown at the end stays theirs to open and change,
    // as the RAR engine keeps it.
    ::fchmod(m_root.Get(), mode | S_IRWXU);
}

namespace {
// Moves a name from one folder to another, never over anything there.
bool MoveName(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot promise it: a look just before is the best there is.
    struct stat st {};
    if (::fstatat(toFolder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return false;
    return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0;
}

bool AnyNamed(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(),
        [&](const std::string& n) { return entrynames::EqualIgnoringAsciiCase(n, name); });
}
}  // namespace

bool DestinationFolder::LiftFolder(const std::string& name)
{
    // Every walk held open is about to lead somewhere else.
    m_path.clear();
    std::vector<std::string> items;
    if (!ListNamesIn(m_root.Get(), items) || items.size() != 1 || items.front() != name)
        return false;
    const UniqueFd top(::openat(m_root.Get(), name.c_str(), kFolderFlags));
    std::vector<std::string> children;
    if (!top || !ListNamesIn(top.Get(), children))
        return false;
    // A child named like the folder (ASCII case aside, for file systems that
    // ignore it) would meet the folder itself on its way up: the folder steps
    // aside first, under a hidden name none of its children has.
    std::string holder = name;
    if (AnyNamed(children, name)) {
        for (int n = 1; holder == name || AnyNamed(children, holder); ++n)
            holder = ".lifting" + (n > 1 ? std::to_string(n) : "");
        if (!MoveName(m_root.Get(), name, m_root.Get(), holder))
            return false;
    }
    std::size_t moved = 0;
    while (moved < children.size() && MoveName(top.Get(), children[moved], m_root.Get(), children[moved]))
        ++moved;
    if (moved < children.size()) {
        while (moved-- > 0)
            MoveName(m_root.Get(), children[moved], top.Get(), children[moved]);
        if (holder != name)
            MoveName(m_root.Get(), holder, m_root.Get(), name);
        return false;
    }
    // rmdir refuses a folder something was put into meanwhile: that keeps its own name.
    if (::unlinkat(m_root.Get(), holder.c_str(), AT_REMOVEDIR) != 0 && holder != name)
        MoveName(m_root.Get(), holder, m_root.Get(), name);
    return true;
}

bool DestinationFolder::DropLinkLeadingOut(const std::string& entryName)
{
    std::vector<std::string> parts;
    if (!Split(entryName, parts) || parts.empty())
        return false;
    int folder = -1;
    int error = 0;
    if (FolderFd(parts, parts.size() - 1, folder, error) != PlaceResult::Ok)
        return false;
    const char* leaf = parts.back().c_str();
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(folder, leaf, target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target)
        return false;
    if (entrynames::LinkTargetStaysInside(parts.size() - 1, std::string_view(target, static_cast<std::size_t>(length))))
        return false;
    return ::unlinkat(folder, leaf, 0) == 0;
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

PlaceResult DestinationFolder::CreateLink(const std::string& entryName, const std::string& target,
    const struct timespec* modified, int& error)
{
    std::vector<std::string> parts;
    if (!Split(entryName, parts) || parts.empty())
        return PlaceResult::Unsafe;
    // Decided before any folder is made: a refused link leaves nothing behind.
    if (!entrynames::LinkTargetStaysInside(parts.size() - 1, target))
        return PlaceResult::TargetOutside;
    int folder = -1;
    PlaceResult placed = FolderFd(parts, parts.size() - 1, folder, error);
    if (placed != PlaceResult::Ok)
        return placed;
    const char* leaf = parts.back().c_str();
    bool made = ::symlinkat(target.c_str(), folder, leaf) == 0;
    // As for files: what is there is this job's own; unlinkat without AT_REMOVEDIR refuses a folder.
    if (!made && errno == EEXIST && ::unlinkat(folder, leaf, 0) == 0)
        made = ::symlinkat(target.c_str(), folder, leaf) == 0;
    if (!made) {
        error = errno;
        return PlaceResult::Failed;
    }
    if (modified) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, *modified};
        ::utimensat(folder, leaf, times, AT_SYMLINK_NOFOLLOW);
    }
    return PlaceResult::Ok;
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

PlaceResult DestinationFolder::CreateHardLink(const std::string& entryName, const std::string& targetName, dev_t device,
    ino_t inode, int& error)
{
    std::vector<std::string> parts;
    std::vector<std::string> targetParts;
    if (!Split(entryName, parts) || parts.empty())
        return PlaceResult::Unsafe;
    if (!Split(targetName, targetParts) || targetParts.empty())
        return PlaceResult::TargetOutside;
    int targetFolder = -1;
    if (FolderFd(targetParts, targetParts.size() - 1, targetFolder, error) != PlaceResult::Ok)
        return PlaceResult::TargetOutside;
    // Held apart: reaching the link's own folder may close the target's.
    UniqueFd heldTarget(::fcntl(targetFolder, F_DUPFD_CLOEXEC, 0));
    const char* targetLeaf = targetParts.back().c_str();
    struct stat st {};
    if (!heldTarget || ::fstatat(heldTarget.Get(), targetLeaf, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_dev != device || st.st_ino != inode)
        return PlaceResult::TargetOutside;
    int folder = -1;
    PlaceResult placed = FolderFd(parts, parts.size() - 1, folder, error);
    if (placed != PlaceResult::Ok)
        return placed;
    const char* leaf = parts.back().c_str();
    // Without AT_SYMLINK_FOLLOW: a link is never followed to what it names.
    bool made = ::linkat(heldTarget.Get(), targetLeaf, folder, leaf, 0) == 0;
    // A link to itself, or a name this job wrote earlier; unlinkat without AT_REMOVEDIR refuses a folder.
    if (!made && errno == EEXIST) {
        struct stat existing {};
        if (::fstatat(folder, leaf, &existing, AT_SYMLINK_NOFOLLOW) == 0 && existing.st_dev == device &&
            existing.st_ino == inode)
            return PlaceResult::Ok;
        made = ::unlinkat(folder, leaf, 0) == 0 && ::linkat(heldTarget.Get(), targetLeaf, folder, leaf, 0) == 0;
    }
    if (!made) {
        error = errno;
        return PlaceResult::Failed;
    }
    return PlaceResult::Ok;
}

UniqueFd DestinationFolder::OpenForReading(const std::string& entryName)
{
    std::vector<std::string> parts;
    if (!Split(entryName, parts) || parts.empty())
        return UniqueFd();
    int folder = -1;
    int error = 0;
    if (FolderFd(parts, parts.size() - 1, folder, error) != PlaceResult::Ok)
        return UniqueFd();
    return UniqueFd(::openat(folder, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}
