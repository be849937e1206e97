// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 2.x decoder on streams written here, since the fixtures reach it only
// through one short archive comment: every LZ symbol kind, tables replaced
// inside an entry and at its end, multimedia blocks, solid continuation, the
// window's wrap, and damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Decoder.h"
#include "decoder_checks.h"
#include "rar20_test_writer.h"

using namespace rar20test;
using rar29test::DecodeWith;
using rar29test::MemoryInput;
using rar29test::MemoryOutput;
using rar29test::Outcome;
using rar29test::RefusingOutput;
using rarengine::DecodeResult;

namespace {

Outcome DecodeFresh(const std::vector<std::uint8_t>& packed, std::uint64_t size, std::size_t chunk = 1 << 20)
{
    auto decoder = rarengine::MakeRar20Decoder();
    return DecodeWith(*decoder, packed, size, false, chunk);
}

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<std::uint8_t>(rng());
    return v;
}

struct Script {
    const char* name;
    std::function<void(Rar20Writer&)> write;
};

const Script kLzScripts[] = {
    {"literals",
        [](Rar20Writer& w) {
            w.LzTable();
            for (char c : std::string("literal bytes only, all 256 values follow"))
                w.Literal(static_cast<std::uint8_t>(c));
            for (unsigned b = 0; b < 256; ++b)
                w.Literal(static_cast<std::uint8_t>(b));
        }},
    {"new matches in every length slot",
        [](Rar20Writer& w) {
            w.LzTable();
            for (auto b : RandomBytes(600, 1))
                w.Literal(b);
            for (std::uint32_t length = 3; length <= 258; length += 7)
                w.Match(length, 1 + (length * 37) % 590);
            w.Match(258, 600);
        }},
    {"overlapping match repeats a short pattern",
        [](Rar20Writer& w) {
            w.LzTable();
            w.Literal('a');
            w.Literal('b');
            w.Match(200, 2);
            w.Match(3, 1);
        }},
    {"short distances in every slot",
        [](Rar20Writer& w) {
            w.LzTable();
            for (auto b : RandomBytes(300, 2))
                w.Literal(b);
            for (std::uint32_t d : {1u, 4u, 5u, 8u, 9u, 16u, 17u, 32u, 33u, 64u, 65u, 128u, 129u, 192u, 193u, 256u})
                w.Short(d);
        }},
    {"repeat of the last match and of older distances",
        [](Rar20Writer& w) {
            w.LzTable();
            for (auto b : RandomBytes(1000, 3))
                w.Literal(b);
            w.Match(5, 3);
            w.Match(7, 300);
            w.Short(4);
            w.Match(4, 20);
            // Each pick below has four different distances to choose from.
            w.OldDistance(4, 9);  // 3
            w.OldDistance(4, 12);  // 300: from 0x101 on an old distance adds one to the length
            w.OldDistance(3, 30);  // 20
            w.OldDistance(2, 7);  // 300
            w.RepeatLast();
            w.OldDistance(3, 257);  // 20
            w.OldDistance(1, 6);
        }},
    {"far matches past 0x2000 and 0x40000",
        [](Rar20Writer& w) {
            w.LzTable();
            const auto data = RandomBytes(0x40100, 4);
            for (auto b : data)
                w.Literal(b);
            w.Match(4, 0x1FFF);
            w.Match(5, 0x2000);
            w.Match(6, 0x3FFFF);
            w.Match(7, 0x40000);
            w.Match(260, 0x40010);
            w.OldDistance(1, 10);  // 0x40010 again: three bonus lengths
            w.OldDistance(4, 11);  // 0x3FFFF again: two
        }},
    {"tables coded with runs of repeats and zeros",
        [](Rar20Writer& w) {
            // Literals 0..127 with 7 bits (complete), everything else unused.
            std::vector<std::uint8_t> lengths(kLzTable, 0);
            for (unsigned i = 0; i < 128; ++i)
                lengths[i] = 7;
            w.Table(lengths, false, 1, false, true);
            for (char c : std::string("seven-bit text through a table of runs"))
                w.Literal(static_cast<std::uint8_t>(c));
        }},
};

