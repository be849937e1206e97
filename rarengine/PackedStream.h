// SPDX-License-Identifier: GPL-3.0-or-later
// An entry's packed data as one stream, joined across the volumes it spans.
// The packed CRC of every part that continues in the next volume is checked
// on the way.
#pragma once

#include <cstdint>

#include "ArchiveEntry.h"
#include "Crc32.h"
#include "Decoder.h"
#include "VolumeFile.h"

namespace rarengine {

// Supplied by the archive session, which owns the volumes.
class PartChain {
public:
    virtual ~PartChain() = default;
    // Moves on to the next part of the entry, opening the next volume: fills
    // part and its data position; 0 or a RAR_* code.
    virtual int NextPart(ArchiveEntry& part, std::uint64_t& dataPos) = 0;
    virtual const VolumeFile& CurrentVolume() const = 0;
};

class PackedStream final : public PackedInput {
public:
    PackedStream(PartChain& chain, const ArchiveEntry& first, std::uint64_t dataPos);

    std::ptrdiff_t Read(std::uint8_t* buf, std::size_t n) override;

    // Moves past the parts not read yet, without reading their data. 0 or a code.
    int SkipRest();

    // RAR_* code of a failed volume change or part check, 0 if none.
    int FailureCode() const { return m_failure; }
    // True when a volume ended inside a part's data.
    bool Truncated() const { return m_truncated; }
    // The header of the last part reached: it holds the whole entry's checksum.
    const ArchiveEntry& LastPart() const { return m_part; }

    // Takes the CRC of every byte read, not only of the parts that carry
    // their own, so that stored data needs no second pass for the entry's CRC.
    void CrcEveryPart() { m_crcEveryPart = true; }
    // With CrcEveryPart: the CRC of all bytes read so far.
    std::uint32_t StreamCrc() const { return Crc32Combine(m_streamCrc, m_partCrc, m_partRead); }

private:
    bool PartCrcApplies() const;
    int AdvancePart();

    PartChain& m_chain;
    ArchiveEntry m_part;
    std::uint64_t m_pos;
    std::uint64_t m_left;
    std::uint32_t m_partCrc = 0;
    std::uint64_t m_partRead = 0;
    std::uint32_t m_streamCrc = 0;
    bool m_crcEveryPart = false;
    int m_failure = 0;
    bool m_truncated = false;
};

}  // namespace rarengine
