// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 1.5 decoder on the fixtures' RAR 1.5 data (a file and the archive
// comment; the RAR 2.0 archive's comment goes through the RAR 2.x decoder the
// same way), on small streams worked out by hand for solid continuation, and on
// damaged data.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Crc32.h"
#include "Decoder.h"
#include "EngineTestUtil.h"
#include "TestSupport.h"
#include "decoder_checks.h"
#include "rar29_test_support.h"

using rar29test::BitWriter;
using rar29test::DecodeWith;
using rar29test::MemoryInput;
using rar29test::MemoryOutput;
using rar29test::Outcome;
using rar29test::RefusingOutput;
using rarengine::DecodeResult;

namespace {

Outcome DecodeFresh(const std::vector<std::uint8_t>& packed, std::uint64_t size, std::size_t chunk = 1 << 20)
{
    auto decoder = rarengine::MakeRar15Decoder();
    return DecodeWith(*decoder, packed, size, false, chunk);
}

std::vector<std::uint8_t> FixtureBytes(const char* archive)
{
    const std::string raw = testsupport::ReadFileBytes(testsupport::FixturesDir() / archive);
    return {raw.begin(), raw.end()};
}

// The packed archive comment that RAR 1.5 and 2.x archives keep inside the main
// header, with what the comment header says about it.
struct OldComment {
    int version = 0;
    std::uint32_t unpackedSize = 0;
    std::uint16_t crc = 0;  // the low half of the text's CRC-32
    std::vector<std::uint8_t> packed;
};

OldComment ReadMainComment(const std::vector<std::uint8_t>& d)
{
    using rar29test::Le;
    OldComment c;
    const std::size_t main = 7;  // right after the marker block
    if ((Le(d, main + 3, 2) & 0x02) == 0 || d.at(main + 2) != 0x73)
        return c;
    const std::size_t at = main + 13;
    if (d.at(at + 2) != 0x75)
        return c;
    const std::size_t size = Le(d, at + 5, 2);
    c.unpackedSize = Le(d, at + 7, 2);
    c.version = d.at(at + 9);
    c.crc = static_cast<std::uint16_t>(Le(d, at + 11, 2));
    c.packed.assign(d.begin() + static_cast<std::ptrdiff_t>(at + 13),
        d.begin() + static_cast<std::ptrdiff_t>(at + size));
    return c;
}

std::uint32_t Crc(const std::vector<std::uint8_t>& v)
{
    return testsupport::Crc32Of(std::string(v.begin(), v.end()));
}

TEST(Rar15Fixtures, PackedEntriesMatchManifest)
{
    SKIP_WITHOUT_FIXTURES();
    const char* archive = "rar/rar15-comment.rar";
    const auto files = rar29test::ReadRar4Files(FixtureBytes(archive));
    const auto manifest = testsupport::ManifestFor(archive);
    int decoded = 0;
    for (const rar29test::Rar4File& f : files) {
        if (f.method == 0x30)
            continue;
        SCOPED_TRACE(f.name);
        ASSERT_EQ(f.unpackVersion, 15);
        const testsupport::ManifestEntry* expected = nullptr;
        for (const auto& m : manifest)
            if (m.path == f.name)
                expected = &m;
        ASSERT_NE(expected, nullptr);
        for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}}) {
            const Outcome o = DecodeFresh(f.packed, f.unpackedSize, chunk);
            ASSERT_EQ(o.result, DecodeResult::Ok);
            EXPECT_EQ(o.bytes.size(), expected->size);
            EXPECT_EQ(Crc(o.bytes), expected->crc32);
        }
        ++decoded;
    }
    EXPECT_EQ(decoded, 1);
}

