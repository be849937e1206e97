// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 2.9/3.x decoder on the RAR 4 fixtures and on streams written here to
// reach what the fixtures do not: every match kind, tables changed inside an
// entry, a window that wraps, solid continuation, and damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Crc32.h"
#include "Decoder.h"
#include "Rar29Decoder.h"
#include "TestSupport.h"
#include "rar29_test_support.h"

using namespace rar29test;
using rarengine::DecodeResult;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

struct Outcome {
    DecodeResult result;
    std::vector<std::uint8_t> bytes;
};

Outcome DecodeEntry(rarengine::Decoder& decoder, const std::vector<std::uint8_t>& packed, std::uint64_t size,
    bool solid, std::size_t chunk = 1 << 20)
{
    MemoryInput in(packed, chunk);
    MemoryOutput out;
    const DecodeResult r = decoder.Decode(in, out, size, solid);
    return {r, std::move(out.bytes)};
}

// Decodes a whole stream with a fresh decoder and checks it byte for byte,
// naming the first byte that differs; the output, for more checks.
MemoryOutput ExpectDecodesTo(const std::vector<std::uint8_t>& packed, const std::vector<std::uint8_t>& expected,
    std::uint64_t dictionary)
{
    auto decoder = rarengine::MakeRar29Decoder(dictionary);
    MemoryInput in(packed);
    MemoryOutput out;
    EXPECT_EQ(decoder->Decode(in, out, expected.size(), false), DecodeResult::Ok);
    EXPECT_EQ(out.bytes.size(), expected.size());
    std::size_t firstDifference = 0;
    while (firstDifference < std::min(out.bytes.size(), expected.size()) &&
        out.bytes[firstDifference] == expected[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, expected.size());
    return out;
}

Outcome RunFresh(const std::vector<std::uint8_t>& packed, std::uint64_t size, std::uint64_t dictionary = 4 << 20)
{
    auto decoder = rarengine::MakeRar29Decoder(dictionary);
    return DecodeEntry(*decoder, packed, size, false);
}

TEST(Rar29Fixtures, CompressedEntriesMatchManifest)
{
    SKIP_WITHOUT_FIXTURES();
    struct Case {
        const char* archive;
        const char* failingEntry;  // the one entry that must end in DataError, if any
    };
    const Case cases[] = {
        {"rar/rar4-compressed.rar", nullptr},
        {"rar/rar4-solid.rar", nullptr},
        {"rar/rar4-unicode.rar", nullptr},
        {"rar/rar4-sfx-stub.rar", nullptr},
        {"rar/damaged-rar4-truncated.rar", "testdir/LibarchiveAddingTest.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string raw = testsupport::ReadFileBytes(testsupport::FixturesDir() / c.archive);
        const auto files = ReadRar4Files({raw.begin(), raw.end()});
        const auto manifest = testsupport::ManifestFor(c.archive);
        int decoded = 0;
        // With the input in one piece, trickling in a few bytes at a time, and in
        // pieces just over the fast loop's margin, so that it starts and stops
        // every few symbols.
        for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{3}, std::size_t{61}}) {
            std::unique_ptr<rarengine::Decoder> decoder;
            for (const Rar4File& f : files) {
                if (f.Directory() || f.method == 0x30 || f.Encrypted())
                    continue;
                ASSERT_TRUE(f.unpackVersion == 29 || f.unpackVersion == 36) << f.name;
                if (!decoder)
                    decoder = rarengine::MakeRar29Decoder(f.DictionarySize());
                const Outcome o = DecodeEntry(*decoder, f.packed, f.unpackedSize, f.Solid(), chunk);
                if (c.failingEntry != nullptr && f.name == c.failingEntry) {
                    EXPECT_EQ(o.result, DecodeResult::DataError) << f.name;
                    continue;
                }
                ASSERT_EQ(o.result, DecodeResult::Ok) << f.name;
                const testsupport::ManifestEntry* expected = nullptr;
                for (const auto& m : manifest)
                    if (m.path == f.name)
                        expected = &m;
                ASSERT_NE(expected, nullptr) << f.name;
                EXPECT_EQ(o.bytes.size(), expected->size) << f.name;
                EXPECT_EQ(rarengine::Crc32(0, o.bytes.data(), o.bytes.size()), expected->crc32) << f.name;
                ++decoded;
            }
        }
        EXPECT_GT(decoded, 0);
    }
}

