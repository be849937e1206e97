// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 5 output filters. The compressor stores some ranges transformed so
// they compress better (bytes as differences per channel, x86 call and jump
// targets and ARM branch targets made absolute); the decoder undoes that on the
// output, while its window keeps the untransformed bytes that matches refer to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rarengine::rar5 {

enum class FilterType : std::uint8_t {
    Delta = 0,
    E8 = 1,  // x86 CALL targets
    E8E9 = 2,  // x86 CALL and JMP targets
    Arm = 3,  // ARM BL targets
};

// One pending filter, in positions of the decoder's stream.
struct Filter {
    std::uint64_t start = 0;
    std::uint32_t length = 0;
    FilterType type = FilterType::Delta;
    std::uint8_t channels = 1;  // Delta only: 1..32
};

// Largest range one filter may cover.
inline constexpr std::uint32_t kMaxFilterLength = 0x400000;

// The delta filter stores each channel's bytes together, as running differences;
// this interleaves them back. src and dst hold length bytes and do not overlap.
void UndoDelta(const std::uint8_t* src, std::uint8_t* dst, std::size_t length, unsigned channels);

// Turns the absolute addresses after E8 (and E9 when withE9) bytes back into
// relative ones, in place. fileOffset is the range's position in the entry.
void UndoE8E9(std::uint8_t* data, std::size_t length, std::uint64_t fileOffset, bool withE9);

// The same for the 24-bit word offsets of ARM BL instructions, in place.
void UndoArm(std::uint8_t* data, std::size_t length, std::uint64_t fileOffset);

}  // namespace rarengine::rar5
