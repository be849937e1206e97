// SPDX-License-Identifier: GPL-3.0-or-later
// Archives made by other tools, read back exactly: Info-ZIP zip at several
// levels and with a password, 7-Zip with every method and AES strength it
// writes, and Python's zipfile in its three ways and its other methods.
#include "TestSupport.h"
#include "ZipNames.h"
#include "ZipTestHelpers.h"

#include <cstdlib>
#include <map>

using namespace testsupport;
using namespace ziptest;

namespace {

// A small tree with the sizes that matter to the reader: empty, one chunk,
// one chunk and a byte, text that compresses and bytes that do not.
std::map<std::string, std::string> MakeTree(const fs::path& root)
{
    std::map<std::string, std::string> files = {
        {"empty.txt", ""},
        {"one.txt", "1"},
        {"chunk.bin", MakeData(16384, 11, false)},
        {"chunk-plus-one.txt", MakeData(16385, 12)},
        {"sub/text.txt", MakeData(300000, 13)},
        {"sub/deeper/random.bin", MakeData(100000, 14, false)},
    };
    for (const auto& [name, data] : files)
        WriteFileBytes(root / name, data);
    return files;
}

// Every file of the tree read back through the reader, with nothing extra.
void ExpectArchiveHolds(const std::string& archive, const std::map<std::string, std::string>& files,
    const std::string* password = nullptr)
{
    ReaderHandle r(archive, password);
    ASSERT_NE(r.handle, nullptr) << archive;
    ZipEntryInfo count;
    ASSERT_EQ(ZipReader::GetEntry(r.handle, -1, &count), ZIPRESULT_OK);
    std::map<std::string, std::string> seen;
    for (std::int32_t i = 0; i < count.index; ++i) {
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, i, &info), ZIPRESULT_OK) << i;
        if (info.name.ends_with('/'))
            continue;
        const Extracted x = ExtractAll(r.handle, i);
        EXPECT_EQ(x.result, ZIPRESULT_OK) << info.name;
        seen[info.name] = x.data;
    }
    ASSERT_EQ(seen.size(), files.size());
    for (const auto& [name, data] : files) {
        ASSERT_TRUE(seen.count(name)) << name;
        EXPECT_TRUE(seen[name] == data) << name << ": " << seen[name].size() << " bytes read, " << data.size()
                                        << " expected";
    }
}

std::string Q(const fs::path& p)
{
    return ShellQuote(p.string());
}

}  // namespace

TEST(ZipReaderPeers, InfoZipLevels)
{
    SKIP_WITHOUT_TOOL("zip");
    TempDir dir;
    const auto files = MakeTree(dir / "src");
    for (const char* level : {"-0", "-1", "-9"}) {
        SCOPED_TRACE(level);
        const fs::path archive = dir / (std::string("l") + level + ".zip");
        ASSERT_EQ(testsupport::Run("cd " + Q(dir / "src") + " && zip -q -r " + level + " " + Q(archive) + " ."), 0);
        ExpectArchiveHolds(archive.string(), files);
    }
}

TEST(ZipReaderPeers, InfoZipStreamedFromAPipe)
{
    SKIP_WITHOUT_TOOL("zip");
    TempDir dir;
    const std::string data = MakeData(123457, 21);
    WriteFileBytes(dir / "in.txt", data);
    // Written to a pipe, zip cannot go back: the local header has no sizes (64-bit markers).
    ASSERT_EQ(testsupport::Run("cat " + Q(dir / "in.txt") + " | zip -q - - > " + Q(dir / "p.zip")), 0);
    ExpectArchiveHolds((dir / "p.zip").string(), {{"-", data}});
}

// zip -fz writes 64-bit end records and 64-bit extras on every entry, to a
// file and to a pipe, even where the plain fields would do.
TEST(ZipReaderPeers, InfoZipForcedSixtyFourBit)
{
    SKIP_WITHOUT_TOOL("zip");
    TempDir dir;
    const auto files = MakeTree(dir / "src");
    for (const char* level : {"-0", "-9"}) {
        SCOPED_TRACE(level);
        const fs::path archive = dir / (std::string("z") + level + ".zip");
        ASSERT_EQ(testsupport::Run("cd " + Q(dir / "src") + " && zip -q -r -fz " + level + " " + Q(archive) + " ."), 0);
        ExpectArchiveHolds(archive.string(), files);
    }
    const std::string data = MakeData(123457, 22);
    WriteFileBytes(dir / "in.txt", data);
    ASSERT_EQ(testsupport::Run("cat " + Q(dir / "in.txt") + " | zip -q -fz - - > " + Q(dir / "p.zip")), 0);
    ExpectArchiveHolds((dir / "p.zip").string(), {{"-", data}});
}

