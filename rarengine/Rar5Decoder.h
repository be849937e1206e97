// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 5 decompressor: LZ matches over a window of up to the declared
// dictionary size, coded with Huffman tables that blocks of the packed stream
// bring along (or keep from the block before), plus the output filters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "BitInput.h"
#include "Decoder.h"
#include "HuffmanDecoder.h"
#include "Rar5Filters.h"

namespace rarengine {

class Rar5Decoder final : public Decoder {
public:
    // algorithmVersion is 50, or 70 for the variant whose distance alphabet
    // reaches dictionaries beyond 4 GiB. A window beyond memoryLimit is refused.
    Rar5Decoder(std::uint64_t dictionarySize, int algorithmVersion, std::uint64_t memoryLimit = DecoderMemoryLimit());

    // An unpackedSize of kUnknownSize stands for a size the archive did not
    // record: the entry then ends with the last block of its data.
    static constexpr std::uint64_t kUnknownSize = UINT64_MAX;

    DecodeResult Decode(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid) override;

    // Bytes of window currently allocated (for tests of the allocation policy).
    std::uint64_t WindowSize() const { return m_windowSize; }

private:
    DecodeResult DecodeEntry(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid);
    void ResetStream();
    std::uint64_t WindowSizeFor(std::uint64_t streamEnd) const;
    // False, with nothing allocated, for a window past the limits.
    bool GrowWindow(std::uint64_t size);
    std::uint64_t ProduceLimit() const;

    DecodeResult Produce(BitInput& bits, std::uint64_t limit);
    DecodeResult ReadBlockHeader(BitInput& bits);
    DecodeResult ReadTables(BitInput& bits);
    DecodeResult DecodeBlock(BitInput& bits, std::uint64_t limit);
    DecodeResult ReadFilter(BitInput& bits);
    std::uint64_t ReadDistance(BitInput& bits, unsigned slot);
    bool CopyMatch(std::uint64_t distance, std::uint32_t length);

    bool Flush();
    bool EmitWindow(std::uint64_t end);
    bool EmitFiltered(const rar5::Filter& filter);
    bool Put(const std::uint8_t* data, std::size_t n);
    bool FlushStaging();

    const std::uint64_t m_dictionarySize;
    const unsigned m_distanceSlots;
    const std::uint64_t m_memoryLimit;

    // The window: stream position p lives at m_window[p & m_mask].
    std::unique_ptr<std::uint8_t[]> m_window;
    std::uint64_t m_windowSize = 0;
    std::uint64_t m_mask = 0;
    std::uint64_t m_pos = 0;  // bytes decoded since the stream began (across solid entries)

    // State a solid entry inherits from the one before.
    bool m_haveStream = false;
    bool m_broken = false;  // the last entry failed, so its successor cannot continue it
    bool m_tablesValid = false;
    HuffmanDecoder m_level{7};
    HuffmanDecoder m_main{10};
    HuffmanDecoder m_distance{7};
    HuffmanDecoder m_lowDistance{7};
    HuffmanDecoder m_repeatLength{7};
    std::array<std::uint64_t, 4> m_recentDistances{};
    std::uint32_t m_lastLength = 0;

    // The entry being decoded.
    std::uint64_t m_entryStart = 0;
    std::uint64_t m_entryEnd = 0;
    std::uint64_t m_written = 0;  // stream position up to which output went out
    std::deque<rar5::Filter> m_filters;
    std::uint64_t m_filtersEnd = 0;  // end of the last filter's range
    std::size_t m_filterPause = 0;  // filter count at which decoding pauses for output

    // The block being read, in bit positions of the entry's packed data.
    bool m_inBlock = false;
    bool m_lastBlock = false;
    bool m_sizeUnknown = false;
    bool m_dataEnded = false;  // the last block ended an entry of unknown size
    std::uint64_t m_blockEndBit = 0;
    std::uint64_t m_nextHeaderBit = 0;

    UnpackedOutput* m_out = nullptr;
    std::vector<std::uint8_t> m_staging;
    std::size_t m_stagingUsed = 0;
    std::vector<std::uint8_t> m_filterIn;
    std::vector<std::uint8_t> m_filterOut;
};

// The same factory with the algorithm version; the one-argument factory in
// Decoder.h makes version 50.
std::unique_ptr<Decoder> MakeRar5Decoder(std::uint64_t dictionarySize, int algorithmVersion,
    std::uint64_t memoryLimit = DecoderMemoryLimit());

}  // namespace rarengine
