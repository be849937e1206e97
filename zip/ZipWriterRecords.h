// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's fixed record layout and limits, shared by the entries written
// at once and those whose data was compressed while later ones were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ZipFormat.h"
#include "ZipSource.h"
#include "ZipWriterState.h"

namespace zipdetail {

// Host 3 (Unix), so that readers take the file modes from the high 16 bits of
// the external attributes; format version 2.3.
inline constexpr std::uint16_t VERSION_MADE_BY = 0x0317;
inline constexpr std::uint16_t VERSION_NEEDED = 20;
inline constexpr std::size_t LOCAL_EXTRA_SIZE = 17;
inline constexpr std::size_t CENTRAL_EXTRA_SIZE = 9;
// 0xFFFFFFFF and 0xFFFF mark 64-bit records, so the largest plain values are one less.
inline constexpr std::uint64_t MAX_32BIT_VALUE = 0xFFFFFFFE;
// What a file offset can reach; 64-bit records carry anything past 32 bits.
inline constexpr std::uint64_t MAX_ARCHIVE_SIZE = 0x7FFFFFFFFFFFFFFF;
inline constexpr std::size_t LOCAL_ZIP64_EXTRA_SIZE = 20;  // both sizes
// Beyond this many entries the count goes into the 64-bit end record.
inline constexpr std::size_t MAX_PLAIN_ENTRIES = 0xFFFE;
// Readers number entries with a signed 32-bit index, -1 asking for the count.
inline constexpr std::size_t MAX_ENTRIES = 0x7FFFFFFE;

// The end record, with the 64-bit one and its locator in front once the count needs them.
inline std::uint64_t TrailerSize(std::size_t entryCount)
{
    return END_RECORD_SIZE + (entryCount > MAX_PLAIN_ENTRIES ? ZIP64_END_RECORD_SIZE + ZIP64_LOCATOR_SIZE : 0);
}

// The most bytes an entry's data can take: stored as it is, or one finished
// deflate stream (zlib's bound for these settings, with room to spare).
inline std::uint64_t DataBound(std::uint16_t method, std::uint64_t size)
{
    if (method != METHOD_DEFLATED)
        return size;
    return size + (size >> 12) + (size >> 14) + (size >> 25) + 64;
}

// Whether an entry's sizes may not fit 32 bits: decided before its local header
// is written, so that the header is rewritten later in the same length.
inline bool NeedsZip64Sizes(std::uint16_t method, std::uint64_t sourceSize)
{
    return sourceSize >= ZIP64_SIZE_MARKER || DataBound(method, sourceSize) >= ZIP64_SIZE_MARKER;
}

inline std::size_t LocalExtraSize(const ZipWriterEntry& e)
{
    return LOCAL_EXTRA_SIZE + (e.zip64Sizes ? LOCAL_ZIP64_EXTRA_SIZE : 0);
}

inline std::size_t LocalHeaderSize(const ZipWriterEntry& e)
{
    return LOCAL_HEADER_SIZE + e.name.size() + LocalExtraSize(e);
}

inline std::uint32_t Plain32(std::uint64_t value, bool inZip64)
{
    return inZip64 ? ZIP64_SIZE_MARKER : static_cast<std::uint32_t>(value);
}

inline void PutLocalFixedPart(std::uint8_t* p, const ZipWriterEntry& e)
{
    Put32(p, LOCAL_HEADER_SIGNATURE);
    Put16(p + 4, e.zip64Sizes ? ZIP64_VERSION_NEEDED : VERSION_NEEDED);
    Put16(p + 6, e.flags);
    Put16(p + 8, e.method);
    Put32(p + 10, e.dosDateTime);
    Put32(p + 14, e.crc);
    Put32(p + 18, Plain32(e.compressedSize, e.zip64Sizes));
    Put32(p + 22, Plain32(e.uncompressedSize, e.zip64Sizes));
    Put16(p + 26, static_cast<std::uint16_t>(e.name.size()));
    Put16(p + 28, static_cast<std::uint16_t>(LocalExtraSize(e)));
}

// The local 64-bit block's values, after the "UT" block.
inline std::size_t LocalZip64ValuesOffset(const ZipWriterEntry& e)
{
    return LOCAL_HEADER_SIZE + e.name.size() + LOCAL_EXTRA_SIZE + 4;
}

inline void PutLocalZip64(std::uint8_t* header, const ZipWriterEntry& e)
{
    if (!e.zip64Sizes)
        return;
    std::uint8_t* p = header + LocalZip64ValuesOffset(e) - 4;
    Put16(p, EXTRA_TAG_ZIP64);
    Put16(p + 2, 16);
    Put64(p + 4, e.uncompressedSize);
    Put64(p + 12, e.compressedSize);
}

inline bool OffsetNeedsZip64(const ZipWriterEntry& e)
{
    return e.localHeaderOffset >= ZIP64_SIZE_MARKER;
}

// The central 64-bit block: sizes when the local header has them, the offset when it is past 32 bits.
inline std::size_t CentralZip64Size(const ZipWriterEntry& e)
{
    const std::size_t values = (e.zip64Sizes ? 2u : 0u) + (OffsetNeedsZip64(e) ? 1u : 0u);
    return values ? 4 + 8 * values : 0;
}

inline void PutUnixTimes(std::uint8_t* p, const SourceDescription& source)
{
    p[0] = 'U';
    p[1] = 'T';
    Put16(p + 2, 13);
    p[4] = 7;  // modification, access and creation follow
    Put32(p + 5, static_cast<std::uint32_t>(source.modificationTime));
    Put32(p + 9, static_cast<std::uint32_t>(source.accessTime));
    Put32(p + 13, static_cast<std::uint32_t>(source.creationTime));
}

// The header as first written: fixed part, name, "UT" block.
inline void PutLocalHeader(std::uint8_t* p, const ZipWriterEntry& e, const SourceDescription& source)
{
    PutLocalFixedPart(p, e);
    std::memcpy(p + LOCAL_HEADER_SIZE, e.name.data(), e.name.size());
    PutUnixTimes(p + LOCAL_HEADER_SIZE + e.name.size(), source);
    PutLocalZip64(p, e);
}

// The central "UT" block carries the modification time only.
inline void SetCentralExtra(ZipWriterEntry& e, const std::uint8_t* localHeader)
{
    std::memcpy(e.centralExtra.data(), localHeader + LOCAL_HEADER_SIZE + e.name.size(), CENTRAL_EXTRA_SIZE);
    Put16(e.centralExtra.data() + 2, 5);
}

}  // namespace zipdetail
