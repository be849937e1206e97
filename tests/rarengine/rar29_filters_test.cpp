// SPDX-License-Identifier: GPL-3.0-or-later
// The standard RAR 3.x filters: recognition of their programs, each transform
// on known data, and whole streams checked against bsdtar as a control reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Crc32.h"
#include "Decoder.h"
#include "Rar29Decoder.h"
#include "RarVmFilters.h"
#include "TestSupport.h"
#include "rar29_test_support.h"

using namespace rar29test;
using rarengine::RarVmFilterType;

namespace {

// Runs one transform on a private copy of the data; registers beyond those passed keep what
// RarVmFilterRun starts with. A refused filter gives an empty vector, so a caller that must tell
// refusal from empty data passes ok.
std::vector<std::uint8_t> Filtered(RarVmFilterType type, std::vector<std::uint8_t> data,
    std::vector<std::uint32_t> registers = {}, std::uint32_t fileOffset = 0, bool* ok = nullptr)
{
    rarengine::RarVmFilterRun run;
    run.type = type;
    for (std::size_t i = 0; i < registers.size(); ++i)
        run.registers[i] = registers[i];
    run.fileOffset = fileOffset;
    const auto length = static_cast<std::uint32_t>(data.size());
    std::uint32_t offset = 0;
    const bool done = rarengine::RunRarVmFilter(run, data, length, &offset);
    if (ok != nullptr)
        *ok = done;
    if (!done)
        return {};
    // The result may start elsewhere in the buffer than the input did, so the bytes are taken from
    // the reported offset. This relies on the filter leaving at least offset + length bytes in
    // data.
    return {data.begin() + offset, data.begin() + offset + length};
}

TEST(Rar29Filters, ProgramsAreKnownByCrcLengthAndCheckByte)
{
    const std::pair<Program, RarVmFilterType> known[] = {
        {Program::E8, RarVmFilterType::E8},
        {Program::E8E9, RarVmFilterType::E8E9},
        {Program::Itanium, RarVmFilterType::Itanium},
        {Program::Delta, RarVmFilterType::Delta},
        {Program::Rgb, RarVmFilterType::Rgb},
        {Program::Audio, RarVmFilterType::Audio},
    };
    for (const auto& [program, type] : known) {
        auto code = StandardProgram(program);
        EXPECT_EQ(rarengine::IdentifyRarVmProgram(code.data(), code.size()), type);
        // The same bytes one longer, one byte changed, or a wrong check byte: unknown.
        auto longer = code;
        // A zero leaves an XOR over the program unchanged, so the check byte still fits and the
        // longer program has to be turned down on other grounds.
        longer.push_back(0);
        longer[0] = static_cast<std::uint8_t>(longer[0] ^ 0);
        EXPECT_EQ(rarengine::IdentifyRarVmProgram(longer.data(), longer.size()), RarVmFilterType::Unknown);
        auto changed = code;
        changed[5] ^= 0x10;
        changed[0] ^= 0x10;  // keeps the check byte right, so only the CRC differs
        EXPECT_EQ(rarengine::IdentifyRarVmProgram(changed.data(), changed.size()), RarVmFilterType::Unknown);
        auto badCheck = code;
        badCheck[0] ^= 1;
        EXPECT_EQ(rarengine::IdentifyRarVmProgram(badCheck.data(), badCheck.size()), RarVmFilterType::Unknown);
    }
    const auto other = MakeProgram(53, 0xDEADBEEFu);
    EXPECT_EQ(rarengine::IdentifyRarVmProgram(other.data(), other.size()), RarVmFilterType::Unknown);
}

TEST(Rar29Filters, E8TurnsAbsoluteCallTargetsBackIntoRelativeOnes)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> in;
        std::uint32_t fileOffset;
        RarVmFilterType type;
        std::vector<std::uint8_t> out;
    };
    // The four bytes after the opcode are a little-endian address. In the first row 0x1000 - 0x101
    // = 0xEFF, stored as FF 0E 00 00. In the third, 0xFFFFFF00 is -256; -256 + 0x101 = 1 is not
    // negative, so 16 MiB is added and 0x00FFFF00 results. In the fourth, -4096 + 0x101 is still
    // below zero and nothing changes. In the last row only three bytes follow the opcode.
    const Case cases[] = {
        // Offset of the address = its position (1) + file offset (0x100) = 0x101.
        {"positive below 16 MiB", {0xE8, 0x00, 0x10, 0x00, 0x00, 0x90}, 0x100, RarVmFilterType::E8,
            {0xE8, 0xFF, 0x0E, 0x00, 0x00, 0x90}},
        {"16 MiB and above untouched", {0xE8, 0x00, 0x00, 0x00, 0x01, 0x90}, 0x100, RarVmFilterType::E8,
            {0xE8, 0x00, 0x00, 0x00, 0x01, 0x90}},
        {"negative that stays in the file", {0xE8, 0x00, 0xFF, 0xFF, 0xFF, 0x90}, 0x100, RarVmFilterType::E8,
            {0xE8, 0x00, 0xFF, 0xFF, 0x00, 0x90}},
        {"negative before the file untouched", {0xE8, 0x00, 0xF0, 0xFF, 0xFF, 0x90}, 0x100, RarVmFilterType::E8,
            {0xE8, 0x00, 0xF0, 0xFF, 0xFF, 0x90}},
        {"E9 only for E8E9", {0xE9, 0x00, 0x10, 0x00, 0x00, 0x90}, 0, RarVmFilterType::E8,
            {0xE9, 0x00, 0x10, 0x00, 0x00, 0x90}},
        {"E9 with E8E9", {0xE9, 0x00, 0x10, 0x00, 0x00, 0x90}, 0, RarVmFilterType::E8E9,
            {0xE9, 0xFF, 0x0F, 0x00, 0x00, 0x90}},
        {"the address skips the next opcode", {0xE8, 0xE8, 0x00, 0x00, 0x00, 0x00}, 0, RarVmFilterType::E8,
            {0xE8, 0xE7, 0x00, 0x00, 0x00, 0x00}},
        {"no room for an address at the end", {0x90, 0x90, 0xE8, 0x01, 0x00, 0x00}, 0, RarVmFilterType::E8,
            {0x90, 0x90, 0xE8, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Filtered(c.type, c.in, {}, c.fileOffset), c.out);
    }
}

