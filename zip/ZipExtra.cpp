// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipFormat.h"

namespace zipdetail {

bool FindExtraBlock(const std::uint8_t* extra, std::size_t extraSize, std::uint16_t tag, const std::uint8_t** data,
    std::size_t* dataSize)
{
    std::size_t p = 0;
    while (p + 4 <= extraSize) {
        const std::size_t size = Get16(extra + p + 2);
        if (p + 4 + size > extraSize)
            return false;
        if (Get16(extra + p) == tag) {
            *data = extra + p + 4;
            *dataSize = size;
            return true;
        }
        p += 4 + size;
    }
    return false;
}

}  // namespace zipdetail
