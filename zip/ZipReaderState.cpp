// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipReaderState.h"

#include "EntryNames.h"

#include "ZipAttributes.h"
#include "ZipCoding.h"
#include "ZipFailureCause.h"
#include "ZipFormat.h"
#include "ZipNames.h"
#include "ZipReader.h"
#include "ZipTimes.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace zipdetail {

namespace {

constexpr std::size_t DIRECTORY_WINDOW_SIZE = 64 * 1024;
constexpr std::size_t DATA_WINDOW_SIZE = 256 * 1024;
// Runs of decoded output: large enough that the codec writes in place.
constexpr std::size_t INFLATE_RUN_SIZE = 256 * 1024;

CentralRecord ParseCentralRecord(const std::uint8_t* p)
{
    CentralRecord r;
    r.versionMadeBy = Get16(p + 4);
    r.flags = Get16(p + 8);
    r.method = Get16(p + 10);
    r.dosDateTime = Get32(p + 12);
    r.crc = Get32(p + 16);
    r.compressedSize = Get32(p + 20);
    r.uncompressedSize = Get32(p + 24);
    r.nameLength = Get16(p + 28);
    r.extraLength = Get16(p + 30);
    r.commentLength = Get16(p + 32);
    r.externalAttributes = Get32(p + 38);
    r.diskStart = Get16(p + 34);
    r.localHeaderOffset = Get32(p + 42);
    return r;
}

bool HasZip64Markers(const CentralRecord& r)
{
    return r.compressedSize == ZIP64_SIZE_MARKER || r.uncompressedSize == ZIP64_SIZE_MARKER ||
        r.localHeaderOffset == ZIP64_SIZE_MARKER || r.diskStart == ZIP64_COUNT_MARKER;
}

// The 64-bit values of the 0x0001 block stand in for the marked fields, in the
// order uncompressed size, compressed size, offset, disk; false when the block lacks one.
bool ApplyZip64Extra(const std::uint8_t* extra, std::size_t extraSize, CentralRecord* r)
{
    const std::uint8_t* block = nullptr;
    std::size_t size = 0;
    if (!FindExtraBlock(extra, extraSize, EXTRA_TAG_ZIP64, &block, &size))
        return false;
    std::size_t at = 0;
    for (std::uint64_t* field : {&r->uncompressedSize, &r->compressedSize, &r->localHeaderOffset}) {
        if (*field != ZIP64_SIZE_MARKER)
            continue;
        if (at + 8 > size)
            return false;
        *field = Get64(block + at);
        at += 8;
    }
    if (r->diskStart == ZIP64_COUNT_MARKER) {
        if (at + 4 > size)
            return false;
        r->diskStart = Get32(block + at);
    }
    return true;
}

// The "UT" block of an extra field, read only from within the block and the field.
void ApplyUnixTimes(const std::vector<std::uint8_t>& extra, ZipEntryInfo* info)
{
    const std::size_t length = extra.size();
    std::size_t p = 0;
    while (p + 4 < length) {
        const std::uint16_t tag = Get16(extra.data() + p);
        const std::size_t dataSize = Get16(extra.data() + p + 2);
        if (tag == EXTRA_TAG_UNIX_TIME) {
            const std::size_t end = std::min(length, p + 4 + dataSize);
            if (dataSize < 1)
                return;
            const std::uint8_t flags = extra[p + 4];
            std::size_t at = p + 5;
            std::uint64_t* targets[] = {&info->writeTime, &info->accessTime, &info->creationTime};
            for (int bit = 0; bit < 3; ++bit) {
                if (!(flags & (1u << bit)))
                    continue;
                if (at + 4 > end)
                    return;
                const auto t = static_cast<std::int32_t>(Get32(extra.data() + at));
                *targets[bit] = FileTimeFromUnix(t);
                at += 4;
            }
            return;
        }
        p += 4 + dataSize;
    }
}

// The NTFS block (0x000a): four reserved bytes, then attributes of which tag 1
// holds the modification, access and creation FILETIMEs. It outranks "UT",
// being finer and free of the 2038 limit.
void ApplyNtfsTimes(const std::vector<std::uint8_t>& extra, ZipEntryInfo* info)
{
    const std::uint8_t* block = nullptr;
    std::size_t size = 0;
    if (!FindExtraBlock(extra.data(), extra.size(), EXTRA_TAG_NTFS, &block, &size))
        return;
    std::size_t p = 4;
    while (p + 4 <= size) {
        const std::uint16_t tag = Get16(block + p);
        const std::size_t attributeSize = Get16(block + p + 2);
        if (p + 4 + attributeSize > size)
            return;
        if (tag == 1 && attributeSize >= 24) {
            info->writeTime = Get64(block + p + 4);
            info->accessTime = Get64(block + p + 12);
            info->creationTime = Get64(block + p + 20);
            return;
        }
        p += 4 + attributeSize;
    }
}

}  // namespace