TEST(Rar29Fixtures, SolidEntryWithoutItsPredecessorFailsCleanly)
{
    SKIP_WITHOUT_FIXTURES();
    const std::string raw = testsupport::ReadFileBytes(testsupport::FixturesDir() / "rar/rar4-solid.rar");
    const auto files = ReadRar4Files({raw.begin(), raw.end()});
    ASSERT_EQ(files.size(), 2u);
    ASSERT_TRUE(files[1].Solid());
    // The second entry refers to the first one's data: decoded alone (as a fresh
    // stream), that reference points before the stream's start.
    auto decoder = rarengine::MakeRar29Decoder(files[1].DictionarySize());
    EXPECT_EQ(DecodeEntry(*decoder, files[1].packed, files[1].unpackedSize, false).result, DecodeResult::DataError);
    // The same decoder then still decodes both in order.
    EXPECT_EQ(DecodeEntry(*decoder, files[0].packed, files[0].unpackedSize, false).result, DecodeResult::Ok);
    const Outcome second = DecodeEntry(*decoder, files[1].packed, files[1].unpackedSize, true);
    EXPECT_EQ(second.result, DecodeResult::Ok);
    EXPECT_EQ(rarengine::Crc32(0, second.bytes.data(), second.bytes.size()), files[1].crc);
}

// Every kind of LZ symbol once, with a second table read in the middle of the
// entry (as a delta to the first, "keep old table").
TEST(Rar29Streams, AllMatchKindsAndTableChangeInsideEntry)
{
    Rar3Writer w;
    w.Tables(Rar3Writer::FlatLengths());
    w.Literals(Bytes("abcdefgh-0123456789-abcdefgh"));
    w.Match(10, 28);  // short distance, full match
    w.ShortMatch(3);  // two bytes, three back
    w.RepeatOld(1, 7);  // the distance before last
    w.RepeatLast();  // that again
    w.Literals(Bytes("XYZ"));
    w.NewTablesFollow();
    auto lengths = Rar3Writer::FlatLengths(9, 7, 5, 6);
    lengths[5] = 0;  // drop a literal nobody uses
    w.Tables(lengths, /*keepOld=*/true, /*zeroRunAtEnd=*/false);
    w.Match(40, 20);
    w.ShortMatch(90);
    w.Literals(Bytes("tail"));
    w.RepeatOld(3, 100);
    w.Match(257, 1);
    w.EndOfEntry(false);
    const auto packed = w.TakeStream();

    const Outcome o = RunFresh(packed, w.expected.size());
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_EQ(o.bytes, w.expected);
}

// Long distances take the low-distance code, and those of 8 KiB and 256 KiB and
// more add one and two to the length.
TEST(Rar29Streams, LongDistancesAndTheirLengthBonus)
{
    const std::string data = testsupport::MakeData(300000, 7, false);
    Rar3Writer w;
    w.Tables(Rar3Writer::FlatLengths());
    w.Literals({data.begin(), data.end()});
    for (std::uint32_t distance : {0x1FFFu, 0x2000u, 0x3FFFFu, 0x40000u, 299999u, 17u, 0x12345u})
        w.Match(distance >= 0x40000 ? 260 : 100, distance);
    w.EndOfEntry(false);
    const auto packed = w.TakeStream();
    const Outcome o = RunFresh(packed, w.expected.size());
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_EQ(o.bytes, w.expected);
}

