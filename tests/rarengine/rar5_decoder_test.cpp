// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 5 decoder on streams built token by token: every token kind, window
// wrap, filters at block edges, solid continuation, damaged streams, output
// granularity and the window's allocation.
#include <algorithm>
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

constexpr std::uint64_t kMiB = 1024 * 1024;

// What one Decode call produced: its result, the bytes the output took, and the size of each write
// in order, which lets a test check granularity as well as content.
struct Outcome {
    DecodeResult result;
    std::string bytes;
    std::vector<std::size_t> writes;
};

// Runs one entry through a decoder the caller owns, with a new input and output per call. Window,
// tables and recent distances live in the decoder, so calling this repeatedly on the same object
// is how the tests chain solid entries. The collected bytes come back whatever the result, so a
// failed decode can still have its partial output checked. The slice caps how many bytes the input
// gives per read; SIZE_MAX leaves it uncapped.
Outcome DecodeAll(Rar5Decoder& decoder, const Bytes& stream, std::uint64_t size, bool solid,
    std::size_t slice = SIZE_MAX)
{
    MemoryInput in(stream, slice);
    CollectingOutput out;
    const DecodeResult r = decoder.Decode(in, out, size, solid);
    return {r, std::move(out.bytes), std::move(out.writes)};
}

std::string AsString(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

void PutLiterals(StreamWriter& w, const Bytes& b)
{
    for (std::uint8_t c : b)
        w.Literal(c);
}

Bytes RandomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    // About a quarter of the bytes can take any value and the rest come from 'a' to 'f', so the
    // data mixes the full literal range with a small repeated alphabet.
    for (auto& c : b)
        c = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 'a' + rng() % 6);
    return b;
}

// Draws a match length with a skew towards short ones: 70% fall in 2..20, 25% in 21..300 and 5% in
// 300..4099. The top of the last band is above 4097, so callers must clamp the value before
// writing a token.
std::uint32_t RandomLength(std::mt19937& rng)
{
    const auto r = static_cast<unsigned>(rng() % 100);
    if (r < 70)
        return static_cast<std::uint32_t>(2 + rng() % 19);
    if (r < 95)
        return static_cast<std::uint32_t>(21 + rng() % 280);
    return static_cast<std::uint32_t>(300 + rng() % 3800);
}

// Random literals, new-distance matches in every distance range, repeats of the
// four recent distances and of the last match.
void RandomTokens(StreamWriter& w, std::mt19937& rng, int count)
{
    for (int t = 0; t < count; ++t) {
        // Read again for each token because it bounds the distances that are valid at this point;
        // a match may not reach back further than the data written so far.
        const std::uint64_t have = w.History().size();
        const auto kind = static_cast<unsigned>(rng() % 10);
        // The ten values split into 0-3 for a literal, 4-6 for a new distance, 7-8 for a recent
        // distance and 9 for repeating the last match. With no history there is nothing to copy,
        // so the first token is a literal whatever was drawn.
        if (have == 0 || kind < 4) {
            w.Literal(static_cast<std::uint8_t>(rng()));
            continue;
        }
        std::uint32_t length = RandomLength(rng);
        if (kind < 7) {
            // The bounds sit where the length bonus changes (0x100, 0x2000, 0x40000), so a random
            // pick of range exercises each bonus step, as well as the very short distances of 1 to
            // 4.
            static const std::uint64_t kRanges[][2] = {{1, 4}, {5, 0x100}, {0x101, 0x2000}, {0x2001, 0x40000},
                {0x40001, UINT64_MAX}};
            const auto& range = kRanges[rng() % 5];
            std::uint64_t lo = range[0];
            std::uint64_t hi = std::min(range[1], have);
            // The history may be too short for the chosen range. With 100 bytes written and the
            // range 0x101..0x2000, lo is 257 and hi is 100; resetting lo to 1 gives 1..100. It
            // also keeps hi - lo + 1 from wrapping or reaching zero in the modulo below.
            if (lo > hi)
                lo = 1;
            const std::uint64_t distance = lo + rng() % (hi - lo + 1);
            const std::uint32_t bonus = StreamWriter::Bonus(distance);
            // A new-distance match carries its length with the bonus for far distances included,
            // so the permitted span moves with it: 2..4097 without a bonus, 5..4100 with a bonus
            // of 3.
            length = std::clamp<std::uint32_t>(length, 2 + bonus, 4097 + bonus);
            w.Match(length, distance);
        } else if (kind < 9) {
            const unsigned index = rng() % 4;
            const std::uint64_t distance = w.RecentDistance(index);
            // A zero marks a recent-distance slot that has not been filled yet. A literal takes
            // the token's place, so the stream stays valid early on, when few distances have been
            // used.
            if (distance == 0 || distance > have) {
                w.Literal(static_cast<std::uint8_t>(rng()));
                continue;
            }
            // Repeats of a recent distance get no bonus added here, so 4097 is the cap whatever
            // the distance.
            w.RepeatMatch(index, std::min<std::uint32_t>(length, 4097));
        } else if (w.RecentDistance(0) != 0) {
            w.RepeatLast();
        }
    }
}

