// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine refuses to spend: memory for a window or model past its
// limit, and time on a key derivation past the format's limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "CryptoRar5.h"
#include "Decoder.h"
#include "EngineTestUtil.h"
#include "Rar5TestWriter.h"
#include "TestSupport.h"
#include "rar5_test_stream.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Writer = Rar5TestWriter;

constexpr std::uint64_t kDictionaryUnit = 128 * 1024;

// The smallest dictionary of the newer format that the engine's limit refuses.
unsigned RefusedDictionaryLog()
{
    unsigned log = 0;
    while (log < 23 && (kDictionaryUnit << log) <= rarengine::DecoderMemoryLimit())
        ++log;
    return log;
}

TEST(EngineLimits, WindowPastTheMemoryLimitIsRefusedBeforeAnythingIsWritten)
{
    const unsigned dictLog = RefusedDictionaryLog();
    const std::uint64_t dictionary = kDictionaryUnit << dictLog;
    ASSERT_GT(dictionary, rarengine::DecoderMemoryLimit());
    rar5test::StreamWriter stream(70);
    stream.BeginBlock();
    stream.Tables();
    stream.Literals("the text of an entry that needs no large window");
    stream.EndBlock(true);
    const std::string packed(stream.Stream().begin(), stream.Stream().end());

    // The same data and dictionary: declared as huge it needs the whole
    // dictionary; at its true size the window is no larger than the entry.
    Writer::Entry huge;
    huge.name = "huge.bin";
    huge.data = packed;
    huge.compression = 1 | (3 << 7) | (std::uint64_t{dictLog} << 10);
    huge.declaredSize = dictionary;
    huge.withCrc = false;
    Writer::Entry small = huge;
    small.name = "small.txt";
    small.declaredSize = stream.History().size();
    Writer::Entry unknown = huge;
    unknown.name = "unknown.bin";
    unknown.unknownSize = true;
    unknown.declaredSize = 0;

    TempDir dir;
    fs::create_directories(dir / "out");
    Writer().Add(huge).Add(small).Add(unknown).Write(dir / "set.rar");
    const enginetest::EngineRun run = enginetest::ExtractWithEngine(dir / "set.rar", dir / "out");
    ASSERT_EQ(run.entries.size(), 3u);
    EXPECT_EQ(run.entries[0].code, RAR_LARGE_DICT);
    EXPECT_EQ(run.entries[1].code, 0);
    EXPECT_EQ(run.entries[2].code, RAR_LARGE_DICT);
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
    EXPECT_EQ(enginetest::ListTreeNoFollow(dir / "out"), std::vector<std::string>{"small.txt"});
    EXPECT_EQ(ReadFileBytes(dir / "out/small.txt"), stream.History());
}

// The callback is told each block before it is written, so what it was told
// bounds what reached the disk: never past a declared size (compressed data
// ends there, stored data past it is damage); without one, the whole entry.
TEST(EngineLimits, NoBytePastADeclaredSizeIsWritten)
{
    constexpr std::uint64_t kMiB = 1024 * 1024;
    rar5test::StreamWriter stream;
    stream.BeginBlock();
    stream.Tables();
    stream.Literal('A');
    stream.Match(4097, 1);
    while (stream.History().size() < 4 * kMiB)
        stream.RepeatLast();
    stream.EndBlock(true);
    const std::string packed(stream.Stream().begin(), stream.Stream().end());
    const std::string plain = MakeData(3 * kMiB, 9, false);

    struct Row {
        const char* description;
        Writer::Entry entry;
        int code;
        std::uint64_t mostTold;
        std::optional<std::string> kept;  // the file left, if any
    };
    const auto entry = [](const std::string& data, std::uint64_t compression, std::uint64_t declared, bool unknown) {
        Writer::Entry e;
        e.name = "out.bin";
        e.data = data;
        e.compression = compression;
        e.declaredSize = declared;
        e.unknownSize = unknown;
        e.withCrc = false;
        return e;
    };
    const std::uint64_t compressed = 3 << 7 | 3 << 10;  // RAR 5.0, method 3, 1 MiB dictionary
    const std::uint64_t cut = kMiB + kMiB / 2;
    const Row rows[] = {
        {"stored data past its declared size", entry(plain, 0, kMiB + 5, false), RAR_BAD_DATA, kMiB + 5, std::nullopt},
        {"compressed data past its declared size", entry(packed, compressed, cut, false), 0, cut,
            stream.History().substr(0, cut)},
        {"compressed data of unknown size", entry(packed, compressed, 0, true), 0, stream.History().size(),
            stream.History()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        TempDir dir;
        Writer().Add(row.entry).Write(dir / "a.rar");
        const enginetest::EngineRun run = enginetest::ExtractWithEngine(dir / "a.rar", dir / "out");
        ASSERT_EQ(run.entries.size(), 1u);
        EXPECT_EQ(run.entries[0].code, row.code);
        EXPECT_LE(run.bytesReported, row.mostTold);
        EXPECT_EQ(fs::exists(dir / "out/out.bin"), row.kept.has_value());
        if (row.kept) {
            EXPECT_EQ(run.bytesReported, row.kept->size());
            EXPECT_TRUE(ReadFileBytes(dir / "out/out.bin") == *row.kept);
        }
    }
}

// A key derivation count the engine will not run cannot be helped by any
// password: said at once, without asking for one.
TEST(EngineLimits, KeyDerivationPastTheLimitIsAnUnsupportedFormat)
{
    const std::string salt(16, '\x5a');
    const std::string tooMany(1, static_cast<char>(rarengine::kRar5MaxLg2Count + 1));

    // Encrypted headers: the archive encryption header comes first.
    TempDir dir;
    fs::create_directories(dir / "out");
    WriteFileBytes(dir / "headers.rar",
        Writer::Signature() + Writer::Header(4, 0, Writer::Vint(0) + Writer::Vint(0) + tooMany + salt) +
            std::string(64, '\x11'));
    enginetest::RunOptions options;
    options.callbackPassword = "anything";
    const enginetest::EngineRun headers = enginetest::RunEngine(dir / "headers.rar", dir / "out", options);
    EXPECT_EQ(headers.openCode, 0);
    EXPECT_TRUE(headers.entries.empty());
    EXPECT_EQ(headers.endCode, RAR_UNKNOWN_FORMAT);
    EXPECT_EQ(headers.passwordRequests, 0);

    // An encrypted entry: its encryption record, then a plain entry after it.
    Writer::Entry locked;
    locked.name = "locked.bin";
    locked.data = std::string(32, '\x22');
    locked.declaredSize = 20;
    locked.withCrc = false;
    locked.record = Writer::Vint(1) + Writer::Vint(0) + Writer::Vint(0) + tooMany + salt + std::string(16, '\x33');
    Writer().Add(locked).AddFile("open.txt", "readable").Write(dir / "entry.rar");
    const enginetest::EngineRun entry = enginetest::RunEngine(dir / "entry.rar", dir / "out", options);
    ASSERT_EQ(entry.entries.size(), 2u);
    EXPECT_EQ(entry.entries[0].code, RAR_UNKNOWN_FORMAT);
    EXPECT_EQ(entry.entries[1].code, 0);
    EXPECT_EQ(entry.passwordRequests, 0);
    EXPECT_FALSE(fs::exists(dir / "out/locked.bin"));
}

}  // namespace
