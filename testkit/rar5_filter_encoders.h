// SPDX-License-Identifier: GPL-3.0-or-later
// The forward filter transforms as a compressor applies them, written for the
// tests independently of the decoder's code.
#pragma once

#include <cstdint>
#include <vector>

namespace rar5test {

inline std::vector<std::uint8_t> ForwardDelta(const std::vector<std::uint8_t>& original, unsigned channels)
{
    std::vector<std::uint8_t> out;
    out.reserve(original.size());
    for (unsigned ch = 0; ch < channels; ++ch) {
        std::uint8_t previous = 0;
        for (std::size_t i = ch; i < original.size(); i += channels) {
            out.push_back(static_cast<std::uint8_t>(previous - original[i]));
            previous = original[i];
        }
    }
    return out;
}

// A relative CALL target at position `at` of a 16 MiB image, as the x86
// filters of both formats store it: absolute where the decoder will undo it.
inline std::uint32_t AbsoluteX86Address(std::int32_t relative, std::int64_t at)
{
    constexpr std::int64_t kImage = 0x1000000;
    std::int64_t stored = relative;
    if (relative >= -at && relative < kImage - at)
        stored = relative + at;
    else if (relative >= kImage - at && relative < kImage)
        stored = relative - kImage;
    return static_cast<std::uint32_t>(stored);
}

// Relative CALL (and JMP) targets become absolute positions in a 16 MiB image.
inline std::vector<std::uint8_t> ForwardE8E9(const std::vector<std::uint8_t>& original, std::uint64_t fileOffset,
    bool withE9)
{
    constexpr std::int64_t kImage = 0x1000000;
    std::vector<std::uint8_t> out = original;
    if (original.size() < 5)
        return out;
    for (std::size_t i = 0; i < original.size() - 4;) {
        const std::uint8_t op = original[i++];
        if (op != 0xE8 && !(withE9 && op == 0xE9))
            continue;
        const auto at = static_cast<std::int64_t>((fileOffset + i) % kImage);
        const auto relative =
            static_cast<std::int32_t>(std::uint32_t{original[i]} | std::uint32_t{original[i + 1]} << 8 |
                std::uint32_t{original[i + 2]} << 16 | std::uint32_t{original[i + 3]} << 24);
        const std::uint32_t v = AbsoluteX86Address(relative, at);
        for (unsigned k = 0; k < 4; ++k)
            out[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
        i += 4;
    }
    return out;
}

// BL word offsets become absolute word positions.
inline std::vector<std::uint8_t> ForwardArm(const std::vector<std::uint8_t>& original, std::uint64_t fileOffset)
{
    std::vector<std::uint8_t> out = original;
    for (std::size_t i = 0; i + 3 < original.size(); i += 4) {
        if (original[i + 3] != 0xEB)
            continue;
        std::uint32_t offset =
            std::uint32_t{original[i]} | std::uint32_t{original[i + 1]} << 8 | std::uint32_t{original[i + 2]} << 16;
        offset += static_cast<std::uint32_t>((fileOffset + i) / 4);
        out[i] = static_cast<std::uint8_t>(offset);
        out[i + 1] = static_cast<std::uint8_t>(offset >> 8);
        out[i + 2] = static_cast<std::uint8_t>(offset >> 16);
    }
    return out;
}

}  // namespace rar5test