ZipReaderState::ZipReaderState(PartSet parts, ZipPartLayout layout)
    : m_parts(std::move(parts)), m_layout(layout), m_fileSize(m_parts.Size()),
      m_directoryWindow(m_parts, DIRECTORY_WINDOW_SIZE), m_dataWindow(m_parts, DATA_WINDOW_SIZE),
      m_memoryLimit(EntryMemoryLimit()), m_oem(textcodes::OemCodePageFromEnvironment())
{
}

ZipResult ZipReaderState::Open(const std::string& path, const std::string* password,
    std::unique_ptr<ZipReaderState>* out)
{
    PartSet parts;
    if (const ZipResult opened = PartSet::Open({path}, &parts); opened != ZIPRESULT_OK)
        return opened;
    return OpenFile(std::move(parts), ZipPartLayout::Pieces, false, password, out);
}

ZipResult ZipReaderState::OpenParts(const std::vector<std::string>& paths, ZipPartLayout layout,
    const std::string* password, std::unique_ptr<ZipReaderState>* out)
{
    PartSet parts;
    if (const ZipResult opened = PartSet::Open(paths, &parts); opened != ZIPRESULT_OK)
        return opened;
    return OpenFile(std::move(parts), layout, true, password, out);
}

ZipResult ZipReaderState::OpenAgain(const std::string* password, std::unique_ptr<ZipReaderState>* out) const
{
    PartSet parts;
    if (const ZipResult duplicated = m_parts.Duplicate(&parts); duplicated != ZIPRESULT_OK)
        return duplicated;
    return OpenFile(std::move(parts), m_layout, false, password, out);
}

ZipResult ZipReaderState::OpenFile(PartSet parts, ZipPartLayout layout, bool isSet, const std::string* password,
    std::unique_ptr<ZipReaderState>* out)
{
    auto state = std::make_unique<ZipReaderState>(std::move(parts), layout);
    if (!state->FindEndRecord())
        return state->m_countTooLarge || isSet ? ZIPRESULT_CORRUPT : ZIPRESULT_OPEN_FAILED;
    state->m_cursorIndex = 0;
    state->m_cursorPosition = state->m_directoryOffset;
    state->ReadCursorRecord();
    if (password)
        state->m_password = *password;
    *out = std::move(state);
    return ZIPRESULT_OK;
}

std::uint32_t ZipReaderState::LastDisk() const
{
    return m_layout == ZipPartLayout::Spanned ? static_cast<std::uint32_t>(m_parts.Count() - 1) : 0;
}

bool ZipReaderState::DiskPosition(std::uint32_t disk, std::uint64_t offset, std::uint64_t* position) const
{
    if (disk > LastDisk())
        return false;
    *position = (m_layout == ZipPartLayout::Spanned ? m_parts.Start(disk) : 0) + offset;
    return *position >= offset;
}

