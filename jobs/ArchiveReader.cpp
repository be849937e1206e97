// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kReadSize = 64 * 1024;

using SupportFn = int (*)(struct archive*);
// Open() enables these one by one, and the first that does not return ARCHIVE_OK makes it fail.
constexpr SupportFn kFilters[] = {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
    archive_read_support_filter_xz, archive_read_support_filter_lzip, archive_read_support_filter_zstd};
}  // namespace

// newlocale may fail; m_utf8 is then null, the thread keeps its locale, and the destructor has
// nothing to undo.
Utf8Names::Utf8Names() : m_utf8(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0)))
{
    if (m_utf8)
        m_before = ::uselocale(m_utf8);
}

// The old locale goes back first, because one still in use must not be freed. uselocale acts on
// the calling thread only, so the object must be destroyed on the thread that made it.
Utf8Names::~Utf8Names()
{
    if (!m_utf8)
        return;
    ::uselocale(m_before);
    ::freelocale(m_utf8);
}

ArchiveReader::ArchiveReader(int fd) : m_fd(fd), m_buffer(kReadSize)
{
}

bool ArchiveReader::Open(ReaderFormat format)
{
    m_archive.reset(archive_read_new());
    struct archive* a = m_archive.get();
    // The offset belongs to the descriptor, so an earlier Open() or read may have moved it. A
    // descriptor that cannot seek, such as a pipe, is refused here.
    if (!a || ::lseek(m_fd, 0, SEEK_SET) != 0)
        return false;
    bool supported = true;
    switch (format) {
    case ReaderFormat::SevenZip:
        supported = archive_read_support_format_7zip(a) == ARCHIVE_OK;
        break;
    case ReaderFormat::Tar:
        supported = archive_read_support_format_tar(a) == ARCHIVE_OK;
        break;
    case ReaderFormat::Compressed:
        supported = archive_read_support_format_raw(a) == ARCHIVE_OK;
        break;
    }
    if (format != ReaderFormat::SevenZip) {
        // ARCHIVE_WARN would mean an outside program instead of the library: not that.
        for (SupportFn filter : kFilters)
            supported = supported && filter(a) == ARCHIVE_OK;
    }
    if (!supported)
        return false;
    archive_read_set_read_callback(a, &ArchiveReader::Read);
    archive_read_set_skip_callback(a, &ArchiveReader::Skip);
    // The 7z reader needs this, as that format keeps its header at the end of the file.
    archive_read_set_seek_callback(a, &ArchiveReader::Seek);
    archive_read_set_callback_data(a, this);
    // Opening already reads through the callbacks to recognise the content, so they must be set
    // before it. The filter count below is known only afterwards.
    if (archive_read_open1(a) != ARCHIVE_OK)
        return false;
    // The raw reader takes anything; only a recognised compression makes it one file.
    return format != ReaderFormat::Compressed || archive_filter_count(a) > 1;
}

std::int64_t ArchiveReader::BytesRead() const
{
    // Index -1 is the filter nearest the file, hence compressed bytes.
    return m_archive ? archive_filter_bytes(m_archive.get(), -1) : 0;
}

bool ArchiveReader::HasEncryption() const
{
    // Negative answers mean the format cannot tell, or not yet; they count as no.
    return m_archive && archive_read_has_encrypted_entries(m_archive.get()) > 0;
}

std::string ArchiveReader::LastError() const
{
    const char* text = m_archive ? archive_error_string(m_archive.get()) : nullptr;
    // There is no text before a failure, and a std::string must not be built from null.
    return text ? text : "";
}

int ArchiveReader::LastErrno() const
{
    return m_archive ? archive_errno(m_archive.get()) : 0;
}

// Lends m_buffer to libarchive until the next call overwrites it. A return of 0 is the end of the
// file.
la_ssize_t ArchiveReader::Read(struct archive* a, void* self, const void** buffer)
{
    auto* reader = static_cast<ArchiveReader*>(self);
    for (;;) {
        const ssize_t n = ::read(reader->m_fd, reader->m_buffer.data(), reader->m_buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            archive_set_error(a, errno, "read failed");
            return -1;
        }
        *buffer = reader->m_buffer.data();
        return n;
    }
}

// Returns the bytes really passed over; after 0, libarchive reads through the data instead.
la_int64_t ArchiveReader::Skip(struct archive*, void* self, la_int64_t bytes)
{
    auto* reader = static_cast<ArchiveReader*>(self);
    struct stat st {};
    const off_t at = ::lseek(reader->m_fd, 0, SEEK_CUR);
    if (bytes <= 0 || at < 0 || ::fstat(reader->m_fd, &st) != 0)
        return 0;
    // Never past the end: the reads that follow then find it, as a damaged archive's end.
    const la_int64_t room = st.st_size > at ? st.st_size - at : 0;
    // lseek would accept an offset past the end. At 900 in a 1000-byte file, a skip of 300 moves
    // 100.
    const la_int64_t skip = bytes < room ? bytes : room;
    return ::lseek(reader->m_fd, static_cast<off_t>(skip), SEEK_CUR) < 0 ? 0 : skip;
}

la_int64_t ArchiveReader::Seek(struct archive*, void* self, la_int64_t offset, int whence)
{
    auto* reader = static_cast<ArchiveReader*>(self);
    const off_t at = ::lseek(reader->m_fd, static_cast<off_t>(offset), whence);
    return at < 0 ? ARCHIVE_FATAL : at;
}

// Works on the entry whose header was read last. After any result but Complete, what was already
// written stays in file for the caller to deal with.
DataEnd WriteEntryData(ArchiveReader& reader, BufferedOutput& file, FreeSpaceBudget& budget, std::int64_t declaredSize,
    const std::function<bool()>& stopping, const std::function<void(std::int64_t bytes)>& written)
{
    constexpr std::size_t kPiece = 64 * 1024;
    std::int64_t position = 0;
    for (;;) {
        if (stopping())
            return DataEnd::Stopped;
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        // block points into libarchive's memory and holds only until the next call, so the data is
        // copied below.
        const int r = archive_read_data_block(reader.Get(), &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        // A warning here is a 7z entry's CRC mismatch, found with its last block.
        // A sparse map that goes back would write over data already there.
        if (r != ARCHIVE_OK || offset < position || size > static_cast<std::size_t>(INT64_MAX - offset))
            return DataEnd::Damaged;
        // With position at 4096 and a block at 10240, this leaves a 6144-byte hole.
        if (offset > position && !file.Skip(static_cast<std::uint64_t>(offset - position)))
            return DataEnd::WriteFailed;
        // The test above keeps size within INT64_MAX - offset, so neither this cast nor offset +
        // bytes below can overflow.
        const auto bytes = static_cast<std::int64_t>(size);
        if (!budget.Take(bytes))
            return DataEnd::NoSpace;
        const auto* data = static_cast<const std::uint8_t*>(block);
        // A block may be larger than kPiece: 150000 bytes go as 65536, 65536 and 18928.
        for (std::size_t done = 0; done < size;) {
            const std::size_t piece = std::min(kPiece, size - done);
            std::uint8_t* slot = file.Reserve(piece);
            if (!slot)
                return DataEnd::WriteFailed;
            std::memcpy(slot, data + done, piece);
            file.Commit(piece);
            done += piece;
        }
        position = offset + bytes;
        written(bytes);
    }
    // Data longer than declaredSize is not cut back; only a shorter file is extended.
    if (declaredSize > position && !file.SetLength(static_cast<std::uint64_t>(declaredSize)))
        return DataEnd::WriteFailed;
    return DataEnd::Complete;
}