TEST(Rar5Decoder, RandomTokensOverManyBlocksDecodeExactly)
{
    for (int version : {50, 70}) {
        // The version doubles as the seed, so a failure reproduces and the two versions get
        // different token streams.
        std::mt19937 rng(static_cast<unsigned>(version));
        StreamWriter w(version);
        w.BeginBlock();
        w.Tables(9);
        PutLiterals(w, RandomBytes(rng, 300000));  // enough history for distances above 0x40000
        w.EndBlock();
        // Tables are sent again in some blocks (with other code lengths) and kept in others.
        const struct {
            bool tables;
            unsigned mainBits;
        } blocks[] = {{false, 0}, {true, 10}, {false, 0}, {true, 9}, {false, 0}};
        for (std::size_t i = 0; i < std::size(blocks); ++i) {
            w.BeginBlock();
            if (blocks[i].tables)
                w.Tables(blocks[i].mainBits);
            RandomTokens(w, rng, 3000);
            w.EndBlock(i + 1 == std::size(blocks));
        }
        // The same stream is read uncapped, then 7 bytes and 1 byte at a time, so refills fall at
        // different places inside block headers, tables and symbols. The output must not depend on
        // that.
        for (std::size_t slice : {SIZE_MAX, std::size_t{7}, std::size_t{1}}) {
            Rar5Decoder decoder(4 * kMiB, version);
            const Outcome o = DecodeAll(decoder, w.Stream(), w.History().size(), false, slice);
            ASSERT_EQ(o.result, DecodeResult::Ok) << "version " << version << " slice " << slice;
            ASSERT_EQ(o.bytes.size(), w.History().size());
            // Comparing inside EXPECT_TRUE keeps gtest from printing both strings, which are
            // hundreds of kilobytes long, when they differ.
            EXPECT_TRUE(o.bytes == w.History()) << "version " << version << " slice " << slice;
        }
    }
}

// Lengths of a complete code over n symbols: random splits of a two-leaf tree,
// leaning towards deep leaves so that codes longer than the quick table occur.
std::vector<std::uint8_t> RandomCompleteLengths(std::mt19937& rng, std::size_t n)
{
    // Two leaves of length 1 fill the code space exactly (1/2 + 1/2). Replacing a leaf of length l
    // by two of length l + 1 leaves that sum unchanged, so the code is complete after each split:
    // {1,1} becomes {2,1,2}, then perhaps {3,1,2,3}. The result has at least two leaves, so n must
    // be 2 or more.
    std::vector<std::uint8_t> leaves{1, 1};
    while (leaves.size() < n) {
        std::size_t i = rng() % leaves.size();
        const std::size_t j = rng() % leaves.size();
        // Of two random leaves the deeper one is split, which is what stretches the tree; a single
        // draw would give flatter codes.
        if (leaves[j] > leaves[i])
            i = j;
        // 15 bits is the longest code length, so a leaf at that depth cannot be split and another
        // pair is drawn.
        if (leaves[i] >= 15)
            continue;
        ++leaves[i];
        leaves.push_back(leaves[i]);
    }
    // Splitting appends the new leaf at the end, which would tie the length to the symbol number.
    // Shuffling breaks that tie and does not change the set of lengths, so the code stays
    // complete.
    std::shuffle(leaves.begin(), leaves.end(), rng);
    return leaves;
}

TEST(Rar5Decoder, SkewedCodesUpToFifteenBits)
{
    for (int version : {50, 70}) {
        std::mt19937 rng(static_cast<unsigned>(version) + 100);
        StreamWriter w(version);
        // Draws from the shared generator, so each call gives a different set of tables and a
        // block that sends new ones really changes the codes in use.
        auto randomTables = [&] {
            rar5test::TableLengths t;
            t.main = RandomCompleteLengths(rng, 306);
            // Distances stay below 16 MiB here: the slots above 47 go unused (runs of zero lengths).
            t.distance = RandomCompleteLengths(rng, 48);
            t.distance.resize(w.DistanceSlots(), 0);
            t.low = RandomCompleteLengths(rng, 16);
            t.repeat = RandomCompleteLengths(rng, 44);
            // Checks the test's own random draw: without a main code longer than 10 bits the run
            // would pass without covering what it is meant to cover.
            EXPECT_GT(*std::max_element(t.main.begin(), t.main.end()), 10) << "no long codes to test";
            return t;
        };
        w.BeginBlock();
        w.Tables(randomTables());
        PutLiterals(w, RandomBytes(rng, 300000));
        w.EndBlock();
        for (int block = 0; block < 4; ++block) {
            w.BeginBlock();
            // Blocks 0 and 2 bring new tables; blocks 1 and 3 go on with the ones before them.
            if (block % 2 == 0)
                w.Tables(randomTables());
            RandomTokens(w, rng, 3000);
            w.EndBlock(block == 3);
        }
        Rar5Decoder decoder(4 * kMiB, version);
        const Outcome o = DecodeAll(decoder, w.Stream(), w.History().size(), false, 3);
        ASSERT_EQ(o.result, DecodeResult::Ok) << "version " << version;
        EXPECT_TRUE(o.bytes == w.History()) << "version " << version;
    }
}