// A comment of the greatest length the format allows, added by Python to an
// archive zip made.
TEST(ZipReaderPeers, LongestComment)
{
    SKIP_WITHOUT_TOOL("zip");
    SKIP_WITHOUT_TOOL("python3");
    TempDir dir;
    const auto files = MakeTree(dir / "src");
    const fs::path archive = dir / "c.zip";
    WriteFileBytes(dir / "comment.py",
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'a') as z:\n"
        "    z.comment = b'c' * 65535\n"
        "assert len(zipfile.ZipFile(sys.argv[1]).comment) == 65535\n");
    ASSERT_EQ(testsupport::Run("cd " + Q(dir / "src") + " && zip -q -r " + Q(archive) + " . && python3 " +
                  Q(dir / "comment.py") + " " + Q(archive)),
        0);
    ExpectArchiveHolds(archive.string(), files);
}

TEST(ZipReaderPeers, InfoZipEncrypted)
{
    SKIP_WITHOUT_TOOL("zip");
    TempDir dir;
    const auto files = MakeTree(dir / "src");
    const std::string password = "s3cret pass";
    for (const char* level : {"-0", "-9"}) {
        SCOPED_TRACE(level);
        const fs::path archive = dir / (std::string("e") + level + ".zip");
        ASSERT_EQ(testsupport::Run("cd " + Q(dir / "src") + " && zip -q -r " + level + " -P " + ShellQuote(password) +
                      " " + Q(archive) + " ."),
            0);
        ExpectArchiveHolds(archive.string(), files, &password);
    }
}

// Traditional encryption checks one byte, so about one wrong password in 256
// passes it; the data or its CRC must then still refuse it as a bad password
// (never "corrupt", never wrong bytes).
TEST(ZipReaderPeers, WrongPasswordsAreRefusedEvenPastTheCheckByte)
{
    SKIP_WITHOUT_TOOL("zip");
    TempDir dir;
    WriteFileBytes(dir / "src/text.txt", MakeData(40000, 31));
    for (const char* level : {"-0", "-6"}) {
        SCOPED_TRACE(level);
        const fs::path archive = dir / (std::string("w") + level + ".zip");
        ASSERT_EQ(testsupport::Run(
                      "cd " + Q(dir / "src") + " && zip -q " + level + " -P right " + Q(archive) + " text.txt"),
            0);
        int pastCheckByte = 0;
        for (int i = 0; i < 3000; ++i) {
            const std::string wrong = "wrong" + std::to_string(i);
            ReaderHandle r(archive.string(), &wrong);
            ASSERT_NE(r.handle, nullptr);
            const Extracted x = ExtractAll(r.handle, 0);
            ASSERT_EQ(x.result, ZIPRESULT_BAD_PASSWORD) << wrong;
            if (x.calls > 1 || x.results.size() > 1)
                ++pastCheckByte;
        }
        // A stored entry shows the passes: chunks flow until the CRC refuses them.
        if (std::string(level) == "-0") {
            EXPECT_GT(pastCheckByte, 0);
        }
    }
}

