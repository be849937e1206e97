// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 2.x decoder (unpack versions 20 and 26): LZ blocks coded with three
// Huffman codes and multimedia blocks of up to four audio channels, each block
// opened by a table that the stream can replace at any symbol. Its window is
// 1 MiB at most, taken as the data grows.
#pragma once

#include <array>
#include <cstdint>

#include "BitInput.h"
#include "Decoder.h"
#include "HuffmanDecoder.h"
#include "OldLzWindow.h"
#include "Rar20Audio.h"

namespace rarengine {

class Rar20Decoder final : public Decoder {
public:
    static constexpr std::uint32_t kWindowSize = 1u << 20;
    static constexpr std::size_t kMainCodeSize = 298;
    static constexpr std::size_t kDistCodeSize = 48;
    static constexpr std::size_t kRepLenCodeSize = 28;
    static constexpr std::size_t kAudioCodeSize = 257;

    Rar20Decoder() = default;
    DecodeResult Decode(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid) override;

private:
    using Stop = DecodeStop;
    using Lengths = std::array<std::uint8_t, kAudioCodeSize * Rar20Audio::kMaxChannels>;

    // A table read in full before it replaces the current one.
    struct PendingTables {
        bool audio = false;
        unsigned channels = 1;
        Lengths lengths{};
    };

    void ResetStream();
    Stop DecodeEntry(BitInput& in, UnpackedOutput& out, std::uint64_t end, bool needTables);
    Stop ReadTables(BitInput& in);
    Stop ReadTableLengths(BitInput& in, PendingTables& t);
    Stop CommitTables(const PendingTables& t);
    Stop DecodeLzSymbol(BitInput& in);
    Stop DecodeAudioSymbol(BitInput& in);
    Stop Match(std::uint32_t length, std::uint32_t distance);
    void ReadTrailingTables(BitInput& in);

    OldLzWindow m_window{kWindowSize};
    bool m_broken = false;  // an earlier entry failed: solid continuation is impossible

    bool m_tablesRead = false;
    bool m_audio = false;
    unsigned m_channels = 1;
    unsigned m_channel = 0;
    // The last table's lengths, which a new table's are coded against.
    Lengths m_lengths{};
    HuffmanDecoder m_mainCode{10};
    HuffmanDecoder m_distCode{8};
    HuffmanDecoder m_repLenCode{7};
    std::array<HuffmanDecoder, Rar20Audio::kMaxChannels> m_audioCodes;
    Rar20Audio m_audioPredictor;

    std::array<std::uint32_t, 4> m_oldDist{};
    unsigned m_oldDistNext = 0;
    std::uint32_t m_lastDist = 0;
    std::uint32_t m_lastLength = 0;
};

}  // namespace rarengine