TEST(Rar29Filters, DeltaUndoesPerChannelDifferences)
{
    std::mt19937 rng(3);
    for (std::uint32_t channels : {1u, 2u, 3u, 4u, 7u, 40u}) {
        SCOPED_TRACE(channels);
        // The random length is seldom a multiple of the channel count, so some channels hold one
        // byte more than others.
        std::vector<std::uint8_t> original(1000 + rng() % 100);
        for (auto& b : original)
            b = static_cast<std::uint8_t>(rng() % 16 + 100);
        // The archiver stores, channel by channel, previous minus current.
        std::vector<std::uint8_t> stored;
        // With two channels, 100 103 105 is stored as 156 251 153: channel 0 gives 0-100 and
        // 100-105, then channel 1 starts again from zero with 0-103, all modulo 256.
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            std::uint8_t prev = 0;
            for (std::size_t i = ch; i < original.size(); i += channels) {
                stored.push_back(static_cast<std::uint8_t>(prev - original[i]));
                prev = original[i];
            }
        }
        EXPECT_EQ(Filtered(RarVmFilterType::Delta, stored, {channels}), original);
    }
}

TEST(Rar29Filters, ItaniumRelocatesBranchTargetsInBundles)
{
    // One bundle of template 0x10 (branch in slot 2) with opcode 5 and target
    // 0x12345, at file offset 0x40 (bundle 4): the target becomes 0x12341.
    std::vector<std::uint8_t> bundle(32, 0);
    bundle[0] = 0x10;
    // Writes the low count bits of value, lowest first, from bit pos on, clearing bits as well as
    // setting them so that a field can be overwritten. It works on whatever bundle holds at the
    // time.
    auto setBits = [&](std::uint32_t value, unsigned pos, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            const unsigned bit = pos + i;
            if (value & (1u << i))
                bundle[bit / 8] = static_cast<std::uint8_t>(bundle[bit / 8] | (1u << (bit % 8)));
            else
                bundle[bit / 8] = static_cast<std::uint8_t>(bundle[bit / 8] & ~(1u << (bit % 8)));
        }
    };
    // A bundle is 5 template bits followed by three slots of 41 bits, so slot 2 starts at bit 87.
    // Its opcode then fills bits 124 to 127 and the 20-bit target bits 100 to 119.
    const unsigned slot2 = 2 * 41 + 5;
    setBits(5, slot2 + 37, 4);
    setBits(0x12345, slot2 + 13, 20);
    // setBits can only reach bundle, so the two vectors trade places around the call: the new
    // target is written while bundle stands in for expected, and the second swap gives each its
    // own content back.
    auto expected = bundle;
    std::swap(bundle, expected);
    setBits(0x12341, slot2 + 13, 20);
    std::swap(bundle, expected);
    EXPECT_EQ(Filtered(RarVmFilterType::Itanium, bundle, {}, 0x40), expected);

    // A template without branch slots, or an opcode other than 5, stays as it is.
    auto noBranch = bundle;
    // Slot 2 still holds opcode 5 and the target, so the template alone decides that nothing is
    // relocated.
    noBranch[0] = 0x14;
    EXPECT_EQ(Filtered(RarVmFilterType::Itanium, noBranch, {}, 0x40), noBranch);
}

