// SPDX-License-Identifier: GPL-3.0-or-later
#include "Decoder.h"
#include "Rar5Decoder.h"

#include <unistd.h>

#include <cstdint>

namespace rarengine {

std::uint64_t DecoderMemoryLimit()
{
    static const std::uint64_t limit = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return UINT64_MAX;  // unknown: the decoders' own largest windows still hold
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
    }();
    return limit;
}

std::unique_ptr<Decoder> MakeDecoder(int unpackVersion, std::uint64_t dictionarySize, std::uint64_t memoryLimit)
{
    switch (unpackVersion) {
    case 15:
        return MakeRar15Decoder();
    case 20:
    case 26:
        return MakeRar20Decoder();
    case 29:
    case 36:
        return MakeRar29Decoder(dictionarySize, memoryLimit);
    case 50:
    // The newer format keeps the RAR 5 coding with more distance slots.
    case 70:
        return MakeRar5Decoder(dictionarySize, unpackVersion, memoryLimit);
    default:
        return nullptr;
    }
}

}  // namespace rarengine
