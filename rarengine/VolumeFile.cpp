// SPDX-License-Identifier: GPL-3.0-or-later
#include "VolumeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace rarengine {

// The new descriptor stays in a local until every check passes, so after a failure IsOpen() is
// false and Size() is 0, though Path() already names the attempted file.
bool VolumeFile::Open(const std::string& path)
{
    m_fd.Reset();
    m_path = path;
    m_size = 0;
    // Not blocking, so a FIFO named like a volume cannot hang the open; only regular files are read.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        m_openErrno = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_openErrno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    m_fd = std::move(fd);
    m_size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::ptrdiff_t VolumeFile::ReadAt(std::uint64_t offset, void* buf, std::size_t n) const
{
    if (!m_fd)
        return -1;
    std::size_t done = 0;
    // pread may return less than asked: with n = 100 and a first read of 60, the next pass asks
    // for 40 bytes at offset + 60.
    while (done < n) {
        const ssize_t got =
            ::pread(m_fd.Get(), static_cast<char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // End of file: the caller gets the short count, 0 when offset is already at the end.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::ptrdiff_t>(done);
}

}  // namespace rarengine
