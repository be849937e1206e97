// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged and hostile archives, as one table: each ends with its code, never
// a crash or a hang, and leaves no file with wrong content.
#include <gtest/gtest.h>

#include <functional>

#include "EngineTestUtil.h"
#include "Rar5TestWriter.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Writer = Rar5TestWriter;

// The content of a.txt and b.txt throughout the table. The test compares extracted files with
// these same strings, so a row that changes the content of either file needs an expected failure
// code for it.
const std::string kA = MakeData(3000, 1);
const std::string kB = MakeData(500, 2);

// The undamaged base that many rows then cut or alter. Its layout is the signature, main header,
// a.txt, b.txt and whatever Build puts at the end.
std::string TwoFiles()
{
    return Writer().AddFile("a.txt", kA).AddFile("b.txt", kB).Build();
}

// The intact b.txt after the entry under test shows that damage stays inside one entry: such rows
// expect an error first, then 0 and a normal end.
std::string WithEntry(Writer::Entry e)
{
    return Writer().Add(std::move(e)).AddFile("b.txt", kB).Build();
}

Writer::Entry EntryA()
{
    Writer::Entry e;
    e.name = "a.txt";
    e.data = kA;
    return e;
}

// Offset of the first file header: signature (8) and the main header.
std::size_t FirstFileHeader()
{
    // MainHeader is built with the values for an archive that is not solid. The offset holds only
    // while Build writes that same header for TwoFiles.
    return 8 + Writer::MainHeader(false, 0).size();
}

std::string Fixture(const char* name)
{
    return ReadFileBytes(FixturesDir() / "rar" / name);
}