TEST(Rar20Lz, WrittenStreamsDecodeExactly)
{
    for (const Script& s : kLzScripts) {
        SCOPED_TRACE(s.name);
        Rar20Writer w;
        s.write(w);
        const auto packed = w.Finish();
        // Once in one piece, once a byte at a time.
        for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}}) {
            const Outcome o = DecodeFresh(packed, w.expected.size(), chunk);
            ASSERT_EQ(o.result, DecodeResult::Ok);
            ASSERT_EQ(o.bytes, w.expected);
        }
    }
}

TEST(Rar20Lz, TableReplacedInsideAnEntry)
{
    Rar20Writer w;
    w.LzTable();
    for (auto b : RandomBytes(500, 5))
        w.Literal(b);
    w.Match(20, 400);
    // A new table coded as changes to the old one, then one from scratch.
    w.NewTable();
    auto changed = CompleteLzLengths();
    std::swap(changed[0], changed[297]);  // literal 0 gets 9 bits, the longest length slot 8
    std::swap(changed[kMain + 1], changed[kMain + 47]);
    w.Table(changed, false, 1, true);
    w.Literal(0);
    w.Match(258, 450);
    w.Short(3);
    w.NewTable();
    w.Table(CompleteLzLengths(), false, 1, false, true);
    w.Literal('z');
    w.OldDistance(2, 12);
    const auto packed = w.Finish();
    const Outcome o = DecodeFresh(packed, w.expected.size());
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_EQ(o.bytes, w.expected);
}

// Multimedia blocks, with outputs worked out by hand from the predictor: while
// all weights are still 0 a byte is its channel's last byte minus the coded
// value; the weights first change at a channel's 32nd byte.
struct AudioCase {
    const char* name;
    unsigned channels;
    std::vector<std::uint8_t> coded;
    std::vector<std::uint8_t> expected;
};

std::vector<AudioCase> AudioCases()
{
    std::vector<AudioCase> cases = {
        {"one channel, deltas from the last byte", 1, {0xFF, 0xFF, 0xFF, 0x02, 0x00}, {1, 2, 3, 1, 1}},
        {"two channels interleaved", 2, {0xFF, 0x01, 0xFF, 0x01, 0x00, 0x00}, {1, 255, 2, 254, 2, 254}},
        {"three channels", 3, {0x10, 0x20, 0x30, 0x10, 0x00, 0xF0}, {240, 224, 208, 224, 224, 224}},
        {"four channels", 4, {1, 2, 3, 4, 1, 2, 3, 4}, {255, 254, 253, 252, 254, 252, 250, 248}},
    };
    // A rising ramp for 31 bytes, then a jump of 100. The errors summed over the
    // 32 bytes are least for raising the weight of the last delta (1017, against
    // 1048 for no change), so the 33rd byte is predicted from 8*131 + 1*100:
    // 143, where unchanged weights would give 131.
    AudioCase ramp{"weights adapt at the 32nd byte", 1, {}, {}};
    for (std::uint8_t i = 1; i <= 31; ++i) {
        ramp.coded.push_back(0xFF);
        ramp.expected.push_back(i);
    }
    ramp.coded.push_back(0x9C);
    ramp.expected.push_back(131);
    ramp.coded.push_back(0x00);
    ramp.expected.push_back(143);
    cases.push_back(ramp);
    return cases;
}

TEST(Rar20Audio, HandWorkedBlocksDecode)
{
    for (const AudioCase& c : AudioCases()) {
        SCOPED_TRACE(c.name);
        Rar20Writer w;
        w.Table(CompleteAudioLengths(c.channels), true, c.channels);
        for (auto b : c.coded)
            w.Audio(b);
        const Outcome o = DecodeFresh(w.Finish(), c.expected.size());
        ASSERT_EQ(o.result, DecodeResult::Ok);
        EXPECT_EQ(o.bytes, c.expected);
    }
}