// More data than the window holds: matches reach across the point where the
// window wraps, and the output arrives in large blocks.
TEST(Rar29Streams, MatchesAcrossTheWindowWrap)
{
    constexpr std::uint32_t kWindow = rarengine::Rar29Decoder::kMinWindow;
    const std::string seed = testsupport::MakeData(50000, 3, true);
    Rar3Writer w;
    w.Tables(Rar3Writer::FlatLengths());
    w.Literals({seed.begin(), seed.end()});
    std::mt19937 rng(5);
    while (w.expected.size() < kWindow * 2 + 12345) {
        const auto distance = static_cast<std::uint32_t>(1 + rng() % 49000);
        w.Match(static_cast<std::uint32_t>(5 + rng() % 250),
            distance);  // at least the length bonus of long distances + 3
        if (rng() % 4 == 0)
            w.Literal(static_cast<std::uint8_t>(rng()));
    }
    w.EndOfEntry(false);
    const auto packed = w.TakeStream();

    // A small dictionary: the window stays at its minimum.
    const MemoryOutput out = ExpectDecodesTo(packed, w.expected, 64 * 1024);
    EXPECT_LT(out.writes, 20u) << "output should come in large blocks";
}

// Distances of the whole window or just under it: once the window has wrapped,
// the source lies a few bytes after the destination in the window, and the copy
// must still give the bytes that were there, whatever the match's length.
TEST(Rar29Streams, MatchesReachingBackAlmostTheWholeWindow)
{
    constexpr std::uint32_t kWindow = rarengine::Rar29Decoder::kMinWindow;
    std::mt19937 rng(11);
    Rar3Writer w;
    w.Tables(Rar3Writer::FlatLengths());
    for (int i = 0; i < 5000; ++i)
        w.Literal(static_cast<std::uint8_t>(rng()));
    while (w.expected.size() < kWindow + 3000)
        w.Match(257, static_cast<std::uint32_t>(1 + rng() % (w.expected.size() - 1)));
    for (std::uint32_t back = 0; back <= 9; ++back) {
        w.Match(8, kWindow - back);
        for (std::uint32_t length : {2u, 3u, 4u, 5u, 7u, 8u, 9u, 16u, 17u, 100u}) {
            w.RepeatOld(0, length);
            w.Literal(static_cast<std::uint8_t>(rng()));
        }
    }
    w.EndOfEntry(false);
    const auto packed = w.TakeStream();

    ExpectDecodesTo(packed, w.expected, kWindow);
}

// A solid stream of three entries: the second continues with the first's
// tables, the third is told to read new ones, and matches reach back across
// entry boundaries.
TEST(Rar29Streams, SolidEntriesShareWindowTablesAndDistances)
{
    Rar3Writer w;
    w.Tables(Rar3Writer::FlatLengths());
    w.Literals(Bytes("The first entry holds some text that later entries repeat."));
    w.EndOfEntry(false);
    const auto first = w.TakeStream();
    const std::size_t firstSize = w.expected.size();

    w.Match(20, static_cast<std::uint32_t>(firstSize));  // back into the first entry
    w.RepeatOld(0, 5);
    w.Literals(Bytes("!"));
    w.EndOfEntry(true);
    const auto second = w.TakeStream();
    const std::size_t secondSize = w.expected.size() - firstSize;

    w.Tables(Rar3Writer::FlatLengths(10, 6, 5, 5));
    w.RepeatOld(0, 9);  // the old distances survive the entry boundary too
    w.Match(30, static_cast<std::uint32_t>(w.expected.size()));
    w.EndOfEntry(false);
    const auto third = w.TakeStream();
    const std::size_t thirdSize = w.expected.size() - firstSize - secondSize;

    auto decoder = rarengine::MakeRar29Decoder(4 << 20);
    const Outcome a = DecodeEntry(*decoder, first, firstSize, false);
    const Outcome b = DecodeEntry(*decoder, second, secondSize, true);
    const Outcome c = DecodeEntry(*decoder, third, thirdSize, true);
    ASSERT_EQ(a.result, DecodeResult::Ok);
    ASSERT_EQ(b.result, DecodeResult::Ok);
    ASSERT_EQ(c.result, DecodeResult::Ok);
    std::vector<std::uint8_t> all = a.bytes;
    all.insert(all.end(), b.bytes.begin(), b.bytes.end());
    all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(all, w.expected);

    // Without solid the second entry cannot stand on its own.
    EXPECT_EQ(DecodeEntry(*decoder, second, secondSize, false).result, DecodeResult::DataError);
}

