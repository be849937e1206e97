// SPDX-License-Identifier: GPL-3.0-or-later
#include "RarVmFilters.h"

#include <cstdlib>
#include <cstring>

#include "Crc32.h"
#include "X86Opcodes.h"

namespace rarengine {

namespace {

// Recognises the fixed filter programs by fingerprint and reverses their transforms on one block.
// IdentifyRarVmProgram yields the type that RunRarVmFilter dispatches on; the latter checks block
// length and registers first, because the Run functions do not validate registers themselves. E8,
// E8E9 and Itanium rewrite addresses in place, while Delta, Rgb and Audio read channel after
// channel from the front of the work buffer and write interleaved bytes just behind the input.
// Predictors start afresh on each call, so nothing carries over between blocks.
struct KnownProgram {
    std::uint32_t length;
    std::uint32_t crc;
    RarVmFilterType type;
};

constexpr KnownProgram kKnownPrograms[] = {
    {53, 0xAD576887u, RarVmFilterType::E8},
    {57, 0x3CD7E57Eu, RarVmFilterType::E8E9},
    {120, 0x3769893Fu, RarVmFilterType::Itanium},
    {29, 0x0E06077Du, RarVmFilterType::Delta},
    {149, 0x1C2C5DC8u, RarVmFilterType::Rgb},
    {216, 0xBC85E701u, RarVmFilterType::Audio},
};

std::uint32_t Load32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Store32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Turns absolute targets back into ones relative to the address field: with fileOffset 0 and an
// opcode at 9 the field sits at 10, so a stored 0x110 becomes 0x106. Values that match neither
// branch stay as they are.
void RunE8(std::uint8_t* data, std::uint32_t length, std::uint32_t fileOffset, bool alsoE9)
{
    // Addresses were made absolute against a notional 16 MiB image.
    constexpr std::uint32_t kImageSize = 0x1000000;
    if (length < 5)
        return;
    // An opcode in the last four bytes has no whole address after it.
    const std::uint32_t end = length - 4;
    // Stepping by 5 passes over the opcode and its four address bytes, so an E8 inside an address
    // is not taken for another call.
    for (std::size_t at = FindX86Opcode(data, 0, end, alsoE9); at < end;
         at = FindX86Opcode(data, at + 5, end, alsoE9)) {
        std::uint8_t* p = data + at + 1;
        const std::uint32_t offset = static_cast<std::uint32_t>(at) + 1 + fileOffset;
        const std::uint32_t addr = Load32(p);
        if (addr & 0x80000000u) {
            // A negative value counts only if adding the position brings it to zero or above: -4
            // at offset 10 gives 6, so 0x00FFFFFC is stored.
            if (((addr + offset) & 0x80000000u) == 0)
                Store32(p, addr + kImageSize);
        } else if (addr < kImageSize) {
            Store32(p, addr - offset);
        }
    }
}

// Up to 7 bits of the 32-bit load are shifted away, so only fields of 1 to 25 bits come out whole.
std::uint32_t GetBitField(const std::uint8_t* data, std::uint32_t bitPos, std::uint32_t bitCount)
{
    const std::uint32_t value = Load32(data + bitPos / 8) >> (bitPos & 7);
    return value & (0xFFFFFFFFu >> (32 - bitCount));
}

// value must already fit in bitCount: it is not masked here, and excess bits would spill into
// neighbouring fields.
void SetBitField(std::uint8_t* data, std::uint32_t value, std::uint32_t bitPos, std::uint32_t bitCount)
{
    std::uint8_t* p = data + bitPos / 8;
    const std::uint32_t shift = bitPos & 7;
    const std::uint32_t mask = ~((0xFFFFFFFFu >> (32 - bitCount)) << shift);
    Store32(p, (Load32(p) & mask) | (value << shift));
}

void RunItanium(std::uint8_t* data, std::uint32_t length, std::uint32_t fileOffset)
{
    // Which of a bundle's three 41-bit slots hold branches, by template number.
    static constexpr std::uint8_t kSlotMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
    std::uint32_t bundle = fileOffset >> 4;
    // The 32-bit loads reach byte 18 of a bundle, so this bound keeps them inside the block. It
    // also leaves the tail untouched: with length 32 only the bundle at 0 is processed.
    for (std::uint32_t pos = 0; pos + 21 < length; pos += 16, ++bundle) {
        std::uint8_t* b = data + pos;
        // Templates below 0x10 are skipped. For the others, bit n of the table entry selects slot
        // n, so 6 means slots 1 and 2.
        const int templ = (b[0] & 0x1F) - 0x10;
        if (templ < 0)
            continue;
        const std::uint8_t slots = kSlotMasks[templ];
        for (std::uint32_t slot = 0; slot <= 2; ++slot) {
            if (!(slots & (1u << slot)))
                continue;
            const std::uint32_t start = slot * 41 + 5;
            if (GetBitField(b, start + 37, 4) != 5)
                continue;
            const std::uint32_t target = GetBitField(b, start + 13, 20);
            // Target and position both count 16-byte bundles, and the difference wraps at 20 bits:
            // in bundle 4 a stored 10 becomes 6.
            SetBitField(b, (target - bundle) & 0xFFFFF, start + 13, 20);
        }
    }
}

// src runs on across channels: with 2 channels, 1 2 3 4 becomes 255 253 253 249. The ch < length
// test spares a huge channel count its empty passes.
void RunDelta(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t length, std::uint32_t channels)
{
    for (std::uint32_t ch = 0; ch < channels && ch < length; ++ch) {
        std::uint8_t prev = 0;
        // 64-bit steps: a channel count near 2^32 must not wrap back into the block.
        for (std::uint64_t i = ch; i < length; i += channels)
            dst[i] = prev = static_cast<std::uint8_t>(prev - *src++);
    }
}

void RunRgb(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t length, std::uint32_t rowBytes,
    std::uint32_t redPos)
{
    for (std::uint32_t ch = 0; ch < 3; ++ch) {
        std::uint32_t prev = 0;
        for (std::uint32_t i = ch; i < length; i += 3) {
            std::uint32_t predicted = prev;
            if (i >= rowBytes + 3) {
                const std::uint32_t upper = dst[i - rowBytes];
                const std::uint32_t upperLeft = dst[i - rowBytes - 3];
                // This is PNG's Paeth choice: the neighbour closest to the estimate wins, ties
                // going to prev, then upper. With prev 10, upper 20 and upperLeft 10 the estimate
                // is 20, so upper is taken.
                const int estimate = static_cast<int>(prev + upper) - static_cast<int>(upperLeft);
                const int pa = std::abs(estimate - static_cast<int>(prev));
                const int pb = std::abs(estimate - static_cast<int>(upper));
                const int pc = std::abs(estimate - static_cast<int>(upperLeft));
                if (pa <= pb && pa <= pc)
                    predicted = prev;
                else if (pb <= pc)
                    predicted = upper;
                else
                    predicted = upperLeft;
            }
            prev = static_cast<std::uint8_t>(predicted - *src++);
            dst[i] = static_cast<std::uint8_t>(prev);
        }
    }
    // The outer two bytes of a pixel are held as differences from the middle one. Adding it back
    // must wait until all rows are rebuilt, because the prediction above works on the differences.
    for (std::uint32_t i = redPos; i + 2 < length; i += 3) {
        const std::uint8_t green = dst[i + 1];
        dst[i] = static_cast<std::uint8_t>(dst[i] + green);
        dst[i + 2] = static_cast<std::uint8_t>(dst[i + 2] + green);
    }
}

void RunAudio(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t length, std::uint32_t channels)
{
    for (std::uint32_t ch = 0; ch < channels && ch < length; ++ch) {
        std::uint32_t prevByte = 0;
        std::uint32_t prevDelta = 0;
        std::uint32_t dif[7] = {};
        int d1 = 0, d2 = 0, d3 = 0;
        int k1 = 0, k2 = 0, k3 = 0;
        std::uint32_t count = 0;
        for (std::uint64_t i = ch; i < length; i += channels, ++count) {
            // The order matters: d3 takes the old d2, and d2 needs the old d1 before d1 is
            // replaced.
            d3 = d2;
            d2 = static_cast<int>(prevDelta) - d1;
            d1 = static_cast<int>(prevDelta);
            // Weights count in eighths: previous byte 100, k1 = 2 and d1 = 4 give 808, hence 101
            // after the shift, and a stored 255 then yields 102.
            std::uint32_t predicted = 8 * prevByte + static_cast<std::uint32_t>(k1 * d1 + k2 * d2 + k3 * d3);
            predicted = (predicted >> 3) & 0xFF;
            const std::uint32_t cur = *src++;
            predicted -= cur;
            dst[i] = static_cast<std::uint8_t>(predicted);
            // Kept as a signed byte, so a step from 250 to 4 counts as +10.
            prevDelta = static_cast<std::uint32_t>(static_cast<std::int8_t>(predicted - prevByte));
            prevByte = predicted & 0xFF;

            const int d = static_cast<std::int8_t>(cur) * 8;
            // dif[0] sums the error, in eighths, with the weights as they are; the others sum what
            // it would be with one weight a step lower or higher. Lowering k1 by one lowers the
            // scaled prediction by d1, hence d - d1.
            dif[0] += static_cast<std::uint32_t>(std::abs(d));
            dif[1] += static_cast<std::uint32_t>(std::abs(d - d1));
            dif[2] += static_cast<std::uint32_t>(std::abs(d + d1));
            dif[3] += static_cast<std::uint32_t>(std::abs(d - d2));
            dif[4] += static_cast<std::uint32_t>(std::abs(d + d2));
            dif[5] += static_cast<std::uint32_t>(std::abs(d - d3));
            dif[6] += static_cast<std::uint32_t>(std::abs(d + d3));

            // At count 0 the three differences are zero, so all seven sums tie and this pass only
            // clears them; the first possible adjustment comes at count 32.
            if ((count & 0x1F) == 0) {
                // Every 32 samples, nudge the weight whose sign would have erred least.
                std::uint32_t minDif = dif[0];
                unsigned best = 0;
                dif[0] = 0;
                for (unsigned j = 1; j < 7; ++j) {
                    if (dif[j] < minDif) {
                        minDif = dif[j];
                        best = j;
                    }
                    dif[j] = 0;
                }
                // The limits are tested before the step, so weights stay within -17 to 16. A tie
                // with dif[0] leaves them alone.
                switch (best) {
                case 1:
                    if (k1 >= -16)
                        --k1;
                    break;
                case 2:
                    if (k1 < 16)
                        ++k1;
                    break;
                case 3:
                    if (k2 >= -16)
                        --k2;
                    break;
                case 4:
                    if (k2 < 16)
                        ++k2;
                    break;
                case 5:
                    if (k3 >= -16)
                        --k3;
                    break;
                case 6:
                    if (k3 < 16)
                        ++k3;
                    break;
                default:
                    break;
                }
            }
        }
    }
}

}  // namespace

RarVmFilterType IdentifyRarVmProgram(const std::uint8_t* code, std::size_t size)
{
    if (size == 0)
        return RarVmFilterType::Unknown;
    // Programs open with the XOR of their other bytes.
    std::uint8_t check = 0;
    for (std::size_t i = 1; i < size; ++i)
        check = static_cast<std::uint8_t>(check ^ code[i]);
    if (check != code[0])
        return RarVmFilterType::Unknown;
    // The CRC covers the leading check byte too.
    const std::uint32_t crc = Crc32(0, code, size);
    for (const KnownProgram& p : kKnownPrograms)
        if (p.length == size && p.crc == crc)
            return p.type;
    return RarVmFilterType::Unknown;
}

std::uint32_t RarVmFilterMaxBlock(RarVmFilterType type)
{
    switch (type) {
    case RarVmFilterType::E8:
    case RarVmFilterType::E8E9:
    case RarVmFilterType::Itanium:
        return kRarVmWorkSize;
    case RarVmFilterType::Delta:
    case RarVmFilterType::Rgb:
    case RarVmFilterType::Audio:
        return kRarVmWorkSize / 2;
    case RarVmFilterType::Unknown:
        break;
    }
    // A zero limit refuses any non-empty block; RunRarVmFilter's first switch turns down an empty
    // one.
    return 0;
}

bool RunRarVmFilter(const RarVmFilterRun& run, std::vector<std::uint8_t>& work, std::uint32_t length,
    std::uint32_t* resultOffset)
{
    if (length > RarVmFilterMaxBlock(run.type))
        return false;
    const std::uint32_t* r = run.registers;
    switch (run.type) {
    case RarVmFilterType::E8:
    case RarVmFilterType::E8E9:
        if (work.size() < length)
            work.resize(length);
        RunE8(work.data(), length, run.fileOffset, run.type == RarVmFilterType::E8E9);
        *resultOffset = 0;
        return true;
    case RarVmFilterType::Itanium:
        if (work.size() < length)
            work.resize(length);
        RunItanium(work.data(), length, run.fileOffset);
        *resultOffset = 0;
        return true;
    case RarVmFilterType::Delta:
    case RarVmFilterType::Rgb:
    case RarVmFilterType::Audio:
        break;
    case RarVmFilterType::Unknown:
        return false;
    }

    // The result goes beside the input; it starts zeroed so that predictions that
    // look at not-yet-written bytes read the same values every time.
    if (work.size() < std::size_t{length} * 2)
        work.resize(std::size_t{length} * 2);
    // Taken only after the resize, which may move the buffer.
    std::uint8_t* src = work.data();
    std::uint8_t* dst = work.data() + length;
    std::memset(dst, 0, length);
    *resultOffset = length;
    switch (run.type) {
    case RarVmFilterType::Delta:
        // With zero channels RunDelta would write nothing, and the zeroed buffer would pass as a
        // result.
        if (r[0] == 0)
            return false;
        RunDelta(src, dst, length, r[0]);
        return true;
    case RarVmFilterType::Rgb:
        // r[0] is the row length plus 3, r[1] the position of red in a pixel.
        if (r[0] < 3 || r[0] - 3 > length || r[1] > 2 || length < 3)
            return false;
        // Testing r[0] < 3 first keeps r[0] - 3 from wrapping. The row length may be 0 or no
        // multiple of 3, in which case RunRgb can look at bytes not yet written.
        RunRgb(src, dst, length, r[0] - 3, r[1]);
        return true;
    case RarVmFilterType::Audio:
        if (r[0] == 0)
            return false;
        RunAudio(src, dst, length, r[0]);
        return true;
    default:
        return false;
    }
}

}  // namespace rarengine
