// SPDX-License-Identifier: GPL-3.0-or-later
// Opening one volume: finding the signature (also behind a self-extractor
// stub), telling the format and reading the main header.
#pragma once

#include <cstdint>
#include <string>

#include "ArchiveBlock.h"
#include "VolumeFile.h"

namespace rarengine {

struct OpenedVolume {
    VolumeFile file;
    ArchiveFormat format = ArchiveFormat::Rar5;
    MainHeaderInfo main;
    std::uint64_t firstBlockPos = 0;  // the block after the main header (RAR 5 encrypted: after the encryption header)
};

enum class VolumeOpenResult {
    Ok,
    CannotOpen,  // missing, unreadable or not a regular file
    NotRar,  // no signature within the search range
    BrokenHeader,  // a signature, but its main header is damaged
    ReadError,
};

// A self-extractor puts its program in front of the archive; the signature is
// looked for within this many bytes.
inline constexpr std::uint64_t kSignatureSearchRange = 1024 * 1024;

VolumeOpenResult OpenArchiveVolume(const std::string& path, OpenedVolume& out);

}  // namespace rarengine
