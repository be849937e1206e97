// SPDX-License-Identifier: GPL-3.0-or-later
// The bit reader and the canonical Huffman decoder shared by the RAR decoders.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BitInput.h"
#include "HuffmanDecoder.h"

namespace {

using rarengine::BitInput;
using rarengine::HuffmanDecoder;
using rarengine::PackedInput;

// Hands out its bytes in slices of a chosen size, so buffer refills land mid-symbol.
class SlicedInput : public PackedInput {
public:
    SlicedInput(std::vector<std::uint8_t> data, std::size_t slice, bool failAtEnd = false)
        : m_data(std::move(data)), m_slice(slice), m_failAtEnd(failAtEnd)
    {
    }
    std::ptrdiff_t Read(std::uint8_t* buf, std::size_t n) override
    {
        if (m_pos == m_data.size())
            return m_failAtEnd ? -1 : 0;
        const std::size_t k = std::min({n, m_slice, m_data.size() - m_pos});
        std::memcpy(buf, m_data.data() + m_pos, k);
        m_pos += k;
        return static_cast<std::ptrdiff_t>(k);
    }

private:
    std::vector<std::uint8_t> m_data;
    std::size_t m_slice;
    std::size_t m_pos = 0;
    bool m_failAtEnd;
};

// Packs values most significant bit first, as the RAR formats store them.
class BitWriter {
public:
    void Put(std::uint32_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;) {
            if (m_used % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= static_cast<std::uint8_t>(0x80 >> (m_used % 8));
            ++m_used;
        }
    }
    std::uint64_t used() const { return m_used; }
    std::vector<std::uint8_t> bytes;

private:
    std::uint64_t m_used = 0;
};

TEST(BitInput, ReadsMixedWidthsAcrossRefillsAndSlices)
{
    std::mt19937 rng(7);
    struct Field {
        std::uint32_t value;
        unsigned bits;
    };
    std::vector<Field> fields;
    BitWriter w;
    // Enough for several 64 KiB refills; widths 1..32 in a random order.
    while (w.bytes.size() < 3 * BitInput::kBufferSize + 123) {
        const auto bits = static_cast<unsigned>(1 + rng() % 32);
        const auto value = static_cast<std::uint32_t>(bits == 32 ? rng() : rng() & ((1u << bits) - 1));
        fields.push_back({value, bits});
        w.Put(value, bits);
    }
    for (std::size_t slice : {std::size_t{1}, std::size_t{7}, std::size_t{65536}, std::size_t{1} << 20}) {
        SlicedInput in(w.bytes, slice);
        BitInput bits(in);
        std::uint64_t pos = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            ASSERT_EQ(bits.PeekBits(fields[i].bits), fields[i].value) << "field " << i << " slice " << slice;
            ASSERT_EQ(bits.ReadBits(fields[i].bits), fields[i].value);
            pos += fields[i].bits;
            ASSERT_EQ(bits.BitPosition(), pos);
        }
        EXPECT_FALSE(bits.Overrun());
    }
}

TEST(BitInput, ZeroBitsPastTheEndAreFlaggedAsOverrun)
{
    SlicedInput in({0xA5, 0xFF}, 1);
    BitInput bits(in);
    EXPECT_EQ(bits.ReadBits(4), 0xAu);
    bits.AlignToByte();
    EXPECT_EQ(bits.BitPosition(), 8u);
    EXPECT_EQ(bits.ReadBits(8), 0xFFu);
    EXPECT_FALSE(bits.Overrun()) << "consuming exactly the input is not an overrun";
    EXPECT_EQ(bits.ReadBits(32), 0u);
    EXPECT_TRUE(bits.Overrun());
    EXPECT_FALSE(bits.InputFailed());
    // It keeps answering (with zeros) instead of reading out of bounds.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(bits.ReadBits(17), 0u);
}

TEST(BitInput, ReadErrorEndsTheDataAndIsReported)
{
    SlicedInput in({0x12, 0x34}, 1, /*failAtEnd=*/true);
    BitInput bits(in);
    EXPECT_EQ(bits.ReadBits(16), 0x1234u);
    EXPECT_EQ(bits.ReadBits(1), 0u);
    EXPECT_TRUE(bits.Overrun());
    EXPECT_TRUE(bits.InputFailed());
}

// Assigns canonical codes the textbook way, independently of the decoder.
std::vector<std::pair<std::uint32_t, unsigned>> CanonicalCodes(const std::vector<std::uint8_t>& lengths)
{
    std::vector<std::pair<std::uint32_t, unsigned>> codes(lengths.size(), {0, 0});
    std::uint32_t code = 0;
    for (unsigned len = 1; len <= 15; ++len) {
        for (std::size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == len)
                codes[s] = {code++, len};
        code <<= 1;
    }
    return codes;
}

