// SPDX-License-Identifier: GPL-3.0-or-later
// The carry-less range decoder RAR pairs with its PPMd blocks, reading the
// block's bytes from the entry's bit stream (which is byte-aligned there).
#pragma once

#include <cstdint>

#include "BitInput.h"
#include "PpmdModel.h"

namespace rarengine {

class PpmdRarRangeDecoder final : public PpmdRangeDecoder {
public:
    explicit PpmdRarRangeDecoder(BitInput& in) : m_in(&in) {}

    void Rebind(BitInput& in) { m_in = &in; }

    // Reads the four bytes that start a coded block.
    void Init()
    {
        m_low = 0;
        m_code = 0;
        m_range = 0xFFFFFFFFu;
        m_failed = false;
        for (int i = 0; i < 4; ++i)
            m_code = (m_code << 8) | m_in->ReadBits(8);
    }

    // True once the coded values stopped making sense (a total larger than the range).
    bool Failed() const { return m_failed; }

    std::uint32_t GetThreshold(std::uint32_t total) override
    {
        m_range /= total;
        if (m_range == 0) {
            // Only damaged data gets here; report a count past every interval.
            m_failed = true;
            m_range = 1;
            return total;
        }
        return (m_code - m_low) / m_range;
    }

    void Decode(std::uint32_t start, std::uint32_t size) override
    {
        m_low += start * m_range;
        m_range *= size;
        Normalize();
    }

    std::uint32_t DecodeBit(std::uint32_t size0) override
    {
        constexpr std::uint32_t kBinScale = 1u << 14;
        if (GetThreshold(kBinScale) < size0) {
            Decode(0, size0);
            return 0;
        }
        Decode(size0, kBinScale - size0);
        return 1;
    }

private:
    static constexpr std::uint32_t kTop = 1u << 24;
    static constexpr std::uint32_t kBottom = 1u << 15;

    void Normalize()
    {
        for (;;) {
            if ((m_low ^ (m_low + m_range)) >= kTop) {
                if (m_range >= kBottom)
                    return;
                m_range = (0u - m_low) & (kBottom - 1);
            }
            if (m_range == 0) {
                m_failed = true;
                m_range = 1;
                return;
            }
            m_code = (m_code << 8) | m_in->ReadBits(8);
            m_range <<= 8;
            m_low <<= 8;
        }
    }

    BitInput* m_in;
    std::uint32_t m_low = 0;
    std::uint32_t m_code = 0;
    std::uint32_t m_range = 0xFFFFFFFFu;
    bool m_failed = false;
};

}  // namespace rarengine
