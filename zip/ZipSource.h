// SPDX-License-Identifier: GPL-3.0-or-later
// The file behind an entry being added: what it says about itself, and its
// bytes, read with the caller's Cancel and progress in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ZipProgress.h"

namespace zipdetail {

struct SourceDescription {
    std::uint32_t externalAttributes = 0;
    std::int64_t accessTime = 0;  // Unix seconds
    std::int64_t modificationTime = 0;
    std::int64_t creationTime = 0;
    std::uint32_t dosDateTime = 0;  // modification time, local, packed
    std::uint64_t size = 0;  // at open
    bool regularFile = false;

    // How much of the source an entry takes: a file as large as it was when it
    // was opened (so one that keeps growing still ends), a stream all it gives.
    std::uint64_t ReadLimit() const { return regularFile ? size : UINT64_MAX; }
};

// Describes an open file for the entry `entryName`; false (errno noted) when it cannot be queried.
bool DescribeFileSource(int fd, std::string_view entryName, SourceDescription* out);
// A folder entry: the current time, and the permission bits of the open folder
// fd (fixed ones for -1). False (errno noted) when fd is no folder.
bool DescribeFolderSource(int fd, SourceDescription* out);

class ZipSourceReader {
public:
    ZipSourceReader(int fd, ZipWriterProgress* progress, std::uint64_t limit)
        : m_fd(fd), m_progress(progress), m_limit(limit)
    {
    }

    // Up to `size` bytes; 0 at the end of the source or its limit, after Cancel, or on a read failure.
    std::size_t Read(std::uint8_t* out, std::size_t size);

    std::uint64_t BytesRead() const { return m_bytesRead; }
    std::uint32_t Crc() const { return m_crc; }
    bool Cancelled() const { return m_cancelled; }
    bool Failed() const { return m_failed; }

private:
    int m_fd;
    ZipWriterProgress* m_progress;
    std::uint64_t m_limit;
    std::uint64_t m_bytesRead = 0;
    std::uint32_t m_crc = 0;
    bool m_cancelled = false;
    bool m_failed = false;
};

}  // namespace zipdetail
