// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rar5Blocks.h"

#include <vector>

#include "Crc32.h"
#include "DosTime.h"
#include "FieldReader.h"
#include "rar_engine_api.h"

namespace rarengine {
namespace {

// Turns the headers of a RAR 5.0 archive into Block and MainHeaderInfo records. ReadRar5Block
// fetches one header, checks its size and CRC, and passes the body to ParseRar5Header, which cuts
// it into leading fields and a trailing extra area and then picks a parser by header type. File
// and service headers share ParseFileHeader, which finishes with the extra records. The parsers
// read fields in stored order and test the reader's Ok() afterwards, so values read before that
// test may not be real.
enum : std::uint64_t {
    kHeadMain = 1,
    kHeadFile = 2,
    kHeadService = 3,
    kHeadCrypt = 4,
    kHeadEnd = 5,
};

// The first two decide which size fields follow the flags; the split bits are handed on to
// ParseFileHeader.
enum : std::uint64_t {
    kHflExtra = 0x0001,
    kHflData = 0x0002,
    kHflSplitBefore = 0x0008,
    kHflSplitAfter = 0x0010,
};

enum : std::uint64_t {
    kFileDirectory = 0x0001,
    kFileUnixTime = 0x0002,
    kFileCrc32 = 0x0004,
    kFileUnknownSize = 0x0008,
};

// Numbered separately from the header types: 1 is an encryption record here but a main header
// there.
enum : std::uint64_t {
    kExtraCrypt = 1,
    kExtraHash = 2,
    kExtraTime = 3,
    kExtraVersion = 4,
    kExtraRedirection = 5,
    kExtraOwner = 6,
};

constexpr std::uint64_t kDictionaryUnit = 128 * 1024;

// Serves both the archive encryption header, which has no IV at this place, and a file's extra
// record, which has one. The fields of e are already written when this returns false, so the
// caller must act on the result.
bool ParseEncryptionRecord(FieldReader& r, EncryptionParams& e, bool withIv)
{
    const std::uint64_t version = r.VInt();
    const std::uint64_t flags = r.VInt();
    e.scheme = EncryptionScheme::Rar5Aes;
    e.kdfLog2 = r.U8();
    e.saltSize = 16;
    r.Bytes(e.salt.data(), 16);
    if (withIv)
        r.Bytes(e.iv.data(), 16);
    e.hasCheck = (flags & 0x0001) != 0;
    if (e.hasCheck)
        r.Bytes(e.check.data(), 12);
    e.tweakedChecksums = (flags & 0x0002) != 0;
    // Only AES-256 (version 0) exists; a newer version is an unknown format.
    return r.Ok() && version == 0;
}

// Changes the entry only once every read has succeeded and a modification time was present;
// otherwise a time taken from the file header stays in force.
void ParseTimeRecord(FieldReader& r, ArchiveEntry& entry)
{
    const std::uint64_t flags = r.VInt();
    const bool unixFormat = (flags & 0x0001) != 0;
    auto readTime = [&]() -> std::uint64_t { return unixFormat ? r.U32() : r.U64(); };
    std::uint64_t mtime = 0;
    bool haveMtime = false;
    if (flags & 0x0002) {
        mtime = readTime();
        haveMtime = true;
    }
    // This time and the next are read only to move the reader on to the nanoseconds, which follow
    // all the times.
    if (flags & 0x0004)
        readTime();
    if (flags & 0x0008)
        readTime();
    std::uint32_t nanoseconds = 0;
    // Thirty bits can hold up to 1073741823, so a value of a full second or more is still possible
    // and is replaced by 0 below.
    if (unixFormat && (flags & 0x0010) && haveMtime)
        nanoseconds = r.U32() & 0x3FFFFFFF;
    if (!r.Ok() || !haveMtime)
        return;
    if (unixFormat) {
        entry.mtime = static_cast<std::int64_t>(mtime);
        entry.mtimeNs = nanoseconds < 1000000000u ? nanoseconds : 0;
    } else {
        // Windows FILETIME: 100 ns units since 1601.
        constexpr std::int64_t kEpochDifference = 11644473600;
        // For example, 116444736010000005 gives 11644473601 seconds, less the difference is 1, and
        // the remainder 5 becomes 500 ns.
        entry.mtime = static_cast<std::int64_t>(mtime / 10000000u) - kEpochDifference;
        entry.mtimeNs = static_cast<std::uint32_t>(mtime % 10000000u) * 100;
    }
    entry.hasMtime = true;
    entry.dosTime = UnixToDosTime(entry.mtime);
}

// Returns false when a record is malformed beyond skipping.
bool ParseFileExtras(const std::uint8_t* extra, std::size_t size, ArchiveEntry& entry)
{
    FieldReader area(extra, size);
    while (area.Remaining() > 0) {
        const std::uint64_t recordSize = area.VInt();
        // The size counts from the record's type field, so zero could not even hold a type.
        if (!area.Ok() || recordSize == 0 || recordSize > area.Remaining())
            return false;
        // Each record gets its own reader, taken before the area moves on, so unread or missing
        // bytes in one record cannot shift the start of the next.
        FieldReader r(area.Here(), static_cast<std::size_t>(recordSize));
        area.Skip(recordSize);
        const std::uint64_t type = r.VInt();
        switch (type) {
        case kExtraCrypt:
            // Set before parsing, so that an entry with an unknown cipher still counts as
            // encrypted.
            entry.encrypted = true;
            if (!ParseEncryptionRecord(r, entry.encryption, true))
                entry.encryption.scheme = EncryptionScheme::None;  // unknown cipher: reported as such at extraction
            break;
        case kExtraHash:
            if (r.VInt() == 0) {
                entry.hasBlake2 = r.Bytes(entry.blake2.data(), 32);
            }
            break;
        case kExtraTime:
            ParseTimeRecord(r, entry);
            break;
        case kExtraRedirection: {
            const std::uint64_t redirType = r.VInt();
            const std::uint64_t flags = r.VInt();
            const std::uint64_t length = r.VInt();
            std::string target = r.Text(static_cast<std::size_t>(length));
            // A short record or a type outside 1 to 5 leaves the entry's redirection fields
            // untouched.
            if (r.Ok() && redirType >= 1 && redirType <= 5) {
                entry.redirection = static_cast<Redirection>(redirType);
                entry.redirTarget = std::move(target);
                entry.redirDirectory = (flags & 0x0001) != 0;
            }
            break;
        }
        case kExtraVersion:
            entry.olderVersion = true;
            break;
        case kExtraOwner:
        default:
            break;  // nothing the extraction needs
        }
    }
    return true;
}

// The extra records are parsed last, so a time record there replaces the whole-second time read
// here.
bool ParseFileHeader(FieldReader& r, const std::uint8_t* extra, std::size_t extraSize, std::uint64_t headerFlags,
    ArchiveEntry& entry)
{
    const std::uint64_t fileFlags = r.VInt();
    // The size field is present even when the flag marks it unknown, and must be read to reach the
    // fields behind it.
    entry.unpSize = r.VInt();
    entry.unpSizeKnown = (fileFlags & kFileUnknownSize) == 0;
    entry.attributes = static_cast<std::uint32_t>(r.VInt());
    if (fileFlags & kFileUnixTime) {
        entry.mtime = r.U32();
        entry.hasMtime = true;
        entry.dosTime = UnixToDosTime(entry.mtime);
    }
    if (fileFlags & kFileCrc32) {
        entry.crc = r.U32();
        entry.hasCrc = true;
    }
    const std::uint64_t compression = r.VInt();
    const std::uint64_t host = r.VInt();
    const std::uint64_t nameLength = r.VInt();
    if (!r.Ok() || nameLength > r.Remaining())
        return false;
    entry.name = r.Text(static_cast<std::size_t>(nameLength));
    if (!r.Ok())
        return false;

    entry.directory = (fileFlags & kFileDirectory) != 0;
    entry.splitBefore = (headerFlags & kHflSplitBefore) != 0;
    entry.splitAfter = (headerFlags & kHflSplitAfter) != 0;
    entry.unixHost = host == 1;
    entry.hostOs = host == 0 ? std::uint32_t{RAR_HOST_WIN32}
        : host == 1          ? std::uint32_t{RAR_HOST_UNIX}
                             : static_cast<std::uint32_t>(host);

    // Bits 0-5 hold the version, 6 solid, 7-9 the method, 10-14 the dictionary power, 15-19 the
    // fraction. For example, 0x1580 is version 0, method 3 and power 5, so 128 KiB << 5 = 4 MiB.
    const unsigned version = static_cast<unsigned>(compression & 0x3F);
    entry.solid = (compression & 0x40) != 0;
    entry.method = static_cast<int>((compression >> 7) & 7);
    entry.apiMethod = 0x30 + static_cast<std::uint32_t>(entry.method);
    const unsigned dictLog = static_cast<unsigned>((compression >> 10) & 0x1F);
    if (version == 0 && dictLog <= 15) {
        entry.algorithm = 50;
        entry.dictionarySize = kDictionaryUnit << dictLog;
    } else if (version == 1 && dictLog <= 23) {
        // The newer format adds a fraction of 1/32 steps between powers of two.
        entry.algorithm = 70;
        // With power 5 and fraction 8 this is 4 MiB + 8 * 128 KiB = 5 MiB. Dividing first loses
        // nothing, as base is a multiple of 32.
        const std::uint64_t base = kDictionaryUnit << dictLog;
        entry.dictionarySize = base + base / 32 * ((compression >> 15) & 0x1F);
    } else {
        // An unsupported version or dictionary does not fail the header; the entry is still
        // returned, with algorithm 0.
        entry.algorithm = 0;
    }
    entry.unpVer = version == 0 ? 50 : version == 1 ? 70 : static_cast<std::uint32_t>(version);
    // Methods 6 and 7 become -1 here, while apiMethod, set earlier, keeps the stored number.
    if (entry.method > 5)
        entry.method = -1;
    return ParseFileExtras(extra, extraSize, entry);
}

}  // namespace

// Resets block, so the caller must set dataPos and nextPos afterwards. dataSize is filled for
// unknown header types too, which lets them be stepped over.
BlockStatus ParseRar5Header(const std::uint8_t* body, std::size_t size, Block& block, MainHeaderInfo& main,
    std::uint64_t& dataSize)
{
    FieldReader r(body, size);
    const std::uint64_t type = r.VInt();
    const std::uint64_t flags = r.VInt();
    std::uint64_t extraSize = 0;
    dataSize = 0;
    if (flags & kHflExtra)
        extraSize = r.VInt();
    if (flags & kHflData)
        dataSize = r.VInt();
    if (!r.Ok() || extraSize > size - r.Position())
        return BlockStatus::Broken;
    // The extra area is the tail of the header: with size 50, position 4 and extraSize 12, the
    // fields are bytes 4 to 37 and the extras start at 38. The check above keeps this subtraction
    // from going below the position.
    const std::size_t fieldsEnd = size - static_cast<std::size_t>(extraSize);
    FieldReader fields(body + r.Position(), fieldsEnd - r.Position());
    const std::uint8_t* extra = body + fieldsEnd;

    block = Block{};
    switch (type) {
    case kHeadMain: {
        block.kind = BlockKind::Main;
        const std::uint64_t archiveFlags = fields.VInt();
        main.volume = (archiveFlags & 0x0001) != 0;
        main.hasVolumeNumber = (archiveFlags & 0x0002) != 0;
        main.solid = (archiveFlags & 0x0004) != 0;
        main.locked = (archiveFlags & 0x0010) != 0;
        main.newNumbering = true;
        main.volumeNumber = main.hasVolumeNumber ? fields.VInt() : 0;
        // A volume number is taken as present only from the second volume on, so its absence marks
        // the first.
        main.firstVolume = !main.hasVolumeNumber;
        if (!fields.Ok())
            return BlockStatus::Broken;
        break;
    }
    case kHeadFile:
    case kHeadService:
        block.kind = type == kHeadFile ? BlockKind::File : BlockKind::Service;
        if (!ParseFileHeader(fields, extra, static_cast<std::size_t>(extraSize), flags, block.entry))
            return BlockStatus::Broken;
        block.entry.packSize = dataSize;
        if (block.kind == BlockKind::Service)
            block.serviceName = block.entry.name;
        break;
    case kHeadCrypt:
        block.kind = BlockKind::Encryption;
        main.headersEncrypted = true;
        if (!ParseEncryptionRecord(fields, main.headerEncryption, false))
            return BlockStatus::Broken;
        break;
    case kHeadEnd: {
        block.kind = BlockKind::End;
        const std::uint64_t endFlags = fields.VInt();
        if (!fields.Ok())
            return BlockStatus::Broken;
        block.endNextVolume = (endFlags & 0x0001) != 0;
        break;
    }
    default:
        block.kind = BlockKind::Other;
        break;
    }
    return BlockStatus::Ok;
}

BlockStatus ReadRar5Block(const VolumeFile& file, std::uint64_t pos, Block& block, MainHeaderInfo& main)
{
    // Ending exactly at the file's end is the normal finish; a position beyond it means the
    // previous block's data area was cut short.
    if (pos == file.Size())
        return BlockStatus::EndOfData;
    if (pos > file.Size())
        return BlockStatus::Broken;
    // CRC (4 bytes) and the header size (a vint of at most 3 bytes for 2 MiB).
    std::uint8_t start[7];
    // Fewer than seven bytes may come back near the end of the file; the prefix reader then
    // decides whether they suffice.
    const std::ptrdiff_t got = file.ReadAt(pos, start, sizeof start);
    if (got < 0)
        return BlockStatus::ReadError;
    FieldReader prefix(start, static_cast<std::size_t>(got));
    const std::uint32_t crc = prefix.U32();
    const std::uint64_t headerSize = prefix.VInt();
    if (!prefix.Ok() || headerSize == 0 || headerSize > kRar5MaxHeaderSize)
        return BlockStatus::Broken;
    const std::size_t sizeFieldLength = prefix.Position() - 4;
    // A header size of 300 takes a two-byte vint, so the total is 4 + 2 + 300 = 306. The size
    // limit was checked before this, which bounds the allocation.
    const std::size_t total = 4 + sizeFieldLength + static_cast<std::size_t>(headerSize);
    std::vector<std::uint8_t> header(total);
    const std::ptrdiff_t read = file.ReadAt(pos, header.data(), total);
    if (read < 0)
        return BlockStatus::ReadError;
    if (static_cast<std::size_t>(read) != total)
        return BlockStatus::Broken;
    // The CRC covers the size field as well as the body, but not its own four bytes.
    if (Crc32(0, header.data() + 4, total - 4) != crc)
        return BlockStatus::Broken;

    std::uint64_t dataSize = 0;
    const BlockStatus status = ParseRar5Header(header.data() + 4 + sizeFieldLength,
        static_cast<std::size_t>(headerSize), block, main, dataSize);
    if (status != BlockStatus::Ok)
        return status;
    block.dataPos = pos + total;
    // A data size reaching past any possible file is damage, not a huge entry.
    if (dataSize > (std::uint64_t{1} << 62) - block.dataPos)
        return BlockStatus::Broken;
    // The bound above keeps this sum from wrapping, so nextPos always lies beyond pos and a walk
    // over the blocks moves forward.
    block.nextPos = block.dataPos + dataSize;
    return BlockStatus::Ok;
}

}  // namespace rarengine
