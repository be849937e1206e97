// SPDX-License-Identifier: GPL-3.0-or-later
// One table lookup for up to two literals of a main code, or another symbol.
//
// Decoding literals one by one is bound by a chain from the bit accumulator
// through the table load to the shift that consumes the code; in literal-heavy
// data the codes are short enough that two often fit in one lookup's bits, which
// halves that chain per byte.
#pragma once

#include <array>
#include <cstdint>

#include "HuffmanDecoder.h"

namespace rarengine {

class LiteralPairs {
public:
    static constexpr unsigned kBits = 10;

    // count literals (first, then second when count is 2) whose codes take bits
    // bits. With count 0, the pattern starts with the code of another symbol,
    // first | second << 8, of bits bits; bits 0: with a code longer than kBits
    // (or none).
    struct Entry {
        std::uint8_t first = 0;
        std::uint8_t second = 0;
        std::uint8_t bits = 0;
        std::uint8_t count = 0;
    };

    // From a main code whose symbols below 256 are literals, with a quick table of
    // kBits; its other symbols fit in 16 bits.
    void Build(const HuffmanDecoder& code)
    {
        if (code.QuickBits() != kBits) {
            m_entries.fill(Entry{});
            return;
        }
        constexpr std::uint32_t kMask = (1u << kBits) - 1;
        for (std::uint32_t pattern = 0; pattern <= kMask; ++pattern) {
            Entry e;
            const unsigned first = code.QuickLength(pattern);
            if (first != 0 && code.QuickSymbol(pattern) >= 256) {
                e.first = static_cast<std::uint8_t>(code.QuickSymbol(pattern));
                e.second = static_cast<std::uint8_t>(code.QuickSymbol(pattern) >> 8);
                e.bits = static_cast<std::uint8_t>(first);
            } else if (first != 0) {
                e.first = static_cast<std::uint8_t>(code.QuickSymbol(pattern));
                e.bits = static_cast<std::uint8_t>(first);
                e.count = 1;
                // The bits after the first code, padded with zeros: the second code
                // counts only if it ends within the real bits.
                const std::uint32_t rest = (pattern << first) & kMask;
                const unsigned second = code.QuickLength(rest);
                if (second != 0 && first + second <= kBits && code.QuickSymbol(rest) < 256) {
                    e.second = static_cast<std::uint8_t>(code.QuickSymbol(rest));
                    e.bits = static_cast<std::uint8_t>(first + second);
                    e.count = 2;
                }
            }
            m_entries[pattern] = e;
        }
    }

    const Entry& operator[](std::uint32_t pattern) const { return m_entries[pattern]; }

private:
    std::array<Entry, 1u << kBits> m_entries{};
};

}  // namespace rarengine
