// SPDX-License-Identifier: GPL-3.0-or-later
// The predictor of RAR 2.x multimedia blocks. Each channel's bytes are stored as
// their difference from a prediction made of the channel's last byte, its last
// four deltas and the last delta of any channel; the five weights of the
// prediction adapt every 32 bytes of the channel towards the one change that
// would have erred least.
#pragma once

#include <array>
#include <cstdint>

namespace rarengine {

class Rar20Audio {
public:
    static constexpr unsigned kMaxChannels = 4;

    void Reset();

    // The byte coded as `coded` for the channel (0..kMaxChannels-1).
    std::uint8_t Decode(unsigned channel, std::uint8_t coded);

private:
    struct Channel {
        std::array<int, 5> weight{};
        std::array<int, 4> delta{};  // the channel's last deltas and their differences
        int lastDelta = 0;
        int lastByte = 0;
        std::array<std::uint32_t, 11> error{};  // summed error of each candidate weight change
        std::uint32_t count = 0;
    };

    std::array<Channel, kMaxChannels> m_channels{};
    int m_lastDelta = 0;  // the last delta of any channel
};

}  // namespace rarengine