TEST(Rar5Decoder, TheOneArgumentFactoryMakesTheVersion50Decoder)
{
    std::mt19937 rng(5);
    StreamWriter w(50);
    w.BeginBlock();
    w.Tables();
    RandomTokens(w, rng, 2000);
    w.EndBlock(true);
    auto decoder = rarengine::MakeRar5Decoder(kMiB);
    ASSERT_NE(decoder, nullptr);
    MemoryInput in(w.Stream());
    CollectingOutput out;
    EXPECT_EQ(decoder->Decode(in, out, w.History().size(), false), DecodeResult::Ok);
    EXPECT_TRUE(out.bytes == w.History());
}

TEST(Rar5Decoder, MatchesAcrossTheWindowWrap)
{
    // A small declared dictionary and an entry larger than the window: the window wraps.
    constexpr std::uint64_t kWindow = 8 * kMiB;
    std::mt19937 rng(8);
    StreamWriter w;
    w.BeginBlock();
    w.Tables();
    PutLiterals(w, RandomBytes(rng, 65536));
    // A match adds at most 4100 bytes, so this loop ends no later than about 5900 bytes before the
    // window's end. That leaves room for the literals below to stop at exactly kWindow - 50, the
    // position the next three matches are worked out from.
    while (w.History().size() < kWindow - 10000) {
        const std::uint64_t have = w.History().size();
        const std::uint64_t distance = 1 + rng() % have;
        w.Match(4097 + StreamWriter::Bonus(distance), distance);
    }
    while (w.History().size() < kWindow - 50)
        w.Literal(static_cast<std::uint8_t>(rng()));
    // Starting at kWindow - 50, the first 50 bytes go to the window's end and the other 4048 to
    // its start.
    w.Match(4098, 1000);  // its destination wraps
    // Written at kWindow + 4048, this copies from kWindow - 1952, so the source runs 1952 bytes to
    // the window's end and goes on from index 0.
    w.Match(4098, 6000);  // its source wraps
    // A distance equal to the window size makes source and destination the same index, 8146 here:
    // the oldest byte still held, about to be replaced. The length is 4097 plus the bonus of 3.
    w.Match(4100, kWindow);  // as far back as the window reaches, at the longest length
    PutLiterals(w, RandomBytes(rng, 100));
    // Copied before the block is closed, so a second stream can share these tokens and differ in
    // just its last match.
    StreamWriter tooFar = w;
    w.EndBlock(true);

    Rar5Decoder decoder(128 * 1024, 50);
    const Outcome o = DecodeAll(decoder, w.Stream(), w.History().size(), false);
    ASSERT_EQ(o.result, DecodeResult::Ok);
    // The decoder was given a 128 KiB dictionary, yet the window is 8 MiB. The wrap positions
    // above are computed from that size, so this check guards the whole test, not just the getter.
    EXPECT_EQ(decoder.WindowSize(), kWindow);
    ASSERT_EQ(o.bytes.size(), w.History().size());
    EXPECT_TRUE(o.bytes == w.History());

    // One byte further back than the window holds.
    tooFar.Match(10, kWindow + 1);
    tooFar.EndBlock(true);
    Rar5Decoder second(128 * 1024, 50);
    EXPECT_EQ(DecodeAll(second, tooFar.Stream(), tooFar.History().size(), false).result, DecodeResult::DataError);
}

// Bytes dense in one opcode, so that a branch filter finds many places to convert: about one in
// six is the opcode, and a third of the rest are zero.
Bytes CodeLike(std::mt19937& rng, std::size_t n, std::uint8_t opcode)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = rng() % 6 == 0 ? opcode : static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : rng());
    return b;
}

