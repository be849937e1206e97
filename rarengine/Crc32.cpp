// SPDX-License-Identifier: GPL-3.0-or-later
#include "Crc32.h"

#include <zlib.h>

#ifdef STAVEMERE_HAVE_ISAL
#include <isa-l/crc.h>
#endif

namespace rarengine {

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n)
{
    // Stored entries spend most of their time here; ISA-L's folding CRC is
    // several times faster than zlib's. Large blocks go in slices because
    // zlib takes 32-bit lengths.
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const std::size_t slice = n > 0x40000000u ? 0x40000000u : n;
#ifdef STAVEMERE_HAVE_ISAL
        crc = crc32_gzip_refl(crc, const_cast<unsigned char*>(p), slice);
#else
        crc = static_cast<std::uint32_t>(crc32(crc, p, static_cast<uInt>(slice)));
#endif
        p += slice;
        n -= slice;
    }
    return crc;
}

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB)
{
    return static_cast<std::uint32_t>(crc32_combine64(crcA, crcB, static_cast<z_off64_t>(lengthB)));
}

}  // namespace rarengine