// An entry flagged for strong encryption is not the traditional cipher, so no
// password can open it: it is unsupported, whatever password is given.
TEST(ZipReaderPeers, StrongEncryptionIsUnsupportedNotAPasswordQuestion)
{
    SKIP_WITHOUT_TOOL("zip");
    TempDir dir;
    WriteFileBytes(dir / "src/text.txt", MakeData(40000, 32));
    const fs::path archive = dir / "strong.zip";
    ASSERT_EQ(testsupport::Run("cd " + Q(dir / "src") + " && zip -q -P right " + Q(archive) + " text.txt"), 0);
    // Bit 6 of the flags, in the local header (offset 6) and the directory record (offset 8).
    std::string bytes = ReadFileBytes(archive);
    const auto setStrongFlag = [&](const std::string& signature, std::size_t flagsOffset) {
        const std::size_t at = bytes.find(signature);
        ASSERT_NE(at, std::string::npos);
        bytes[at + flagsOffset] = static_cast<char>(bytes[at + flagsOffset] | 0x40);
    };
    setStrongFlag(std::string("PK\x03\x04", 4), 6);
    setStrongFlag(std::string("PK\x01\x02", 4), 8);
    WriteFileBytes(archive, bytes);
    const std::string right = "right";
    const std::string wrong = "wrong";
    for (const std::string* password : {&right, &wrong, static_cast<const std::string*>(nullptr)}) {
        SCOPED_TRACE(password ? *password : "no password");
        ReaderHandle r(archive.string(), password);
        ASSERT_NE(r.handle, nullptr);
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, 0, &info), ZIPRESULT_OK);
        const Extracted x = ExtractAll(r.handle, 0);
        EXPECT_EQ(x.result, ZIPRESULT_CODEC_FAILED);
        EXPECT_TRUE(x.data.empty());
    }
}

TEST(ZipReaderPeers, SevenZip)
{
    SKIP_WITHOUT_TOOL("7z");
    TempDir dir;
    const auto files = MakeTree(dir / "src");
    for (const char* level : {"-mx0", "-mx5", "-mx9"}) {
        SCOPED_TRACE(level);
        const fs::path archive = dir / (std::string("s") + level + ".zip");
        ASSERT_EQ(testsupport::Run(
                      "cd " + Q(dir / "src") + " && 7z a -tzip " + level + " " + Q(archive) + " . >/dev/null"),
            0);
        ExpectArchiveHolds(archive.string(), files);
    }
}

TEST(ZipReaderPeers, PythonZipfileStoredDeflatedAndStreamed)
{
    SKIP_WITHOUT_TOOL("python3");
    TempDir dir;
    const auto files = MakeTree(dir / "src");
    const std::string script = R"(
import os, sys, zipfile
src, out, mode = sys.argv[1], sys.argv[2], sys.argv[3]
method = zipfile.ZIP_STORED if mode == 'stored' else zipfile.ZIP_DEFLATED
with zipfile.ZipFile(out, 'w', method) as z:
    for base, dirs, names in os.walk(src):
        for n in sorted(names):
            p = os.path.join(base, n)
            arc = os.path.relpath(p, src)
            if mode == 'streamed':
                # Written through a stream: sizes and CRC come in a data descriptor.
                with open(p, 'rb') as f, z.open(arc, 'w') as w:
                    w.write(f.read())
            else:
                z.write(p, arc)
)";
    WriteFileBytes(dir / "make.py", script);
    for (const char* mode : {"stored", "deflated", "streamed"}) {
        SCOPED_TRACE(mode);
        const fs::path archive = dir / (std::string(mode) + ".zip");
        ASSERT_EQ(testsupport::Run(
                      "python3 " + Q(dir / "make.py") + " " + Q(dir / "src") + " " + Q(archive) + " " + mode),
            0);
        ExpectArchiveHolds(archive.string(), files);
    }
}

