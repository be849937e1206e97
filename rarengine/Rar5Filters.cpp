// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rar5Filters.h"

#include "X86Opcodes.h"

namespace rarengine::rar5 {

namespace {

std::uint32_t LoadLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

void UndoDelta(const std::uint8_t* src, std::uint8_t* dst, std::size_t length, unsigned channels)
{
    if (channels == 0)
        return;
    std::size_t in = 0;
    for (unsigned ch = 0; ch < channels; ++ch) {
        std::uint8_t previous = 0;
        for (std::size_t i = ch; i < length; i += channels) {
            previous = static_cast<std::uint8_t>(previous - src[in++]);
            dst[i] = previous;
        }
    }
}

void UndoE8E9(std::uint8_t* data, std::size_t length, std::uint64_t fileOffset, bool withE9)
{
    // Addresses were made absolute within a notional 16 MiB image.
    constexpr std::uint32_t kImageSize = 0x1000000;
    if (length < 5)
        return;
    // An opcode in the last four bytes has no whole address after it.
    const std::size_t end = length - 4;
    // The image size divides 2^32, so the low 32 bits of the offset are enough.
    const auto base = static_cast<std::uint32_t>(fileOffset) + 1;
    for (std::size_t at = FindX86Opcode(data, 0, end, withE9); at < end;
         at = FindX86Opcode(data, at + 5, end, withE9)) {
        std::uint8_t* p = data + at + 1;
        const std::uint32_t offset = (base + static_cast<std::uint32_t>(at)) & (kImageSize - 1);
        const std::uint32_t addr = LoadLe32(p);
        if (addr & 0x80000000u) {
            // Negative: a target that would have passed the image's end, stored minus its size.
            if (((addr + offset) & 0x80000000u) == 0)
                StoreLe32(p, addr + kImageSize);
        } else if (addr < kImageSize) {
            // An absolute target inside the image.
            StoreLe32(p, addr - offset);
        }
    }
}

void UndoArm(std::uint8_t* data, std::size_t length, std::uint64_t fileOffset)
{
    if (length < 4)
        return;
    for (std::size_t i = 0; i + 3 < length; i += 4) {
        if (data[i + 3] != 0xEB)
            continue;
        std::uint32_t target = LoadLe32(data + i) & 0x00FFFFFFu;
        target -= static_cast<std::uint32_t>((fileOffset + i) / 4);
        StoreLe32(data + i, (target & 0x00FFFFFFu) | 0xEB000000u);
    }
}

}  // namespace rarengine::rar5
