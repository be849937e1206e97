// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces shared by the ways an entry becomes a file: its mode, its
// time, and creating the file itself.
#pragma once

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveEntry.h"

namespace rarengine {

inline constexpr std::size_t kCopyBufferSize = 1024 * 1024;

// Plain extraction gives regular files read and write for everyone the umask
// allows, plus the execute bits of Unix entries; never set-id or sticky bits.
inline mode_t FileModeFor(const ArchiveEntry& entry)
{
    return static_cast<mode_t>(0666 | (entry.unixHost ? (entry.attributes & 0111) : 0));
}

inline mode_t FolderModeFor(const ArchiveEntry& entry)
{
    return static_cast<mode_t>(entry.unixHost ? ((entry.attributes & 0777) | 0700) : 0777);
}

inline timespec MtimeOf(const ArchiveEntry& entry)
{
    return timespec{static_cast<time_t>(entry.mtime), static_cast<long>(entry.mtimeNs)};
}

// A new file at parent/leaf; a file or link already there is replaced, never
// written through. -1 with errno.
inline int CreateNewFile(int parent, const std::string& leaf, mode_t mode)
{
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, leaf.c_str(), kFlags, mode);
    if (fd < 0 && errno == EEXIST) {
        if (::unlinkat(parent, leaf.c_str(), 0) != 0)
            return -1;
        fd = ::openat(parent, leaf.c_str(), kFlags, mode);
    }
    return fd;
}

}  // namespace rarengine
