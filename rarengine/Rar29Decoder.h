// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 2.9/3.x decoder (unpack versions 29 and 36): LZ blocks with four
// Huffman codes, PPMd variant H blocks, and the standard filters that the
// stream attaches to ranges of the output.
//
// Positions are counted from the start of the (solid) stream in 64 bits, so
// filter ranges and distances are checked without window arithmetic; the window
// only maps them to memory. It grows with the data up to the dictionary size and
// never below what a pending filter block needs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BitInput.h"
#include "Decoder.h"
#include "HuffmanDecoder.h"
#include "LiteralPairs.h"
#include "PpmdModel.h"
#include "PpmdRarRangeDecoder.h"
#include "RarVmFilters.h"

namespace rarengine {

class Rar29Decoder final : public Decoder {
public:
    // A window or PPMd model beyond memoryLimit is refused before it is allocated.
    explicit Rar29Decoder(std::uint64_t dictionarySize, std::uint64_t memoryLimit = DecoderMemoryLimit());
    DecodeResult Decode(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid) override;

    static constexpr std::uint32_t kMaxWindow = 4u << 20;
    static constexpr std::uint32_t kMinWindow = 1u << 20;

private:
    // Why decoding stopped early; Ok means keep going.
    using Stop = DecodeStop;

    struct FilterProgram {
        RarVmFilterType type;
        std::uint32_t lastBlockLength;
    };
    struct PendingFilter {
        std::uint64_t start;
        std::uint32_t length;
        RarVmFilterType type;
        std::uint32_t registers[7];
    };

    void ResetStream();
    Stop ReserveWindow(std::uint64_t upTo);
    Stop ReadBlockHeader();
    Stop ReadLzTables();
    Stop StartPpmBlock();
    Stop DecodeLz(std::uint64_t limit);
    template <typename Bits>
    Stop DecodeLzSymbols(Bits in, std::uint64_t limit, int& control);
    Stop DecodePpm(std::uint64_t limit);
    Stop ReadFilterFromLz();
    Stop ReadFilterFromPpm();
    Stop AddFilter(const std::uint8_t* code, std::size_t size, std::uint8_t flags);
    Stop CopyMatch(std::uint32_t distance, std::uint32_t length);
    Stop Flush();
    Stop WriteWindow(std::uint64_t from, std::uint64_t to);
    Stop WriteBytes(std::uint64_t streamPos, const std::uint8_t* data, std::size_t n);
    void ConsumeEndOfEntry();
    bool InputOverrun() const;
    std::uint64_t NextFlushPoint() const;

    // Per call.
    BitInput* m_in = nullptr;
    UnpackedOutput* m_out = nullptr;
    std::uint64_t m_entryStart = 0;
    std::uint64_t m_entryEnd = 0;
    bool m_entryEndCode = false;  // the stream marked the end of this entry
    bool m_broken = false;  // an earlier entry failed: solid continuation is impossible
    std::uint64_t m_waitFor = 0;  // a filter block ends here and is not decoded yet

    // Window.
    std::uint32_t m_maxWindow;
    std::uint64_t m_memoryLimit;
    std::vector<std::uint8_t> m_window;
    std::uint32_t m_mask = 0;
    std::uint64_t m_pos = 0;  // decoded so far, from the start of the stream
    std::uint64_t m_written = 0;  // handed on (or passed over) so far

    // LZ state.
    bool m_tablesRead = false;
    bool m_ppmBlock = false;
    std::uint8_t m_lengths[299 + 60 + 17 + 28] = {};
    HuffmanDecoder m_mainCode{LiteralPairs::kBits};
    LiteralPairs m_literalPairs;
    HuffmanDecoder m_distCode{9};
    HuffmanDecoder m_lowDistCode{7};
    HuffmanDecoder m_repLenCode{7};
    // What earlier matches leave for later ones; a run of symbols keeps a copy in
    // its locals.
    struct LzHistory {
        std::uint32_t oldDist[4] = {};
        std::uint32_t lastDist = 0;
        std::uint32_t lastLength = 0;
        std::uint32_t prevLowDist = 0;
        std::uint32_t lowDistRepeats = 0;
    };
    LzHistory m_history;

    // PPMd state.
    PpmdModel m_ppmd;
    bool m_ppmdReady = false;
    int m_escChar = 2;
    std::unique_ptr<PpmdRarRangeDecoder> m_coder;

    // Filters.
    std::vector<FilterProgram> m_programs;
    std::vector<PendingFilter> m_pending;
    std::size_t m_lastProgram = 0;
    std::vector<std::uint8_t> m_filterWork;
    std::vector<std::uint8_t> m_filterCode;
};

}  // namespace rarengine