TEST(Rar5Decoder, FiltersSpanningBlocksAndAdjacentRanges)
{
    std::mt19937 rng(3);
    StreamWriter w;
    std::string expected;
    w.BeginBlock();
    w.Tables();
    w.Literals("plain text before any filter");
    expected += "plain text before any filter";

    // A delta range starting 10 bytes after its record, its data split over two blocks.
    Bytes samples(3000);
    // Three interleaved channels at levels 0, 40 and 80 with a slow common ramp and a little
    // noise, matching the 3 channels given to the filter record.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>((i % 3) * 40 + i / 30 + rng() % 3);
    const Bytes deltaStored = rar5test::ForwardDelta(samples, 3);
    // The first argument counts from the current output position, so the ten literals that follow
    // fill the gap before the range. The writer's history holds the stored bytes while expected
    // holds the filtered ones, which is why the two are kept separately from here on.
    w.FilterRecord(10, 3000, 0, 3);
    w.Literals("0123456789");
    expected += "0123456789";
    const std::uint64_t deltaStart = w.History().size();
    PutLiterals(w, Bytes(deltaStored.begin(), deltaStored.begin() + 1000));
    w.EndBlock();
    w.BeginBlock();  // keeps the tables
    PutLiterals(w, Bytes(deltaStored.begin() + 1000, deltaStored.end()));
    expected += AsString(samples);

    // An x86 range with an ARM range right after it, both pending at once, with
    // new tables arriving in the middle.
    const std::uint64_t e8Start = w.History().size();
    const Bytes x86 = CodeLike(rng, 5000, 0xE8);
    const Bytes x86Stored = rar5test::ForwardE8E9(x86, e8Start, true);
    w.FilterRecord(0, 5000, 2);
    PutLiterals(w, Bytes(x86Stored.begin(), x86Stored.begin() + 2500));
    // 2500 x86 bytes are still to come, so an offset of 2500 puts this range right at the end of
    // the x86 one: adjacent, not overlapping.
    w.FilterRecord(2500, 4000, 3);
    w.EndBlock();
    w.BeginBlock();
    w.Tables(10);
    PutLiterals(w, Bytes(x86Stored.begin() + 2500, x86Stored.end()));
    const Bytes arm = CodeLike(rng, 4000, 0xEB);
    const Bytes armStored = rar5test::ForwardArm(arm, e8Start + 5000);
    PutLiterals(w, armStored);
    expected += AsString(x86) + AsString(arm);

    // Matches copy what the window holds, which is the data before filtering.
    const std::uint64_t here = w.History().size();
    // The 3000 delta, 5000 x86 and 4000 ARM bytes lie between deltaStart and here, so the distance
    // is 12000 - 100 = 11900, stored byte 100 of the delta range.
    w.Match(500, here - (deltaStart + 100));
    expected += AsString(Bytes(deltaStored.begin() + 100, deltaStored.begin() + 600));

    // A last range that ends exactly at the entry's end.
    const Bytes tail = RandomBytes(rng, 64);
    w.FilterRecord(0, 64, 0, 1);
    PutLiterals(w, rar5test::ForwardDelta(tail, 1));
    expected += AsString(tail);
    w.EndBlock(true);
    // Filters change bytes but not their number, so both strings must be equally long. A mismatch
    // means the test built its data wrongly, and the size handed to the decoder below would be
    // wrong too.
    ASSERT_EQ(w.History().size(), expected.size());

    for (std::size_t slice : {SIZE_MAX, std::size_t{1}}) {
        Rar5Decoder decoder(kMiB, 50);
        const Outcome o = DecodeAll(decoder, w.Stream(), expected.size(), false, slice);
        ASSERT_EQ(o.result, DecodeResult::Ok) << "slice " << slice;
        EXPECT_TRUE(o.bytes == expected) << "slice " << slice;
    }
}