// Every method and encryption other archivers write that the reader undoes.
// Beside the usual tree, a file whose matches reach past 32 KiB and run past
// 258 bytes, the two things Deflate64 adds to deflate.
TEST(ZipReaderPeers, OtherMethodsAndAesRoundTrip)
{
    TempDir dir;
    auto files = MakeTree(dir / "src");
    std::string far;
    const std::string block = MakeData(40000, 15, false);
    for (std::size_t i = 0; i < 4; ++i)
        far += block + std::string(70000 + i, static_cast<char>('a' + i));
    files["far.bin"] = far;
    WriteFileBytes(dir / "src/far.bin", far);
    const std::string python = R"(
import os, sys, zipfile
src, out, method = sys.argv[1], sys.argv[2], getattr(zipfile, sys.argv[3])
with zipfile.ZipFile(out, 'w', method) as z:
    for base, dirs, names in os.walk(src):
        for n in sorted(names):
            p = os.path.join(base, n)
            z.write(p, os.path.relpath(p, src))
)";
    WriteFileBytes(dir / "make.py", python);
    const std::string password = "Stave AES pw!";
    struct Row {
        const char* label;
        const char* tool;
        std::string options;  // for 7zz: its switches; for python3: the zipfile method
        bool encrypted;
    };
    const Row rows[] = {
        {"7-Zip Deflate64", "7zz", "-mm=Deflate64", false},
        {"7-Zip bzip2", "7zz", "-mm=BZip2", false},
        {"7-Zip LZMA", "7zz", "-mm=LZMA", false},
        {"7-Zip xz", "7zz", "-mm=XZ", false},
        {"7-Zip PPMd", "7zz", "-mm=PPMd", false},
        {"7-Zip AES-128", "7zz", "-mem=AES128", true},
        {"7-Zip AES-192", "7zz", "-mem=AES192", true},
        {"7-Zip AES-256", "7zz", "-mem=AES256", true},
        {"7-Zip AES-256 over stored data", "7zz", "-mem=AES256 -mm=Copy", true},
        {"7-Zip AES-128 over Deflate64", "7zz", "-mem=AES128 -mm=Deflate64", true},
        {"7-Zip AES-256 over LZMA", "7zz", "-mem=AES256 -mm=LZMA", true},
        {"7-Zip AES-256 over PPMd", "7zz", "-mem=AES256 -mm=PPMd", true},
        {"Python bzip2", "python3", "ZIP_BZIP2", false},
        {"Python LZMA", "python3", "ZIP_LZMA", false},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        if (!HaveTool(row.tool)) {
            ADD_FAILURE() << row.tool << " is not installed; scripts/install-deps.sh installs it";
            continue;
        }
        const fs::path archive = dir / ("m" + std::to_string(index++) + ".zip");
        const std::string command = std::string(row.tool) == "7zz"
            ? "cd " + Q(dir / "src") + " && 7zz a -tzip " + row.options +
                (row.encrypted ? " -p" + ShellQuote(password) : std::string()) + " " + Q(archive) + " . >/dev/null"
            : "python3 " + Q(dir / "make.py") + " " + Q(dir / "src") + " " + Q(archive) + " " + row.options;
        ASSERT_EQ(testsupport::Run(command), 0) << command;
        ExpectArchiveHolds(archive.string(), files, row.encrypted ? &password : nullptr);
    }
}

TEST(ZipReaderPeers, CodePage437MatchesPython)
{
    SKIP_WITHOUT_TOOL("python3");
    std::string expected;
    ASSERT_EQ(testsupport::Run("python3 -c \"import sys; sys.stdout.buffer.write(bytes(range(128, "
                               "256)).decode('cp437').encode())\"",
                  &expected),
        0);
    std::string high;
    for (int b = 128; b < 256; ++b)
        high += static_cast<char>(b);
    textcodes::OemDecoder cp437("CP437");
    EXPECT_EQ(zipdetail::DecodeEntryName(high, nullptr, 0, cp437), expected);
}

// Info-ZIP keeps a Linux name's bytes as they are, without flag or Unicode
// block: names made in CP866 and CP932 read right under their languages.
TEST(ZipReaderPeers, CodePageNamesUnderTheirLanguages)
{
    SKIP_WITHOUT_TOOL("zip");
    TempDir dir;
    const std::string russian = "\x8f\xe0\xa8\xa2\xa5\xe2.txt";  // "Привет.txt" in CP866
    const std::string japanese = "\x95\x5c.txt";  // "表.txt" in CP932
    WriteFileBytes(dir / "src" / russian, "ru");
    WriteFileBytes(dir / "src" / japanese, "ja");
    struct Row {
        const char* locale;
        std::string raw, expected;
    };
    for (const Row& row : {Row{"ru_RU.UTF-8", russian, "Привет.txt"}, Row{"ja_JP.UTF-8", japanese, "表.txt"}}) {
        SCOPED_TRACE(row.locale);
        const fs::path archive = dir / (std::string(row.locale) + ".zip");
        ASSERT_EQ(testsupport::Run(
                      "cd " + Q(dir / "src") + " && LC_ALL=C zip -q " + Q(archive) + " " + ShellQuote(row.raw)),
            0);
        const testsupport::PinnedLocale locale(row.locale);
        ReaderHandle r(archive.string());
        ASSERT_NE(r.handle, nullptr);
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, 0, &info), ZIPRESULT_OK);
        EXPECT_EQ(info.name, row.expected);
        EXPECT_EQ(ExtractAll(r.handle, 0).result, ZIPRESULT_OK);
    }
}
