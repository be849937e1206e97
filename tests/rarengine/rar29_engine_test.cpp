// SPDX-License-Identifier: GPL-3.0-or-later
// RAR 4 archives written here, extracted through the engine's C interface: a
// solid set mixing LZ, PPMd and filters, which the fixtures do not reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineTestUtil.h"
#include "TestSupport.h"
#include "rar29_ppmd_encoder.h"
#include "rar29_test_support.h"

using namespace rar29test;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

struct Built {
    std::vector<Rar4Member> members;
};

// Cuts the writer's stream and output into one more member.
void AddMember(Built& b, Rar3Writer& w, std::size_t& before, const std::string& name)
{
    Rar4Member m;
    m.name = name;
    m.packed = w.TakeStream();
    m.unpacked.assign(w.expected.begin() + static_cast<std::ptrdiff_t>(before), w.expected.end());
    before = w.expected.size();
    b.members.push_back(std::move(m));
}

void ExpectExtracted(const std::vector<std::uint8_t>& archive, const Built& b, bool solid)
{
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "set.rar", {archive.begin(), archive.end()});
    const auto dest = dir / "out";
    std::filesystem::create_directories(dest);
    const enginetest::EngineRun run = enginetest::ExtractWithEngine(dir / "set.rar", dest);
    EXPECT_TRUE(run.AllOk()) << "open " << run.openCode << " end " << run.endCode << (solid ? " solid" : "");
    ASSERT_EQ(run.entries.size(), b.members.size());
    for (std::size_t i = 0; i < b.members.size(); ++i) {
        SCOPED_TRACE(b.members[i].name);
        EXPECT_EQ(run.entries[i].code, 0);
        const std::string got = testsupport::ReadFileBytes(dest / b.members[i].name);
        EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), b.members[i].unpacked);
    }
}

TEST(Rar29Engine, SolidArchiveMixingLzPpmdAndFilters)
{
    Rar3Writer w;
    rarengine::PpmdModel model;
    Built b;
    std::size_t before = 0;

    // 1: LZ with an E8 filter over part of the entry.
    w.Tables(Rar3Writer::CompleteLengths());
    FilterDefinition e8;
    e8.number = 0;
    e8.blockStart = 100;
    e8.blockLength = 3000;
    e8.program = StandardProgram(Program::E8);
    w.Filter(e8);
    const std::vector<std::uint8_t> code = Bytes(testsupport::MakeData(6000, 12, false));
    w.Literals(code);
    w.EndOfEntry(true);
    AddMember(b, w, before, "one.bin");
    // The filter changes what the entry holds: the expected bytes come from the decoder
    // itself for this one (checked against the written bytes outside the block).
    {
        auto decoder = rarengine::MakeRar29Decoder(4 << 20);
        MemoryInput in(b.members[0].packed);
        MemoryOutput out;
        ASSERT_EQ(decoder->Decode(in, out, code.size(), false), rarengine::DecodeResult::Ok);
        ASSERT_TRUE(std::equal(out.bytes.begin(), out.bytes.begin() + 100, code.begin()));
        ASSERT_TRUE(std::equal(out.bytes.begin() + 3100, out.bytes.end(), code.begin() + 3100));
        b.members[0].unpacked = out.bytes;
    }

    // 2: PPMd from a fresh model, with a match back into entry 1.
    {
        PpmBlock p(w, model, true, 6, 4, -1);
        p.Literals(testsupport::MakeData(20000, 13, true));
        p.Match(24000, 200);
        p.EndOfEntry();
    }
    AddMember(b, w, before, "two.txt");

    // 3: PPMd continuing the model.
    {
        PpmBlock p(w, model, false, 0, 0, -1);
        p.Literals(testsupport::MakeData(15000, 14, true));
        p.EndOfEntry();
    }
    AddMember(b, w, before, "three.txt");

    // 4: back to LZ, reaching into entry 2.
    w.Tables(Rar3Writer::CompleteLengths());
    w.Match(150, 20000);
    w.Literals(Bytes("end"));
    w.EndOfEntry(false);
    AddMember(b, w, before, "four.txt");

    ExpectExtracted(WrapInRar4(b.members, true), b, true);
}

// Older versions of a file are kept in the archive under NAME;N with the
// version flag. Only the current version is listed and unpacked, while the
// solid stream still runs through the older ones.
TEST(Rar29Engine, OlderFileVersionsAreSkippedInBothModes)
{
    Rar3Writer w;
    Built b;
    std::size_t before = 0;
    const std::vector<std::uint8_t> draft = Bytes(testsupport::MakeData(3000, 21, true));
    w.Tables(Rar3Writer::CompleteLengths());
    w.Literals(draft);
    w.EndOfEntry(true);
    AddMember(b, w, before, "notes.txt;1");
    b.members.back().extraFlags = 0x0800;
    w.Tables(Rar3Writer::CompleteLengths());
    w.Match(200, 2900);  // the current version reaches into the old one's bytes
    w.Literals(Bytes(" and the last word"));
    w.EndOfEntry(false);
    AddMember(b, w, before, "notes.txt");

    testsupport::TempDir dir;
    const std::vector<std::uint8_t> archive = WrapInRar4(b.members, true);
    testsupport::WriteFileBytes(dir / "set.rar", {archive.begin(), archive.end()});
    for (const int mode : {RAR_OM_EXTRACT, RAR_OM_LIST, RAR_OM_LIST_INCSPLIT}) {
        SCOPED_TRACE(mode);
        const auto dest = dir / ("out" + std::to_string(mode));
        std::filesystem::create_directories(dest);
        enginetest::RunOptions options;
        options.mode = mode;
        options.operation = mode == RAR_OM_EXTRACT ? RAR_EXTRACT : RAR_SKIP;
        const enginetest::EngineRun run = enginetest::RunEngine(dir / "set.rar", dest, options);
        EXPECT_TRUE(run.AllOk()) << "open " << run.openCode << " end " << run.endCode;
        ASSERT_EQ(run.entries.size(), 1u);
        EXPECT_EQ(run.entries[0].name, "notes.txt");
        if (mode == RAR_OM_EXTRACT) {
            const std::string got = testsupport::ReadFileBytes(dest / "notes.txt");
            EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), b.members[1].unpacked);
            EXPECT_EQ(enginetest::ListTreeNoFollow(dest), std::vector<std::string>{"notes.txt"});
        }
    }
}

}  // namespace
