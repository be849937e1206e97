// SPDX-License-Identifier: GPL-3.0-or-later
#include "BufferedOutput.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

// Collects output in one buffer and passes it on with write when room runs short, or before the
// position or length changes or the file closes. Producers fill the memory Reserve hands out, then
// Commit what they used. A failure recorded in m_error makes later Reserve, Skip, SetLength and
// Close calls fail until Attach starts another file.
BufferedOutput::BufferedOutput(std::size_t capacity) : m_buffer(capacity)
{
}

void BufferedOutput::Attach(UniqueFd fd)
{
    m_fd = std::move(fd);
    m_used = 0;
    m_reserved = 0;
    m_error = 0;
}

bool BufferedOutput::Flush()
{
    std::size_t done = 0;
    while (done < m_used) {
        ssize_t n = ::write(m_fd.Get(), m_buffer.data() + done, m_used - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that accepts nothing counts as a full disk, since retrying it could loop
        // forever.
        if (n <= 0) {
            m_error = n < 0 ? errno : ENOSPC;
            m_used = 0;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    m_used = 0;
    return true;
}

std::uint8_t* BufferedOutput::Reserve(std::size_t n)
{
    if (m_error || n > m_buffer.size())
        return nullptr;
    // With a capacity of 262144 and 200000 bytes used, a request for 100000 flushes first and gets
    // the start of the buffer.
    if (m_used + n > m_buffer.size() && !Flush())
        return nullptr;
    m_reserved = n;
    return m_buffer.data() + m_used;
}

void BufferedOutput::Commit(std::size_t n)
{
    m_used += n < m_reserved ? n : m_reserved;
    m_reserved = 0;
}

bool BufferedOutput::Skip(std::uint64_t n)
{
    if (m_error || !Flush())
        return false;
    // A larger value would turn negative as off_t and seek backwards.
    if (n > static_cast<std::uint64_t>(INT64_MAX) || ::lseek(m_fd.Get(), static_cast<off_t>(n), SEEK_CUR) < 0) {
        m_error = n > static_cast<std::uint64_t>(INT64_MAX) ? EFBIG : errno;
        return false;
    }
    return true;
}

bool BufferedOutput::SetLength(std::uint64_t size)
{
    if (m_error || !Flush())
        return false;
    if (size > static_cast<std::uint64_t>(INT64_MAX) || ::ftruncate(m_fd.Get(), static_cast<off_t>(size)) != 0) {
        m_error = size > static_cast<std::uint64_t>(INT64_MAX) ? EFBIG : errno;
        return false;
    }
    return true;
}

bool BufferedOutput::Close(const struct timespec* modified)
{
    bool ok = m_error == 0 && Flush();
    // Set after the flush, because a later write would change the time again.
    if (ok && modified) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, *modified};
        ::futimens(m_fd.Get(), times);
    }
    if (!m_fd.Close() && ok) {
        m_error = errno;
        ok = false;
    }
    return ok;
}

void BufferedOutput::Abandon()
{
    m_used = 0;
    m_fd = UniqueFd();
}
