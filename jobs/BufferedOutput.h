// SPDX-License-Identifier: GPL-3.0-or-later
// An output file written in few large writes.
#pragma once

#include "DestinationFolder.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

class BufferedOutput {
public:
    explicit BufferedOutput(std::size_t capacity = 256 * 1024);

    void Attach(UniqueFd fd);
    // Room for n bytes (at most the capacity) at the end of the buffer, so data
    // can be produced in place instead of copied in; what is buffered is written
    // first when the room is short. Null after a failed write. Commit(k) then
    // keeps the first k <= n of those bytes.
    std::uint8_t* Reserve(std::size_t n);
    void Commit(std::size_t n);
    // Leaves a hole of n bytes after what is written (a sparse file's gap);
    // false after a failed write or seek.
    bool Skip(std::uint64_t n);
    // Makes the file `size` bytes long, a hole at its end included; false
    // when the writes or the length could not be set.
    bool SetLength(std::uint64_t size);
    // Writes what is buffered and closes the file; false when any write or the close failed.
    // A modification time given is set once the data is written; that it cannot be is no failure.
    bool Close(const struct timespec* modified = nullptr);
    // Drops what is buffered and closes without reporting.
    void Abandon();
    int fd() const { return m_fd.Get(); }
    int error() const { return m_error; }

private:
    bool Flush();

    UniqueFd m_fd;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_used = 0;
    std::size_t m_reserved = 0;  // room handed out by Reserve and not yet committed
    int m_error = 0;
};
