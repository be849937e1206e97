// SPDX-License-Identifier: GPL-3.0-or-later
// The filters RAR 2.9/3.x archives carry as virtual-machine programs. Archivers
// only ever emit a handful of fixed programs, so each is recognised by the CRC-32
// and length of its code and run natively; any other program is refused (never
// interpreted), which is what a damaged or hostile archive gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rarengine {

enum class RarVmFilterType {
    Unknown,
    E8,  // x86 CALL targets made relative again
    E8E9,  // x86 CALL and JMP targets
    Itanium,  // IA-64 branch bundles
    Delta,  // byte deltas interleaved over N channels
    Rgb,  // 24-bit image rows predicted from the row above
    Audio,  // sample deltas with an adaptive predictor per channel
};

RarVmFilterType IdentifyRarVmProgram(const std::uint8_t* code, std::size_t size);

// Largest block a filter may cover: the machine's work area (its memory below the
// global data), or half of it for the filters that write their result beside
// their input.
constexpr std::uint32_t kRarVmWorkSize = 0x3C000;
std::uint32_t RarVmFilterMaxBlock(RarVmFilterType type);

struct RarVmFilterRun {
    RarVmFilterType type = RarVmFilterType::Unknown;
    std::uint32_t registers[7] = {};  // the program's initial registers as the archive set them
    std::uint32_t fileOffset = 0;  // position of the block in the entry's data
};

// Filters the first `length` bytes of work (resized as needed). On success the result
// is `length` bytes at work.data() + *resultOffset. False when the parameters make
// no sense for the filter (damaged data).
bool RunRarVmFilter(const RarVmFilterRun& run, std::vector<std::uint8_t>& work, std::uint32_t length,
    std::uint32_t* resultOffset);

}  // namespace rarengine