// Each damaged stream ends in DataError: never a crash, a hang or bytes past
// what the entry may hold.
TEST(Rar29Streams, DamagedDataEndsInDataError)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> packed;
        std::uint64_t size;
    };
    std::vector<Case> cases;
    auto build = [](auto body) {
        Rar3Writer w;
        body(w);
        return w.TakeStream();
    };
    cases.push_back({"distance before the start", build([](Rar3Writer& w) {
                         w.Tables(Rar3Writer::FlatLengths());
                         w.Literals(Bytes("abc"));
                         w.Match(5, 4);
                         w.EndOfEntry(false);
                     }),
        8});
    cases.push_back({"old distance never set", build([](Rar3Writer& w) {
                         w.Tables(Rar3Writer::FlatLengths());
                         w.Literals(Bytes("abc"));
                         w.RepeatOld(2, 4);
                     }),
        7});
    cases.push_back({"over-subscribed code", build([](Rar3Writer& w) {
                         w.Tables(Rar3Writer::FlatLengths(8));  // 299 codes of 8 bits do not fit
                     }),
        10});
    cases.push_back({"run of the previous length first", build([](Rar3Writer& w) {
                         w.w.Put(0, 2);
                         for (int i = 0; i < 20; ++i)
                             w.w.Put(5, 4);
                         w.w.Put(16, 5);
                         w.w.Put(0, 3);
                     }),
        10});
    cases.push_back({"literal that has no code", build([](Rar3Writer& w) {
                         auto lengths = Rar3Writer::FlatLengths();
                         lengths['q'] = 0;
                         w.Tables(lengths);
                         w.w.Put(0x1FF, 9);  // the unused last pattern of a now incomplete code
                     }),
        3});
    cases.push_back({"data ends early",
        [] {
            Rar3Writer w;
            w.Tables(Rar3Writer::FlatLengths());
            const std::string d = testsupport::MakeData(5000, 1, false);
            w.Literals({d.begin(), d.end()});
            auto bytes = w.TakeStream();
            bytes.resize(bytes.size() / 2);
            return bytes;
        }(),
        5000});
    cases.push_back({"entry ends before its size", build([](Rar3Writer& w) {
                         w.Tables(Rar3Writer::FlatLengths());
                         w.Literals(Bytes("short"));
                         w.EndOfEntry(false);
                     }),
        50});
    cases.push_back({"empty input", {}, 10});
    cases.push_back({"unknown filter program", build([](Rar3Writer& w) {
                         w.Tables(Rar3Writer::FlatLengths());
                         FilterDefinition f;
                         f.blockLength = 8;
                         f.program = MakeProgram(53, 0x12345678u);
                         w.Filter(f);
                         w.Literals(Bytes("0123456789"));
                         w.EndOfEntry(false);
                     }),
        10});
    cases.push_back({"filter block runs past the entry", build([](Rar3Writer& w) {
                         w.Tables(Rar3Writer::FlatLengths());
                         FilterDefinition f;
                         f.blockStart = 4;
                         f.blockLength = 20;
                         f.program = StandardProgram(Program::E8);
                         w.Filter(f);
                         w.Literals(Bytes("0123456789"));
                         w.EndOfEntry(false);
                     }),
        10});
    cases.push_back({"filter block larger than the work area", build([](Rar3Writer& w) {
                         w.Tables(Rar3Writer::FlatLengths());
                         FilterDefinition f;
                         f.blockLength = 0x3C001;
                         f.program = StandardProgram(Program::E8);
                         w.Filter(f);
                         w.Literals(Bytes("0123456789"));
                     }),
        10});
    cases.push_back({"filter number past the defined ones", build([](Rar3Writer& w) {
                         w.Tables(Rar3Writer::FlatLengths());
                         FilterDefinition f;
                         f.number = 3;
                         f.blockLength = 4;
                         w.Filter(f);
                         w.Literals(Bytes("0123456789"));
                     }),
        10});
    cases.push_back({"delta filter with no channels", build([](Rar3Writer& w) {
                         w.Tables(Rar3Writer::FlatLengths());
                         FilterDefinition f;
                         f.blockLength = 10;
                         f.program = StandardProgram(Program::Delta);
                         w.Filter(f);
                         w.Literals(Bytes("0123456789"));
                         w.EndOfEntry(false);
                     }),
        10});
    cases.push_back({"PPMd block of order 1", {0x80 | 0x20 | 0x00, 0x00, 1, 2, 3, 4, 5, 6}, 10});
    cases.push_back({"PPMd block continuing no model", {0x80 | 0x02, 1, 2, 3, 4, 5, 6, 7}, 10});
    cases.push_back({"PPMd data ends early", {0x80 | 0x20 | 0x05, 0x00, 0x12, 0x34}, 100000});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = RunFresh(c.packed, c.size);
        EXPECT_EQ(o.result, DecodeResult::DataError);
        EXPECT_LE(o.bytes.size(), c.size);
    }
}

