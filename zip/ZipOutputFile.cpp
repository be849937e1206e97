// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipOutputFile.h"

#include "ZipFailureCause.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace zipdetail {

namespace {

constexpr std::size_t OUTPUT_BUFFER_SIZE = 512 * 1024;

}  // namespace

bool WriteFully(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t position)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(position));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            NoteOsError(errno);
            return false;
        }
        if (n == 0) {
            NoteOsError(ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        position += static_cast<std::uint64_t>(n);
    }
    return true;
}

ZipOutputFile::ZipOutputFile(UniqueFd file)
    : m_file(std::move(file)), m_buffer(std::make_unique_for_overwrite<std::uint8_t[]>(OUTPUT_BUFFER_SIZE))
{
}

bool ZipOutputFile::WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t position)
{
    m_reach = std::max(m_reach, position + size);
    return WriteFully(m_file.Get(), data, size, position);
}

bool ZipOutputFile::Flush()
{
    if (m_pending == 0)
        return true;
    if (!WriteAt(m_buffer.get(), m_pending, m_flushed))
        return false;
    m_flushed += m_pending;
    m_pending = 0;
    return true;
}

bool ZipOutputFile::Append(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (size > OUTPUT_BUFFER_SIZE - m_pending && !Flush())
        return false;
    if (size > OUTPUT_BUFFER_SIZE) {
        if (!WriteAt(bytes, size, m_flushed))
            return false;
        m_flushed += size;
        return true;
    }
    std::memcpy(m_buffer.get() + m_pending, bytes, size);
    m_pending += size;
    return true;
}

std::span<std::uint8_t> ZipOutputFile::Reserve(std::size_t minimum)
{
    if (minimum > OUTPUT_BUFFER_SIZE)
        minimum = OUTPUT_BUFFER_SIZE;
    if (OUTPUT_BUFFER_SIZE - m_pending < minimum && !Flush())
        return {};
    return {m_buffer.get() + m_pending, OUTPUT_BUFFER_SIZE - m_pending};
}

bool ZipOutputFile::Patch(std::uint64_t offset, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (offset < m_flushed) {
        const std::size_t onDisk = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_flushed - offset));
        if (!WriteAt(bytes, onDisk, offset))
            return false;
        bytes += onDisk;
        size -= onDisk;
        offset += onDisk;
    }
    if (size > 0)
        std::memcpy(m_buffer.get() + (offset - m_flushed), bytes, size);
    return true;
}

bool ZipOutputFile::Truncate(std::uint64_t offset)
{
    if (offset >= m_flushed) {
        m_pending = static_cast<std::size_t>(offset - m_flushed);
    } else {
        m_pending = 0;
        m_flushed = offset;
    }
    // A failed flush may have put part of the dropped bytes in the file already.
    if (offset >= m_reach)
        return true;
    m_reach = offset;
    if (::ftruncate(m_file.Get(), static_cast<off_t>(offset)) != 0) {
        NoteOsError(errno);
        return false;
    }
    return true;
}

bool ZipOutputFile::Close()
{
    const bool flushed = Flush();
    const bool closed = m_file.Close();
    if (!closed)
        NoteOsError(errno);
    return flushed && closed;
}

}  // namespace zipdetail