struct Row {
    const char* description;
    // A function rather than a string, so the bytes are made when the row runs. Rows that read a
    // fixture then do no harm when the fixtures are absent.
    std::function<std::string()> bytes;
    // When this is not 0 the test stops after checking it, so entryCodes and endCode are unused;
    // such rows give an empty list and -1.
    int openCode;
    std::vector<int> entryCodes;  // RARProcessFile per header read
    // The code of the header read that ended the walk: RAR_END_ARCHIVE for a proper end, otherwise
    // the error.
    int endCode;
    bool needsFixtures = false;
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {"not an archive", [] { return std::string(5000, 'x'); }, RAR_BAD_ARCHIVE, {}, -1},
        {"empty file", [] { return std::string(); }, RAR_BAD_ARCHIVE, {}, -1},
        {"signature only", [] { return Writer::Signature(); }, RAR_BAD_DATA, {}, -1},
        {"main header CRC broken",
            [] {
                std::string s = TwoFiles();
                // Byte 8 is the first after the signature, where the main header's stored CRC
                // begins. One flipped bit makes it disagree with the header, and the archive can't
                // be opened.
                s[8] ^= 1;
                return s;
            },
            RAR_BAD_DATA, {}, -1},
        {"file header CRC broken",
            [] {
                std::string s = TwoFiles();
                // Eight bytes in is past the 4-byte CRC, among the fields it covers. The main
                // header is intact, so opening works and the first header read fails.
                s[FirstFileHeader() + 8] ^= 1;
                return s;
            },
            0, {}, RAR_BAD_DATA},
        {"cut inside the second entry's data",
            [] {
                std::string s = TwoFiles();
                // The missing 200 bytes take the end block and part of b.txt's 500 bytes. So a.txt
                // succeeds, b.txt fails, and the next header read finds no proper end.
                return s.substr(0, s.size() - 200);
            },
            0, {0, RAR_BAD_DATA}, RAR_BAD_DATA},
        {"cut inside a header",
            [] {
                std::string s = TwoFiles();
                return s.substr(0, FirstFileHeader() + 10);
            },
            0, {}, RAR_BAD_DATA},
        {"header size above 2 MiB",
            [] {
                std::string body = Writer::Vint(2) + Writer::Vint(0);
                // The size field claims 3145728 bytes, above the limit of 2097152, though just two
                // more bytes follow. The CRC is computed over what is there, so it is not the
                // plain cause of the refusal.
                std::string sized = Writer::Vint(3 * 1024 * 1024) + body;
                return Writer::Signature() + Writer::MainHeader(false, 0) + Writer::U32(Crc32Of(sized)) + sized;
            },
            0, {}, RAR_BAD_DATA},
        {"data size beyond any file",
            [] {
                // A well-formed file header for a 5-byte file named x, whose data area claims 2^63
                // bytes. That is one more than a signed 64-bit offset can hold, so adding it to a
                // file position would overflow.
                return Writer::Signature() + Writer::MainHeader(false, 0) +
                    Writer::Header(2, 0x2,
                        Writer::Vint(0) + Writer::Vint(5) + Writer::Vint(0644) + Writer::Vint(0) + Writer::Vint(1) +
                            Writer::Vint(1) + "x",
                        std::uint64_t{1} << 63);
            },
            0, {}, RAR_BAD_DATA},
        {"unknown block type skipped by its size",
            [] {
                // Type 77 is no RAR 5 block type. Flag 0x2 says that data follows, and the reader
                // must pass both the header and its 6 bytes to land on a.txt.
                const std::string junk = Writer::Header(77, 0x2, "fields", 6) + "abcdef";
                const std::string s = TwoFiles();
                return s.substr(0, FirstFileHeader()) + junk + s.substr(FirstFileHeader());
            },
            0, {0, 0}, RAR_END_ARCHIVE},
        {"declared size larger than the stored data",
            [] {
                Writer::Entry e = EntryA();
                // 3100 bytes are declared and 3000 stored, so the data runs out early.
                e.declaredSize = kA.size() + 100;
                return WithEntry(e);
            },
            0, {RAR_BAD_DATA, 0}, RAR_END_ARCHIVE},
        {"declared size smaller than the stored data",
            [] {
                Writer::Entry e = EntryA();
                // The opposite case: 10 bytes are declared and 3000 stored. The surplus must fail
                // the entry, and b.txt must still be found after all 3000.
                e.declaredSize = 10;
                return WithEntry(e);
            },
            0, {RAR_BAD_DATA, 0}, RAR_END_ARCHIVE},
        {"data CRC mismatch",
            [] {
                Writer::Entry e = EntryA();
                e.badCrc = true;
                return WithEntry(e);
            },
            0, {RAR_BAD_DATA, 0}, RAR_END_ARCHIVE},
        {"unknown compression method",
            [] {
                Writer::Entry e = EntryA();
                // The method sits in bits 7 to 9 of the compression field. RAR 5 defines 0 to 5,
                // so 7 is unknown.
                e.compression = 7 << 7;
                return WithEntry(e);
            },
            0, {RAR_UNKNOWN_FORMAT, 0}, RAR_END_ARCHIVE},
        {"unknown algorithm version",
            [] {
                Writer::Entry e = EntryA();
                // The low six bits hold the algorithm version, here 9. Method 1 is set as well, so
                // the entry counts as compressed and not merely stored.
                e.compression = 9 | (1 << 7);
                return WithEntry(e);
            },
            0, {RAR_UNKNOWN_FORMAT, 0}, RAR_END_ARCHIVE},
        {"compressed entry whose data is noise, with a 4 GiB dictionary",
            [] {
                Writer::Entry e = EntryA();
                // Method 1 with 15 in the dictionary bits: 128 KiB doubled 15 times is 4 GiB. The
                // data is still the raw bytes of kA, which no compressor made, so decoding must
                // end in an error.
                e.compression = (1 << 7) | (15 << 10);
                return WithEntry(e);
            },
            0, {RAR_BAD_DATA, 0}, RAR_END_ARCHIVE},
        {"link target of 100 KiB",
            [] {
                Writer::Entry e;
                e.name = "l";
                e.attributes = 0120777;
                e.redirection = Writer::kUnixSymlink;
                // At 102400 bytes the target is far beyond the 4096 that Linux allows for a path,
                // so the link can't be made. The failure is one of creation, not of bad data.
                e.target = std::string(100 * 1024, 'a');
                return WithEntry(e);
            },
            0, {RAR_ECREATE, 0}, RAR_END_ARCHIVE},
        {"self-extractor stub of 600 KiB", [] { return std::string(600 * 1024, 'M') + TwoFiles(); }, 0, {0, 0},
            RAR_END_ARCHIVE},
        {"archive beyond the first MiB", [] { return std::string(1100 * 1024, 'M') + TwoFiles(); }, RAR_BAD_ARCHIVE, {},
            -1},
        {"false signature in the stub", [] { return std::string("Rar!\x1a\x07\x01\x00junk", 12) + TwoFiles(); }, 0,
            {0, 0}, RAR_END_ARCHIVE},
        {"RAR 4 file header CRC broken",
            [] {
                std::string s = Fixture("rar4-stored.rar");
                // The file header starts at 0x14, after the 7-byte signature and a 13-byte main
                // header. This byte lies 12 further on, inside the fields its CRC covers.
                s[0x20] ^= 1;
                return s;
            },
            0, {}, RAR_BAD_DATA, true},
        {"RAR 4 main header CRC broken",
            [] {
                std::string s = Fixture("rar4-stored.rar");
                // Inside the main header, which starts at byte 7 with its 2-byte CRC, so the
                // flipped bit is in what the CRC covers.
                s[0x0B] ^= 1;
                return s;
            },
            RAR_BAD_DATA, {}, -1, true},
        {"RAR 4 data CRC broken",
            [] {
                std::string s = Fixture("rar4-stored.rar");
                // This byte is among the 20 stored bytes of test.txt. Its header stays valid, so
                // the first entry alone fails and the other four succeed.
                s[0x46] ^= 1;
                return s;
            },
            0, {RAR_BAD_DATA, 0, 0, 0, 0}, RAR_END_ARCHIVE, true},
        {"RAR 4 header size below the minimum",
            [] {
                std::string s = Fixture("rar4-stored.rar");
                // These two bytes are the header's size, low byte first, now 3. A RAR 4 block
                // header takes at least 7 bytes for its CRC, type, flags and size, so a smaller
                // value can't be right.
                s[0x19] = 3;
                s[0x1A] = 0;
                return s;
            },
            0, {}, RAR_BAD_DATA, true},
    };
    return rows;
}