TEST(Rar15Fixtures, PackedArchiveCommentsMatchTheirHeaders)
{
    SKIP_WITHOUT_FIXTURES();
    struct Case {
        const char* archive;
        int version;
    };
    // The RAR 2.0 archive encrypts its files, not its comment.
    const Case cases[] = {{"rar/rar15-comment.rar", 15}, {"rar/rar20-encrypted-comment.rar", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const OldComment comment = ReadMainComment(FixtureBytes(c.archive));
        ASSERT_EQ(comment.version, c.version);
        ASSERT_GT(comment.unpackedSize, 0u);
        auto decoder = rarengine::MakeDecoder(comment.version, 0x10000);
        ASSERT_NE(decoder, nullptr);
        const Outcome o = DecodeWith(*decoder, comment.packed, comment.unpackedSize, false);
        ASSERT_EQ(o.result, DecodeResult::Ok);
        EXPECT_EQ(o.bytes.size(), comment.unpackedSize);
        EXPECT_EQ(Crc(o.bytes) & 0xFFFF, comment.crc);
        // Cut short, the same data is a data error.
        auto cut = comment.packed;
        cut.resize(cut.size() / 2);
        auto again = rarengine::MakeDecoder(comment.version, 0x10000);
        EXPECT_EQ(DecodeWith(*again, cut, comment.unpackedSize, false).result, DecodeResult::DataError);
    }
}

TEST(Rar15Fixtures, EngineExtractsTheArchive)
{
    SKIP_WITHOUT_FIXTURES();
    const char* archive = "rar/rar15-comment.rar";
    testsupport::TempDir dest;
    const auto run = enginetest::ExtractWithEngine(testsupport::FixturesDir() / archive, dest / "out");
    EXPECT_TRUE(run.AllOk());
    testsupport::ExpectTreeMatchesManifest(dest / "out", testsupport::ManifestFor(archive));
}

// Streams worked out by hand from a fresh state. The flag byte comes first, as
// a place in the flag list coded with the place code used for short distances
// (place 1 holds 0xFF, all literals; place 0 holds 0x00, all short matches).
// Literals then use the second place code while their running average stays
// low, and place p holds byte p until used.
//
// Entry 1: flags place 1 ("00001"), then literal 'a' (place 97: the 11-bit
// code 11110100001). The flag list then moves 0xFF to place 0 and 0x00 to
// place 1; the literal list moves 'a' to place 0.
// Entry 2: flags place 1 ("00001"): now 0x00, so a short match; short code "0"
// (two bytes), distance place 0 ("00000"): distance 1, so "aa" from the 'a' of
// entry 1.
std::vector<std::uint8_t> HandEntry(std::initializer_list<std::pair<std::uint32_t, unsigned>> codes)
{
    BitWriter w;
    for (const auto& [value, bits] : codes)
        w.Put(value, bits);
    return w.Finish();
}

TEST(Rar15Solid, StateCarriesIntoTheNextEntry)
{
    const auto first = HandEntry({{0b00001, 5}, {0b11110100001, 11}});
    const auto second = HandEntry({{0b00001, 5}, {0b0, 1}, {0b00000, 5}});

    auto decoder = rarengine::MakeRar15Decoder();
    const Outcome a = DecodeWith(*decoder, first, 1, false);
    ASSERT_EQ(a.result, DecodeResult::Ok);
    EXPECT_EQ(a.bytes, std::vector<std::uint8_t>{'a'});
    const Outcome b = DecodeWith(*decoder, second, 2, true);
    ASSERT_EQ(b.result, DecodeResult::Ok);
    EXPECT_EQ(b.bytes, (std::vector<std::uint8_t>{'a', 'a'}));

    // Fresh, the same bits read flags 0xFF and literals: not "aa".
    const Outcome fresh = DecodeWith(*decoder, second, 2, false);
    EXPECT_FALSE(fresh.result == DecodeResult::Ok && fresh.bytes == b.bytes);
    // And a non-solid entry starts over.
    const Outcome again = DecodeWith(*decoder, first, 1, false);
    ASSERT_EQ(again.result, DecodeResult::Ok);
    EXPECT_EQ(again.bytes, std::vector<std::uint8_t>{'a'});
}

TEST(Rar15Solid, FixtureEntryTwiceInOneStream)
{
    SKIP_WITHOUT_FIXTURES();
    // The file's data again as a solid continuation means something else, since
    // the lists have moved; after a fresh start it decodes as before.
    const auto files = rar29test::ReadRar4Files(FixtureBytes("rar/rar15-comment.rar"));
    const rar29test::Rar4File* f = nullptr;
    for (const auto& file : files)
        if (file.method != 0x30)
            f = &file;
    ASSERT_NE(f, nullptr);
    auto decoder = rarengine::MakeRar15Decoder();
    const Outcome first = DecodeWith(*decoder, f->packed, f->unpackedSize, false);
    ASSERT_EQ(first.result, DecodeResult::Ok);
    const Outcome solid = DecodeWith(*decoder, f->packed, f->unpackedSize, true);
    EXPECT_FALSE(solid.result == DecodeResult::Ok && solid.bytes == first.bytes);
    const Outcome fresh = DecodeWith(*decoder, f->packed, f->unpackedSize, false);
    ASSERT_EQ(fresh.result, DecodeResult::Ok);
    EXPECT_EQ(fresh.bytes, first.bytes);
}

struct DamagedCase {
    const char* name;
    std::vector<std::uint8_t> packed;
    std::uint64_t size;
};

const DamagedCase kDamaged[] = {
    {"no data at all", {}, 10},
    // Flags 0x00, short match of two bytes at distance 1, with nothing before it.
    {"distance before the start of the data", {0x00, 0x00}, 2},
    // Flags 0xFF and literal 'a', then the data ends.
    {"data ends early", HandEntry({{0b00001, 5}, {0b11110100001, 11}}), 5},
    // Flag place 256, the one the code has but no flag byte fills.
    {"flag place past the list", HandEntry({{0b1111111111, 10}, {0, 16}}), 4},
};

TEST(Rar15Damaged, EndsWithDataError)
{
    for (const DamagedCase& c : kDamaged) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}}) {
            const Outcome o = DecodeFresh(c.packed, c.size, chunk);
            EXPECT_EQ(o.result, DecodeResult::DataError);
            EXPECT_LE(o.bytes.size(), c.size);
        }
    }
}