TEST(Rar20Audio, SwitchesToLzAndBackSharingTheWindow)
{
    Rar20Writer w;
    w.Table(CompleteAudioLengths(), true, 1);
    for (int i = 0; i < 3; ++i)
        w.Audio(0xFF);  // 1, 2, 3
    w.NewTable();
    w.LzTable(true);
    w.expected = {1, 2, 3};
    w.Literal('x');
    w.Match(3, 4);  // the audio bytes again
    w.NewTable();
    w.Table(CompleteAudioLengths(), true, 1);
    w.Audio(0xFF);  // the channel goes on from its own last byte, 3
    const std::vector<std::uint8_t> expected = {1, 2, 3, 'x', 1, 2, 3, 4};
    const Outcome o = DecodeFresh(w.Finish(), expected.size());
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_EQ(o.bytes, expected);
}

TEST(Rar20Solid, StateCarriesIntoTheNextEntry)
{
    Rar20Writer w;
    w.LzTable();
    for (auto b : RandomBytes(300, 6))
        w.Literal(b);
    w.Match(10, 100);
    // The entry ends with a table meant for the next one.
    auto next = CompleteLzLengths();
    std::swap(next['Q'], next[296]);
    std::swap(next[kMain + 2], next[kMain + 40]);
    w.NewTable();
    w.Table(next, false, 1, true);
    const auto first = w.Finish();
    const std::uint64_t firstSize = w.expected.size();

    w.NextEntry();
    w.Literal('Q');
    w.Match(40, 250);  // reaches back into the first entry
    w.RepeatLast();
    w.OldDistance(3, 5);  // 100, the first entry's match
    const auto second = w.Finish();
    const auto secondBytes = w.EntryBytes();

    auto decoder = rarengine::MakeRar20Decoder();
    const Outcome a = DecodeWith(*decoder, first, firstSize, false);
    ASSERT_EQ(a.result, DecodeResult::Ok);
    const Outcome b = DecodeWith(*decoder, second, secondBytes.size(), true);
    ASSERT_EQ(b.result, DecodeResult::Ok);
    EXPECT_EQ(b.bytes, secondBytes);

    // Without the first entry's state the second one's data means something else.
    const Outcome fresh = DecodeWith(*decoder, second, secondBytes.size(), false);
    EXPECT_FALSE(fresh.result == DecodeResult::Ok && fresh.bytes == secondBytes);
    // And a non-solid entry after it starts over.
    const Outcome again = DecodeWith(*decoder, first, firstSize, false);
    ASSERT_EQ(again.result, DecodeResult::Ok);
    EXPECT_EQ(again.bytes, std::vector<std::uint8_t>(w.expected.data(), w.expected.data() + firstSize));
}

TEST(Rar20Solid, SplitStreamsDecodeLikeOneEntry)
{
    // The same symbols as one entry and as three solid ones: the LZ history and
    // every channel's predictor must carry over unchanged.
    const auto coded = RandomBytes(200, 7);
    const auto build = [&](const std::vector<std::size_t>& cuts) {
        Rar20Writer w;
        std::vector<std::vector<std::uint8_t>> parts;
        std::vector<std::size_t> sizes;
        w.Table(CompleteAudioLengths(2), true, 2);
        std::size_t done = 0;
        for (std::size_t i = 0; i < coded.size(); ++i) {
            if (std::find(cuts.begin(), cuts.end(), i) != cuts.end()) {
                parts.push_back(w.Finish());
                sizes.push_back(i - done);
                done = i;
                w.NextEntry();
            }
            w.Audio(coded[i]);
        }
        parts.push_back(w.Finish());
        sizes.push_back(coded.size() - done);
        return std::make_pair(parts, sizes);
    };
    const auto decodeAll = [](const std::vector<std::vector<std::uint8_t>>& parts,
                               const std::vector<std::size_t>& sizes) {
        auto decoder = rarengine::MakeRar20Decoder();
        std::vector<std::uint8_t> all;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Outcome o = DecodeWith(*decoder, parts[i], sizes[i], i > 0);
            EXPECT_EQ(o.result, DecodeResult::Ok) << "part " << i;
            all.insert(all.end(), o.bytes.begin(), o.bytes.end());
        }
        return all;
    };
    const auto [whole, wholeSizes] = build({});
    const auto [split, splitSizes] = build({33, 101, 102});  // odd cuts end on either channel
    const auto expected = decodeAll(whole, wholeSizes);
    ASSERT_EQ(expected.size(), coded.size());
    EXPECT_EQ(decodeAll(split, splitSizes), expected);
}