TEST(EngineDamaged, EachCaseEndsWithItsCode)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.description);
        // Rows that need fixtures are passed over one by one, so the generated rows run without
        // them.
        if (row.needsFixtures && !HaveFixtures())
            continue;
        // A new folder for each row, so a file found in it can't come from an earlier case.
        TempDir dir;
        const fs::path archive = dir / "damaged.rar";
        WriteFileBytes(archive, row.bytes());
        const fs::path dest = dir / "out";
        const enginetest::EngineRun run = enginetest::ExtractWithEngine(archive, dest);
        EXPECT_EQ(run.openCode, row.openCode);
        if (row.openCode != 0)
            continue;
        std::vector<int> codes;
        for (const auto& e : run.entries)
            codes.push_back(e.code);
        // Comparing whole lists checks the number of entries too: an extra or a lost entry fails
        // like a wrong code.
        EXPECT_EQ(codes, row.entryCodes);
        EXPECT_EQ(run.endCode, row.endCode);
        // Only what succeeded is on disk, with its content.
        for (const auto& e : run.entries) {
            const fs::path p = dest / e.name;
            if (e.code != 0) {
                // symlink_status looks at the link itself. A plain exists follows it and would
                // miss a leftover link whose target is absent.
                EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << e.name << " left behind";
            } else if (e.name == "a.txt") {
                EXPECT_TRUE(ReadFileBytes(p) == kA);
            } else if (e.name == "b.txt") {
                EXPECT_TRUE(ReadFileBytes(p) == kB);
            }
        }
    }
}

// Every prefix of an archive: whatever is written must be right, and the walk must end.
void CheckEveryCut(const std::string& whole, bool cutMustShow, const std::function<void(const fs::path&)>& checkTree)
{
    TempDir dir;
    const fs::path archive = dir / "cut.rar";
    const fs::path dest = dir / "out";
    // Lengths run from 0, an empty file, to one byte short of the whole. The complete archive is
    // left out, since it would rightly pass and break the check for cutMustShow.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        WriteFileBytes(archive, whole.substr(0, length));
        const enginetest::EngineRun run = enginetest::ExtractWithEngine(archive, dest);
        if (cutMustShow) {
            EXPECT_FALSE(run.AllOk()) << "a cut archive never passes as whole";
        }
        checkTree(dest);
        // The archive is overwritten in each round but the output is not, so it is cleared here;
        // otherwise files from a shorter cut could hide what this one wrote.
        fs::remove_all(dest);
    }
}

TEST(EngineDamaged, EveryCutOfARar5ArchiveEndsCleanly)
{
    const std::string a = MakeData(300, 3);
    const std::string b = MakeData(100, 4);
    const std::string whole = Writer().AddFolder("d").AddFile("d/a.txt", a).AddFile("b.txt", b).Build();
    // RAR 5 ends every volume with an end block, so even a cut between blocks shows.
    CheckEveryCut(whole, true, [&](const fs::path& dest) {
        for (const std::string& item : enginetest::ListTreeNoFollow(dest)) {
            // A file may be absent after a cut, but if it is there it must be complete. Anything
            // besides the two files must be the folder, which is listed with a trailing slash.
            if (item == "d/a.txt")
                EXPECT_TRUE(ReadFileBytes(dest / item) == a);
            else if (item == "b.txt")
                EXPECT_TRUE(ReadFileBytes(dest / item) == b);
            else
                EXPECT_EQ(item, "d/");
        }
    });
}

TEST(EngineDamaged, EveryCutOfARar4ArchiveEndsCleanly)
{
    SKIP_WITHOUT_FIXTURES();
    const std::vector<ManifestEntry> manifest = ManifestFor("rar/rar4-stored.rar");
    // RAR 1.5-2.x archives may end without an end block, so a cut between
    // blocks can pass as a shorter archive; what is written must still be right.
    CheckEveryCut(Fixture("rar4-stored.rar"), false, [&](const fs::path& dest) {
        for (const std::string& item : enginetest::ListTreeNoFollow(dest)) {
            if (item.back() == '/')
                continue;
            bool known = false;
            for (const ManifestEntry& e : manifest) {
                if (e.path != item)
                    continue;
                known = true;
                const fs::path p = dest / item;
                // A link's content is the text of its target, and that is what the manifest's CRC
                // covers. Reading through the link would check another file, or fail if the cut
                // left that file out.
                const std::string content = fs::is_symlink(p) ? fs::read_symlink(p).string() : ReadFileBytes(p);
                EXPECT_EQ(Crc32Of(content), e.crc32) << item;
            }
            // A name that the manifest lacks, such as one read from a damaged header, fails here,
            // because the loop above would pass over it silently.
            EXPECT_TRUE(known) << item;
        }
    });
}

}  // namespace