// Every central record takes at least its fixed part, so a count the
// directory cannot hold is a lie; believed, it would keep the job walking
// records that are not there.
bool ZipReaderState::CountFitsDirectory(std::uint64_t count, std::uint64_t directorySize)
{
    if (count <= directorySize / CENTRAL_HEADER_SIZE)
        return true;
    m_countTooLarge = true;
    return false;
}

// The end record is searched backwards over the span its longest comment allows.
// A candidate that fails the checks (a signature inside a comment or inside
// stored data) does not end the search: an older record may still be sound.
bool ZipReaderState::FindEndRecord()
{
    const std::uint64_t span = std::min(END_RECORD_SEARCH_SPAN, m_fileSize);
    if (span <= 4)
        return false;
    const std::uint64_t start = m_fileSize - span;
    // A copy, since checking a candidate may move the window.
    std::vector<std::uint8_t> tailCopy(static_cast<std::size_t>(span));
    if (!m_directoryWindow.ReadInto(start, tailCopy.size(), tailCopy.data()))
        return false;
    const std::uint8_t* tail = tailCopy.data();
    for (std::size_t i = static_cast<std::size_t>(span) - 4 + 1; i-- > 0;) {
        if (Get32(tail + i) != END_RECORD_SIGNATURE)
            continue;
        if (i + END_RECORD_SIZE > span)
            continue;  // the record would run past the end of the file
        if (AcceptEndRecord(start + i, tail + i))
            return true;
    }
    return false;
}

bool ZipReaderState::AcceptEndRecord(std::uint64_t position, const std::uint8_t* record)
{
    // A 64-bit end record, when present, holds the true values whatever the
    // plain record says (markers, or numbers a writer left inconsistent).
    switch (TakeZip64EndRecord(position)) {
    case Zip64End::Taken:
        return true;
    case Zip64End::Unusable:
        return false;
    case Zip64End::Absent:
        break;
    }
    const std::uint16_t disk = Get16(record + 4);
    const std::uint16_t directoryDisk = Get16(record + 6);
    const std::uint16_t entriesHere = Get16(record + 8);
    const std::uint16_t entriesTotal = Get16(record + 10);
    const std::uint32_t directorySize = Get32(record + 12);
    const std::uint32_t directoryOffset = Get32(record + 16);
    // The record is on the last disk; a directory that runs over several disks
    // counts only this disk's entries as here.
    if (disk != LastDisk() || directoryDisk > disk || entriesHere > entriesTotal ||
        (directoryDisk == disk && entriesHere != entriesTotal))
        return false;
    // Markers without the 64-bit record they point to.
    if (entriesTotal == ZIP64_COUNT_MARKER || directorySize == ZIP64_SIZE_MARKER ||
        directoryOffset == ZIP64_SIZE_MARKER)
        return false;
    std::uint64_t directoryStart = 0;
    if (!DiskPosition(directoryDisk, directoryOffset, &directoryStart))
        return false;
    const std::uint64_t directoryEnd = directoryStart + directorySize;
    if (position < directoryEnd || !CountFitsDirectory(entriesTotal, directorySize))
        return false;
    m_entryCount = entriesTotal;
    m_directoryOffset = directoryStart;
    m_directorySize = directorySize;
    m_shift = position - directoryEnd;
    // A writer without the 64-bit record may keep only the low 16 bits of a
    // larger count; believed, every entry past them would be left out without
    // a word. Where the directory has room for 65,536 more records, they are counted.
    if (directorySize / CENTRAL_HEADER_SIZE >= std::uint64_t{entriesTotal} + 0x10000)
        m_entryCount = CountDirectoryRecords(entriesTotal);
    return true;
}