TEST(Rar29Filters, ParametersOutsideTheirRangeAreRefused)
{
    const std::vector<std::uint8_t> data(300, 7);
    struct Case {
        const char* what;
        RarVmFilterType type;
        std::vector<std::uint32_t> registers;
        std::size_t length;
    };
    // The last two lengths are one byte past the limit: 0x3C000 for E8 and half of that, 0x1E000,
    // for delta. Their registers are otherwise acceptable, so the size is the only ground for
    // refusal.
    const Case cases[] = {
        {"delta without channels", RarVmFilterType::Delta, {0}, 300},
        {"audio without channels", RarVmFilterType::Audio, {0}, 300},
        {"rgb row shorter than a pixel", RarVmFilterType::Rgb, {2, 0}, 300},
        {"rgb red position past the pixel", RarVmFilterType::Rgb, {12, 3}, 300},
        {"rgb row longer than the block", RarVmFilterType::Rgb, {400, 0}, 300},
        {"delta block over half the work area", RarVmFilterType::Delta, {1}, 0x1E001},
        {"e8 block over the work area", RarVmFilterType::E8, {}, 0x3C001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        std::vector<std::uint8_t> block(c.length, 7);
        Filtered(c.type, block, c.registers, 0, &ok);
        EXPECT_FALSE(ok);
    }
    // Huge channel counts are bounded by the block, not looped over or wrapped.
    for (RarVmFilterType type : {RarVmFilterType::Delta, RarVmFilterType::Audio}) {
        bool ok = false;
        // Filtered returns nothing on refusal, so the size shows that the block was processed; the
        // content is not compared.
        EXPECT_EQ(Filtered(type, data, {0xFFFFFFFFu}, 0, &ok).size(), data.size());
        EXPECT_TRUE(ok);
    }
}

// Unpacks an archive whose member must be called data.bin, since that is the name read back. The
// directory belongs to the caller and is used again for each case.
std::vector<std::uint8_t> ExtractWithBsdtar(const testsupport::TempDir& dir, const std::vector<std::uint8_t>& archive)
{
    const auto path = dir / "control.rar";
    testsupport::WriteFileBytes(path, {archive.begin(), archive.end()});
    const auto out = dir / "out";
    std::filesystem::create_directories(out);
    std::string log;
    const int status = testsupport::Run("bsdtar -xf " + testsupport::ShellQuote(path.string()) + " -C " +
            testsupport::ShellQuote(out.string()),
        &log);
    // A fatal ASSERT needs a function returning void, so a failed run is only recorded here and
    // the caller's comparison still takes place.
    EXPECT_EQ(status, 0) << log;
    const std::string bytes = testsupport::ReadFileBytes(out / "data.bin");
    // Without this a later run that wrote nothing would find the previous case's data.bin and
    // could pass on it.
    std::filesystem::remove_all(out);
    return {bytes.begin(), bytes.end()};
}

// Picks E8 for about two bytes in ten and E9 for one in ten, far more than real code has. Opcodes
// therefore often fall inside the address of an earlier one, where they must be skipped. The seed
// makes the data repeatable.
std::vector<std::uint8_t> X86LikeData(std::size_t size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> d(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto r = rng() % 10;
        d[i] = r < 2 ? 0xE8 : r < 3 ? 0xE9 : static_cast<std::uint8_t>(rng());
    }
    return d;
}

struct FilteredBlock {
    Program program;
    // Pairs of register index and value.
    std::vector<std::pair<unsigned, std::uint32_t>> registers;
    std::uint32_t start;  // in the entry
    std::uint32_t length;
};

// An entry of literals with filters defined up front (each its own program
// number), decoded by us and, when given, compared with the control reader.
std::vector<std::uint8_t> StreamWithFilters(const std::vector<std::uint8_t>& payload,
    const std::vector<FilteredBlock>& blocks)
{
    Rar3Writer w;
    w.Tables(Rar3Writer::CompleteLengths());
    std::uint32_t number = 0;
    for (const FilteredBlock& b : blocks) {
        FilterDefinition f;
        f.number = ++number;
        // The stream counts a block's start from the place where its filter is defined. All
        // filters are written before the first literal, at position 0, so here that equals the
        // position in the entry.
        f.blockStart = b.start;
        f.blockLength = b.length;
        f.registers = b.registers;
        f.program = StandardProgram(b.program);
        w.Filter(f);
    }
    w.Literals(payload);
    w.EndOfEntry(false);
    return w.TakeStream();
}

TEST(Rar29FilterStreams, AgreeWithTheControlReader)
{
    SKIP_WITHOUT_TOOL("bsdtar");
    testsupport::TempDir dir;
    const auto x86 = X86LikeData(70000, 1);
    // The values stay between 68 and 192, so the cast to a byte never wraps.
    std::vector<std::uint8_t> samples(60000);
    std::mt19937 rng(2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>(
            128 + 60 * std::sin(static_cast<double>(i) / 17.0) + static_cast<double>(rng() % 5));

    struct Case {
        const char* what;
        const std::vector<std::uint8_t>* payload;
        std::vector<FilteredBlock> blocks;
    };
    // For Rgb, register 0 is the row length in bytes plus 3 (303 for 100 pixels of three bytes)
    // and register 1 the position of red in the pixel. For Delta and Audio, register 0 is the
    // channel count.
    const std::vector<Case> cases = {
        {"e8 over the whole entry", &x86, {{Program::E8, {}, 0, 70000}}},
        {"e8e9 from the middle", &x86, {{Program::E8E9, {}, 1234, 50000}}},
        {"two e8 blocks back to back", &x86, {{Program::E8, {}, 0, 30000}, {Program::E8E9, {}, 30000, 40000}}},
        {"delta of three channels", &samples, {{Program::Delta, {{0, 3}}, 100, 30000}}},
        {"rgb rows of 100 pixels", &samples, {{Program::Rgb, {{0, 303}, {1, 0}}, 0, 30000}}},
        {"rgb with red second", &samples, {{Program::Rgb, {{0, 153}, {1, 1}}, 6, 29997}}},
        {"audio of two channels", &samples, {{Program::Audio, {{0, 2}}, 0, 60000}}},
        {"audio of one channel", &samples, {{Program::Audio, {{0, 1}}, 999, 20000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto packed = StreamWithFilters(*c.payload, c.blocks);
        auto decoder = rarengine::MakeRar29Decoder(4 << 20);
        MemoryInput in(packed);
        MemoryOutput out;
        ASSERT_EQ(decoder->Decode(in, out, c.payload->size(), false), rarengine::DecodeResult::Ok);
        // The payload was never put through the forward transform, so undoing one scrambles it.
        // Equal bytes would mean that the filter had not run, and the comparison with bsdtar would
        // prove little.
        EXPECT_NE(out.bytes, *c.payload) << "the filter should have changed the data";
        const auto control = ExtractWithBsdtar(dir, WrapInRar4("data.bin", packed, out.bytes));
        EXPECT_EQ(out.bytes, control);
    }
}

// Filter blocks that straddle the points where the window is flushed and where
// it wraps give the same bytes as with a window that holds everything.
TEST(Rar29FilterStreams, BlocksAcrossFlushAndWrapPoints)
{
    constexpr std::uint32_t kWindow = rarengine::Rar29Decoder::kMinWindow;
    const auto payload = X86LikeData(kWindow + kWindow / 2, 9);
    // The first block begins 100 bytes before a quarter of the window, the second 0x800 bytes
    // before its end. The third starts 0x800 bytes after the second stops and has the largest
    // length delta accepts. It ends at kWindow + 0x5A000, so half a window must be at least that
    // long for the payload to cover it.
    const std::vector<FilteredBlock> blocks = {
        {Program::E8, {}, kWindow / 4 - 100, 0x1000},  // across the first flush point
        {Program::E8E9, {}, kWindow - 0x800, 0x3C000},  // across the wrap, the largest e8 block
        {Program::Delta, {{0, 2}}, kWindow + 0x3C000, 0x1E000},
    };
    const auto packed = StreamWithFilters(payload, blocks);

    auto wrapping = rarengine::MakeRar29Decoder(64 * 1024);  // smallest window
    MemoryInput in1(packed);
    MemoryOutput out1;
    ASSERT_EQ(wrapping->Decode(in1, out1, payload.size(), false), rarengine::DecodeResult::Ok);

    auto roomy = rarengine::MakeRar29Decoder(4 << 20);
    MemoryInput in2(packed, 4096);
    MemoryOutput out2;
    ASSERT_EQ(roomy->Decode(in2, out2, payload.size(), false), rarengine::DecodeResult::Ok);
    EXPECT_EQ(out1.bytes, out2.bytes);
    // Two decoders that both ignored the filters would agree with each other, so the output must
    // also differ from the payload.
    EXPECT_NE(out1.bytes, payload);

    if (testsupport::HaveTool("bsdtar")) {
        testsupport::TempDir dir;
        EXPECT_EQ(ExtractWithBsdtar(dir, WrapInRar4("data.bin", packed, out1.bytes)), out1.bytes);
    }
}

}  // namespace
