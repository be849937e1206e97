// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a ZIP archive: entry descriptions and entry data in fixed chunks.
// Every operation sets LastReaderResult to what it returns; none throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ZipEntryInfo.h"
#include "ZipHandle.h"
#include "ZipResult.h"

inline constexpr std::size_t ZIP_CHUNK_SIZE = 16384;

// How the files of a set hold one archive.
enum class ZipPartLayout {
    Pieces,  // one archive cut into pieces: its offsets run through them in order
    Spanned,  // one disk per file, last disk last: offsets count from their disk's start
};

class ZipReader {
public:
    ZipReader() = delete;

    // A reader handle, or null with the reason in LastReaderResult. The password
    // (null for none) is used only for encrypted entries.
    static ZipHandle* Open(const std::string& path, const std::string* password);
    // The same, owned, with the open's result returned instead of left in the global.
    static ZipResult Open(const std::string& path, const std::string* password, ZipHandlePtr& handle);
    // A reader of an archive stored in several files, given in order. An end
    // record that cannot be found is damage here (a set's tail may be lost),
    // so that open gives ZIPRESULT_CORRUPT.
    static ZipResult OpenParts(const std::vector<std::string>& paths, ZipPartLayout layout, const std::string* password,
        ZipHandlePtr& handle);
    // A second reader of the file a reader handle has open, even if its name now
    // leads elsewhere, for another thread; the two handles share nothing else.
    static ZipResult OpenAgain(ZipHandle* handle, const std::string* password, ZipHandlePtr& again);
    // The disk number the file's last plain end record gives: on a spanned set's
    // last disk, how many disks come before it. None when no record is found.
    static std::optional<std::uint32_t> EndRecordDisk(const std::string& path);
    // Index -1 asks for the count: info->index = number of entries, the rest cleared.
    static ZipResult GetEntry(ZipHandle* handle, std::int32_t index, ZipEntryInfo* info);
    // What the central directory alone says of an entry (index 0..count-1): no
    // local header is read, so the times are the directory's DOS time, and a
    // damaged local header shows only when GetEntry or Extract reach the entry.
    // An entry being extracted stays open.
    static ZipResult GetDirectoryEntry(ZipHandle* handle, std::int32_t index, ZipEntryInfo* info);
    // The next chunk of an entry into buffer[ZIP_CHUNK_SIZE]. ZIPRESULT_MORE: the
    // buffer is full and more follows; ZIPRESULT_OK: the buffer holds the rest
    // (uncompressedSize minus what earlier calls gave). After an OK that carried
    // data, one more call returns OK with nothing; the call after that starts over.
    static ZipResult Extract(ZipHandle* handle, std::int32_t index, std::uint8_t* buffer);
    // Releases a reader handle; a missing or writer handle is refused and kept.
    static ZipResult Close(ZipHandle* handle);
};
