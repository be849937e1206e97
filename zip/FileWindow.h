// SPDX-License-Identifier: GPL-3.0-or-later
// Buffered positional reads of an archive: one read fills a large window,
// and the many small field reads of a walk are served from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zipdetail {

class PartSet;

class FileWindow {
public:
    // The parts are not owned and must outlive the window.
    FileWindow(const PartSet& parts, std::size_t capacity);

    // Pointer to `size` resident bytes at `position` (size <= capacity), or null
    // when the file ends before them or the read fails (see LastError).
    const std::uint8_t* Peek(std::uint64_t position, std::size_t size);
    // Copies `size` bytes at `position`, whatever the size; false as for Peek.
    bool ReadInto(std::uint64_t position, std::size_t size, std::uint8_t* out);
    // Up to `maxSize` resident bytes from `position`; 0 at the end of the file or on failure.
    std::size_t View(std::uint64_t position, std::size_t maxSize, const std::uint8_t** data);

    std::size_t Capacity() const { return m_capacity; }
    // errno of the last failed read; 0 when the last shortfall was the end of the file.
    int LastError() const { return m_lastError; }

private:
    bool Fill(std::uint64_t position);
    bool Holds(std::uint64_t position, std::size_t size) const;

    const PartSet& m_parts;
    std::size_t m_capacity;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::uint64_t m_start = 0;
    std::size_t m_size = 0;
    int m_lastError = 0;
};

// pread until `size` bytes or the end of the file; the count read, or -1 with errno.
long long ReadFully(int fd, std::uint8_t* out, std::size_t size, std::uint64_t position);

}  // namespace zipdetail
