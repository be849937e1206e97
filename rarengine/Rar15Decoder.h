// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 1.5 decoder (unpack version 15). Its codes are fixed, but what they
// select adapts to the data: literals, distance high bytes and the flag bytes
// that choose between literals and the two match kinds are places in lists
// kept in order of use, and running averages pick among the fixed codes. The
// window is 64 KiB.
#pragma once

#include <array>
#include <cstdint>

#include "BitInput.h"
#include "Decoder.h"
#include "HuffmanDecoder.h"
#include "OldLzWindow.h"

namespace rarengine {

class Rar15Decoder final : public Decoder {
public:
    static constexpr std::uint32_t kWindowSize = 0x10000;

    Rar15Decoder();
    DecodeResult Decode(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid) override;

private:
    using Stop = DecodeStop;

    // 256 byte values ordered by how often they were used: each item holds its
    // value in the high byte and its use count in the low byte, and a used item
    // swaps with the first item of its count, so frequent values drift forward.
    class RankedList {
    public:
        // Every place holds value (place * step) & 0xFF with a count of 0.
        void Reset(unsigned step);
        // Counts fall back to 7..0 in groups of 32 places, front to back.
        void SpreadCounts();
        // The value at place; the item's count goes up, first spreading the
        // counts when it would pass countLimit.
        std::uint8_t Use(unsigned place, unsigned countLimit);

    private:
        std::array<std::uint16_t, 256> m_items{};
        std::array<std::uint8_t, 256> m_firstWithCount{};
    };

    void ResetStream();
    Stop DecodeEntry(BitInput& in, UnpackedOutput& out, std::uint64_t end);
    Stop Step(BitInput& in);
    Stop NextFlags(BitInput& in);
    Stop Literal(BitInput& in);
    Stop LongMatch(BitInput& in);
    Stop ShortMatch(BitInput& in);
    Stop Copy(std::uint32_t distance, std::uint32_t length);
    Stop NewMatch(std::uint32_t distance, std::uint32_t length);

    // The fixed codes: two for match lengths, five for list places.
    HuffmanDecoder m_lengthCode1;
    HuffmanDecoder m_lengthCode2;
    std::array<HuffmanDecoder, 5> m_placeCode;

    OldLzWindow m_window{kWindowSize};
    bool m_broken = false;  // an earlier entry failed: solid continuation is impossible

    RankedList m_literals;
    RankedList m_distanceHigh;
    RankedList m_flagBytes;
    std::array<std::uint8_t, 256> m_shortDistances{};  // moved one place forward on each use

    std::uint32_t m_literalPlaceAvg = 0;
    std::uint32_t m_distancePlaceAvg = 0;
    std::uint32_t m_shortLengthAvg = 0;
    std::uint32_t m_longLengthAvg = 0;
    std::uint32_t m_nearMatchAvg = 0;
    std::uint32_t m_literalScore = 0;  // the two scores decide what a flag bit selects
    std::uint32_t m_matchScore = 0;
    std::uint32_t m_farDistance = 0;  // distances from here on add to the length
    std::uint32_t m_literalRun = 0;
    bool m_longShortCodes = false;  // the short match codes' alternative layout

    // Per entry.
    std::uint32_t m_flags = 0;
    int m_flagsLeft = 0;
    bool m_literalMode = false;  // a run of literals coded without flag bits
    unsigned m_repeats = 0;

    std::array<std::uint32_t, 4> m_oldDist{};
    unsigned m_oldDistNext = 0;
    std::uint32_t m_lastDist = 0;
    std::uint32_t m_lastLength = 0;
};

}  // namespace rarengine
