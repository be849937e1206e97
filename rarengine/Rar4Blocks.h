// SPDX-License-Identifier: GPL-3.0-or-later
// The block format of RAR 1.5 to 4.x: marker, main, file, service and end
// blocks with 16-bit header CRCs; old and unknown blocks skipped by size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ArchiveBlock.h"
#include "TextCoding.h"
#include "VolumeFile.h"

namespace rarengine {

inline constexpr std::uint8_t kRar4Signature[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

// Reads the plain block at pos. main is filled for a main header; names
// decodes the names stored without Unicode data.
BlockStatus ReadRar4Block(const VolumeFile& file, std::uint64_t pos, Block& block, MainHeaderInfo& main,
    LegacyNameDecoder& names);

// Parses a header of size bytes whose CRC has been checked (from the CRC
// field on); dataPos is where its data area starts (for an encrypted header,
// after the padding).
BlockStatus ParseRar4Header(const std::uint8_t* header, std::size_t size, std::uint64_t dataPos, Block& block,
    MainHeaderInfo& main, LegacyNameDecoder& names);

}  // namespace rarengine
