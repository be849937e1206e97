// SPDX-License-Identifier: GPL-3.0-or-later
// The reader behind a handle: the open archive, its directory cursor, the
// cached entry and the entry being extracted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FileWindow.h"
#include "Handles.h"
#include "OemNames.h"
#include "PartSet.h"
#include "ZipEntryInfo.h"
#include "ZipEntryStream.h"
#include "ZipHandle.h"
#include "ZipReader.h"
#include "ZipResult.h"

namespace zipdetail {

struct CentralRecord {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosDateTime = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
    std::uint16_t commentLength = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t localHeaderOffset = 0;  // once read, counted from the set's first byte
    std::uint32_t diskStart = 0;  // the disk the local header is on
    bool zip64Missing = false;  // a field says "see the 64-bit extra" and that extra lacks it
    bool outsideSet = false;  // the local header's disk is not one of the set's
};

class ZipReaderState : public ZipHandleObject {
public:
    static ZipResult Open(const std::string& path, const std::string* password, std::unique_ptr<ZipReaderState>* out);
    static ZipResult OpenParts(const std::vector<std::string>& paths, ZipPartLayout layout, const std::string* password,
        std::unique_ptr<ZipReaderState>* out);
    // A reader of its own over the files this one has open (duplicate descriptors:
    // all reads are positional, so the two never disturb each other).
    ZipResult OpenAgain(const std::string* password, std::unique_ptr<ZipReaderState>* out) const;

    ZipReaderState(PartSet parts, ZipPartLayout layout);

    ZipResult GetEntry(std::int32_t index, ZipEntryInfo* info);
    ZipResult GetDirectoryEntry(std::int32_t index, ZipEntryInfo* info);
    ZipResult Extract(std::int32_t index, std::uint8_t* buffer);

private:
    // isSet: the files were named as a set, so a missing end record is damage.
    static ZipResult OpenFile(PartSet parts, ZipPartLayout layout, bool isSet, const std::string* password,
        std::unique_ptr<ZipReaderState>* out);
    // The number the end records give their own disk, and where an offset on a
    // disk lies in the set (false: the set has no such disk).
    std::uint32_t LastDisk() const;
    bool DiskPosition(std::uint32_t disk, std::uint64_t offset, std::uint64_t* position) const;

    struct LocalHeader {
        std::uint16_t nameLength = 0;
        std::uint16_t extraLength = 0;
    };

    bool FindEndRecord();
    // False for an entry count the directory's size cannot hold; noted in m_countTooLarge.
    bool CountFitsDirectory(std::uint64_t count, std::uint64_t directorySize);
    // The records the directory really holds, when they agree with a count of
    // which only the low 16 bits were stored; else that stored count.
    std::int32_t CountDirectoryRecords(std::uint16_t storedCount);
    enum class Zip64End { Absent, Taken, Unusable };

    bool AcceptEndRecord(std::uint64_t position, const std::uint8_t* record);
    Zip64End TakeZip64EndRecord(std::uint64_t endRecordPosition);
    bool TakeZip64EndRecordAt(std::uint64_t position, std::uint64_t storedPosition, std::uint64_t locatorPosition);
    bool MoveCursorTo(std::int32_t index);
    void ReadCursorRecord();
    // What the central record at index says; leaves the cursor on it.
    ZipResult DescribeFromDirectory(std::int32_t index, ZipEntryInfo* entry);
    bool CheckLocalHeader(const CentralRecord& central, LocalHeader* local);
    ZipResult OpenEntryStream(std::int32_t index);
    void CloseEntry();

    PartSet m_parts;
    ZipPartLayout m_layout;
    std::uint64_t m_fileSize;  // of the whole set
    FileWindow m_directoryWindow;  // central records and the end record
    FileWindow m_dataWindow;  // local headers and entry data

    std::int32_t m_entryCount = 0;
    std::uint64_t m_directoryOffset = 0;
    std::uint64_t m_directorySize = 0;
    std::uint64_t m_shift = 0;  // bytes in front of the archive proper (a self-extractor stub)

    std::int32_t m_cursorIndex = 0;
    std::uint64_t m_cursorPosition = 0;  // before the shift
    bool m_cursorValid = false;
    // An end record was found whose count its directory cannot hold: damage, not "no archive".
    bool m_countTooLarge = false;
    CentralRecord m_cursorRecord;

    std::int32_t m_openEntry = -1;
    std::unique_ptr<ZipEntryStream> m_stream;
    ZipInflater m_inflater;  // reused by every deflated entry
    std::unique_ptr<std::uint8_t[]> m_inflated;  // decoded output, made with the first compressed entry
    std::uint64_t m_memoryLimit;  // what one entry's decoder may allocate
    ZipEntryInfo m_cachedEntry;
    std::int32_t m_cachedEntryIndex = -1;
    std::optional<std::string> m_password;
    textcodes::OemDecoder m_oem;  // names neither in UTF-8 nor in a Unicode Path block
};

}  // namespace zipdetail
