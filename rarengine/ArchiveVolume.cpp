// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveVolume.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "Rar4Blocks.h"
#include "Rar5Blocks.h"

namespace rarengine {
namespace {

// Reads the main header behind a signature found at offset.
VolumeOpenResult ReadMainAfterSignature(OpenedVolume& v, std::uint64_t offset, ArchiveFormat format)
{
    // Format and main header reach v only on success, so the search can try further offsets with
    // the same open file.
    Block block;
    MainHeaderInfo main;
    if (format == ArchiveFormat::Rar4) {
        const std::uint64_t pos = offset + sizeof kRar4Signature;
        LegacyNameDecoder names;  // a main header has no name; opens nothing
        const BlockStatus status = ReadRar4Block(v.file, pos, block, main, names);
        if (status == BlockStatus::ReadError)
            return VolumeOpenResult::ReadError;
        if (status != BlockStatus::Ok || block.kind != BlockKind::Main)
            return VolumeOpenResult::BrokenHeader;
        v.firstBlockPos = block.nextPos;
    } else {
        const std::uint64_t pos = offset + sizeof kRar5Signature;
        const BlockStatus status = ReadRar5Block(v.file, pos, block, main);
        if (status == BlockStatus::ReadError)
            return VolumeOpenResult::ReadError;
        // With encrypted headers the encryption header stands first. firstBlockPos then points at
        // the block behind it, which the session reads once it has a password.
        if (status != BlockStatus::Ok || (block.kind != BlockKind::Main && block.kind != BlockKind::Encryption))
            return VolumeOpenResult::BrokenHeader;
        v.firstBlockPos = block.nextPos;
    }
    v.format = format;
    v.main = main;
    return VolumeOpenResult::Ok;
}

std::optional<ArchiveFormat> SignatureAt(const std::uint8_t* p, std::size_t rest)
{
    // The length test comes first so the comparison never runs past the bytes read; a very short
    // file simply matches nothing.
    if (rest >= sizeof kRar4Signature && std::memcmp(p, kRar4Signature, sizeof kRar4Signature) == 0)
        return ArchiveFormat::Rar4;
    if (rest >= sizeof kRar5Signature && std::memcmp(p, kRar5Signature, sizeof kRar5Signature) == 0)
        return ArchiveFormat::Rar5;
    return std::nullopt;
}

}  // namespace

VolumeOpenResult OpenArchiveVolume(const std::string& path, OpenedVolume& out)
{
    if (!out.file.Open(path))
        return VolumeOpenResult::CannotOpen;

    // Nearly every archive and volume starts with its signature; only a stub
    // in front needs the search through the first megabyte.
    std::uint8_t start[sizeof kRar5Signature];
    const std::ptrdiff_t startGot = out.file.ReadAt(0, start, sizeof start);
    if (startGot < 0)
        return VolumeOpenResult::ReadError;
    if (const auto format = SignatureAt(start, static_cast<std::size_t>(startGot))) {
        const VolumeOpenResult result = ReadMainAfterSignature(out, 0, *format);
        // A broken header at offset 0 is not final. The search below meets it again, records it as
        // the first failure and then looks further.
        if (result == VolumeOpenResult::Ok || result == VolumeOpenResult::ReadError)
            return result;
    }

    // The extra bytes let a signature that starts on the last allowed offset still be compared
    // whole; a smaller file limits the buffer to its own size.
    const std::uint64_t searchSize =
        std::min<std::uint64_t>(out.file.Size(), kSignatureSearchRange + sizeof kRar5Signature);
    std::vector<std::uint8_t> head(static_cast<std::size_t>(searchSize));
    const std::ptrdiff_t got = out.file.ReadAt(0, head.data(), head.size());
    if (got < 0)
        return VolumeOpenResult::ReadError;
    // Cut to what was really read, so the search does not run over zero filler.
    head.resize(static_cast<std::size_t>(got));

    // A stub could hold the signature bytes by chance: a hit counts only when a
    // sound main header follows it.
    VolumeOpenResult firstFailure = VolumeOpenResult::NotRar;
    // One search for the shared bytes finds candidates of both formats; SignatureAt then tells
    // them apart.
    static const std::uint8_t kCommonPrefix[6] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07};
    auto it = head.begin();
    while (true) {
        it = std::search(it, head.end(), std::begin(kCommonPrefix), std::end(kCommonPrefix));
        if (it == head.end())
            break;
        const auto offset = static_cast<std::uint64_t>(it - head.begin());
        const std::size_t rest = static_cast<std::size_t>(head.end() - it);
        // The extra bytes at the end can hold a prefix that starts past the range; such a hit does
        // not count.
        if (offset > kSignatureSearchRange)
            break;
        if (const auto format = SignatureAt(&*it, rest)) {
            const VolumeOpenResult result = ReadMainAfterSignature(out, offset, *format);
            if (result == VolumeOpenResult::Ok || result == VolumeOpenResult::ReadError)
                return result;
            // The first failure is kept: NotRar means no full signature was found, BrokenHeader
            // that one was found but no sound main header followed any.
            if (firstFailure == VolumeOpenResult::NotRar)
                firstFailure = result;
        }
        // Moves on by a single byte, so the same hit is not found again and no later one is
        // missed.
        ++it;
    }
    return firstFailure;
}

}  // namespace rarengine
