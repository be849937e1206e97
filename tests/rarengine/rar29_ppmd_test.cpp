// SPDX-License-Identifier: GPL-3.0-or-later
// PPMd variant H: the model against 7-Zip's independent encoder, and RAR 3.x
// PPMd blocks (escapes, matches, filters, block switches, model restarts and
// solid continuation) built with the test encoder over the same model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Decoder.h"
#include "PpmdModel.h"
#include "RarVmFilters.h"
#include "TestSupport.h"
#include "rar29_ppmd_encoder.h"
#include "rar29_test_support.h"

using namespace rar29test;
using rarengine::DecodeResult;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

// 7-Zip's range decoder for PPMd streams (a different coder over the same model).
class SevenZipRangeDecoder : public rarengine::PpmdRangeDecoder {
public:
    // Loads the first four coded bytes, high byte first, which the range of 0xFFFFFFFF set below
    // needs before any symbol is decoded.
    SevenZipRangeDecoder(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size)
    {
        m_pos = 1;  // the stream starts with a zero byte
        for (int i = 0; i < 4; ++i)
            m_code = (m_code << 8) | Next();
    }
    // Scales m_range as a side effect, so it must be called exactly once before each Decode, which
    // counts in the scaled units. With the full range, total 4 and code 0x80000000, the range
    // becomes 0x3FFFFFFF and the threshold 2.
    std::uint32_t GetThreshold(std::uint32_t total) override { return m_code / (m_range /= total); }
    void Decode(std::uint32_t start, std::uint32_t size) override
    {
        // Going on from that example, start 2 and size 1 leave code 2 in a range of 0x3FFFFFFF.
        m_code -= start * m_range;
        m_range *= size;
        Normalize();
    }
    std::uint32_t DecodeBit(std::uint32_t size0) override
    {
        // size0 is the share of a zero bit out of 1 << 14. At full range 8192 gives a bound of
        // 0x7FFFE000; what the shift rounds off goes to the one bit. GetThreshold is not called
        // first.
        const std::uint32_t bound = (m_range >> 14) * size0;
        std::uint32_t bit = 0;
        if (m_code < bound) {
            m_range = bound;
        } else {
            bit = 1;
            m_code -= bound;
            m_range -= bound;
        }
        Normalize();
        return bit;
    }

private:
    // Past the end zeros are supplied, because the coder reads ahead of the symbol it is decoding.
    std::uint8_t Next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    void Normalize()
    {
        // Keeps the range at 2^24 or more, so the divisions above have enough precision. A range
        // of zero would never leave this loop, so the sizes passed in must not be zero.
        while (m_range < (1u << 24)) {
            m_code = (m_code << 8) | Next();
            m_range <<= 8;
        }
    }
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    // Distance of the coded value from the low end of the current range; in a valid stream it
    // stays below m_range.
    std::uint32_t m_code = 0;
    std::uint32_t m_range = 0xFFFFFFFFu;
};

TEST(Rar29Ppmd, ModelMatchesAnIndependentEncoder)
{
    SKIP_WITHOUT_TOOL("7z");
    testsupport::TempDir dir;
    const std::string data = testsupport::MakeData(800000, 11, true);
    testsupport::WriteFileBytes(dir / "in.bin", data);
    struct Case {
        unsigned order;
        const char* memory;
        std::uint32_t bytes;
    };
    // Small memories make the model run out and restart many times.
    const Case cases[] = {{6, "16m", 16u << 20}, {2, "64k", 64u << 10}, {16, "1m", 1u << 20}, {32, "256k", 256u << 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // Each order gets its own file, since "7z a" would add to an archive that already exists.
        const auto archive = dir / ("o" + std::to_string(c.order) + ".7z");
        std::string log;
        ASSERT_EQ(testsupport::Run("7z a -t7z -mhc=off -m0=PPMd:o=" + std::to_string(c.order) + ":mem=" + c.memory +
                          " " + testsupport::ShellQuote(archive.string()) + " " +
                          testsupport::ShellQuote((dir / "in.bin").string()),
                      &log),
            0)
            << log;
        const std::string packed = testsupport::ReadFileBytes(archive);
        // With uncompressed headers the single packed stream starts after the 32-byte signature header.
        SevenZipRangeDecoder rc(reinterpret_cast<const std::uint8_t*>(packed.data()) + 32, packed.size() - 32);
        rarengine::PpmdModel model;
        // Memory size and order must equal the encoder's, or the statistics drift apart and the
        // symbols with them.
        ASSERT_TRUE(model.Allocate(c.bytes));
        model.Init(c.order);
        // Declared outside the loop so that the position of the first mismatch can be reported.
        // Decoding stops there, as the model has then learnt a wrong symbol.
        std::size_t i = 0;
        for (; i < data.size(); ++i)
            if (model.DecodeSymbol(rc) != static_cast<std::uint8_t>(data[i]))
                break;
        EXPECT_EQ(i, data.size()) << "first wrong byte";
    }
}

// One decoder takes all entries in order, each after the first as a solid continuation. The joined
// output can be compared directly with the writer's expected bytes, which also run on across
// entries.
std::vector<std::uint8_t> DecodeAll(const std::vector<std::vector<std::uint8_t>>& entries,
    const std::vector<std::size_t>& sizes, std::vector<DecodeResult>* results = nullptr)
{
    auto decoder = rarengine::MakeRar29Decoder(4 << 20);
    std::vector<std::uint8_t> all;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        MemoryInput in(entries[i], 5000);
        MemoryOutput out;
        const DecodeResult r = decoder->Decode(in, out, sizes[i], i > 0);
        if (results)
            results->push_back(r);
        EXPECT_EQ(r, DecodeResult::Ok) << "entry " << i;
        all.insert(all.end(), out.bytes.begin(), out.bytes.end());
    }
    return all;
}

