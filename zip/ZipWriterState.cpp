// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipWriterState.h"

#include "IncompressibleProbe.h"
#include "ZipAttributes.h"
#include "ZipFailureCause.h"
#include "ZipFormat.h"
#include "ZipNames.h"
#include "ZipWriterRecords.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace zipdetail {

namespace {

// Builds a zip archive by appending entries to a new file and ending it with the central
// directory. An added entry is either queued for deferred compression or, once the queue has been
// drained, written straight away: local header first, then data, then the header patched with the
// final sizes and CRC. Entries written straight away are kept in memory along with a running
// directory size, which the size checks use so that the directory still fits. Finish drains the
// queue, turns the kept entries into directory records and closes the file, after which no entry
// can be added. A failed entry is cut off the output; if that cut fails, later additions are
// refused.
constexpr std::size_t STORED_READ_SIZE = 256 * 1024;
// Least space asked of the output buffer per round, so a nearly full buffer does not lead to tiny
// reads.
constexpr std::size_t STORED_MINIMUM_ROOM = 64 * 1024;

// Data that is compressed already gains nothing from deflate.
bool HasStoredSuffix(const std::string& name)
{
    // Lower case only, because the suffix is lowered before the comparison.
    static constexpr std::string_view SUFFIXES[] = {".z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // Only the part from the last dot counts: "a.tar.GZ" gives ".gz" and matches, while
    // "v1.zip/readme" gives ".zip/readme" and does not.
    std::string suffix = name.substr(dot);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
        [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return std::find(std::begin(SUFFIXES), std::end(SUFFIXES), suffix) != std::end(SUFFIXES);
}

}  // namespace

ZipWriterState::ZipWriterState(UniqueFd file, ZipWriterProgress* progress)
    : m_output(std::move(file)), m_progress(progress)
{
}

ZipResult ZipWriterState::Create(const std::string& path, ZipWriterProgress* progress,
    std::unique_ptr<ZipWriterState>* out)
{
    // Exclusive: the writer never replaces a file that is already there.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) {
        // Taken straight after the failed open, before another call can overwrite errno.
        NoteOsError(errno);
        return ZIPRESULT_OPEN_FAILED;
    }
    *out = std::make_unique<ZipWriterState>(std::move(fd), progress);
    return ZIPRESULT_OK;
}

std::uint64_t ZipWriterState::CentralRecordSize(const ZipWriterEntry& entry) const
{
    // Must equal what Finish writes for the entry: it sizes the record buffer there and reserves
    // directory space in WriteEntry.
    return CENTRAL_HEADER_SIZE + entry.name.size() + CENTRAL_EXTRA_SIZE + CentralZip64Size(entry);
}

ZipResult ZipWriterState::Add(const std::string& entryName, int sourceFd, ZipSourceKind kind)
{
    if (m_outputFailure != ZIPRESULT_OK || m_finished)
        return ZIPRESULT_AFTER_FAILURE;
    if (entryName.empty())
        return ZIPRESULT_BAD_ARGUMENT;
    if (kind != ZIPSOURCE_HANDLE && kind != ZIPSOURCE_FILE && kind != ZIPSOURCE_FOLDER)
        return ZIPRESULT_BAD_ARGUMENT;
    if (kind != ZIPSOURCE_FOLDER && sourceFd < 0)
        return ZIPRESULT_BAD_ARGUMENT;

    ZipWriterEntry entry;
    entry.name = StoredEntryName(entryName, kind == ZIPSOURCE_FOLDER);
    // Checked on the stored form of the name, whose length has to fit the 16-bit field of the
    // header.
    if (entry.name.empty() || entry.name.size() > 0xFFFF)
        return ZIPRESULT_BAD_ARGUMENT;
    // Queued entries count too, since they will take directory records once written.
    if (m_entries.size() + m_pending.size() >= MAX_ENTRIES)
        return ZIPRESULT_WRITE_FAILED;
    entry.method = (kind == ZIPSOURCE_FOLDER || HasStoredSuffix(entry.name)) ? METHOD_STORED : METHOD_DEFLATED;

    SourceDescription source;
    if (kind == ZIPSOURCE_FOLDER) {
        if (!DescribeFolderSource(sourceFd, &source))
            return ZIPRESULT_OPEN_FAILED;
        // A negative descriptor is how WriteEntry recognises a folder and skips the data step.
        sourceFd = -1;
    } else {
        if (!DescribeFileSource(sourceFd, entry.name, &source))
            return ZIPRESULT_OPEN_FAILED;
        // A pipe or device handed over as a file could hang or never end.
        if (kind == ZIPSOURCE_FILE && !source.regularFile)
            return ZIPRESULT_OPEN_FAILED;
        ::lseek(sourceFd, 0, SEEK_SET);  // a pipe cannot be rewound; it is read as it stands
    }

    // Data that deflate cannot shrink is stored, as other zippers do when deflate loses.
    if (entry.method == METHOD_DEFLATED && source.regularFile && LooksIncompressible(sourceFd, source.size))
        entry.method = METHOD_STORED;

    // The descriptor flag is provisional: WriteEntry clears it when it patches the real sizes and
    // CRC into the header.
    entry.flags = FLAG_DATA_DESCRIPTOR | (NeedsUtf8Flag(entry.name) ? FLAG_UTF8_NAME : 0);
    entry.dosDateTime = source.dosDateTime;
    entry.externalAttributes = source.externalAttributes;
    if (Deferrable(entry, source, kind == ZIPSOURCE_FOLDER))
        return AddDeferred(std::move(entry), source, sourceFd);
    // Entries reach the file in the order they were added: the queued ones first.
    if (const ZipResult queued = WritePending(true); queued != ZIPRESULT_OK)
        return queued;
    // Read only after the queue is drained, since that moves the end of the output. The same
    // offset is where a failed entry is cut off.
    const std::uint64_t offset = m_output.Position();
    entry.localHeaderOffset = offset;

    const ZipResult result = WriteEntry(entry, source, sourceFd);
    if (result != ZIPRESULT_OK) {
        // A failed entry leaves nothing behind, so the archive stays sound for the entries before it.
        if (!m_output.Truncate(offset))
            m_outputFailure = ZIPRESULT_SEEK_FAILED;
        return result;
    }
    // Counted only on success, and before the move below, because the record size depends on the
    // entry's name.
    m_directorySize += CentralRecordSize(entry);
    m_entries.push_back(std::move(entry));
    return ZIPRESULT_OK;
}

ZipResult ZipWriterState::WriteEntry(ZipWriterEntry& entry, const SourceDescription& source, int sourceFd)
{
    const std::uint64_t offset = m_output.Position();
    // Settled before any size is computed: it decides whether the local header carries 64-bit
    // sizes, and the header cannot grow once data follows it.
    entry.zip64Sizes = NeedsZip64Sizes(entry.method, source.size);
    const std::size_t headerSize = LocalHeaderSize(entry);
    // Room left for this entry's data once its header, the whole directory and the end record are counted.
    const std::uint64_t fixedParts = offset + headerSize + m_directorySize + CentralRecordSize(entry) +
        TrailerSize(m_entries.size() + m_pending.size() + 1);
    // Also keeps the subtraction for maxDataBytes below from wrapping around.
    if (fixedParts > MAX_ARCHIVE_SIZE)
        return ZIPRESULT_WRITE_FAILED;
    EntryLimits limits;
    // Without 64-bit sizes in its header the entry must stay within 32 bits, however the file grows.
    const std::uint64_t maxEntryBytes = entry.zip64Sizes ? MAX_ARCHIVE_SIZE : MAX_32BIT_VALUE;
    limits.maxSourceBytes = maxEntryBytes;
    limits.maxDataBytes = std::min(maxEntryBytes, MAX_ARCHIVE_SIZE - fixedParts);

    const bool folder = sourceFd < 0;
    // Provisional sizes from the description; the real ones replace them after the data has been
    // copied.
    entry.uncompressedSize = source.size;
    entry.compressedSize = entry.method == METHOD_STORED ? entry.uncompressedSize : 0;
    std::vector<std::uint8_t> header(headerSize);
    PutLocalHeader(header.data(), entry, source);
    if (!m_output.Append(header.data(), header.size()))
        return ZIPRESULT_WRITE_FAILED;

    std::uint64_t dataSize = 0;
    std::uint64_t bytesRead = 0;
    std::uint32_t crc = 0;
    if (!folder) {
        ZipSourceReader reader(sourceFd, m_progress, source.ReadLimit());
        ZipResult copied;
        if (entry.method == METHOD_DEFLATED) {
            // Set before the fixed part is patched, so the local header and the directory record
            // both carry it.
            entry.flags |= FLAG_MAXIMUM_COMPRESSION;
            copied = m_deflater.Compress(reader, m_output, limits, &dataSize);
        } else {
            copied = CopyStored(reader, limits, &dataSize);
        }
        if (copied != ZIPRESULT_OK)
            return copied;
        // Fewer bytes than the size at open, without a Cancel, is a failed read, not a short file.
        if (reader.Failed() || (!reader.Cancelled() && reader.BytesRead() < source.size))
            return ZIPRESULT_READ_FAILED;
        bytesRead = reader.BytesRead();
        crc = reader.Crc();
    }

    entry.crc = crc;
    entry.compressedSize = dataSize;
    entry.uncompressedSize = bytesRead;
    // The sizes and CRC now stand in the header itself and no descriptor follows the data, so the
    // flag has to go.
    entry.flags &= static_cast<std::uint16_t>(~FLAG_DATA_DESCRIPTOR);
    // Only the fixed part is rewritten; the name and extra fields already in the file stay as they
    // are.
    std::uint8_t fixed[LOCAL_HEADER_SIZE];
    PutLocalFixedPart(fixed, entry);
    if (!m_output.Patch(offset, fixed, sizeof fixed))
        return ZIPRESULT_WRITE_FAILED;
    if (entry.zip64Sizes) {
        std::uint8_t sizes[16];
        // The zip64 extra holds the uncompressed size first, then the compressed one, 8 bytes
        // each.
        Put64(sizes, entry.uncompressedSize);
        Put64(sizes + 8, entry.compressedSize);
        if (!m_output.Patch(offset + LocalZip64ValuesOffset(entry), sizes, sizeof sizes))
            return ZIPRESULT_WRITE_FAILED;
    }
    // Reuses the start of the local extra data, which lies right after the name, for the directory
    // record.
    std::memcpy(entry.centralExtra.data(), header.data() + LOCAL_HEADER_SIZE + entry.name.size(), CENTRAL_EXTRA_SIZE);
    // Replaces the copied length field: the 9 bytes kept are a 4-byte tag and length plus 5 bytes
    // of payload.
    Put16(entry.centralExtra.data() + 2, 5);
    return ZIPRESULT_OK;
}

// Adds to *written without resetting it, so the caller must pass in zero. Bytes are read straight
// into the output buffer, with no copy in between.
ZipResult ZipWriterState::CopyStored(ZipSourceReader& reader, const EntryLimits& limits, std::uint64_t* written)
{
    for (;;) {
        const std::span<std::uint8_t> room = m_output.Reserve(STORED_MINIMUM_ROOM);
        if (room.empty())
            return ZIPRESULT_WRITE_FAILED;
        // May return fewer bytes than asked for; zero without a failure is the end of the source.
        const std::size_t n = reader.Read(room.data(), std::min(room.size(), STORED_READ_SIZE));
        if (reader.Failed())
            return ZIPRESULT_READ_FAILED;
        if (n == 0)
            return ZIPRESULT_OK;
        m_output.Commit(n);
        *written += n;
        // Tested after the commit, so the output can run past the limit by up to one read of 256
        // KiB; Add then truncates it away.
        if (*written > limits.maxDataBytes || reader.BytesRead() > limits.maxSourceBytes)
            return ZIPRESULT_WRITE_FAILED;
    }
}

ZipResult ZipWriterState::Finish()
{
    if (m_finished)
        return ZIPRESULT_OK;
    // Set before any writing, so Add is refused from here on, whatever the outcome.
    m_finished = true;
    // A queued entry that cannot be written leaves m_outputFailure set.
    if (m_outputFailure == ZIPRESULT_OK)
        WritePending(true);
    // Taken after the queue is drained, so the directory starts right behind the last entry's
    // data.
    const std::uint64_t directoryOffset = m_output.Position();
    bool written = true;
    for (const ZipWriterEntry& e : m_entries) {
        std::vector<std::uint8_t> record(CentralRecordSize(e));
        std::uint8_t* p = record.data();
        Put32(p, CENTRAL_HEADER_SIGNATURE);
        Put16(p + 4, VERSION_MADE_BY);
        const std::size_t zip64Size = CentralZip64Size(e);
        const bool offsetIn64 = OffsetNeedsZip64(e);
        Put16(p + 6, zip64Size ? ZIP64_VERSION_NEEDED : VERSION_NEEDED);
        Put16(p + 8, e.flags);
        Put16(p + 10, e.method);
        Put32(p + 12, e.dosDateTime);
        Put32(p + 16, e.crc);
        // The flag given here is the one that decides below whether the 64-bit extra holds the
        // value; the two must agree or a reader would look in the wrong place.
        Put32(p + 20, Plain32(e.compressedSize, e.zip64Sizes));
        Put32(p + 24, Plain32(e.uncompressedSize, e.zip64Sizes));
        Put16(p + 28, static_cast<std::uint16_t>(e.name.size()));
        // With both sizes and the offset in 64 bits the zip64 block is 4 + 16 + 8 = 28 bytes, so
        // the field holds 9 + 28 = 37.
        Put16(p + 30, static_cast<std::uint16_t>(CENTRAL_EXTRA_SIZE + zip64Size));
        // Comment length, starting disk and internal attributes, all zero.
        Put16(p + 32, 0);
        Put16(p + 34, 0);
        Put16(p + 36, 0);
        Put32(p + 38, e.externalAttributes);
        Put32(p + 42, Plain32(e.localHeaderOffset, offsetIn64));
        std::memcpy(p + CENTRAL_HEADER_SIZE, e.name.data(), e.name.size());
        std::memcpy(p + CENTRAL_HEADER_SIZE + e.name.size(), e.centralExtra.data(), CENTRAL_EXTRA_SIZE);
        if (zip64Size) {
            std::uint8_t* z = p + CENTRAL_HEADER_SIZE + e.name.size() + CENTRAL_EXTRA_SIZE;
            Put16(z, EXTRA_TAG_ZIP64);
            // The length leaves out the 4 bytes of tag and length: 24 for a 28-byte block.
            Put16(z + 2, static_cast<std::uint16_t>(zip64Size - 4));
            z += 4;
            // Values follow in a fixed order and absent ones take no space: with only the offset
            // in 64 bits, it comes first and the length is 8.
            if (e.zip64Sizes) {
                Put64(z, e.uncompressedSize);
                Put64(z + 8, e.compressedSize);
                z += 16;
            }
            if (offsetIn64)
                Put64(z, e.localHeaderOffset);
        }
        if (!m_output.Append(record.data(), record.size())) {
            written = false;
            break;
        }
    }
    // Measured from the output position, so it is the size actually appended.
    const std::uint64_t directorySize = m_output.Position() - directoryOffset;
    const bool countNeeds64 = m_entries.size() > MAX_PLAIN_ENTRIES;
    // A value equal to the marker also needs 64 bits, because a reader takes the marker itself to
    // mean "see the zip64 record".
    const bool sizeNeeds64 = directorySize >= ZIP64_SIZE_MARKER;
    const bool offsetNeeds64 = directoryOffset >= ZIP64_SIZE_MARKER;
    if (written && (countNeeds64 || sizeNeeds64 || offsetNeeds64)) {
        // Zeroed, which leaves the disk number fields that are not set below at 0, for a
        // single-disk archive.
        std::uint8_t trailer[ZIP64_END_RECORD_SIZE + ZIP64_LOCATOR_SIZE] = {};
        const std::uint64_t recordOffset = m_output.Position();
        Put32(trailer, ZIP64_END_RECORD_SIGNATURE);
        // The size field does not count the 4-byte signature or its own 8 bytes: a 56-byte record
        // stores 44.
        Put64(trailer + 4, ZIP64_END_RECORD_SIZE - 12);
        Put16(trailer + 12, VERSION_MADE_BY);
        Put16(trailer + 14, ZIP64_VERSION_NEEDED);
        // The entry count is stored twice: for this disk and for the whole archive.
        Put64(trailer + 24, m_entries.size());
        Put64(trailer + 32, m_entries.size());
        Put64(trailer + 40, directorySize);
        Put64(trailer + 48, directoryOffset);
        std::uint8_t* locator = trailer + ZIP64_END_RECORD_SIZE;
        Put32(locator, ZIP64_LOCATOR_SIGNATURE);
        // The locator points back at the zip64 end record, so its position was noted before the
        // append.
        Put64(locator + 8, recordOffset);
        Put32(locator + 16, 1);
        written = m_output.Append(trailer, sizeof trailer);
    }
    if (written) {
        std::uint8_t end[END_RECORD_SIZE] = {};
        // The marker sends readers to the zip64 record, which holds the real count.
        const auto count = static_cast<std::uint16_t>(countNeeds64 ? ZIP64_COUNT_MARKER : m_entries.size());
        Put32(end, END_RECORD_SIGNATURE);
        Put16(end + 8, count);
        Put16(end + 10, count);
        Put32(end + 12, Plain32(directorySize, sizeNeeds64));
        Put32(end + 16, Plain32(directoryOffset, offsetNeeds64));
        written = m_output.Append(end, sizeof end);
    }
    // Closed even when a write failed, and a failed close also fails the archive.
    const bool closed = m_output.Close();
    // After a failed take-back, stale bytes may follow the end record: not an archive to trust.
    if (!written || !closed || m_outputFailure != ZIPRESULT_OK)
        return ZIPRESULT_WRITE_FAILED;
    return ZIPRESULT_OK;
}

}  // namespace zipdetail
