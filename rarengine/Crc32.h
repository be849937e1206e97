// SPDX-License-Identifier: GPL-3.0-or-later
// CRC-32 (the ZIP/RAR polynomial) of entry data and headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rarengine {

// Continues crc over n bytes; start with 0.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n);

// The CRC of A followed by B, from the CRCs of both and B's length.
std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB);

}  // namespace rarengine