std::int32_t ZipReaderState::CountDirectoryRecords(std::uint16_t storedCount)
{
    std::uint64_t at = m_directoryOffset + m_shift;
    const std::uint64_t end = at + m_directorySize;
    std::int64_t count = 0;
    while (at < end && count < INT32_MAX) {
        const std::uint8_t* p = m_directoryWindow.Peek(at, CENTRAL_HEADER_SIZE);
        if (!p || Get32(p) != CENTRAL_HEADER_SIGNATURE)
            break;
        at += CENTRAL_HEADER_SIZE + std::uint64_t{Get16(p + 28)} + Get16(p + 30) + Get16(p + 32);
        ++count;
    }
    // Believed only when the records fill the directory exactly and agree
    // with the bits that were kept.
    if (at == end && count < INT32_MAX && (count & 0xFFFF) == storedCount)
        return static_cast<std::int32_t>(count);
    return storedCount;
}

// The locator stands right before the plain end record and gives the 64-bit
// record's offset. Bytes in front of the archive (a self-extractor stub) move
// the record from that offset; it is then looked for right before the locator.
ZipReaderState::Zip64End ZipReaderState::TakeZip64EndRecord(std::uint64_t endRecordPosition)
{
    if (endRecordPosition < ZIP64_LOCATOR_SIZE)
        return Zip64End::Absent;
    const std::uint64_t locatorPosition = endRecordPosition - ZIP64_LOCATOR_SIZE;
    const std::uint8_t* p = m_directoryWindow.Peek(locatorPosition, ZIP64_LOCATOR_SIZE);
    if (!p || Get32(p) != ZIP64_LOCATOR_SIGNATURE)
        return Zip64End::Absent;
    const std::uint32_t recordDisk = Get32(p + 4);
    const std::uint64_t storedOffset = Get64(p + 8);
    const std::uint32_t diskCount = Get32(p + 16);
    std::uint64_t storedPosition = 0;
    if (diskCount > LastDisk() + 1 || !DiskPosition(recordDisk, storedOffset, &storedPosition))
        return Zip64End::Unusable;
    if (TakeZip64EndRecordAt(storedPosition, storedPosition, locatorPosition))
        return Zip64End::Taken;
    if (locatorPosition >= ZIP64_END_RECORD_SIZE &&
        TakeZip64EndRecordAt(locatorPosition - ZIP64_END_RECORD_SIZE, storedPosition, locatorPosition))
        return Zip64End::Taken;
    return Zip64End::Unusable;
}

bool ZipReaderState::TakeZip64EndRecordAt(std::uint64_t position, std::uint64_t storedPosition,
    std::uint64_t locatorPosition)
{
    if (position < storedPosition || position > locatorPosition || locatorPosition - position < ZIP64_END_RECORD_SIZE)
        return false;
    const std::uint8_t* p = m_directoryWindow.Peek(position, ZIP64_END_RECORD_SIZE);
    if (!p || Get32(p) != ZIP64_END_RECORD_SIGNATURE)
        return false;
    // The record's size excludes its signature and this size field.
    const std::uint64_t recordSize = Get64(p + 4);
    if (recordSize < ZIP64_END_RECORD_SIZE - 12 || recordSize > locatorPosition - position - 12)
        return false;
    const std::uint32_t disk = Get32(p + 16);
    const std::uint32_t directoryDisk = Get32(p + 20);
    const std::uint64_t entriesHere = Get64(p + 24);
    const std::uint64_t entriesTotal = Get64(p + 32);
    const std::uint64_t directorySize = Get64(p + 40);
    const std::uint64_t directoryOffset = Get64(p + 48);
    if (disk != LastDisk() || directoryDisk > disk || entriesHere > entriesTotal ||
        (directoryDisk == disk && entriesHere != entriesTotal))
        return false;
    // Entries are numbered by a signed 32-bit index, and -1 asks for the count.
    if (entriesTotal >= static_cast<std::uint64_t>(INT32_MAX))
        return false;
    std::uint64_t directoryStart = 0;
    if (!DiskPosition(directoryDisk, directoryOffset, &directoryStart))
        return false;
    if (directoryStart > storedPosition || directorySize > storedPosition - directoryStart)
        return false;
    if (!CountFitsDirectory(entriesTotal, directorySize))
        return false;
    m_entryCount = static_cast<std::int32_t>(entriesTotal);
    m_directoryOffset = directoryStart;
    m_directorySize = directorySize;
    m_shift = position - storedPosition;
    return true;
}

