// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the older decoders' tests share.
#pragma once

#include "rar29_test_support.h"

#include <gtest/gtest.h>

namespace rar29test {

// Garbage must end in a clean Ok or DataError, never more bytes than asked for;
// tried fresh and then again as a solid continuation of the same decoder.
inline void ExpectGarbageEndsCleanly(rarengine::Decoder& decoder, const std::vector<std::uint8_t>& packed,
    std::uint64_t size, std::uint32_t seed)
{
    for (bool solid : {false, true}) {
        const Outcome o = DecodeWith(decoder, packed, size, solid);
        ASSERT_TRUE(o.result == rarengine::DecodeResult::Ok || o.result == rarengine::DecodeResult::DataError)
            << "seed " << seed;
        if (o.result == rarengine::DecodeResult::Ok)
            ASSERT_EQ(o.bytes.size(), size) << "seed " << seed;
        else
            ASSERT_LE(o.bytes.size(), size) << "seed " << seed;
    }
}

}  // namespace rar29test
