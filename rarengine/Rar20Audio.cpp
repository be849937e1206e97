// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rar20Audio.h"

#include <cstdlib>

namespace rarengine {

void Rar20Audio::Reset()
{
    m_channels = {};
    m_lastDelta = 0;
}

std::uint8_t Rar20Audio::Decode(unsigned channel, std::uint8_t coded)
{
    Channel& c = m_channels[channel % kMaxChannels];
    ++c.count;
    c.delta[3] = c.delta[2];
    c.delta[2] = c.delta[1];
    c.delta[1] = c.lastDelta - c.delta[0];
    c.delta[0] = c.lastDelta;

    const int sum = 8 * c.lastByte + c.weight[0] * c.delta[0] + c.weight[1] * c.delta[1] + c.weight[2] * c.delta[2] +
        c.weight[3] * c.delta[3] + c.weight[4] * m_lastDelta;
    const int predicted = (sum >> 3) & 0xFF;
    const int value = (predicted - coded) & 0xFF;

    // How far each weight change (one down, one up, for each weight) would have
    // moved the prediction error of this byte.
    const int d = static_cast<std::int8_t>(coded) * 8;
    const int against[5] = {c.delta[0], c.delta[1], c.delta[2], c.delta[3], m_lastDelta};
    c.error[0] += static_cast<std::uint32_t>(std::abs(d));
    for (unsigned k = 0; k < 5; ++k) {
        c.error[1 + 2 * k] += static_cast<std::uint32_t>(std::abs(d - against[k]));
        c.error[2 + 2 * k] += static_cast<std::uint32_t>(std::abs(d + against[k]));
    }

    m_lastDelta = c.lastDelta = static_cast<std::int8_t>(value - c.lastByte);
    c.lastByte = value;

    if ((c.count & 0x1F) == 0) {
        unsigned best = 0;
        std::uint32_t least = c.error[0];
        for (unsigned k = 1; k < c.error.size(); ++k)
            if (c.error[k] < least) {
                least = c.error[k];
                best = k;
            }
        c.error = {};
        if (best != 0) {
            int& w = c.weight[(best - 1) / 2];
            if (best % 2 == 1) {
                if (w >= -16)
                    --w;
            } else if (w < 16) {
                ++w;
            }
        }
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace rarengine