TEST(Rar5Decoder, SolidEntriesContinueTheStreamAndOthersStartFresh)
{
    std::mt19937 rng(4);
    StreamWriter w;
    w.BeginBlock();
    w.Tables();
    PutLiterals(w, RandomBytes(rng, 5000));
    RandomTokens(w, rng, 500);
    w.EndBlock(true);
    const std::size_t firstSize = w.History().size();
    Rar5Decoder decoder(kMiB, 50);
    Outcome o = DecodeAll(decoder, w.Stream(), firstSize, false);
    ASSERT_EQ(o.result, DecodeResult::Ok);
    ASSERT_TRUE(o.bytes == w.History());

    // The second entry sends no tables, repeats the first entry's last distance,
    // reaches back to its first byte, and filters with offsets counted from its own start.
    w.NextEntry();
    w.BeginBlock();
    w.RepeatMatch(0, 50);
    // The argument is taken before the match is added, so the distance equals everything written
    // so far and lands on byte 0 of the first entry.
    w.Match(100, w.History().size());
    // The two matches above wrote 50 + 100 bytes, so this is 150. Using the position in the whole
    // solid stream instead would shift the converted addresses.
    const std::uint64_t e8Start = w.History().size() - firstSize;
    const Bytes x86 = CodeLike(rng, 600, 0xE8);
    w.FilterRecord(0, 600, 1);
    PutLiterals(w, rar5test::ForwardE8E9(x86, e8Start, false));
    w.EndBlock(true);
    // The first 150 bytes come straight from the history, as no filter covers them; the rest is
    // the x86 data before encoding.
    std::string expected = w.History().substr(firstSize, e8Start) + AsString(x86);
    o = DecodeAll(decoder, w.Stream(), expected.size(), true);
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_TRUE(o.bytes == expected);

    // The same kind of continuation given as a non-solid entry has no tables and no history.
    w.NextEntry();
    w.BeginBlock();
    w.Match(20, 30);
    w.EndBlock(true);
    EXPECT_EQ(DecodeAll(decoder, w.Stream(), 20, false).result, DecodeResult::DataError);

    // This entry does send tables, so its match fails on distance alone: 30 back with three bytes
    // written. Data from earlier entries is still a candidate in the decoder's window, and a
    // non-solid entry must not reach it.
    StreamWriter fresh;
    fresh.BeginBlock();
    fresh.Tables();
    fresh.Literals("abc");
    fresh.Match(20, 30);
    fresh.EndBlock(true);
    EXPECT_EQ(DecodeAll(decoder, fresh.Stream(), 23, false).result, DecodeResult::DataError);

    // After a failed entry a solid successor cannot be decoded, even if its own data is fine.
    StreamWriter good;
    good.BeginBlock();
    good.Tables();
    good.Literals("fine");
    good.EndBlock(true);
    EXPECT_EQ(DecodeAll(decoder, good.Stream(), 4, true).result, DecodeResult::DataError);
    // A non-solid start clears the failed state, so the same decoder goes on working.
    o = DecodeAll(decoder, good.Stream(), 4, false);
    EXPECT_EQ(o.result, DecodeResult::Ok);
    EXPECT_EQ(o.bytes, "fine");
}

// A table section written by hand: level code lengths, then the run of all table lengths.
void RawTables(StreamWriter& w, const std::vector<unsigned>& levelLengths, const std::vector<unsigned>& levelSymbols)
{
    for (unsigned l : levelLengths)
        w.Body().Put(l, 4);
    // Writes a symbol as its own code. That holds when all level lengths equal kLevelBits, because
    // canonical codes of one length count up from 0, so symbol s gets code s.
    for (unsigned s : levelSymbols)
        w.Body().Put(s, StreamWriter::kLevelBits);
}

