// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the ZIP library's tests: reading whole entries through the
// reader, and assembling archives byte by byte to stage damaged or unusual ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ZipReader.h"
#include "ZipResult.h"
#include "ZipWriter.h"

namespace ziptest {

// Everything Extract delivers for one entry, and the result that ended it.
struct Extracted {
    ZipResult result = ZIPRESULT_OK;
    std::string data;
    int calls = 0;
    std::vector<ZipResult> results;  // one per call
};
Extracted ExtractAll(ZipHandle* handle, std::int32_t index);

// Adds the file or folder at path through a descriptor opened here (following
// links) and closed again; a path that cannot be opened fails the test.
ZipResult AddPath(ZipHandle* handle, const std::string& entryName, const std::string& path, ZipSourceKind kind);

// Opens, and on failure reports the result; the handle is closed by the owner.
struct ReaderHandle {
    explicit ReaderHandle(const std::string& path, const std::string* password = nullptr);
    ~ReaderHandle();
    ReaderHandle(const ReaderHandle&) = delete;
    ReaderHandle& operator=(const ReaderHandle&) = delete;
    ZipHandle* handle = nullptr;
    ZipResult openResult = ZIPRESULT_OK;
};

std::string RawDeflate(const std::string& data);
std::uint32_t Crc(const std::string& data);

// Entry data in the other methods, made by their libraries.
std::string XzCompress(const std::string& data, std::uint32_t preset = 6);
std::string Bzip2Compress(const std::string& data);
// LZMA as ZIP stores it (version, properties size, properties, raw LZMA1),
// with or without the end marker after the data.
std::string ZipLzma(const std::string& data, bool endMarker, std::uint32_t dictionarySize = 1u << 20);
// One zstd frame; windowLog 0 keeps the level's window. With a window given, the
// frame is written as a stream of unknown size, so the window stays as asked.
std::string ZstdCompress(const std::string& data, int level = 3, int windowLog = 0);

// The stored data of the first entry of an archive (from its local header).
std::string FirstEntryData(const std::string& archive);

// One entry of a hand-made archive. Sizes and CRC follow the data unless set;
// the local header repeats the central values unless its own are set.
struct RawEntry {
    std::string name;
    std::string plain;  // uncompressed content
    std::uint16_t method = 0;  // 8 deflates `plain`, anything else stores it
    std::optional<std::string> stored;  // the data bytes exactly as written, overriding the above
    std::uint16_t flags = 0;
    std::uint16_t versionMadeBy = 0x031E;  // Unix, 3.0
    std::uint32_t externalAttributes = 0x81A40000;  // regular file, rw-r--r--
    std::uint32_t dosDateTime = 0x5A8C6000;  // 2025-04-12 12:00:00
    std::optional<std::uint32_t> crc, compressedSize, uncompressedSize, localOffset;
    std::optional<std::uint16_t> localFlags, localMethod, localNameLength;
    std::optional<std::uint32_t> localCrc, localCompressedSize, localUncompressedSize;
    std::string localExtra, centralExtra;
    bool badCentralSignature = false;
};

struct RawArchive {
    std::vector<RawEntry> entries;
    std::string prefix;  // bytes in front of the archive
    std::string comment;
    std::optional<std::uint16_t> countOverride;
    std::optional<std::uint32_t> directorySizeOverride, directoryOffsetOverride;
    std::string trailer;  // bytes after the end record (not counted in the comment)
    bool zip64End = false;  // a 64-bit end record and its locator before the plain one
    std::uint32_t zip64LocatorDisk = 0;
};
std::string BuildArchive(const RawArchive& archive);

// An extra-field block: tag, 16-bit size, data.
std::string ExtraBlock(std::uint16_t tag, const std::string& data);
std::string Le16(std::uint16_t v);
std::string Le32(std::uint32_t v);
std::string Le64(std::uint64_t v);

}  // namespace ziptest