void ZipReaderState::ReadCursorRecord()
{
    const std::uint8_t* p = m_directoryWindow.Peek(m_cursorPosition + m_shift, CENTRAL_HEADER_SIZE);
    m_cursorValid = p && Get32(p) == CENTRAL_HEADER_SIGNATURE;
    m_cursorRecord = m_cursorValid ? ParseCentralRecord(p) : CentralRecord{};
    if (m_cursorValid && HasZip64Markers(m_cursorRecord)) {
        std::vector<std::uint8_t> extra(m_cursorRecord.extraLength);
        const std::uint64_t at = m_cursorPosition + m_shift + CENTRAL_HEADER_SIZE + m_cursorRecord.nameLength;
        m_cursorRecord.zip64Missing = !m_directoryWindow.ReadInto(at, extra.size(), extra.data()) ||
            !ApplyZip64Extra(extra.data(), extra.size(), &m_cursorRecord);
    }
    if (m_cursorValid)
        m_cursorRecord.outsideSet = !DiskPosition(m_cursorRecord.diskStart, m_cursorRecord.localHeaderOffset,
            &m_cursorRecord.localHeaderOffset);
}

bool ZipReaderState::MoveCursorTo(std::int32_t index)
{
    if (index < m_cursorIndex) {
        m_cursorIndex = 0;
        m_cursorPosition = m_directoryOffset;
        ReadCursorRecord();
    }
    while (m_cursorIndex < index) {
        if (!m_cursorValid || m_cursorIndex + 1 >= m_entryCount)
            return false;
        m_cursorPosition +=
            CENTRAL_HEADER_SIZE + m_cursorRecord.nameLength + m_cursorRecord.extraLength + m_cursorRecord.commentLength;
        ++m_cursorIndex;
        ReadCursorRecord();
    }
    return m_cursorValid;
}

bool ZipReaderState::CheckLocalHeader(const CentralRecord& central, LocalHeader* local)
{
    if (!IsReadableMethod(central.method))
        return false;
    const std::uint64_t headerPosition = central.localHeaderOffset + m_shift;
    const std::uint8_t* p = m_dataWindow.Peek(headerPosition, LOCAL_HEADER_SIZE);
    if (!p || Get32(p) != LOCAL_HEADER_SIGNATURE)
        return false;
    const std::uint16_t flags = Get16(p + 6);
    // The directory's name is the entry's name; the local one (which writers
    // sometimes spell differently) only tells where the data starts.
    if (Get16(p + 8) != central.method)
        return false;
    local->nameLength = Get16(p + 26);
    local->extraLength = Get16(p + 28);
    // With a data descriptor the local CRC and sizes may be zero; the directory has them.
    if (flags & FLAG_DATA_DESCRIPTOR)
        return true;
    if (Get32(p + 14) != central.crc)
        return false;
    std::uint64_t compressed = Get32(p + 18);
    std::uint64_t uncompressed = Get32(p + 22);
    if (compressed != ZIP64_SIZE_MARKER && uncompressed != ZIP64_SIZE_MARKER)
        return compressed == central.compressedSize && uncompressed == central.uncompressedSize;
    // Marked sizes are in the local 64-bit extra. A writer that streams without
    // knowing the size (zip writing to a pipe) may mark them even when the
    // directory's 32-bit values suffice, and may leave the extra out.
    std::vector<std::uint8_t> extra(local->extraLength);
    if (!m_dataWindow.ReadInto(headerPosition + LOCAL_HEADER_SIZE + local->nameLength, extra.size(), extra.data()))
        return false;
    const std::uint8_t* block = nullptr;
    std::size_t size = 0;
    if (!FindExtraBlock(extra.data(), extra.size(), EXTRA_TAG_ZIP64, &block, &size))
        return true;
    std::size_t at = 0;
    for (std::uint64_t* field : {&uncompressed, &compressed}) {
        if (*field != ZIP64_SIZE_MARKER)
            continue;
        if (at + 8 > size)
            return true;
        *field = Get64(block + at);
        at += 8;
    }
    return compressed == central.compressedSize && uncompressed == central.uncompressedSize;
}

