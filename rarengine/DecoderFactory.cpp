// SPDX-License-Identifier: GPL-3.0-or-later
#include "Decoder.h"
#include "Rar5Decoder.h"

namespace rarengine {

std::unique_ptr<Decoder> MakeDecoder(int unpackVersion, std::uint64_t dictionarySize)
{
    switch (unpackVersion) {
    case 15: return MakeRar15Decoder();
    case 20:
    case 26: return MakeRar20Decoder();
    case 29:
    case 36: return MakeRar29Decoder(dictionarySize);
    case 50:
    // The newer format keeps the RAR 5 coding with more distance slots.
    case 70: return MakeRar5Decoder(dictionarySize, unpackVersion);
    default: return nullptr;
    }
}

}  // namespace rarengine
