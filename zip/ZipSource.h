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
    std::int64_t accessTime = 0;        // Unix seconds
    std::int64_t modificationTime = 0;
    std::int64_t creationTime = 0;
    std::uint32_t dosDateTime = 0;      // modification time, local, packed
    std::uint64_t size = 0;             // at open
    bool regularFile = false;
};

// Describes an open file for the entry `entryName`; false (errno noted) when it cannot be queried.
bool DescribeFileSource(int fd, std::string_view entryName, SourceDescription* out);
// A folder entry: fixed attributes, the current time.
SourceDescription DescribeFolderSource();

class ZipSourceReader {
public:
    ZipSourceReader(int fd, ZipWriterProgress* progress) : m_fd(fd), m_progress(progress) {}

    // Up to `size` bytes; 0 at the end of the source, after Cancel, or on a read failure.
    std::size_t Read(std::uint8_t* out, std::size_t size);

    std::uint64_t BytesRead() const { return m_bytesRead; }
    std::uint32_t Crc() const { return m_crc; }
    bool Cancelled() const { return m_cancelled; }
    bool Failed() const { return m_failed; }

private:
    int m_fd;
    ZipWriterProgress* m_progress;
    std::uint64_t m_bytesRead = 0;
    std::uint32_t m_crc = 0;
    bool m_cancelled = false;
    bool m_failed = false;
};

}  // namespace zipdetail