void ZipReaderState::CloseEntry()
{
    m_stream.reset();
    m_openEntry = -1;
}

ZipResult ZipReaderState::DescribeFromDirectory(std::int32_t index, ZipEntryInfo* entry)
{
    if (!MoveCursorTo(index))
        return ZIPRESULT_CORRUPT;
    const CentralRecord& central = m_cursorRecord;
    if (central.zip64Missing || central.outsideSet)
        return ZIPRESULT_CORRUPT;

    // The name and the central extra field, which may hold the name in UTF-8.
    std::vector<std::uint8_t> nameAndExtra(std::size_t{central.nameLength} + central.extraLength);
    if (!m_directoryWindow.ReadInto(m_cursorPosition + m_shift + CENTRAL_HEADER_SIZE, nameAndExtra.size(),
            nameAndExtra.data()))
        return ZIPRESULT_CORRUPT;
    const std::string_view stored(reinterpret_cast<const char*>(nameAndExtra.data()), central.nameLength);

    entry->Clear();
    entry->index = index;
    entry->name = entrynames::Sanitise(
        DecodeEntryName(stored, nameAndExtra.data() + central.nameLength, central.extraLength, m_oem));
    entry->host = static_cast<std::uint8_t>(central.versionMadeBy >> 8);
    entry->externalAttributes = central.externalAttributes;
    entry->attributes = AttributesFromExternal(entry->host, central.externalAttributes);
    entry->compressedSize = central.compressedSize;
    entry->uncompressedSize = central.uncompressedSize;
    entry->writeTime = entry->accessTime = entry->creationTime = FileTimeFromDos(central.dosDateTime);
    // Said up front, so a failure can name its cause; the local header decides when the data is read.
    EntryCoding coding;
    entry->decodable = ResolveCoding(central.flags, central.method, nameAndExtra.data() + central.nameLength,
        central.extraLength, &coding);
    entry->method = entry->decodable ? coding.method : central.method;
    entry->encrypted = (central.flags & FLAG_ENCRYPTED) != 0;
    return ZIPRESULT_OK;
}

ZipResult ZipReaderState::GetDirectoryEntry(std::int32_t index, ZipEntryInfo* info)
{
    if (!info || index < 0 || index >= m_entryCount)
        return ZIPRESULT_BAD_ARGUMENT;
    return DescribeFromDirectory(index, info);
}

ZipResult ZipReaderState::GetEntry(std::int32_t index, ZipEntryInfo* info)
{
    if (!info || index < -1 || index >= m_entryCount)
        return ZIPRESULT_BAD_ARGUMENT;
    CloseEntry();
    if (index == m_cachedEntryIndex && index != -1) {
        *info = m_cachedEntry;
        return ZIPRESULT_OK;
    }
    if (index == -1) {
        info->Clear();
        info->index = m_entryCount;
        return ZIPRESULT_OK;
    }
    ZipEntryInfo entry;
    if (const ZipResult described = DescribeFromDirectory(index, &entry); described != ZIPRESULT_OK)
        return described;
    const CentralRecord central = m_cursorRecord;

    LocalHeader local;
    if (!CheckLocalHeader(central, &local))
        return ZIPRESULT_CORRUPT;
    std::vector<std::uint8_t> extra(local.extraLength);
    const std::uint64_t extraPosition = central.localHeaderOffset + m_shift + LOCAL_HEADER_SIZE + local.nameLength;
    if (!m_dataWindow.ReadInto(extraPosition, extra.size(), extra.data()))
        return ZIPRESULT_READ_FAILED;
    EntryCoding coding;
    if (!ResolveCoding(central.flags, central.method, extra.data(), extra.size(), &coding))
        return ZIPRESULT_CORRUPT;
    // The local extra field holds the finer times.
    ApplyUnixTimes(extra, &entry);
    ApplyNtfsTimes(extra, &entry);

    m_cachedEntry = entry;
    m_cachedEntryIndex = index;
    *info = std::move(entry);
    return ZIPRESULT_OK;
}