TEST(Rar5Decoder, DamagedStreamsEndInDataError)
{
    // One stream that must be refused. The size is the entry size claimed to the decoder, and
    // build is a plain function pointer, so the lambdas below cannot capture and each case starts
    // from its own writer.
    struct Case {
        const char* what;
        std::uint64_t size;
        void (*build)(StreamWriter&);
    };
    const std::vector<Case> cases = {
        {"block check byte wrong", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.Literals("0123456789");
                w.EndBlock(true, {.checkXor = 1});
            }},
        {"four-byte block size field", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.Literals("0123456789");
                w.EndBlock(true, {.sizeBytes = 4});
            }},
        {"first block without tables", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                for (unsigned c = '0'; c <= '9'; ++c)
                    w.Body().Put(c, 9);  // literals as the flat tables would code them
                w.EndBlock(true);
            }},
        {"level code oversubscribed", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                // Twenty codes of one bit, where one bit has room for two.
                RawTables(w, std::vector<unsigned>(20, 1), {});
                w.EndBlock(true);
            }},
        {"length repeat with nothing before it", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                // Symbol 16 repeats the previous length and stands first here, so there is none to
                // repeat. The 0 after it supplies bits for its count.
                RawTables(w, std::vector<unsigned>(20, 5), {16, 0});
                w.EndBlock(true);
            }},
        {"main code oversubscribed", 10,
            [](StreamWriter& w) {
                std::vector<unsigned> symbols(306, 8);  // 306 codes of 8 bits
                // 8 bits have room for 256 codes, so 306 overflow the main table. The remaining 64
                // + 16 + 44 lengths of 7 bits fit within 128 codes per table, so the main code is
                // the sole fault.
                symbols.insert(symbols.end(), 64 + 16 + 44, 7);
                w.BeginBlock();
                RawTables(w, std::vector<unsigned>(20, 5), symbols);
                w.EndBlock(true);
            }},
        {"tables run past their block", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                // The block declares 8 bits fewer than were written, and the tables are all it
                // holds, so its declared end falls inside them.
                w.EndBlock(false, {.bitsDelta = -8});
            }},
        {"symbol runs past its block", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.Literals("0123456789");
                // One bit short, so the last literal's code crosses the declared end although its
                // bits are in the input.
                w.EndBlock(true, {.bitsDelta = -1});
            }},
        {"bit pattern owned by no symbol", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables(9);
                w.Body().Put(400, 9);
                w.EndBlock(true);
            }},  // 306 of 512 codes used
        {"distance beyond the data", 15,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.Literals("01234");
                // Five bytes exist and the distance is 6, one too far. The size of 15 equals 5 +
                // 10, so the entry would otherwise be complete.
                w.Match(10, 6);
                w.EndBlock(true);
            }},
        {"recent distance never set", 6,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.Literal('x');
                // One literal and no match so far, so slot 1 is still empty.
                w.RepeatMatch(1, 5);
                w.EndBlock(true);
            }},
        {"unknown filter type", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.FilterRecord(0, 10, 5);
                w.Literals("0123456789");
                w.EndBlock(true);
            }},
        {"filter longer than 4 MiB", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.FilterRecord(0, 0x400001, 1);
                w.Literals("0123456789");
                w.EndBlock(true);
            }},
        {"filter reaching past the entry", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.FilterRecord(0, 20, 1);
                w.Literals("0123456789");
                w.EndBlock(true);
            }},
        {"filter starting past the entry", 10,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.FilterRecord(0xFFFFFFF0u, 4, 1);
                w.Literals("0123456789");
                w.EndBlock(true);
            }},
        {"overlapping filters", 40,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.FilterRecord(0, 20, 1);
                // Both offsets count from the same position, as nothing is written in between: the
                // ranges are 0..19 and 10..29. Both fit in the 40 bytes, so the overlap is the
                // fault.
                w.FilterRecord(10, 20, 1);
                w.Literals(std::string(40, 'x'));
                w.EndBlock(true);
            }},
        {"last block ends short of the size", 11,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.Literals("0123456789");
                w.EndBlock(true);
            }},
        {"input ends short of the size", 11,
            [](StreamWriter& w) {
                w.BeginBlock();
                w.Tables();
                w.Literals("0123456789");
                // The block is complete but not marked last, so the decoder looks for another one
                // and finds the input at its end.
                w.EndBlock(false);
            }},
        {"no data at all", 5, [](StreamWriter&) {}},
    };
    for (const auto& c : cases) {
        StreamWriter w;
        c.build(w);
        Rar5Decoder decoder(kMiB, 50);
        const Outcome o = DecodeAll(decoder, w.Stream(), c.size, false);
        EXPECT_EQ(o.result, DecodeResult::DataError) << c.what;
        // Even a damaged stream may not deliver more bytes than the entry's size.
        EXPECT_LE(o.bytes.size(), c.size) << c.what;
    }
}

TEST(Rar5Decoder, UnrecordedSizeEndsWithTheLastBlock)
{
    std::mt19937 rng(10);
    StreamWriter w;
    w.BeginBlock();
    w.Tables();
    RandomTokens(w, rng, 3000);
    w.EndBlock();
    w.BeginBlock();
    const Bytes samples = RandomBytes(rng, 500);
    // Taken before the filtered range is written, because the history then receives the
    // delta-encoded bytes and not the samples.
    const std::string before = w.History();
    w.FilterRecord(0, 500, 0, 2);
    PutLiterals(w, rar5test::ForwardDelta(samples, 2));
    w.EndBlock(true);
    const std::string expected = before + AsString(samples);

    Rar5Decoder decoder(kMiB, 50);
    Outcome o = DecodeAll(decoder, w.Stream(), Rar5Decoder::kUnknownSize, false);
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_TRUE(o.bytes == expected);

    // A solid successor continues right after the data that was there.
    w.NextEntry();
    w.BeginBlock();
    // 1000 back from the end is 500 bytes before the filtered range, so the 50 bytes copied are
    // the same stored or filtered. A wrong count of the first entry's data would shift the copy.
    w.Match(50, 1000);
    w.EndBlock(true);
    o = DecodeAll(decoder, w.Stream(), Rar5Decoder::kUnknownSize, true);
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_TRUE(o.bytes == w.History().substr(expected.size()));

    // Without a last block the data is cut short; a filter cannot reach past its end.
    const struct {
        const char* what;
        bool last;
        // Zero means no filter record. The other row asks for 600 bytes where 500 follow.
        std::uint32_t filterLength;
    } damaged[] = {
        {"no last block", false, 0},
        {"filter past the end", true, 600},
    };
    for (const auto& d : damaged) {
        StreamWriter v;
        v.BeginBlock();
        v.Tables();
        if (d.filterLength != 0)
            v.FilterRecord(0, d.filterLength, 1);
        PutLiterals(v, RandomBytes(rng, 500));
        v.EndBlock(d.last);
        EXPECT_EQ(DecodeAll(decoder, v.Stream(), Rar5Decoder::kUnknownSize, false).result, DecodeResult::DataError)
            << d.what;
    }
}

