// SPDX-License-Identifier: GPL-3.0-or-later
#include "EntryDecoder.h"

#include "ZipFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace zipdetail {

// Picks the decoder for an entry's method number, and gives decoders two helpers: one tops up an
// input buffer of their own, the other works out a memory limit. Deflate64 and bzip2 are built
// without the limits. An unlisted method gives null, so the result must be tested before use.
std::unique_ptr<EntryDecoder> MakeEntryDecoder(std::uint16_t method, const DecoderLimits& limits)
{
    switch (method) {
    case METHOD_DEFLATE64:
        return MakeDeflate64Decoder();
    case METHOD_BZIP2:
        return MakeBzip2Decoder();
    case METHOD_LZMA:
        return MakeLzmaDecoder(limits);
    case METHOD_XZ:
        return MakeXzDecoder(limits);
    case METHOD_ZSTD:
        return MakeZstdDecoder(limits);
    case METHOD_PPMD:
        return MakePpmdDecoder(limits);
    default:
        return nullptr;
    }
}

std::size_t RefillInput(std::uint8_t* buffer, std::size_t capacity, std::size_t* pos, std::size_t* end,
    const std::uint8_t* in, std::size_t inSize)
{
    if (*pos > 0) {
        // Old and new places can overlap, hence memmove. With capacity 16, pos 10 and end 14, four
        // bytes move down and at most 12 are taken.
        std::memmove(buffer, buffer + *pos, *end - *pos);
        *end -= *pos;
        *pos = 0;
    }
    const std::size_t take = std::min(inSize, capacity - *end);
    if (take > 0)
        std::memcpy(buffer + *end, in, take);
    *end += take;
    return take;
}

std::uint64_t EntryMemoryLimit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // The system always answers on Linux; should it not, the decoders' own limits apply.
    if (pages <= 0 || pageSize <= 0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
}

}  // namespace zipdetail
