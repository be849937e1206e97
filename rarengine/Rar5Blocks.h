// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 5.0 header format: variable-length integers, header CRC-32, file
// and service headers with their extra records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ArchiveBlock.h"
#include "VolumeFile.h"

namespace rarengine {

inline constexpr std::uint8_t kRar5Signature[8] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
// The format caps a header at 2 MiB; anything larger is damage.
inline constexpr std::uint64_t kRar5MaxHeaderSize = 2u * 1024 * 1024;

// Reads the plain (unencrypted) block at pos. main is filled for a main header
// and for the archive encryption header.
BlockStatus ReadRar5Block(const VolumeFile& file, std::uint64_t pos, Block& block, MainHeaderInfo& main);

// Parses a header whose CRC has been checked: body starts at the header type
// and has size bytes. dataPos is where the block's data area starts; the
// caller sets nextPos from it and the returned data size.
BlockStatus ParseRar5Header(const std::uint8_t* body, std::size_t size, Block& block, MainHeaderInfo& main,
    std::uint64_t& dataSize);

}  // namespace rarengine
