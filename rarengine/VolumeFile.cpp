// SPDX-License-Identifier: GPL-3.0-or-later
#include "VolumeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rarengine {

VolumeFile::~VolumeFile() { Close(); }

VolumeFile::VolumeFile(VolumeFile&& other) noexcept
    : m_fd(other.m_fd), m_size(other.m_size), m_path(std::move(other.m_path)), m_openErrno(other.m_openErrno)
{
    other.m_fd = -1;
}

VolumeFile& VolumeFile::operator=(VolumeFile&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_size = other.m_size;
        m_path = std::move(other.m_path);
        m_openErrno = other.m_openErrno;
        other.m_fd = -1;
    }
    return *this;
}

void VolumeFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool VolumeFile::Open(const std::string& path)
{
    Close();
    m_path = path;
    m_size = 0;
    // Not blocking, so a FIFO named like a volume cannot hang the open; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_openErrno = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_openErrno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(st.st_size);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

std::ptrdiff_t VolumeFile::ReadAt(std::uint64_t offset, void* buf, std::size_t n) const
{
    if (m_fd < 0)
        return -1;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(m_fd, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::ptrdiff_t>(done);
}

}  // namespace rarengine