TEST(Rar29Ppmd, BlocksWithEscapesMatchesAndFilters)
{
    const std::string text = testsupport::MakeData(200000, 4, true);
    Rar3Writer w;
    rarengine::PpmdModel model;
    {
        PpmBlock b(w, model, true, 6, 8, 'e');  // an escape byte that the text is full of
        b.Literals(text.substr(0, 100000));
        // PpmBlock takes distance first, then length. The next match, 32 bytes at distance 2,
        // overlaps its own output and repeats the last two bytes 16 times.
        b.Match(99000, 287);
        b.Match(2, 32);
        b.Literal('e');
        b.Run(259);
        FilterDefinition f;
        f.number = 0;
        // Counted from the filter's place in the output: 100000 + 287 + 32 + 1 + 259 = 100579
        // bytes come before it, so the block starts at 100589.
        f.blockStart = 10;
        f.blockLength = 5000;
        f.program = StandardProgram(Program::E8E9);
        b.Filter(f);
        b.Literals(text.substr(100000));
        b.EndOfEntry();
    }
    const auto packed = w.TakeStream();
    auto decoder = rarengine::MakeRar29Decoder(4 << 20);
    MemoryInput in(packed, 1000);
    MemoryOutput out;
    ASSERT_EQ(decoder->Decode(in, out, w.expected.size(), false), DecodeResult::Ok);
    // Fatal, because the comparisons below walk both buffers on the assumption that they are
    // equally long.
    ASSERT_EQ(out.bytes.size(), w.expected.size());
    // Everything but the filtered block is as written; the block went through E8E9.
    const std::size_t filterStart = 100000 + 287 + 32 + 1 + 259 + 10;
    EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.begin() + filterStart, w.expected.begin()));
    EXPECT_TRUE(
        std::equal(out.bytes.begin() + filterStart + 5000, out.bytes.end(), w.expected.begin() + filterStart + 5000));
    // The expected block is made by filtering the written bytes separately, with the same position
    // in the entry, on which the address arithmetic depends. The comparison reads from the start
    // of the buffer, so it relies on E8E9 leaving its result there.
    std::vector<std::uint8_t> block(w.expected.begin() + filterStart, w.expected.begin() + filterStart + 5000);
    rarengine::RarVmFilterRun run;
    run.type = rarengine::RarVmFilterType::E8E9;
    run.fileOffset = static_cast<std::uint32_t>(filterStart);
    std::uint32_t offset = 0;
    ASSERT_TRUE(rarengine::RunRarVmFilter(run, block, 5000, &offset));
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 5000, out.bytes.begin() + filterStart));
}