ZipResult ZipReaderState::OpenEntryStream(std::int32_t index)
{
    if (!MoveCursorTo(index))
        return ZIPRESULT_CORRUPT;
    const CentralRecord central = m_cursorRecord;
    if (central.zip64Missing || central.outsideSet)
        return ZIPRESULT_CORRUPT;
    LocalHeader local;
    if (!CheckLocalHeader(central, &local))
        return ZIPRESULT_CODEC_FAILED;
    // Strong encryption is not the traditional cipher: no password could make
    // the data readable here, so it is refused rather than asked for.
    if (central.flags & FLAG_STRONG_ENCRYPTION)
        return ZIPRESULT_CODEC_FAILED;
    EntryStreamSetup setup;
    // Only a WinZip AES entry needs its extra field to know how it is coded.
    std::vector<std::uint8_t> extra;
    if (central.method == METHOD_WINZIP_AES) {
        extra.resize(local.extraLength);
        if (!m_dataWindow.ReadInto(central.localHeaderOffset + m_shift + LOCAL_HEADER_SIZE + local.nameLength,
                extra.size(), extra.data()))
            return ZIPRESULT_CODEC_FAILED;
    }
    if (!ResolveCoding(central.flags, central.method, extra.data(), extra.size(), &setup.coding))
        return ZIPRESULT_CODEC_FAILED;
    // Writers that stream (bit 3) do not know the CRC when they write the header,
    // so their check byte is the high byte of the DOS time instead.
    setup.checkByte = static_cast<std::uint8_t>(
        (central.flags & FLAG_DATA_DESCRIPTOR) ? (central.dosDateTime >> 8) : (central.crc >> 24));
    setup.expectedCrc = central.crc;
    setup.dataPosition = central.localHeaderOffset + m_shift + LOCAL_HEADER_SIZE + local.nameLength + local.extraLength;
    setup.compressedSize = central.compressedSize;
    setup.uncompressedSize = central.uncompressedSize;
    setup.memoryLimit = m_memoryLimit;
    if (setup.coding.method != METHOD_STORED && !m_inflated)
        m_inflated = std::make_unique_for_overwrite<std::uint8_t[]>(INFLATE_RUN_SIZE);
    const std::span<std::uint8_t> inflated(m_inflated.get(), m_inflated ? INFLATE_RUN_SIZE : 0);
    auto stream = std::make_unique<ZipEntryStream>(m_dataWindow, m_inflater, inflated, setup,
        m_password ? *m_password : std::string());
    if (const ZipResult started = stream->Start(); started != ZIPRESULT_OK)
        return started;
    m_stream = std::move(stream);
    return ZIPRESULT_OK;
}

ZipResult ZipReaderState::Extract(std::int32_t index, std::uint8_t* buffer)
{
    if (!buffer || index < 0 || index >= m_entryCount)
        return ZIPRESULT_BAD_ARGUMENT;
    if (index != m_openEntry) {
        CloseEntry();
        const ZipResult opened = OpenEntryStream(index);
        if (opened != ZIPRESULT_OK)
            return opened;
        m_openEntry = index;
    }
    std::size_t produced = 0;
    const ZipResult result = m_stream->Read(buffer, ZIP_CHUNK_SIZE, &produced);
    if ((result != ZIPRESULT_OK && result != ZIPRESULT_MORE) || produced == 0)
        CloseEntry();
    return result;
}

}  // namespace zipdetail
