// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileWindow.h"

#include "PartSet.h"
#include "ZipFailureCause.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace zipdetail {

// Reads an archive by position through one buffer, which holds m_size consecutive bytes from
// m_start. Peek and View ask Holds first and call Fill only on a miss; Fill replaces the whole
// window, so a pointer from either is good only until the next refill. ReadInto copies out of the
// window what fits in it and reads larger pieces directly. ReadFully stands apart from the class
// and repeats pread until the count is met.
long long ReadFully(int fd, std::uint8_t* out, std::size_t size, std::uint64_t position)
{
    std::size_t done = 0;
    while (done < size) {
        // An offset past off_t's range would turn negative in the cast below, so it counts as the
        // end of the file.
        if (position + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            break;
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(position + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

FileWindow::FileWindow(const PartSet& parts, std::size_t capacity)
    : m_parts(parts), m_capacity(capacity), m_buffer(std::make_unique_for_overwrite<std::uint8_t[]>(capacity))
{
}

bool FileWindow::Holds(std::uint64_t position, std::size_t size) const
{
    // Each test keeps the next unsigned subtraction from wrapping. With 50 bytes held from 100,
    // position 120 leaves 30: a size of 30 is held, 31 is not.
    return position >= m_start && position - m_start <= m_size && m_size - (position - m_start) >= size;
}

bool FileWindow::Fill(std::uint64_t position)
{
    m_start = position;
    // Emptied before the read, so that after a failure Holds cannot match overwritten bytes.
    m_size = 0;
    const long long n = m_parts.Read(m_buffer.get(), m_capacity, position);
    if (n < 0) {
        m_lastError = errno;
        NoteOsError(m_lastError);
        return false;
    }
    m_size = static_cast<std::size_t>(n);
    return true;
}

const std::uint8_t* FileWindow::Peek(std::uint64_t position, std::size_t size)
{
    if (size > m_capacity)
        return nullptr;
    if (!Holds(position, size)) {
        if (!Fill(position))
            return nullptr;
        if (m_size < size) {
            m_lastError = 0;
            return nullptr;
        }
    }
    return m_buffer.get() + (position - m_start);
}

bool FileWindow::ReadInto(std::uint64_t position, std::size_t size, std::uint8_t* out)
{
    if (size == 0)
        return true;
    if (size <= m_capacity) {
        const std::uint8_t* p = Peek(position, size);
        if (!p)
            return false;
        std::memcpy(out, p, size);
        return true;
    }
    const long long n = m_parts.Read(out, size, position);
    if (n < 0) {
        m_lastError = errno;
        NoteOsError(m_lastError);
        return false;
    }
    m_lastError = 0;
    return static_cast<std::size_t>(n) == size;
}

std::size_t FileWindow::View(std::uint64_t position, std::size_t maxSize, const std::uint8_t** data)
{
    // One resident byte is enough, so the result may fall short of maxSize before the file ends;
    // only 0 means stop.
    if (!Holds(position, 1)) {
        if (!Fill(position))
            return 0;
        if (m_size == 0) {
            m_lastError = 0;
            return 0;
        }
    }
    const std::size_t offset = static_cast<std::size_t>(position - m_start);
    *data = m_buffer.get() + offset;
    return std::min(maxSize, m_size - offset);
}

}  // namespace zipdetail