TEST(Rar20Window, MatchesAcrossTheWindowsWrap)
{
    // More than the 1 MiB window, so positions wrap while matches read across
    // the wrap and from as far back as the window allows.
    Rar20Writer w;
    w.LzTable();
    for (auto b : RandomBytes(5000, 8))
        w.Literal(b);
    std::uint32_t k = 0;
    while (w.expected.size() < (1u << 20) + 70000) {
        w.Match(200 + k % 58, 1 + (k * 7919) % 4999);
        if (k % 50 == 0)
            w.Literal(static_cast<std::uint8_t>(k));
        ++k;
    }
    w.Match(258, 1u << 20);
    w.Match(100, (1u << 20) - 1);
    w.Match(258, 0xF0000);
    const auto packed = w.Finish();
    const Outcome o = DecodeFresh(packed, w.expected.size());
    ASSERT_EQ(o.result, DecodeResult::Ok);
    ASSERT_EQ(o.bytes.size(), w.expected.size());
    EXPECT_TRUE(o.bytes == w.expected);
}

struct DamagedCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> packed;
    std::uint64_t size;
};

std::vector<std::uint8_t> ValidStream()
{
    Rar20Writer w;
    w.LzTable();
    for (auto b : RandomBytes(400, 9))
        w.Literal(b);
    w.Match(100, 350);
    return w.Finish();
}

const DamagedCase kDamaged[] = {
    {"no data at all", [] { return std::vector<std::uint8_t>{}; }, 10},
    {"data ends early",
        [] {
            auto v = ValidStream();
            v.resize(v.size() / 2);
            return v;
        },
        500},
    {"data ends inside the table",
        [] {
            auto v = ValidStream();
            v.resize(20);
            return v;
        },
        500},
    {"code for the lengths has too many short codes",
        [] {
            BitWriter b;
            b.Put(0, 2);
            for (int i = 0; i < 19; ++i)
                b.Put(1, 4);
            for (int i = 0; i < 100; ++i)
                b.PutByte(0x55);
            return b.Finish();
        },
        10},
    {"repeat of the previous length at the first one",
        [] {
            BitWriter b;
            b.Put(0, 2);
            const auto bitLengths = TwoLengths(19, 13, 4);
            for (auto l : bitLengths)
                b.Put(l, 4);
            b.Put(CanonicalCodes(bitLengths)[16], bitLengths[16]);
            b.Put(3, 2);
            for (int i = 0; i < 100; ++i)
                b.PutByte(0);
            return b.Finish();
        },
        10},
    {"main code has too many short codes",
        [] {
            Rar20Writer w;
            auto lengths = CompleteLzLengths();
            for (std::size_t i = 0; i < kMain; ++i)
                lengths[i] = 1;
            w.Table(lengths, false);
            for (int i = 0; i < 10; ++i)
                w.w.PutByte(0);
            return w.Finish();
        },
        10},
    {"a code no symbol owns",
        [] {
            Rar20Writer w;
            std::vector<std::uint8_t> lengths(kLzTable, 0);
            lengths['a'] = 1;  // "0" is 'a', "1" is nothing
            w.Table(lengths, false);
            w.Literal('a');
            w.w.Put(0xFF, 8);
            return w.Finish();
        },
        5},
    {"distance before the start of the data",
        [] {
            Rar20Writer w;
            w.LzTable();
            w.Literal('a');
            w.Match(5, 2);
            return w.Finish();
        },
        6},
    {"repeat of a match that never was",
        [] {
            Rar20Writer w;
            w.LzTable();
            w.Literal('a');
            w.OldDistance(1, 3);
            return w.Finish();
        },
        4},
    {"audio data ends early",
        [] {
            Rar20Writer w;
            w.Table(CompleteAudioLengths(), true, 1);
            for (int i = 0; i < 10; ++i)
                w.Audio(static_cast<std::uint8_t>(i));
            return w.Finish();
        },
        20},
};

