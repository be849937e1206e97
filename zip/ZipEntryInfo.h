// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader tells about one entry of an archive.
#pragma once

#include <cstdint>
#include <string>

struct ZipEntryInfo {
    std::int32_t index = 0;  // position in the central directory; for the query -1, the entry count
    std::string name;  // UTF-8, sanitised; separators as stored; folders end with "/"
    std::uint32_t attributes = 0;  // 0x01 read-only, 0x02 hidden, 0x04 system, 0x10 directory, 0x20 archive
    std::uint64_t accessTime = 0;  // FILETIME: 100-ns units since 1601-01-01 UTC
    std::uint64_t creationTime = 0;
    std::uint64_t writeTime = 0;
    std::uint64_t compressedSize = 0;  // stored bytes, with any encryption header (and the AES code) included
    std::uint64_t uncompressedSize = 0;  // bytes extraction produces
    std::uint8_t host = 0;  // high byte of "version made by": 0 MS-DOS, 3 Unix, 11 NTFS...
    std::uint32_t externalAttributes = 0;  // raw; for Unix hosts the high 16 bits are the file mode
    std::uint16_t method = 0;  // compression method of the data, the WinZip AES block's where it has one
    bool encrypted = false;
    bool decodable = true;  // this reader knows the entry's method and encryption

    void Clear();
};
