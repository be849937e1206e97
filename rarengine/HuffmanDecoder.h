// SPDX-License-Identifier: GPL-3.0-or-later
// Canonical Huffman decoding from a table of code lengths, the way RAR 2.0, 3.x
// and 5.x build all their codes: symbols are ordered by code length, then by
// symbol number, and take consecutive code values, read most significant bit
// first. A length of 0 means the symbol is unused.
//
// Codes up to the quick length (chosen per table, at most kMaxQuickBits) resolve
// with one table lookup; longer ones by comparing the next kMaxCodeBits bits
// against each length's upper bound.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "BitInput.h"

namespace rarengine {

class HuffmanDecoder {
public:
    static constexpr unsigned kMaxCodeBits = 15;
    static constexpr unsigned kMaxQuickBits = 10;
    static constexpr std::size_t kMaxSymbols = 512;

    explicit HuffmanDecoder(unsigned quickBits = kMaxQuickBits)
        : m_quickBits(quickBits == 0 || quickBits > kMaxQuickBits ? kMaxQuickBits : quickBits)
    {
    }

    // Builds the code from count lengths (each 0..kMaxCodeBits, count <= kMaxSymbols).
    // False when the lengths are out of range or describe more codes than the bit
    // patterns allow; the decoder then holds an empty code. An incomplete code (all
    // lengths 0, or a single used symbol) is accepted: its unused patterns decode as -1.
    bool Build(const std::uint8_t* lengths, std::size_t count)
    {
        Clear();
        if (count > kMaxSymbols)
            return false;
        std::array<std::uint16_t, kMaxCodeBits + 1> perLength{};
        for (std::size_t i = 0; i < count; ++i) {
            if (lengths[i] > kMaxCodeBits)
                return false;
            ++perLength[lengths[i]];
        }
        perLength[0] = 0;

        // limit[n]: first left-aligned kMaxCodeBits-bit value past the codes of length <= n.
        std::uint32_t limit = 0;
        std::uint16_t before = 0;
        for (unsigned n = 1; n <= kMaxCodeBits; ++n) {
            m_start[n] = limit;
            m_firstIndex[n] = before;
            limit += static_cast<std::uint32_t>(perLength[n]) << (kMaxCodeBits - n);
            if (limit > (1u << kMaxCodeBits)) {
                Clear();
                return false;
            }
            m_limit[n] = limit;
            before = static_cast<std::uint16_t>(before + perLength[n]);
        }

        std::array<std::uint16_t, kMaxCodeBits + 1> next{};
        for (unsigned n = 1; n <= kMaxCodeBits; ++n)
            next[n] = m_firstIndex[n];
        for (std::size_t i = 0; i < count; ++i)
            if (lengths[i] != 0)
                m_sorted[next[lengths[i]]++] = static_cast<std::uint16_t>(i);

        // Each quick entry holds the symbol whose code is a prefix of its index, or
        // length 0 when the code is longer (or the pattern unused).
        const unsigned shift = kMaxCodeBits - m_quickBits;
        for (unsigned n = 1; n <= m_quickBits; ++n) {
            for (std::uint32_t k = 0; k < perLength[n]; ++k) {
                const std::uint32_t first = (m_start[n] >> shift) + (k << (m_quickBits - n));
                const std::uint32_t span = 1u << (m_quickBits - n);
                for (std::uint32_t e = first; e < first + span; ++e) {
                    m_quickSymbol[e] = m_sorted[m_firstIndex[n] + k];
                    m_quickLength[e] = static_cast<std::uint8_t>(n);
                }
            }
        }
        m_symbolCount = before;
        return true;
    }

    // The next symbol, consuming its code; -1 for a bit pattern no symbol owns.
    // Bits is the reader or a BitInput::Run topped up for kMaxCodeBits bits.
    template <typename Bits>
    int Decode(Bits& in) const
    {
        const std::uint32_t bits = in.PeekBits(kMaxCodeBits);
        const std::uint32_t quick = bits >> (kMaxCodeBits - m_quickBits);
        if (m_quickLength[quick] != 0) {
            in.SkipBits(m_quickLength[quick]);
            return m_quickSymbol[quick];
        }
        for (unsigned n = m_quickBits + 1; n <= kMaxCodeBits; ++n) {
            if (bits < m_limit[n]) {
                in.SkipBits(n);
                return m_sorted[m_firstIndex[n] + ((bits - m_start[n]) >> (kMaxCodeBits - n))];
            }
        }
        return -1;
    }

    // Number of symbols with a code.
    std::size_t SymbolCount() const { return m_symbolCount; }

    // The one-lookup table: for each QuickBits()-bit pattern, the symbol whose
    // code starts it and that code's length, or length 0 when the code is longer.
    unsigned QuickBits() const { return m_quickBits; }
    std::uint16_t QuickSymbol(std::uint32_t pattern) const { return m_quickSymbol[pattern]; }
    std::uint8_t QuickLength(std::uint32_t pattern) const { return m_quickLength[pattern]; }

private:
    void Clear()
    {
        m_limit.fill(0);
        m_start.fill(0);
        m_firstIndex.fill(0);
        m_quickLength.fill(0);
        m_symbolCount = 0;
    }

    unsigned m_quickBits;
    std::size_t m_symbolCount = 0;
    std::array<std::uint32_t, kMaxCodeBits + 1> m_limit{};
    std::array<std::uint32_t, kMaxCodeBits + 1> m_start{};
    std::array<std::uint16_t, kMaxCodeBits + 1> m_firstIndex{};
    std::array<std::uint16_t, kMaxSymbols> m_sorted{};
    std::array<std::uint16_t, 1u << kMaxQuickBits> m_quickSymbol{};
    std::array<std::uint8_t, 1u << kMaxQuickBits> m_quickLength{};
};

}  // namespace rarengine