TEST(Rar20Damaged, EndsWithDataError)
{
    for (const DamagedCase& c : kDamaged) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}}) {
            const Outcome o = DecodeFresh(c.packed(), c.size, chunk);
            EXPECT_EQ(o.result, DecodeResult::DataError);
            EXPECT_LE(o.bytes.size(), c.size);
        }
    }
}

TEST(Rar20Damaged, SolidEntryAfterAFailureFails)
{
    Rar20Writer w;
    w.LzTable();
    w.Literal('a');
    w.Literal('b');
    const auto good = w.Finish();
    auto decoder = rarengine::MakeRar20Decoder();
    auto cut = ValidStream();
    cut.resize(cut.size() / 2);
    EXPECT_EQ(DecodeWith(*decoder, cut, 500, false).result, DecodeResult::DataError);
    // Its state is unknown now: a solid continuation cannot be trusted.
    EXPECT_EQ(DecodeWith(*decoder, good, 2, true).result, DecodeResult::DataError);
    const Outcome fresh = DecodeWith(*decoder, good, 2, false);
    EXPECT_EQ(fresh.result, DecodeResult::Ok);
    EXPECT_EQ(fresh.bytes, (std::vector<std::uint8_t>{'a', 'b'}));
}

TEST(Rar20Damaged, GarbageEndsWithoutCrashOrHang)
{
    // Random data must end in Ok or DataError, never with more bytes than asked
    // for. Bare, it mostly fails in the table; behind a valid LZ or audio table
    // it reaches the symbols.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        Rar20Writer w;
        if (seed % 3 == 1) {
            w.LzTable();
        } else if (seed % 3 == 2) {
            w.Table(CompleteAudioLengths(3), true, 3);
        }
        auto packed = w.Finish();
        const auto tail = RandomBytes(1 + seed * 37 % 3000, seed);
        packed.insert(packed.end(), tail.begin(), tail.end());
        const std::uint64_t size = seed * 7919 % 70000;
        auto decoder = rarengine::MakeRar20Decoder();
        rar29test::ExpectGarbageEndsCleanly(*decoder, packed, size, seed);
    }
}

TEST(Rar20Decoder, RefusedOutputStops)
{
    auto decoder = rarengine::MakeRar20Decoder();
    MemoryInput in(ValidStream());
    RefusingOutput out;
    EXPECT_EQ(decoder->Decode(in, out, 500, false), DecodeResult::Stopped);
}

TEST(Rar20Decoder, EmptyEntryWithoutDataLeavesTheStateAlone)
{
    Rar20Writer w;
    w.LzTable();
    w.Literal('a');
    const auto first = w.Finish();
    w.NextEntry();
    w.Literal('a');
    w.Short(1);
    const auto third = w.Finish();

    auto decoder = rarengine::MakeRar20Decoder();
    ASSERT_EQ(DecodeWith(*decoder, first, 1, false).result, DecodeResult::Ok);
    const Outcome empty = DecodeWith(*decoder, {}, 0, true);
    EXPECT_EQ(empty.result, DecodeResult::Ok);
    EXPECT_TRUE(empty.bytes.empty());
    const Outcome o = DecodeWith(*decoder, third, 3, true);
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_EQ(o.bytes, (std::vector<std::uint8_t>{'a', 'a', 'a'}));
}

}  // namespace
