// SPDX-License-Identifier: GPL-3.0-or-later
// Layout constants of the ZIP format as this library reads and writes it,
// and little-endian field access.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zipdetail {

inline constexpr std::uint32_t LOCAL_HEADER_SIGNATURE = 0x04034b50;
inline constexpr std::uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014b50;
inline constexpr std::uint32_t END_RECORD_SIGNATURE = 0x06054b50;

inline constexpr std::size_t LOCAL_HEADER_SIZE = 30;
inline constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
inline constexpr std::size_t END_RECORD_SIZE = 22;
// The end record and a comment of the longest length its 16-bit field allows.
inline constexpr std::uint64_t END_RECORD_SEARCH_SPAN = 65535 + END_RECORD_SIZE;

inline constexpr std::uint32_t ZIP64_END_RECORD_SIGNATURE = 0x06064b50;
inline constexpr std::uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
inline constexpr std::size_t ZIP64_END_RECORD_SIZE = 56;  // without extensible data
inline constexpr std::size_t ZIP64_LOCATOR_SIZE = 20;

inline constexpr std::uint16_t FLAG_ENCRYPTED = 0x0001;
inline constexpr std::uint16_t FLAG_STRONG_ENCRYPTION = 0x0040;  // PKWARE's certificate and strong ciphers
inline constexpr std::uint16_t FLAG_MAXIMUM_COMPRESSION = 0x0002;
inline constexpr std::uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;
inline constexpr std::uint16_t FLAG_UTF8_NAME = 0x0800;

inline constexpr std::uint16_t METHOD_STORED = 0;
inline constexpr std::uint16_t METHOD_DEFLATED = 8;
inline constexpr std::uint16_t METHOD_DEFLATE64 = 9;
inline constexpr std::uint16_t METHOD_BZIP2 = 12;
inline constexpr std::uint16_t METHOD_LZMA = 14;
inline constexpr std::uint16_t METHOD_ZSTD = 93;
inline constexpr std::uint16_t METHOD_XZ = 95;
inline constexpr std::uint16_t METHOD_PPMD = 98;
// Marks WinZip AES encryption; the real method is in the 0x9901 extra block.
inline constexpr std::uint16_t METHOD_WINZIP_AES = 99;

// Values that say the real one is in a 64-bit record or extra field.
inline constexpr std::uint16_t ZIP64_COUNT_MARKER = 0xFFFF;
inline constexpr std::uint32_t ZIP64_SIZE_MARKER = 0xFFFFFFFF;
// Version needed to extract an entry that uses 64-bit fields.
inline constexpr std::uint16_t ZIP64_VERSION_NEEDED = 45;

inline constexpr std::uint16_t EXTRA_TAG_ZIP64 = 0x0001;
inline constexpr std::uint16_t EXTRA_TAG_NTFS = 0x000a;
inline constexpr std::uint16_t EXTRA_TAG_UNICODE_PATH = 0x7075;
inline constexpr std::uint16_t EXTRA_TAG_UNIX_TIME = 0x5455;  // "UT"
inline constexpr std::uint16_t EXTRA_TAG_WINZIP_AES = 0x9901;

inline std::uint16_t Get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t Get64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

inline void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void Put64(std::uint8_t* p, std::uint64_t v)
{
    Put32(p, static_cast<std::uint32_t>(v));
    Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// The data of the first block with this tag in an extra field, read only from
// within the field; false when there is none.
bool FindExtraBlock(const std::uint8_t* extra, std::size_t extraSize, std::uint16_t tag, const std::uint8_t** data,
    std::size_t* dataSize);

}  // namespace zipdetail
