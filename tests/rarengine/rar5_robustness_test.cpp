// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged and hostile input for the RAR 5 decoder: whatever the bytes, decoding
// ends in Ok or an error, never a crash, a hang, or output beyond the entry.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Rar5Decoder.h"
#include "rar5_filter_encoders.h"
#include "rar5_test_stream.h"

namespace {

using rar5test::CollectingOutput;
using rar5test::MemoryInput;
using rar5test::StreamWriter;
using rarengine::DecodeResult;
using rarengine::Rar5Decoder;
using Bytes = std::vector<std::uint8_t>;

// A small stream that uses every part of the format: two blocks with tables,
// one without, every token kind and every filter type.
StreamWriter RichStream()
{
    std::mt19937 rng(1);
    StreamWriter w;
    w.BeginBlock();
    w.Tables(9);
    w.Literals("The quick brown fox jumps over the lazy dog. ");
    w.Match(40, 45);
    w.Match(300, 20);
    w.RepeatLast();
    w.Match(5, 300);
    w.RepeatMatch(1, 12);
    w.RepeatMatch(2, 4);
    w.FilterRecord(3, 40, 0, 3);
    for (int i = 0; i < 60; ++i)
        w.Literal(static_cast<std::uint8_t>(rng()));
    w.EndBlock();
    w.BeginBlock();
    Bytes code(200);
    for (auto& b : code)
        b = rng() % 5 == 0 ? 0xE8 : static_cast<std::uint8_t>(rng());
    w.FilterRecord(0, 200, 2);
    for (std::uint8_t b : rar5test::ForwardE8E9(code, w.History().size(), true))
        w.Literal(b);
    w.FilterRecord(0, 64, 3);
    for (int i = 0; i < 64; ++i)
        w.Literal(i % 4 == 3 ? 0xEB : static_cast<std::uint8_t>(rng()));
    w.EndBlock();
    w.BeginBlock();
    w.Tables(10);
    w.FilterRecord(0, 100, 1);
    w.Match(1000, w.History().size() - 5);
    w.Literals("end of the stream");
    w.EndBlock(true);
    return w;
}

struct Outcome {
    DecodeResult result;
    std::size_t produced;
};

Outcome Decode(Rar5Decoder& decoder, const Bytes& stream, std::uint64_t size, bool solid)
{
    MemoryInput in(stream, 5);
    CollectingOutput out;
    const DecodeResult r = decoder.Decode(in, out, size, solid);
    return {r, out.bytes.size()};
}

TEST(Rar5Robustness, TheRichStreamItselfDecodes)
{
    const StreamWriter w = RichStream();
    Rar5Decoder decoder(1 << 20, 50);
    MemoryInput in(w.Stream());
    CollectingOutput out;
    ASSERT_EQ(decoder.Decode(in, out, w.History().size(), false), DecodeResult::Ok);
    EXPECT_EQ(out.bytes.size(), w.History().size());
}

TEST(Rar5Robustness, EveryTruncationIsAnError)
{
    const StreamWriter w = RichStream();
    const Bytes& full = w.Stream();
    const std::uint64_t size = w.History().size();
    Rar5Decoder decoder(1 << 20, 50);
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        const Outcome o =
            Decode(decoder, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)), size, false);
        ASSERT_EQ(o.result, DecodeResult::DataError) << "cut at " << cut << " of " << full.size();
        ASSERT_LE(o.produced, size);
    }
}

TEST(Rar5Robustness, FlippedBitsEndInOkOrDataError)
{
    const StreamWriter w = RichStream();
    const std::uint64_t size = w.History().size();
    std::mt19937 rng(2);
    Rar5Decoder decoder(1 << 20, 50);
    int errors = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes damaged = w.Stream();
        const int flips = 1 + static_cast<int>(rng() % 3);
        for (int f = 0; f < flips; ++f)
            damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        // Every other round continues a solid stream, so stale state is exercised too.
        const bool solid = round % 2 == 1;
        const Outcome o = Decode(decoder, damaged, size, solid);
        ASSERT_TRUE(o.result == DecodeResult::Ok || o.result == DecodeResult::DataError) << "round " << round;
        if (o.result == DecodeResult::Ok)
            ASSERT_EQ(o.produced, size) << "round " << round;
        else
            ASSERT_LE(o.produced, size) << "round " << round;
        errors += o.result == DecodeResult::DataError;
    }
    EXPECT_GT(errors, 1000) << "most damage should be noticed";
}

TEST(Rar5Robustness, RandomBytesEndInOkOrDataError)
{
    std::mt19937 rng(3);
    Rar5Decoder version50(std::uint64_t{1} << 20, 50);
    Rar5Decoder version70(std::uint64_t{1} << 26, 70);
    for (int round = 0; round < 1500; ++round) {
        Bytes garbage(rng() % 4000);
        for (auto& b : garbage)
            b = static_cast<std::uint8_t>(rng());
        if (round % 2 == 0 && garbage.size() > 8) {
            // A well-formed header announcing tables, so the tables and symbols see the garbage.
            const std::uint32_t body = static_cast<std::uint32_t>(garbage.size() - 4);
            const std::uint8_t flags = 0x80 | 0x40 | (1 << 3) | 7;
            garbage[0] = flags;
            garbage[1] = static_cast<std::uint8_t>(0x5A ^ flags ^ (body & 0xFF) ^ (body >> 8));
            garbage[2] = static_cast<std::uint8_t>(body);
            garbage[3] = static_cast<std::uint8_t>(body >> 8);
        }
        const std::uint64_t size = round % 3 == 0 ? rng() % 100 : rng() % (64 << 20);
        const Outcome o = Decode(round % 5 == 0 ? version70 : version50, garbage, size, false);
        ASSERT_TRUE(o.result == DecodeResult::Ok || o.result == DecodeResult::DataError) << "round " << round;
        ASSERT_LE(o.produced, size);
    }
}

}  // namespace