TEST(Rar5Decoder, EmptyEntryNeedsNoData)
{
    Rar5Decoder decoder(kMiB, 50);
    const Outcome o = DecodeAll(decoder, {}, 0, false);
    EXPECT_EQ(o.result, DecodeResult::Ok);
    EXPECT_TRUE(o.writes.empty());
}

TEST(Rar5Decoder, ReadErrorsAndRefusedOutputAreReportedAsSuch)
{
    std::mt19937 rng(6);
    StreamWriter w;
    w.BeginBlock();
    w.Tables();
    PutLiterals(w, RandomBytes(rng, 300000));
    RandomTokens(w, rng, 3000);
    w.EndBlock(true);
    const std::uint64_t size = w.History().size();

    // The input fails half way.
    Bytes half(w.Stream().begin(), w.Stream().begin() + static_cast<std::ptrdiff_t>(w.Stream().size() / 2));
    MemoryInput failing(half, SIZE_MAX, /*failAtEnd=*/true);
    CollectingOutput out;
    Rar5Decoder decoder(kMiB, 50);
    // The failure must surface as ReadError. An input that simply ends early is DataError, as the
    // damaged streams above show, so the two causes stay apart.
    EXPECT_EQ(decoder.Decode(failing, out, size, false), DecodeResult::ReadError);

    // The output refuses after a while; decoding stops there.
    MemoryInput in(w.Stream());
    CollectingOutput refusing(100000);
    EXPECT_EQ(decoder.Decode(in, refusing, size, false), DecodeResult::Stopped);
    EXPECT_LE(refusing.bytes.size(), 100000u);
    // What was accepted before the refusal must be a correct prefix of the data.
    EXPECT_TRUE(w.History().compare(0, refusing.bytes.size(), refusing.bytes) == 0);
}

// Delta reads a range straight from the window unless it wraps: ranges that end
// on the window's end, and ones that reach across it, with any channel count.
TEST(Rar5Decoder, DeltaRangesAtTheWindowsEnd)
{
    constexpr std::uint64_t kWindow = 8 * kMiB;  // the smallest window that wraps
    std::mt19937 rng(12);
    StreamWriter prefix;
    prefix.BeginBlock();
    prefix.Tables();
    PutLiterals(prefix, RandomBytes(rng, 5000));
    // The loop stops with at least 1200 bytes left before the window's end. The rows start at most
    // 100 bytes before it, so the unsigned subtraction that sizes the filler literals cannot wrap.
    while (prefix.History().size() + 5000 < kWindow - 200) {
        prefix.Match(static_cast<std::uint32_t>(3000 + rng() % 1000), 1 + rng() % prefix.History().size());
        if (rng() % 200 == 0) {
            prefix.EndBlock();
            prefix.BeginBlock();
        }
    }
    const struct {
        std::uint32_t beforeEnd;  // where the range starts, counted back from the window's end
        std::uint32_t length;
        unsigned channels;
    } rows[] = {
        {100, 100, 1},  // ends on the window's end
        {60, 120, 32}, {1, 7, 3}, {0, 40, 5},  // starts on the wrap
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.beforeEnd);
        // Copying the prefix saves building nearly 8 MiB again and gives the rows the same
        // starting point.
        StreamWriter w = prefix;
        PutLiterals(w, RandomBytes(rng, kWindow - row.beforeEnd - w.History().size()));
        std::string expected = w.History();
        const Bytes samples = RandomBytes(rng, row.length);
        w.FilterRecord(0, row.length, 0, row.channels);
        PutLiterals(w, rar5test::ForwardDelta(samples, row.channels));
        // Plain bytes behind the range show that output resumes at the right place after it.
        w.Literals("after");
        expected += AsString(samples) + "after";
        w.EndBlock(true);
        Rar5Decoder decoder(kWindow, 50);
        const Outcome o = DecodeAll(decoder, w.Stream(), expected.size(), false);
        ASSERT_EQ(o.result, DecodeResult::Ok);
        EXPECT_TRUE(o.bytes == expected);
    }
}

