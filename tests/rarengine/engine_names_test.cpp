// SPDX-License-Identifier: GPL-3.0-or-later
// Entry names of RAR 2.9 archives written here, read through the engine's C
// interface under a pinned language: names without Unicode data in the OEM
// code page of that language (or as UTF-8 when they are UTF-8), names with
// Unicode data from that data whatever the language.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineTestUtil.h"
#include "TestSupport.h"
#include "rar29_test_support.h"

using namespace rar29test;

namespace {

constexpr std::uint16_t kUnicodeName = 0x0200;

// The 8-bit name, a zero, then the UTF-16 units in the packed form: a high
// byte, then per four units a byte of 2-bit operations; operation 2 stores a
// whole unit.
std::string WithUnicodeData(const std::string& name8, const std::u16string& name)
{
    std::string out = name8 + '\0' + '\0';
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i % 4 == 0)
            out += static_cast<char>(0xAA);
        out += static_cast<char>(name[i] & 0xFF);
        out += static_cast<char>(name[i] >> 8);
    }
    return out;
}

std::vector<std::uint8_t> OneEntryArchive(const std::string& rawName, std::uint16_t flags)
{
    Rar3Writer w;
    const std::vector<std::uint8_t> data = {'n', 'a', 'm', 'e', '\n'};
    w.Tables(Rar3Writer::CompleteLengths());
    w.Literals(data);
    w.EndOfEntry(false);
    Rar4Member m;
    m.name = rawName;
    m.packed = w.TakeStream();
    m.unpacked = data;
    m.extraFlags = flags;
    return WrapInRar4(std::vector<Rar4Member>{m});
}

TEST(EngineNames, RawNameBytesUnderEachLanguage)
{
    struct Row {
        const char* what;
        const char* all;  // LC_ALL
        const char* lang;  // LANG
        std::string raw;
        std::uint16_t flags;
        std::string expected;
    };
    const std::string russian = "\x8f\xe0\xa8\xa2\xa5\xe2.txt";  // "Привет.txt" in CP866
    const Row rows[] = {
        {"CP866 under Russian", "ru_RU.UTF-8", nullptr, russian, 0, "Привет.txt"},
        {"CP866 under the C locale", "C", nullptr, russian, 0, "Åα¿óÑΓ.txt"},
        {"language from LANG", nullptr, "uk_UA.UTF-8", russian, 0, "Привет.txt"},
        // 0x5C is the second byte of 表 in CP932; only the middle one is a separator.
        {"CP932 with 0x5C trail bytes", "ja_JP.UTF-8", nullptr, "\x95\x5c\\\x95\x5c.txt", 0, "表/表.txt"},
        {"CP936", "zh_CN.UTF-8", nullptr, "\xd6\xd0\xce\xc4.txt", 0, "中文.txt"},
        {"CP850", "de_DE.UTF-8", nullptr,
            "Gr\x81\xe1"
            "e.txt",
            0, "Grüße.txt"},
        {"UTF-8 from a Unix host", "ru_RU.UTF-8", nullptr, "Grüße.txt", 0, "Grüße.txt"},
        {"Unicode data wins over the language", "ja_JP.UTF-8", nullptr, WithUnicodeData("?????.txt", u"Привет.txt"),
            kUnicodeName, "Привет.txt"},
        {"Unicode flag without data: the name is UTF-8", "ru_RU.UTF-8", nullptr, "日本.txt", kUnicodeName, "日本.txt"},
        {"empty Unicode data falls back to the 8-bit name", "ru_RU.UTF-8", nullptr, russian + '\0', kUnicodeName,
            "Привет.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const testsupport::PinnedLocale locale(row.all, nullptr, row.lang);
        testsupport::TempDir dir;
        const std::vector<std::uint8_t> archive = OneEntryArchive(row.raw, row.flags);
        testsupport::WriteFileBytes(dir / "names.rar", {archive.begin(), archive.end()});
        const enginetest::EngineRun run = enginetest::ExtractWithEngine(dir / "names.rar", dir / "out");
        EXPECT_TRUE(run.AllOk()) << "open " << run.openCode << " end " << run.endCode;
        ASSERT_EQ(run.entries.size(), 1u);
        EXPECT_EQ(run.entries[0].name, row.expected);
        EXPECT_EQ(testsupport::ReadFileBytes(dir / "out" / row.expected), "name\n");
    }
}

}  // namespace