TEST(Rar15Damaged, SolidEntryAfterAFailureFails)
{
    auto decoder = rarengine::MakeRar15Decoder();
    EXPECT_EQ(DecodeWith(*decoder, {0x00, 0x00}, 2, false).result, DecodeResult::DataError);
    const auto first = HandEntry({{0b00001, 5}, {0b11110100001, 11}});
    EXPECT_EQ(DecodeWith(*decoder, first, 1, true).result, DecodeResult::DataError);
    EXPECT_EQ(DecodeWith(*decoder, first, 1, false).result, DecodeResult::Ok);
}

TEST(Rar15Damaged, GarbageEndsWithoutCrashOrHang)
{
    // Random data reaches every path of the adaptive lists; it must end in Ok or
    // DataError, never with more bytes than asked for.
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        std::mt19937 rng(seed);
        std::vector<std::uint8_t> packed(1 + seed * 53 % 5000);
        for (auto& b : packed)
            b = static_cast<std::uint8_t>(rng());
        const std::uint64_t size = seed * 7919 % 100000;
        auto decoder = rarengine::MakeRar15Decoder();
        rar29test::ExpectGarbageEndsCleanly(*decoder, packed, size, seed);
    }
}

TEST(Rar15Decoder, RefusedOutputStops)
{
    auto decoder = rarengine::MakeRar15Decoder();
    MemoryInput in(HandEntry({{0b00001, 5}, {0b11110100001, 11}}));
    RefusingOutput out;
    EXPECT_EQ(decoder->Decode(in, out, 1, false), DecodeResult::Stopped);
}

}  // namespace
