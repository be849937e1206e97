// SPDX-License-Identifier: GPL-3.0-or-later
// The scan the x86 output filters of both formats share: finding the next CALL
// (E8) or JMP (E9) opcode, eight bytes at a time, since code is mostly other bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rarengine {

// The first position in [pos, end) holding E8 (or E9 when withE9), or end.
inline std::size_t FindX86Opcode(const std::uint8_t* data, std::size_t pos, std::size_t end, bool withE9)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    // E9 differs from E8 in the lowest bit only; with E9 wanted, that bit is ignored.
    const std::uint64_t keep = withE9 ? ~kOnes : ~std::uint64_t{0};
    for (; pos < end && end - pos >= 8; pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + pos, sizeof word);
        const std::uint64_t x = (word ^ (kOnes * 0xE8)) & keep;
        // 0x80 in exactly the bytes of x that are zero (no borrow between bytes).
        const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        if (zero != 0) {
            const int bit =
                std::endian::native == std::endian::little ? std::countr_zero(zero) : std::countl_zero(zero);
            return pos + static_cast<std::size_t>(bit / 8);
        }
    }
    for (; pos < end; ++pos)
        if (data[pos] == 0xE8 || (withE9 && data[pos] == 0xE9))
            return pos;
    return end;
}

}  // namespace rarengine
