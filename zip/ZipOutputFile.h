// SPDX-License-Identifier: GPL-3.0-or-later
// The archive being written: appended bytes gather in a large buffer and reach
// the file in few big writes; bytes already appended can be patched in place
// (a local header's final values) or dropped (an entry that failed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "Handles.h"

namespace zipdetail {

class ZipOutputFile {
public:
    explicit ZipOutputFile(UniqueFd file);

    // Offset of the next appended byte.
    std::uint64_t Position() const { return m_flushed + m_pending; }

    // Appends bytes; a block no larger than the buffer is never split between a
    // flush and the buffer, so it can be patched with one copy later.
    bool Append(const void* data, std::size_t size);
    // Room for at least `minimum` bytes at the end of the buffer, to fill directly
    // and then Commit; empty when the flush that makes room fails.
    std::span<std::uint8_t> Reserve(std::size_t minimum);
    void Commit(std::size_t size) { m_pending += size; }
    // Overwrites bytes appended earlier, wherever they are now.
    bool Patch(std::uint64_t offset, const void* data, std::size_t size);
    // Drops everything from `offset` on; false when the file cannot be cut back.
    bool Truncate(std::uint64_t offset);
    bool Flush();
    // Flushes and closes; false when either fails.
    bool Close();

private:
    bool WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t position);

    UniqueFd m_file;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::uint64_t m_flushed = 0;  // bytes in the file
    std::size_t m_pending = 0;  // bytes in the buffer after them
    std::uint64_t m_reach = 0;  // how far the file may extend: a failed write may have written part
};

// pwrite until all is written; false with errno on failure.
bool WriteFully(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t position);

}  // namespace zipdetail
