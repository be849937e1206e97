// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rar4Blocks.h"

#include <vector>

#include "Crc32.h"
#include "DosTime.h"
#include "FieldReader.h"
#include "rar_engine_api.h"

namespace rarengine {
namespace {

enum : std::uint8_t {
    kMarkHead = 0x72,
    kMainHead = 0x73,
    kFileHead = 0x74,
    kNewSubHead = 0x7A,
    kEndArcHead = 0x7B,
};

enum : std::uint16_t {
    kLongBlock = 0x8000,
    kFileSplitBefore = 0x0001,
    kFileSplitAfter = 0x0002,
    kFilePassword = 0x0004,
    kFileSolid = 0x0010,
    kFileDictionaryMask = 0x00E0,
    kFileLarge = 0x0100,
    kFileUnicode = 0x0200,
    kFileSalt = 0x0400,
    kFileVersion = 0x0800,
};

constexpr std::size_t kBaseHeaderSize = 7;
constexpr std::size_t kFileFixedSize = 25;  // the fields after the base header, before the name

// The whole name is decoded before "\" is taken for a separator: in the
// double-byte code pages 0x5C can be the second byte of a character.
std::string EntryName(const std::string& raw, bool unicode, LegacyNameDecoder& names)
{
    // A Unicode name follows the 8-bit one behind a zero, packed against it;
    // a name flagged as Unicode without a zero is UTF-8 itself.
    const std::size_t zero = raw.find('\0');
    std::string name;
    if (unicode && zero != std::string::npos) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
        name = DecodePackedUnicodeName(bytes, zero, bytes + zero + 1, raw.size() - zero - 1);
    }
    if (name.empty())
        name = names.Decode(std::string_view(raw).substr(0, zero));
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

EncryptionScheme SchemeFor(unsigned unpVer)
{
    if (unpVer < 15)
        return EncryptionScheme::Rar13;
    if (unpVer < 20)
        return EncryptionScheme::Rar15;
    if (unpVer < 29)
        return EncryptionScheme::Rar20;
    return EncryptionScheme::Rar3Aes;
}

bool ParseFileFields(FieldReader& r, std::uint16_t flags, ArchiveEntry& e, LegacyNameDecoder& names)
{
    std::uint64_t packSize = r.U32();
    std::uint64_t unpSize = r.U32();
    const std::uint8_t host = r.U8();
    e.crc = r.U32();
    e.hasCrc = true;
    e.dosTime = r.U32();
    e.unpVer = r.U8();
    const std::uint8_t method = r.U8();
    const std::uint16_t nameSize = r.U16();
    e.attributes = r.U32();
    if (flags & kFileLarge) {
        packSize |= static_cast<std::uint64_t>(r.U32()) << 32;
        unpSize |= static_cast<std::uint64_t>(r.U32()) << 32;
    }
    const std::string rawName = r.Text(nameSize);
    if (flags & kFileSalt) {
        e.encryption.saltSize = 8;
        r.Bytes(e.encryption.salt.data(), 8);
    }
    if (!r.Ok())
        return false;

    e.packSize = packSize;
    e.unpSize = unpSize;
    // RAR 3+ writes an all-ones size for data of unknown length (streamed input).
    e.unpSizeKnown = unpSize != ~std::uint64_t{0};
    e.hostOs = host;
    e.unixHost = host == RAR_HOST_UNIX;
    e.name = EntryName(rawName, (flags & kFileUnicode) != 0, names);
    e.splitBefore = (flags & kFileSplitBefore) != 0;
    e.splitAfter = (flags & kFileSplitAfter) != 0;
    e.encrypted = (flags & kFilePassword) != 0;
    e.olderVersion = (flags & kFileVersion) != 0;
    if (e.encrypted)
        e.encryption.scheme = SchemeFor(e.unpVer);
    e.mtime = DosTimeToUnix(e.dosTime);
    e.hasMtime = true;

    const bool dictionaryIsDirectory = e.unpVer >= 20 && (flags & kFileDictionaryMask) == kFileDictionaryMask;
    const bool attributeIsDirectory =
        e.unixHost ? (e.attributes & 0xF000) == 0x4000 : (host <= RAR_HOST_WIN32 && (e.attributes & 0x10) != 0);
    e.directory = dictionaryIsDirectory || attributeIsDirectory;
    e.linkTargetInData = e.unixHost && (e.attributes & 0xF000) == 0xA000;
    if (e.linkTargetInData)
        e.redirection = Redirection::UnixSymlink;
    // RAR 1.5 has no per-entry solid flag: the archive flag decides.
    e.solid = e.unpVer >= 20 && (flags & kFileSolid) != 0;
    e.dictionarySize = e.unpVer >= 20 && !dictionaryIsDirectory ? (std::uint64_t{64} * 1024) << ((flags >> 5) & 7)
                                                                : std::uint64_t{64} * 1024;

    e.apiMethod = method;
    e.method = method >= 0x30 && method <= 0x35 ? method - 0x30 : -1;
    switch (e.unpVer) {
    case 15:
    case 20:
    case 26:
    case 29:
    case 36:
        e.algorithm = static_cast<int>(e.unpVer);
        break;
    default:
        // Versions between the known ones use the newest older decoder.
        e.algorithm = e.unpVer > 15 && e.unpVer < 20 ? 15 : e.unpVer > 20 && e.unpVer < 29 ? 26 : 0;
        break;
    }
    return true;
}

// RAR 1.5-2.x embed a comment in the main or file header and leave it out of
// the header's CRC: only the fields before it count.
std::size_t CommentFreeLength(const std::vector<std::uint8_t>& header)
{
    const std::uint8_t type = header[2];
    const std::uint16_t flags = static_cast<std::uint16_t>(header[3] | (header[4] << 8));
    std::size_t length = header.size();
    if (type == kMainHead && (flags & 0x0002)) {
        length = 13;
    } else if (type == kFileHead && (flags & 0x0008) && header.size() >= kBaseHeaderSize + kFileFixedSize) {
        const std::size_t nameSize = static_cast<std::size_t>(header[26] | (header[27] << 8));
        length = kBaseHeaderSize + kFileFixedSize + ((flags & kFileLarge) ? 8 : 0) + nameSize;
    }
    return length < header.size() ? length : header.size();
}

}  // namespace

BlockStatus ParseRar4Header(const std::uint8_t* header, std::size_t size, std::uint64_t dataPos, Block& block,
    MainHeaderInfo& main, LegacyNameDecoder& names)
{
    FieldReader r(header, size);
    r.U16();  // CRC, checked by the caller
    const std::uint8_t type = r.U8();
    const std::uint16_t flags = r.U16();
    r.U16();  // size
    block = Block{};
    block.dataPos = dataPos;
    std::uint64_t dataSize = 0;

    switch (type) {
    case kMainHead:
        block.kind = BlockKind::Main;
        main.volume = (flags & 0x0001) != 0;
        main.solid = (flags & 0x0008) != 0;
        main.newNumbering = (flags & 0x0010) != 0;
        main.headersEncrypted = (flags & 0x0080) != 0;
        main.firstVolume = (flags & 0x0100) != 0;
        main.locked = (flags & 0x0004) != 0;
        if (main.headersEncrypted)
            main.headerEncryption.scheme = EncryptionScheme::Rar3Aes;
        break;
    case kFileHead:
    case kNewSubHead:
        block.kind = type == kFileHead ? BlockKind::File : BlockKind::Service;
        if (size < kBaseHeaderSize + kFileFixedSize || !ParseFileFields(r, flags, block.entry, names))
            return BlockStatus::Broken;
        dataSize = block.entry.packSize;
        if (block.kind == BlockKind::Service)
            block.serviceName = block.entry.name;
        break;
    case kEndArcHead:
        block.kind = BlockKind::End;
        block.endNextVolume = (flags & 0x0001) != 0;
        if (flags & 0x0002)
            r.U32();  // data CRC of the archive, not needed
        if (flags & 0x0008) {
            const std::uint16_t number = r.U16();
            if (r.Ok()) {
                block.hasEndVolumeNumber = true;
                block.endVolumeNumber = number;
            }
        }
        if (flags & kLongBlock)
            dataSize = 0;
        break;
    default:
        block.kind = BlockKind::Other;
        if (flags & kLongBlock) {
            FieldReader add(header + kBaseHeaderSize, size - kBaseHeaderSize);
            dataSize = add.U32();
            if (!add.Ok())
                return BlockStatus::Broken;
        }
        break;
    }
    // A data size reaching past any possible file is damage, not a huge entry.
    if (dataSize > (std::uint64_t{1} << 62) - block.dataPos)
        return BlockStatus::Broken;
    block.nextPos = block.dataPos + dataSize;
    return BlockStatus::Ok;
}

BlockStatus ReadRar4Block(const VolumeFile& file, std::uint64_t pos, Block& block, MainHeaderInfo& main,
    LegacyNameDecoder& names)
{
    if (pos == file.Size())
        return BlockStatus::EndOfData;
    if (pos > file.Size())
        return BlockStatus::Broken;
    std::uint8_t base[kBaseHeaderSize];
    const std::ptrdiff_t got = file.ReadAt(pos, base, sizeof base);
    if (got < 0)
        return BlockStatus::ReadError;
    if (got != static_cast<std::ptrdiff_t>(sizeof base))
        return BlockStatus::Broken;
    const std::uint16_t storedCrc = static_cast<std::uint16_t>(base[0] | (base[1] << 8));
    const std::uint8_t type = base[2];
    const std::uint16_t flags = static_cast<std::uint16_t>(base[3] | (base[4] << 8));
    const std::size_t size = static_cast<std::size_t>(base[5] | (base[6] << 8));
    if (size < kBaseHeaderSize || ((flags & kLongBlock) && size < kBaseHeaderSize + 4))
        return BlockStatus::Broken;
    std::vector<std::uint8_t> header(size);
    const std::ptrdiff_t read = file.ReadAt(pos, header.data(), size);
    if (read < 0)
        return BlockStatus::ReadError;
    if (static_cast<std::size_t>(read) != size)
        return BlockStatus::Broken;
    // Old comment, authenticity and recovery blocks protect other ranges with
    // their CRC; only the blocks the walk interprets are checked.
    const bool checked = type == kMainHead || type == kFileHead || type == kNewSubHead || type == kEndArcHead;
    if (checked && (Crc32(0, header.data() + 2, size - 2) & 0xFFFF) != storedCrc &&
        (Crc32(0, header.data() + 2, CommentFreeLength(header) - 2) & 0xFFFF) != storedCrc)
        return BlockStatus::Broken;
    if (type == kMarkHead)
        return BlockStatus::Broken;  // a second marker inside an archive
    return ParseRar4Header(header.data(), size, pos + size, block, main, names);
}

}  // namespace rarengine