// Random bytes as a stream, plain and as PPMd blocks: any result but a crash,
// a hang or output beyond the entry's size.
TEST(Rar29Streams, GarbageInputIsHandled)
{
    std::mt19937 rng(29);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> packed(1 + rng() % 3000);
        for (auto& b : packed)
            b = static_cast<std::uint8_t>(rng());
        if (round % 3 == 1)
            packed[0] = static_cast<std::uint8_t>(0x80 | 0x20 | (rng() % 32));  // a PPMd block with a model
        if (round % 3 == 1 && packed.size() > 1)
            packed[1] = static_cast<std::uint8_t>(rng() % 4);  // keep the model small
        const std::uint64_t size = 1 + rng() % 200000;
        auto decoder = rarengine::MakeRar29Decoder(std::uint64_t{64} << 10);
        const Outcome o = DecodeEntry(*decoder, packed, size, false);
        EXPECT_LE(o.bytes.size(), size);
        if (o.result == DecodeResult::Ok) {
            EXPECT_EQ(o.bytes.size(), size);
        }
        // A solid continuation after whatever happened must not misbehave either.
        const Outcome next = DecodeEntry(*decoder, packed, size, true);
        EXPECT_LE(next.bytes.size(), size);
    }
}

TEST(Rar29Streams, InputReadErrorIsReportedAsSuch)
{
    Rar3Writer w;
    w.Tables(Rar3Writer::CompleteLengths());
    const std::string d = testsupport::MakeData(100000, 8, false);
    w.Literals({d.begin(), d.end()});
    w.EndOfEntry(false);
    const auto packed = w.TakeStream();
    struct Failing : rarengine::PackedInput {
        explicit Failing(const std::vector<std::uint8_t>& d) : data(d) {}
        std::ptrdiff_t Read(std::uint8_t* buf, std::size_t n) override
        {
            if (pos >= data.size() / 2)
                return -1;
            n = std::min(n, data.size() / 2 - pos);
            std::memcpy(buf, data.data() + pos, n);
            pos += n;
            return static_cast<std::ptrdiff_t>(n);
        }
        const std::vector<std::uint8_t>& data;
        std::size_t pos = 0;
    } in(packed);
    MemoryOutput out;
    auto decoder = rarengine::MakeRar29Decoder(1 << 20);
    EXPECT_EQ(decoder->Decode(in, out, w.expected.size(), false), DecodeResult::ReadError);
    EXPECT_LT(out.bytes.size(), w.expected.size());
}

TEST(Rar29Streams, OutputRefusalStops)
{
    Rar3Writer w;
    w.Tables(Rar3Writer::FlatLengths());
    w.Literals(Bytes("some bytes"));
    w.EndOfEntry(false);
    const auto packed = w.TakeStream();
    struct Refusing : rarengine::UnpackedOutput {
        bool Write(const std::uint8_t*, std::size_t) override { return false; }
    } out;
    MemoryInput in(packed);
    auto decoder = rarengine::MakeRar29Decoder(1 << 20);
    EXPECT_EQ(decoder->Decode(in, out, w.expected.size(), false), DecodeResult::Stopped);
}

}  // namespace