// Lengths of a complete code over n symbols with a few long codes, via a Kraft walk.
std::vector<std::uint8_t> CompleteLengths(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> lengths(n, 0);
    // Split leaves at random until n exist: each split turns a length l into two l+1.
    std::vector<std::uint8_t> leaves{1, 1};
    while (leaves.size() < n) {
        std::size_t i = rng() % leaves.size();
        if (leaves[i] >= 15)
            continue;
        ++leaves[i];
        leaves.push_back(leaves[i]);
    }
    std::shuffle(leaves.begin(), leaves.end(), rng);
    for (std::size_t s = 0; s < n; ++s)
        lengths[s] = leaves[s];
    return lengths;
}

TEST(HuffmanDecoder, DecodesCanonicalCodesOfEveryLengthWithAnyQuickWidth)
{
    struct Case {
        std::vector<std::uint8_t> lengths;
        const char* what;
    };
    std::vector<Case> cases = {
        {CompleteLengths(306, 1), "306 symbols, complete"},
        {CompleteLengths(20, 2), "20 symbols, complete"},
        {CompleteLengths(512, 3), "512 symbols, complete"},
        {{0, 0, 3, 0, 1, 0, 0, 15}, "incomplete code with a gap"},
        {{0, 1}, "single used symbol"},
    };
    for (const auto& c : cases) {
        const auto codes = CanonicalCodes(c.lengths);
        std::vector<int> symbols;
        BitWriter w;
        std::mt19937 rng(11);
        for (int i = 0; i < 5000; ++i) {
            const std::size_t s = rng() % c.lengths.size();
            if (c.lengths[s] == 0)
                continue;
            symbols.push_back(static_cast<int>(s));
            w.Put(codes[s].first, codes[s].second);
        }
        for (unsigned quick : {1u, 7u, 10u}) {
            HuffmanDecoder dec(quick);
            ASSERT_TRUE(dec.Build(c.lengths.data(), c.lengths.size())) << c.what;
            SlicedInput in(w.bytes, 3);
            BitInput bits(in);
            for (std::size_t i = 0; i < symbols.size(); ++i)
                ASSERT_EQ(dec.Decode(bits), symbols[i]) << c.what << " quick " << quick << " at " << i;
            EXPECT_EQ(bits.BitPosition(), w.used());
        }
    }
}

TEST(HuffmanDecoder, RejectsOversubscribedAndOutOfRangeLengths)
{
    const std::vector<std::vector<std::uint8_t>> bad = {
        {1, 1, 1},  // three codes of one bit
        {2, 2, 2, 2, 2},  // five codes of two bits
        {16, 1},  // longer than 15 bits
    };
    for (const auto& lengths : bad) {
        HuffmanDecoder dec;
        EXPECT_FALSE(dec.Build(lengths.data(), lengths.size()));
        // The failed build leaves an empty code, which decodes nothing.
        SlicedInput in({0x00, 0x00, 0x00}, 3);
        BitInput bits(in);
        EXPECT_EQ(dec.Decode(bits), -1);
    }
    std::vector<std::uint8_t> tooMany(HuffmanDecoder::kMaxSymbols + 1, 0);
    HuffmanDecoder dec;
    EXPECT_FALSE(dec.Build(tooMany.data(), tooMany.size()));
}

TEST(HuffmanDecoder, UnownedPatternsOfAnIncompleteCodeDecodeAsMinusOne)
{
    // Symbol 0 has code "0" and symbol 1 code "10"; "11..." is owned by nobody,
    // either within the quick table or beyond it.
    const std::uint8_t lengths[] = {1, 2};
    for (unsigned quick : {1u, 10u}) {
        HuffmanDecoder dec(quick);
        ASSERT_TRUE(dec.Build(lengths, 2));
        SlicedInput in({0b01011000, 0}, 2);
        BitInput bits(in);
        EXPECT_EQ(dec.Decode(bits), 0);
        EXPECT_EQ(dec.Decode(bits), 1);
        EXPECT_EQ(dec.Decode(bits), -1);
    }
    HuffmanDecoder empty;
    const std::uint8_t none[] = {0, 0, 0};
    ASSERT_TRUE(empty.Build(none, 3));
    SlicedInput in({0, 0}, 2);
    BitInput bits(in);
    EXPECT_EQ(empty.Decode(bits), -1);
}

}  // namespace