// A PPMd block declares the model memory it wants; past the limit it is
// refused before the model is allocated.
TEST(Rar29Ppmd, ModelPastTheMemoryLimitIsRefused)
{
    const std::string text = testsupport::MakeData(5000, 6, true);
    Rar3Writer w;
    rarengine::PpmdModel model;
    {
        PpmBlock b(w, model, true, 6, 16, -1);
        b.Literals(text);
        b.EndOfEntry();
    }
    const auto packed = w.TakeStream();
    // The block asks for 16 MiB: a limit of 8 MiB refuses it, and a limit of exactly 16 MiB is
    // still enough.
    const struct {
        std::uint64_t limit;
        DecodeResult result;
    } cases[] = {{std::uint64_t{8} << 20, DecodeResult::TooLarge}, {std::uint64_t{16} << 20, DecodeResult::Ok}};
    for (const auto& c : cases) {
        auto decoder = rarengine::MakeRar29Decoder(64 << 10, c.limit);
        MemoryInput in(packed, 1000);
        MemoryOutput out;
        EXPECT_EQ(decoder->Decode(in, out, w.expected.size(), false), c.result) << c.limit;
        if (c.result == DecodeResult::Ok) {
            EXPECT_EQ(out.bytes, w.expected);
        } else {
            EXPECT_TRUE(out.bytes.empty());
        }
    }
}

TEST(Rar29Ppmd, ModelRestartsWhenItsMemoryRunsOut)
{
    // 1 MiB of model memory is exhausted several times over by this much varied data.
    const std::string data = testsupport::MakeData(500000, 21, true) + testsupport::MakeData(200000, 22, false);
    Rar3Writer w;
    rarengine::PpmdModel model;
    {
        PpmBlock b(w, model, true, 16, 1, -1);
        b.Literals(data);
        b.EndOfEntry();
        // Without this the test could pass on data that never exhausts the model.
        EXPECT_GE(b.restarts, 2);
    }
    const auto packed = w.TakeStream();
    EXPECT_EQ(DecodeAll({packed}, {w.expected.size()}), w.expected);
}

TEST(Rar29Ppmd, SwitchesBetweenPpmdAndLzInsideAnEntry)
{
    Rar3Writer w;
    rarengine::PpmdModel model;
    w.Tables(Rar3Writer::CompleteLengths());
    w.Literals(Bytes("LZ first, "));
    // Rar3Writer takes length first, then distance, the reverse of PpmBlock: this copies eight
    // bytes from ten back, "LZ first".
    w.Match(8, 10);
    w.NewTablesFollow();
    {
        PpmBlock b(w, model, true, 4, 1, -1);
        b.Literals("then PPMd text with a match back into the LZ part: ");
        // The PPMd text is 51 bytes long, so distance 60 starts 9 bytes before it, in the LZ
        // output.
        b.Match(60, 40);
        b.NewBlockFollows();
    }
    w.Tables(Rar3Writer::CompleteLengths(), /*keepOld=*/true);
    w.Literals(Bytes(" and LZ again"));
    // Eight bytes from ten back are now "d LZ aga". Had the PPMd match replaced the remembered
    // distance and length, the output would differ.
    w.RepeatLast();  // the last LZ match, not the PPMd one
    w.NewTablesFollow();
    {
        PpmBlock b(w, model, false, 0, 0, -1);  // the model goes on where it was
        b.Literals("; PPMd once more.");
        b.EndOfEntry();
    }
    const auto packed = w.TakeStream();
    EXPECT_EQ(DecodeAll({packed}, {w.expected.size()}), w.expected);
}

TEST(Rar29Ppmd, SolidEntriesContinueTheModel)
{
    Rar3Writer w;
    rarengine::PpmdModel model;
    std::vector<std::vector<std::uint8_t>> entries;
    std::vector<std::size_t> sizes;
    std::size_t before = 0;
    // TakeStream hands over one entry's packed bytes, while expected keeps growing, so the
    // unpacked size is the growth since before.
    auto entry = [&](bool reset, const std::string& text) {
        {
            PpmBlock b(w, model, reset, 8, 2, -1);
            b.Literals(text);
            b.EndOfEntry();
        }
        entries.push_back(w.TakeStream());
        sizes.push_back(w.expected.size() - before);
        before = w.expected.size();
    };
    entry(true, testsupport::MakeData(30000, 5, true));
    entry(false, testsupport::MakeData(30000, 6, true));  // no reset: statistics carry over
    entry(false, "short one");
    EXPECT_EQ(DecodeAll(entries, sizes), w.expected);

    // On its own the second entry has no model to continue.
    auto decoder = rarengine::MakeRar29Decoder(4 << 20);
    MemoryInput in(entries[1]);
    MemoryOutput out;
    // The same bytes decoded correctly above as a solid continuation; here the decoder is new and
    // the solid flag false.
    EXPECT_EQ(decoder->Decode(in, out, sizes[1], false), DecodeResult::DataError);
}

}  // namespace