TEST(Rar5Decoder, OutputGoesOutInLargeBlocks)
{
    std::mt19937 rng(7);
    StreamWriter w;
    w.BeginBlock();
    w.Tables();
    std::string expected;
    // Thousands of small filtered ranges between plain stretches and matches
    // must neither fragment the output nor pile up unflushed.
    while (expected.size() < 3 * kMiB) {
        const Bytes plain = RandomBytes(rng, 1 + rng() % 300);
        PutLiterals(w, plain);
        expected += AsString(plain);
        const Bytes samples = RandomBytes(rng, 4 + rng() % 100);
        const unsigned channels = 1 + rng() % 4;
        w.FilterRecord(0, static_cast<std::uint32_t>(samples.size()), 0, channels);
        PutLiterals(w, rar5test::ForwardDelta(samples, channels));
        expected += AsString(samples);
        const std::size_t before = w.History().size();
        // Distances up to 200 carry no length bonus, so 2 is a valid minimum. Lengths up to 2001
        // often exceed the distance, which makes the copy overlap itself.
        w.Match(static_cast<std::uint32_t>(2 + rng() % 2000), 1 + rng() % std::min<std::size_t>(200, before));
        // Read back from the history because the source may lie in a delta range, where the window
        // holds the stored bytes and not the samples.
        expected += w.History().substr(before);
    }
    w.EndBlock(true);

    Rar5Decoder decoder(4 * kMiB, 50);
    const Outcome o = DecodeAll(decoder, w.Stream(), expected.size(), false);
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_TRUE(o.bytes == expected);
    ASSERT_FALSE(o.writes.empty());
    // The last write is left out, since it carries whatever remains and may be small.
    for (std::size_t i = 0; i + 1 < o.writes.size(); ++i)
        EXPECT_GE(o.writes[i], 64u * 1024) << "write " << i << " of " << o.writes.size();
}

TEST(Rar5Decoder, WindowFollowsTheEntryUpToTheDeclaredDictionary)
{
    std::mt19937 rng(9);
    Rar5Decoder decoder(std::uint64_t{4} << 30, 50);  // a 4 GiB dictionary declared
    StreamWriter w;
    w.BeginBlock();
    w.Tables();
    PutLiterals(w, RandomBytes(rng, 1000));
    w.EndBlock(true);
    Outcome o = DecodeAll(decoder, w.Stream(), 1000, false);
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_LE(decoder.WindowSize(), 256u * 1024) << "a small entry needs no 4 GiB window";

    // A solid successor grows the window and still reaches the first entry's bytes.
    w.NextEntry();
    w.BeginBlock();
    PutLiterals(w, RandomBytes(rng, 400000));
    // The distance is 1000 + 400000, so it lands on the first entry's first byte. Growing the
    // window has to carry the old bytes along at positions that distances still find.
    w.Match(300, w.History().size());
    w.EndBlock(true);
    o = DecodeAll(decoder, w.Stream(), w.History().size() - 1000, true);
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_TRUE(o.bytes == w.History().substr(1000));
    // The entry's 400300 bytes, and the 401300 of both entries together, lie between 256 KiB and
    // 512 KiB, so the window has doubled past the first entry's bound.
    EXPECT_EQ(decoder.WindowSize(), 512u * 1024);

    // A window beyond the format's largest is not even tried.
    Rar5Decoder huge(std::uint64_t{1} << 40, 50);
    EXPECT_EQ(DecodeAll(huge, w.Stream(), std::uint64_t{1} << 40, false).result, DecodeResult::TooLarge);
    StreamWriter small;
    small.BeginBlock();
    small.Tables();
    small.Literals("after a failed allocation");
    small.EndBlock(true);
    // A refused window leaves the decoder usable: a small non-solid entry decodes although the
    // declared dictionary is still the huge one.
    o = DecodeAll(huge, small.Stream(), small.History().size(), false);
    EXPECT_EQ(o.result, DecodeResult::Ok);
    EXPECT_EQ(o.bytes, small.History());
}

// The memory limit is held against the window an entry needs, not against the
// dictionary it declares: a small entry fits, a large one is refused unread.
TEST(Rar5Decoder, WindowsPastTheMemoryLimitAreRefusedBeforeAllocation)
{
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;
    Rar5Decoder decoder(std::uint64_t{4} << 30, 50, kLimit);
    StreamWriter w;
    w.BeginBlock();
    w.Tables();
    w.Literals("fits in a small window");
    w.EndBlock(true);
    Outcome o = DecodeAll(decoder, w.Stream(), w.History().size(), false);
    ASSERT_EQ(o.result, DecodeResult::Ok);
    EXPECT_EQ(o.bytes, w.History());

    // A second decoder, because the first already holds a window and the check for a size of 0
    // below would fail on it.
    Rar5Decoder refusing(std::uint64_t{4} << 30, 50, kLimit);
    // The stream holds 22 bytes, so actually decoding it against a size of 3 MiB would end in
    // DataError. TooLarge shows that the claimed size was judged first.
    o = DecodeAll(refusing, w.Stream(), 3 * kMiB, false);
    EXPECT_EQ(o.result, DecodeResult::TooLarge);
    EXPECT_TRUE(o.bytes.empty());
    EXPECT_EQ(refusing.WindowSize(), 0u) << "nothing allocated";
    // A size the archive did not record takes the whole dictionary.
    EXPECT_EQ(DecodeAll(refusing, w.Stream(), Rar5Decoder::kUnknownSize, false).result, DecodeResult::TooLarge);
}

}  // namespace
