// SPDX-License-Identifier: GPL-3.0-or-later
// Reading through libarchive, only ever reading: the 7z, tar and raw readers
// and the gzip, bzip2, xz, lzip and zstd filters, and nothing else, so that a
// ZIP or RAR archive (or anything else libarchive knows) never reaches it.
// The archive comes from a descriptor the job opened and checked itself.
#pragma once

#include "BufferedOutput.h"
#include "FreeSpaceCheck.h"
#include "Handles.h"

#include <archive.h>
#include <locale.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class ReaderFormat {
    SevenZip,
    Tar,  // plain or in any of the filters
    Compressed,  // one compressed file: a filter must be there
};

// libarchive turns 7z and pax names into the thread's character set: UTF-8
// while it reads, whatever the process was started with, as every name the
// program writes is UTF-8. Set back when the reading ends.
class Utf8Names {
public:
    Utf8Names();
    ~Utf8Names();
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t m_utf8 = static_cast<locale_t>(0);
    locale_t m_before = static_cast<locale_t>(0);
};

class ArchiveReader {
public:
    // The descriptor stays the caller's and must outlive the reader.
    explicit ArchiveReader(int fd);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // From the file's start; false when the content is not of that format.
    bool Open(ReaderFormat format);
    struct archive* Get() const { return m_archive.get(); }
    // Bytes read from the file so far (compressed bytes, for a filtered stream).
    std::int64_t BytesRead() const;
    // The archive says it holds encrypted data or headers.
    bool HasEncryption() const;
    // libarchive's own words and errno for its last failure, kept for a
    // debugger or a later line; the user's line is the job's.
    std::string LastError() const;
    int LastErrno() const;

private:
    static la_ssize_t Read(struct archive* a, void* self, const void** buffer);
    static la_int64_t Skip(struct archive* a, void* self, la_int64_t bytes);
    static la_int64_t Seek(struct archive* a, void* self, la_int64_t offset, int whence);

    Utf8Names m_names;  // first in, last out
    int m_fd;
    std::vector<std::uint8_t> m_buffer;
    std::unique_ptr<struct archive, Deleter<archive_read_free>> m_archive;
};

// How the current entry's data ended.
enum class DataEnd {
    Complete,
    Stopped,  // the run is stopping (a Cancel)
    Damaged,  // libarchive failed, or the blocks went backwards
    NoSpace,  // the next block would pass the free-space cap
    WriteFailed,  // the file system refused a write, a hole or the length
};

// Writes the current entry's data into file: the gaps between blocks as
// holes, and a hole up to declaredSize at the end (negative: none). Only the
// data counts against the budget. stopping is asked before every block;
// written is told each block's bytes once they are buffered.
DataEnd WriteEntryData(ArchiveReader& reader, BufferedOutput& file, FreeSpaceBudget& budget, std::int64_t declaredSize,
    const std::function<bool()>& stopping, const std::function<void(std::int64_t bytes)>& written);
