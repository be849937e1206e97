// SPDX-License-Identifier: GPL-3.0-or-later
// The reader against hand-made archives: the end-record search, entry sizes
// around the chunk size, local-header checks, damaged and oversized data,
// 64-bit markers, times and attributes.
#include "TestSupport.h"
#include "ZipTestHelpers.h"

#include <cstdio>
#include <cstdlib>

#include <ctime>

using namespace testsupport;
using namespace ziptest;

namespace {

// Writes the bytes to a.zip in a folder of its own. dir has to stay declared before path: members
// are initialised in that order, and path is built from dir. The folder object lives as long as
// this one, so a Staged must outlive the reader's use of its path.
struct Staged {
    TempDir dir;
    std::string path;
    explicit Staged(const std::string& bytes) : path((dir / "a.zip").string()) { WriteFileBytes(path, bytes); }
};

// Fills in what nearly every test needs and leaves the other RawEntry fields at their defaults for
// the tests to override. Method 8 is deflate; 0 stores the bytes as they are.
RawEntry Entry(const std::string& name, const std::string& plain, std::uint16_t method = 8)
{
    RawEntry e;
    e.name = name;
    e.plain = plain;
    e.method = method;
    return e;
}

// Index -1 asks about the archive instead of an entry, and the number of entries comes back in
// info.index. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value.
std::int32_t CountOf(ZipHandle* h)
{
    ZipEntryInfo info;
    EXPECT_EQ(ZipReader::GetEntry(h, -1, &info), ZIPRESULT_OK);
    return info.index;
}

// Turns a local calendar time into 100-nanosecond units since 1601. struct tm counts years from
// 1900 and months from 0, and tm_isdst of -1 lets mktime find out whether summer time applies.
// 11644473600 is the number of seconds from 1601 to 1970. The result depends on the time zone of
// the process, as a DOS time does.
std::uint64_t FileTimeOfLocal(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return (static_cast<std::uint64_t>(std::mktime(&tm)) + 11644473600ull) * 10000000ull;
}

// The sum is made while still signed, so times before 1970 work: -1 gives 11644473599 seconds, or
// 116444735990000000 units.
std::uint64_t FileTimeOfUnix(std::int64_t t)
{
    return static_cast<std::uint64_t>(t + 11644473600ll) * 10000000ull;
}

}  // namespace

// The fixed part of the end record is 22 bytes, so its signature may start at most 22 + 65535 =
// 65557 bytes before the end of the file. Comment and trailer count together: 65535 and 1 put it
// one byte out of reach, just as a trailer of 65536 does.
TEST(ZipReaderOpen, EndRecordIsFoundWithinTheReachOfTheLongestComment)
{
    // Bytes after the end record (a comment, or junk) push it away from the end;
    // a comment may be 65535 bytes long.
    struct Row {
        std::size_t comment, trailer;
        bool opens;
    };
    // The smaller rows place the record near round distances from the end. With 65514 it starts
    // exactly 65536 bytes before it. With 1024 - 22 and 4 it starts 1028 bytes before it, so the
    // four signature bytes lie just outside the last 1024 and the rest of the record inside.
    for (const Row& row : {Row{3000, 0, true}, Row{0, 65535, true}, Row{0, 65536, false}, Row{65535, 0, true},
             Row{65535, 1, false}, Row{65514, 0, true}, Row{1020, 10, true}, Row{1024 - 22, 4, true}}) {
        SCOPED_TRACE("comment " + std::to_string(row.comment) + " trailer " + std::to_string(row.trailer));
        RawArchive a;
        a.entries.push_back(Entry("note.txt", "hello, comment"));
        a.comment = std::string(row.comment, 'c');
        a.trailer = std::string(row.trailer, 't');
        Staged s(BuildArchive(a));
        ReaderHandle r(s.path);
        EXPECT_EQ(r.handle != nullptr, row.opens);
        EXPECT_EQ(r.openResult, row.opens ? ZIPRESULT_OK : ZIPRESULT_OPEN_FAILED);
        if (r.handle) {
            EXPECT_EQ(ExtractAll(r.handle, 0).data, "hello, comment");
        }
    }
}

// Every row has to be refused at opening, with a null handle, before any entry is asked for. The
// built records hold, after the signature, two disk numbers, two entry counts, directory size,
// directory offset and comment length: 18 bytes, 22 with the signature.
TEST(ZipReaderOpen, NonArchivesAndFalseSignaturesFail)
{
    TempDir dir;
    const std::string end = Le32(0x06054b50);
    struct Row {
        const char* what;
        std::string bytes;
    };
    // The directory row claims 10 bytes from offset 5, yet the record itself starts at 0, so
    // nothing can lie in front of it. The marker rows hold 0xFFFF or 0xFFFFFFFF, which refer to a
    // 64-bit record, and these files have none.
    const Row rows[] = {
        {"plain text", "just some text that is not an archive\n"},
        {"empty file", ""},
        {"only a signature", end},
        {"signature without room for the record", std::string(100, 'x') + end + "12345"},
        {"record on another disk", end + Le16(1) + Le16(0) + Le16(0) + Le16(0) + Le32(0) + Le32(0) + Le16(0)},
        {"counts disagree", end + Le16(0) + Le16(0) + Le16(1) + Le16(2) + Le32(0) + Le32(0) + Le16(0)},
        {"directory past the record", end + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(10) + Le32(5) + Le16(0)},
        {"64-bit count marker", end + Le16(0) + Le16(0) + Le16(0xFFFF) + Le16(0xFFFF) + Le32(0) + Le32(0) + Le16(0)},
        {"64-bit size marker",
            std::string(64, 'x') + end + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(0xFFFFFFFF) + Le32(0) + Le16(0)},
        {"64-bit offset marker", end + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(0) + Le32(0xFFFFFFFF) + Le16(0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFileBytes(dir / "x.zip", row.bytes);
        ReaderHandle r((dir / "x.zip").string());
        EXPECT_EQ(r.handle, nullptr);
        EXPECT_EQ(r.openResult, ZIPRESULT_OPEN_FAILED);
    }
    for (const std::string& path : {(dir / "missing.zip").string(), dir.path().string()}) {
        ReaderHandle r(path);
        EXPECT_EQ(r.handle, nullptr);
        EXPECT_EQ(r.openResult, ZIPRESULT_OPEN_FAILED);
    }
    // The loop above ended with the folder, so the missing file is opened once more to make its
    // error the latest one before ZipLastErrno is read.
    ReaderHandle missing((dir / "missing.zip").string());
    EXPECT_EQ(ZipLastErrno(), ENOENT);
}

// The 64-bit end record holds the true values: the plain one may carry the
// markers or numbers that disagree, and is then not taken at its word.
TEST(ZipReaderOpen, SixtyFourBitEndRecordOutranksThePlainOne)
{
    struct Row {
        const char* what;
        // A plain function pointer, so the lambdas in the rows must not capture anything; they
        // change the archive only through their argument.
        void (*stage)(RawArchive&);
        bool opens;
    };
    const Row rows[] = {
        {"plain values agree", [](RawArchive&) {}, true},
        {"plain record holds the markers",
            [](RawArchive& a) {
                a.countOverride = 0xFFFF;
                a.directorySizeOverride = a.directoryOffsetOverride = 0xFFFFFFFF;
            },
            true},
        {"plain record disagrees",
            [](RawArchive& a) {
                // Both values are plausible but wrong: the archive has three entries and its
                // directory does not start at byte 3. Only a reader that takes them from the
                // 64-bit record finds all three entries.
                a.countOverride = 1;
                a.directoryOffsetOverride = 3;
            },
            true},
        {"bytes in front of the archive", [](RawArchive& a) { a.prefix = std::string(5000, 'p'); }, true},
        {"record on another disk", [](RawArchive& a) { a.zip64LocatorDisk = 1; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RawArchive a;
        a.zip64End = true;
        // The letter of the name is also the seed of the data, so the contents differ between
        // entries and the last one can be rebuilt below with MakeData(3000, 'c').
        for (const char* n : {"a.txt", "b.txt", "c.txt"})
            a.entries.push_back(Entry(n, MakeData(3000, static_cast<unsigned>(n[0]))));
        // The stage has to run before BuildArchive, which turns the settings into bytes.
        row.stage(a);
        Staged s(BuildArchive(a));
        ReaderHandle r(s.path);
        ASSERT_EQ(r.handle != nullptr, row.opens);
        if (!r.handle)
            continue;
        EXPECT_EQ(CountOf(r.handle), 3);
        // Reading the last entry needs the right directory start and the right data offset, which
        // the count alone would not show.
        EXPECT_EQ(ExtractAll(r.handle, 2).data, MakeData(3000, 'c'));
    }
}

// The Unicode Path block names the entry only while its CRC matches the name
// field; otherwise the name field is read as UTF-8 or, failing that, CP437 here.
TEST(ZipReaderEntries, UnicodePathBlockNamesTheEntryWhenItsCrcMatches)
{
    // The literal is split because a hex escape takes as many hex digits as follow: the "e" of
    // "e.txt" would otherwise become part of \xe1.
    const std::string cp437 = "Gr\x81\xe1"
                              "e.txt";  // "Grüße.txt"
    // Builds the block from a version byte of 1, the CRC of a name field and the UTF-8 path.
    // Giving it another name than the entry's makes a block whose CRC no longer matches, as if the
    // entry had been renamed without updating it.
    const auto block = [](const std::string& nameField, const std::string& utf8) {
        return ExtraBlock(0x7075, std::string(1, '\x01') + Le32(Crc(nameField)) + utf8);
    };
    struct Row {
        const char* what;
        std::string name, extra, expected;
    };
    const Row rows[] = {
        {"matching block", cp437, block(cp437, "Grüße-unicode.txt"), "Grüße-unicode.txt"},
        {"block for another name", cp437, block("other", "Grüße-unicode.txt"), "Grüße.txt"},
        {"no block", cp437, "", "Grüße.txt"},
        {"UTF-8 name field", "Grüße.txt", "", "Grüße.txt"},
        {"block after another block", cp437, ExtraBlock(0x5455, std::string(5, '\0')) + block(cp437, "ünï.txt"),
            "ünï.txt"},
        {"block path is sanitised", cp437, block(cp437, "../../up.txt"), "up.txt"},
    };
    // Fixes the language for the whole loop: the code page for names that are not UTF-8 follows
    // the locale, and 0x81 and 0xE1 are "ü" and "ß" in CP437 but not in every other page.
    const testsupport::PinnedLocale locale("C");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RawArchive a;
        a.entries.push_back(Entry(row.name, "data"));
        // The block goes into the central record only, so the name has to come from there.
        a.entries[0].centralExtra = row.extra;
        Staged s(BuildArchive(a));
        ReaderHandle r(s.path);
        ASSERT_NE(r.handle, nullptr);
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, 0, &info), ZIPRESULT_OK);
        EXPECT_EQ(info.name, row.expected);
    }
}

// The comment holds the four signature bytes followed by only 5 more, while a record needs 18
// after its signature. The search must therefore reject this match and go on to the real record,
// rather than give up at the first signature it meets.
TEST(ZipReaderOpen, FalseSignatureInTheCommentDoesNotHideTheRealRecord)
{
    RawArchive a;
    a.entries.push_back(Entry("x.txt", "xyz"));
    a.comment = "see " + Le32(0x06054b50) + " here";
    Staged s(BuildArchive(a));
    ReaderHandle r(s.path);
    ASSERT_NE(r.handle, nullptr);
    EXPECT_EQ(ExtractAll(r.handle, 0).data, "xyz");
}

// Covers an archive without entries, the archive-level index -1 and indexes out of range. With no
// entries even index 0 is a bad argument, while -1 still succeeds and reports a count of 0.
TEST(ZipReaderOpen, EmptyArchiveAndIndexBounds)
{
    Staged empty(BuildArchive(RawArchive{}));
    ReaderHandle e(empty.path);
    ASSERT_NE(e.handle, nullptr);
    EXPECT_EQ(CountOf(e.handle), 0);
    ZipEntryInfo info;
    EXPECT_EQ(ZipReader::GetEntry(e.handle, 0, &info), ZIPRESULT_BAD_ARGUMENT);

    RawArchive a;
    for (const char* n : {"a", "b", "c"})
        a.entries.push_back(Entry(n, std::string(100, n[0])));
    Staged three(BuildArchive(a));
    ReaderHandle r(three.path);
    ASSERT_NE(r.handle, nullptr);
    ASSERT_EQ(ZipReader::GetEntry(r.handle, 1, &info), ZIPRESULT_OK);  // something cached first
    // info already holds the values of entry 1, and now a name as well, so the checks below show
    // that index -1 clears every field it does not set. OR-ing the fields gives 0 only if each of
    // them is 0.
    info.name = "stale";
    ASSERT_EQ(ZipReader::GetEntry(r.handle, -1, &info), ZIPRESULT_OK);
    EXPECT_EQ(info.index, 3);
    EXPECT_EQ(info.name, "");
    EXPECT_EQ(info.attributes | info.uncompressedSize | info.compressedSize, 0u);
    EXPECT_EQ(info.writeTime | info.accessTime | info.creationTime, 0u);
    std::vector<std::uint8_t> buffer(ZIP_CHUNK_SIZE);
    for (std::int32_t bad : {-2, 3, 1000}) {
        EXPECT_EQ(ZipReader::GetEntry(r.handle, bad, &info), ZIPRESULT_BAD_ARGUMENT) << bad;
        EXPECT_EQ(LastReaderResult, ZIPRESULT_BAD_ARGUMENT);
    }
    // -1 has its special meaning in GetEntry alone; Extract and GetDirectoryEntry refuse it like
    // any other index out of range.
    for (std::int32_t bad : {-1, 3}) {
        EXPECT_EQ(ZipReader::Extract(r.handle, bad, buffer.data()), ZIPRESULT_BAD_ARGUMENT) << bad;
        EXPECT_EQ(ZipReader::GetDirectoryEntry(r.handle, bad, &info), ZIPRESULT_BAD_ARGUMENT) << bad;
    }
    // Entries in any order: the cursor goes back to the start when it must.
    for (std::int32_t i : {2, 0, 1, 2, 0})
        EXPECT_EQ(ExtractAll(r.handle, i).data, std::string(100, "abc"[i])) << i;
}

// Reads a deflated and a stored entry behind more than 5000 foreign bytes. The first one fills
// three chunks of 16384 bytes (40000 = 2 * 16384 + 7232), so reading must also go on correctly
// past the first chunk.
TEST(ZipReaderOpen, DataInFrontOfTheArchiveIsSkipped)
{
    RawArchive a;
    a.prefix = "#!/bin/sh\necho a self-extractor stub\nexit 0\n" + std::string(5000, '\x7f');
    a.entries.push_back(Entry("one.txt", MakeData(40000, 1)));
    a.entries.push_back(Entry("two.bin", MakeData(300, 2, false), 0));
    Staged s(BuildArchive(a));
    ReaderHandle r(s.path);
    ASSERT_NE(r.handle, nullptr);
    EXPECT_EQ(ExtractAll(r.handle, 0).data, MakeData(40000, 1));
    EXPECT_EQ(ExtractAll(r.handle, 1).data, MakeData(300, 2, false));
}

// The first handle keeps its file open while a rename gives the path to another archive. OpenAgain
// must lead to the same open file, which the count shows: 2 entries in the first archive, 1 in the
// other. Afterwards the two handles take turns, which fails if they share a read position or a
// current entry.
TEST(ZipReaderOpen, OpenAgainReadsTheOpenFileNotWhatItsNameNowLeadsTo)
{
    RawArchive a;
    a.entries.push_back(Entry("one.txt", MakeData(40000, 1)));
    a.entries.push_back(Entry("two.txt", MakeData(300, 2)));
    Staged s(BuildArchive(a));
    ReaderHandle first(s.path);
    ASSERT_NE(first.handle, nullptr);

    // Another archive takes the name after the first open.
    RawArchive other;
    other.entries.push_back(Entry("swapped.txt", "not the archive the job opened"));
    const std::string swapped = (s.dir / "other.zip").string();
    WriteFileBytes(swapped, BuildArchive(other));
    // Both names are in the same folder, so rename replaces the target in one step, and the old
    // file lives on through the handle that has it open.
    ASSERT_EQ(std::rename(swapped.c_str(), s.path.c_str()), 0);

    ZipHandlePtr again;
    ASSERT_EQ(ZipReader::OpenAgain(first.handle, nullptr, again), ZIPRESULT_OK);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CountOf(again.get()), 2);
    // The two read independently, interleaved.
    ZipEntryInfo info;
    // Gives the first handle a current entry, so that the reads through the second one have
    // something to disturb.
    ASSERT_EQ(ZipReader::GetEntry(first.handle, 0, &info), ZIPRESULT_OK);
    EXPECT_EQ(ExtractAll(again.get(), 1).data, MakeData(300, 2));
    EXPECT_EQ(ExtractAll(first.handle, 0).data, MakeData(40000, 1));
    EXPECT_EQ(ExtractAll(again.get(), 0).data, MakeData(40000, 1));
    // Closing the second handle must not close the file under the first, which still has an entry
    // to read.
    again.reset();
    EXPECT_EQ(ExtractAll(first.handle, 1).data, MakeData(300, 2));

    EXPECT_EQ(ZipReader::OpenAgain(nullptr, nullptr, again), ZIPRESULT_BAD_ARGUMENT);
    EXPECT_EQ(again, nullptr);
}

// Extract returns MORE while data remains and OK with the last chunk, even a full one. 16385 bytes
// give MORE for 16384, OK for the last byte, then OK again for an empty closing call. An empty
// entry needs just one call, and it returns OK.
TEST(ZipReaderExtract, ChunkResultsAroundTheChunkSize)
{
    struct Row {
        std::size_t size;
        std::vector<ZipResult> results;  // of consecutive Extract calls
    };
    const Row rows[] = {
        {0, {ZIPRESULT_OK}},
        {1, {ZIPRESULT_OK, ZIPRESULT_OK}},
        {16383, {ZIPRESULT_OK, ZIPRESULT_OK}},
        {16384, {ZIPRESULT_OK, ZIPRESULT_OK}},
        {16385, {ZIPRESULT_MORE, ZIPRESULT_OK, ZIPRESULT_OK}},
        {3 * 16384, {ZIPRESULT_MORE, ZIPRESULT_MORE, ZIPRESULT_OK, ZIPRESULT_OK}},
    };
    for (std::uint16_t method : std::initializer_list<std::uint16_t>{0, 8}) {
        for (const Row& row : rows) {
            SCOPED_TRACE("method " + std::to_string(method) + ", " + std::to_string(row.size) + " bytes");
            const std::string plain = MakeData(row.size, static_cast<std::uint32_t>(row.size));
            RawArchive a;
            a.entries.push_back(Entry("e", plain, method));
            Staged s(BuildArchive(a));
            ReaderHandle r(s.path);
            ASSERT_NE(r.handle, nullptr);
            std::vector<std::uint8_t> buffer(ZIP_CHUNK_SIZE);
            std::string got;
            for (std::size_t call = 0; call < row.results.size(); ++call) {
                const ZipResult res = ZipReader::Extract(r.handle, 0, buffer.data());
                EXPECT_EQ(res, row.results[call]) << "call " << call;
                // Extract reports no byte count, so it is worked out from the declared size: for
                // 16385 bytes the calls yield 16384, 1 and 0. Appending 0 bytes on the closing
                // call keeps what the buffer still holds out of the result.
                const std::size_t n = std::min(ZIP_CHUNK_SIZE, row.size - got.size());
                got.append(reinterpret_cast<const char*>(buffer.data()), n);
            }
            EXPECT_EQ(got, plain);
            // After the empty closing call, the entry starts over.
            EXPECT_EQ(ExtractAll(r.handle, 0).data, plain);
        }
    }
}

// One chunk of the big entry is read, then GetEntry moves to the other entry. The next extraction
// must deliver all 50000 bytes from the start, not the 33616 that were left.
TEST(ZipReaderExtract, GetEntryInTheMiddleRestartsTheEntry)
{
    const std::string plain = MakeData(50000, 7);
    RawArchive a;
    a.entries.push_back(Entry("big", plain));
    a.entries.push_back(Entry("small", "s"));
    Staged s(BuildArchive(a));
    ReaderHandle r(s.path);
    ASSERT_NE(r.handle, nullptr);
    std::vector<std::uint8_t> buffer(ZIP_CHUNK_SIZE);
    ASSERT_EQ(ZipReader::Extract(r.handle, 0, buffer.data()), ZIPRESULT_MORE);
    ZipEntryInfo info;
    ASSERT_EQ(ZipReader::GetEntry(r.handle, 1, &info), ZIPRESULT_OK);
    EXPECT_EQ(ExtractAll(r.handle, 0).data, plain);
}

// Each row alters one entry and tells what GetEntry and Extract then return. A disagreement in the
// local header is CORRUPT from GetEntry but CODEC_FAILED from Extract; damage in the central
// record is CORRUPT from both. The test further down relies on this difference, so a new row has
// to keep to it.
TEST(ZipReaderEntries, LocalHeaderMustAgreeWithTheDirectory)
{
    struct Row {
        const char* what;
        void (*stage)(RawEntry&);
        ZipResult get, extract;
    };
    const Row rows[] = {
        {"bit 3 with zero CRC and sizes",
            [](RawEntry& e) {
                // Bit 3 says that CRC and sizes follow the data, so zeros in the local header are
                // no disagreement.
                e.localFlags = 0x0008;
                e.localCrc = e.localCompressedSize = e.localUncompressedSize = 0;
            },
            ZIPRESULT_OK, ZIPRESULT_OK},
        {"CRC differs", [](RawEntry& e) { e.localCrc = 1; }, ZIPRESULT_CORRUPT, ZIPRESULT_CODEC_FAILED},
        {"compressed size differs", [](RawEntry& e) { e.localCompressedSize = 1; }, ZIPRESULT_CORRUPT,
            ZIPRESULT_CODEC_FAILED},
        {"size differs", [](RawEntry& e) { e.localUncompressedSize = 1; }, ZIPRESULT_CORRUPT, ZIPRESULT_CODEC_FAILED},
        {"method differs", [](RawEntry& e) { e.localMethod = 0; }, ZIPRESULT_CORRUPT, ZIPRESULT_CODEC_FAILED},
        // The local name only says where the data starts: here inside the name, so the data fails its checks.
        {"name length differs", [](RawEntry& e) { e.localNameLength = 3; }, ZIPRESULT_OK, ZIPRESULT_CODEC_FAILED},
        {"method 97 (WavPack) in both",
            [](RawEntry& e) {
                e.method = 97;
                e.stored = RawDeflate(e.plain);
            },
            ZIPRESULT_CORRUPT, ZIPRESULT_CODEC_FAILED},
        {"method 99 without its AES block",
            [](RawEntry& e) {
                // Method 99 marks AES encryption, and the real method is kept in an extra block.
                // The flag says the entry is encrypted, so the absent block is all that is wrong
                // here.
                e.method = 99;
                e.flags = 1;
            },
            ZIPRESULT_CORRUPT, ZIPRESULT_CODEC_FAILED},
        {"local header elsewhere", [](RawEntry& e) { e.localOffset = 7; }, ZIPRESULT_CORRUPT, ZIPRESULT_CODEC_FAILED},
        {"64-bit size marker", [](RawEntry& e) { e.uncompressedSize = e.localUncompressedSize = 0xFFFFFFFF; },
            ZIPRESULT_CORRUPT, ZIPRESULT_CORRUPT},
        {"64-bit offset marker", [](RawEntry& e) { e.localOffset = 0xFFFFFFFF; }, ZIPRESULT_CORRUPT, ZIPRESULT_CORRUPT},
        {"64-bit offset marker with its extra",
            [](RawEntry& e) {
                // The first entry starts at byte 0 of the file, so the 64-bit offset in the block
                // is 0.
                e.localOffset = 0xFFFFFFFF;
                e.centralExtra = ExtraBlock(0x0001, Le64(0));
            },
            ZIPRESULT_OK, ZIPRESULT_OK},
        {"64-bit sizes in both extras",
            [](RawEntry& e) {
                const std::uint64_t csize = RawDeflate(e.plain).size(), usize = e.plain.size();
                e.compressedSize = e.uncompressedSize = 0xFFFFFFFF;
                e.localCompressedSize = e.localUncompressedSize = 0xFFFFFFFF;
                // The 64-bit block holds values only for fields that carry the marker, in a fixed
                // order: uncompressed size first, then compressed size. Swapping them would make
                // the entry claim the wrong sizes.
                e.centralExtra = ExtraBlock(0x0001, Le64(usize) + Le64(csize));
                e.localExtra = ExtraBlock(0x0001, Le64(usize) + Le64(csize));
            },
            ZIPRESULT_OK, ZIPRESULT_OK},
        {"local 64-bit size differs",
            [](RawEntry& e) {
                const std::uint64_t csize = RawDeflate(e.plain).size(), usize = e.plain.size();
                e.compressedSize = e.uncompressedSize = 0xFFFFFFFF;
                e.localCompressedSize = e.localUncompressedSize = 0xFFFFFFFF;
                e.centralExtra = ExtraBlock(0x0001, Le64(usize) + Le64(csize));
                // Both headers carry markers and look alike; only the 64-bit value in the local
                // block is one too high, so the comparison has to use the resolved sizes.
                e.localExtra = ExtraBlock(0x0001, Le64(usize + 1) + Le64(csize));
            },
            ZIPRESULT_CORRUPT, ZIPRESULT_CODEC_FAILED},
        {"64-bit extra too short for its markers",
            [](RawEntry& e) {
                e.compressedSize = e.uncompressedSize = 0xFFFFFFFF;
                // Two fields carry the marker, which calls for 16 bytes, but the block holds 8.
                e.centralExtra = ExtraBlock(0x0001, Le64(e.plain.size()));
            },
            ZIPRESULT_CORRUPT, ZIPRESULT_CORRUPT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RawArchive a;
        a.entries.push_back(Entry("first.txt", MakeData(20000, 3)));
        a.entries.push_back(Entry("second.txt", MakeData(999, 4)));
        // Only the first entry is altered; the second stays good, to show that an error does not
        // spread.
        row.stage(a.entries[0]);
        Staged s(BuildArchive(a));
        ReaderHandle r(s.path);
        ASSERT_NE(r.handle, nullptr);
        // The directory alone reads no local header: only the rows that damage
        // the central record itself (those Extract calls corrupt) refuse it.
        ZipEntryInfo central;
        const ZipResult directory = ZipReader::GetDirectoryEntry(r.handle, 0, &central);
        // The expected result is derived from the extract column: CORRUPT there means that the
        // central record itself is unusable. The row with a wrong local CRC, for one, still gives
        // OK here.
        EXPECT_EQ(directory, row.extract == ZIPRESULT_CORRUPT ? ZIPRESULT_CORRUPT : ZIPRESULT_OK);
        ZipEntryInfo info;
        EXPECT_EQ(ZipReader::GetEntry(r.handle, 0, &info), row.get);
        if (directory == ZIPRESULT_OK && row.get == ZIPRESULT_OK) {
            EXPECT_EQ(central.name, info.name);
            EXPECT_EQ(central.uncompressedSize, info.uncompressedSize);
            EXPECT_EQ(central.compressedSize, info.compressedSize);
        }
        const Extracted x = ExtractAll(r.handle, 0);
        EXPECT_EQ(x.result, row.extract);
        if (x.result == ZIPRESULT_OK) {
            EXPECT_EQ(x.data, MakeData(20000, 3));
        }
        // The neighbour is untouched by the bad entry.
        EXPECT_EQ(ExtractAll(r.handle, 1).data, MakeData(999, 4));
    }
}

// Central records vary in length, so each one is found from the lengths in the one before it. With
// the signature of record 1 damaged, record 2 cannot be reached either and is reported corrupt
// though its own bytes are good. Entry 0 lies in front of the damage and must stay readable, even
// after the failed attempts.
TEST(ZipReaderEntries, UnreadableCentralRecordStopsTheWalkThere)
{
    RawArchive a;
    for (const char* n : {"a", "b", "c"})
        a.entries.push_back(Entry(n, std::string(10, n[0])));
    a.entries[1].badCentralSignature = true;
    Staged s(BuildArchive(a));
    ReaderHandle r(s.path);
    ASSERT_NE(r.handle, nullptr);
    ZipEntryInfo info;
    EXPECT_EQ(ZipReader::GetEntry(r.handle, 0, &info), ZIPRESULT_OK);
    for (std::int32_t i : {1, 2}) {
        EXPECT_EQ(ZipReader::GetEntry(r.handle, i, &info), ZIPRESULT_CORRUPT) << i;
        EXPECT_EQ(ExtractAll(r.handle, i).result, ZIPRESULT_CORRUPT) << i;
    }
    EXPECT_EQ(ExtractAll(r.handle, 0).data, std::string(10, 'a'));
}

TEST(ZipReaderEntries, LocalExtraFieldPastTheEndIsAReadFailure)
{
    RawArchive a;
    a.entries.push_back(Entry("a", ""));
    std::string bytes = BuildArchive(a);
    // The patch is made in the finished bytes. The file begins with the local header of its only
    // entry, whose fixed part is 30 bytes, and the last two of them (28 and 29) are the length of
    // the extra field. The expected result is a failed read, not corrupt data.
    bytes[28] = '\xff';  // local extra length 0xFFFF, reaching past the end of the file
    bytes[29] = '\xff';
    Staged s(bytes);
    ReaderHandle r(s.path);
    ASSERT_NE(r.handle, nullptr);
    ZipEntryInfo info;
    EXPECT_EQ(ZipReader::GetEntry(r.handle, 0, &info), ZIPRESULT_READ_FAILED);
}

// The data itself is wrong here, not the headers. A stream that cannot be decoded or runs out of
// input is CODEC_FAILED; one that decodes but does not match the declared size or CRC is CORRUPT.
// Sizes one above and one below the true 70000 check both sides of the limit.
TEST(ZipReaderData, DamagedAndMisdeclaredDataIsRefused)
{
    const std::string plain = MakeData(70000, 9);
    const std::string deflated = RawDeflate(plain);
    struct Row {
        const char* what;
        RawEntry entry;
        ZipResult result;
    };
    // Applies a change to a fresh entry and returns it, so a row holds a finished entry. Unlike
    // the function pointers in other tables, these lambdas may capture, which they need for plain
    // and deflated.
    auto make = [&](auto stage) {
        RawEntry e = Entry("e", plain);
        stage(e);
        return e;
    };
    const Row rows[] = {
        {"not a deflate stream", make([&](RawEntry& e) { e.stored = std::string(5000, '\xff'); }),
            ZIPRESULT_CODEC_FAILED},
        {"deflate stream cut short", make([&](RawEntry& e) { e.stored = deflated.substr(0, deflated.size() / 2); }),
            ZIPRESULT_CODEC_FAILED},
        {"stream ends before the declared size", make([&](RawEntry& e) { e.uncompressedSize = 70001; }),
            ZIPRESULT_CORRUPT},
        {"inflates to more than declared", make([&](RawEntry& e) { e.uncompressedSize = 69999; }), ZIPRESULT_CORRUPT},
        {"inflates to far more than declared", make([&](RawEntry& e) { e.uncompressedSize = 100; }), ZIPRESULT_CORRUPT},
        {"CRC mismatch", make([&](RawEntry& e) { e.crc = Crc(plain) ^ 1; }), ZIPRESULT_CORRUPT},
        {"stored bytes run out", make([&](RawEntry& e) {
             e.method = 0;
             e.stored = plain.substr(0, 40000);
             e.uncompressedSize = 70000;
         }),
            ZIPRESULT_CODEC_FAILED},
        {"stored data past the end of the file", make([&](RawEntry& e) {
             e.method = 0;
             e.compressedSize = e.uncompressedSize = 1000000;
         }),
            ZIPRESULT_CODEC_FAILED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RawArchive a;
        a.entries.push_back(row.entry);
        Staged s(BuildArchive(a));
        ReaderHandle r(s.path);
        ASSERT_NE(r.handle, nullptr);
        ZipEntryInfo info;
        const ZipResult get = ZipReader::GetEntry(r.handle, 0, &info);
        if (get != ZIPRESULT_OK)
            continue;  // a size mismatch the local header already shows
        const Extracted x = ExtractAll(r.handle, 0);
        EXPECT_EQ(x.result, row.result);
        // Never more than declared, whatever the stream holds.
        EXPECT_LE(static_cast<std::size_t>(x.calls - 1) * ZIP_CHUNK_SIZE, info.uncompressedSize + ZIP_CHUNK_SIZE);
    }
}

// The high byte of versionMadeBy names the host and decides how the external attributes are read.
// For Unix the mode is in the upper 16 bits: 0x8124 is octal 100444, with no write bit, hence
// read-only. For DOS-like hosts the low byte counts, cut to the five known bits: 0xC1 & 0x37 =
// 0x01.
TEST(ZipReaderEntries, AttributesFollowTheHost)
{
    struct Row {
        std::uint16_t versionMadeBy;
        std::uint32_t external;
        std::uint32_t attributes;
    };
    const Row rows[] = {
        {0x031E, 0x81240000, 0x21},  // Unix regular file, r--r--r--: read-only, archive
        {0x031E, 0x41ED0000, 0x30},  // Unix folder, rwxr-xr-x
        {0x031E, 0x81A40000, 0x20},  // Unix regular file, rw-r--r--
        {0x031E, 0x81A40027, 0x20},  // Unix host: the low byte means nothing
        {0x0014, 0x00000027, 0x27},  // MS-DOS: read-only, hidden, system, archive
        {0x0B17, 0x00000010, 0x10},  // NTFS folder
        {0x0E14, 0x000000C1, 0x01},  // VFAT: bits outside the five are dropped
        {0x0714, 0x00000002, 0x02},  // Macintosh
        {0x1314, 0x00000000, 0x21},  // OS X, no mode: read-only, archive
    };
    RawArchive a;
    for (const Row& row : rows) {
        // The number of entries so far makes the names differ: f0, f1 and so on.
        RawEntry e = Entry("f" + std::to_string(a.entries.size()), "x", 0);
        e.versionMadeBy = row.versionMadeBy;
        e.externalAttributes = row.external;
        a.entries.push_back(e);
    }
    Staged s(BuildArchive(a));
    ReaderHandle r(s.path);
    ASSERT_NE(r.handle, nullptr);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, static_cast<std::int32_t>(i), &info), ZIPRESULT_OK);
        EXPECT_EQ(info.attributes, rows[i].attributes) << "row " << i;
        EXPECT_EQ(info.host, rows[i].versionMadeBy >> 8);
        // The raw value stays available unchanged beside the translated attributes, including the
        // bits that the translation drops.
        EXPECT_EQ(info.externalAttributes, rows[i].external);
    }
}

// The times start from the DOS field, and the 0x5455 block replaces those it really holds. Its
// first byte has a bit for each: 1 modification, 2 access, 4 creation, followed by four bytes each
// in that order. What is absent or cut off keeps the DOS time.
TEST(ZipReaderEntries, TimesFromDosFieldsAndUnixBlock)
{
    const std::int32_t mtime = 1700000000, atime = 1700000100, ctime = 1600000000;
    // A DOS time packs the year since 1980, month, day, hour, minute and half the seconds: 45
    // stands for 2025, and 28 for second 56. It therefore has steps of two seconds, and the sample
    // needs an even second.
    const std::uint32_t dos =
        (45u << 25) | (4u << 21) | (12u << 16) | (12u << 11) | (34u << 5) | 28u;  // 2025-04-12 12:34:56
    const std::uint64_t dosTime = FileTimeOfLocal(2025, 4, 12, 12, 34, 56);
    const std::string t1 = Le32(static_cast<std::uint32_t>(mtime)), t2 = Le32(static_cast<std::uint32_t>(atime)),
                      t3 = Le32(static_cast<std::uint32_t>(ctime));
    struct Row {
        const char* what;
        std::string localExtra;
        std::uint32_t dos;
        std::uint64_t write, access, creation;
    };
    const std::uint64_t m = FileTimeOfUnix(mtime), a = FileTimeOfUnix(atime), c = FileTimeOfUnix(ctime);
    // Expected for DOS fields that name no real date or time, such as month 0, 30 February or 31 *
    // 2 = 62 seconds.
    const std::uint64_t epoch1980 = FileTimeOfLocal(1980, 1, 1, 0, 0, 0);
    // In the row cut to 11 bytes, 4 are the block header, 1 the flags, 4 the modification time and
    // 2 the start of the access time: only the first time is complete and used. Where the flags
    // promise too much, the missing times do follow, but in another block, and must not be read
    // from there.
    const Row rows[] = {
        {"no extra field", "", dos, dosTime, dosTime, dosTime},
        {"modification only", ExtraBlock(0x5455, "\x01" + t1), dos, m, dosTime, dosTime},
        {"all three", ExtraBlock(0x5455, "\x07" + t1 + t2 + t3), dos, m, a, c},
        {"access and creation", ExtraBlock(0x5455, std::string("\x06") + t2 + t3), dos, dosTime, a, c},
        {"after a 300-byte block",
            ExtraBlock(0x7875, std::string(300, 'q')) + ExtraBlock(0x5455, "\x07" + t1 + t2 + t3), dos, m, a, c},
        {"flags promise more than the block holds", ExtraBlock(0x5455, "\x07" + t1) + ExtraBlock(0x7875, t2 + t3), dos,
            m, dosTime, dosTime},
        {"block longer than the field", ExtraBlock(0x5455, "\x07" + t1 + t2 + t3).substr(0, 11), dos, m, dosTime,
            dosTime},
        {"negative Unix time", ExtraBlock(0x5455, "\x01" + Le32(0xFFFFFFFF)), dos, FileTimeOfUnix(-1), dosTime,
            dosTime},
        {"month 0", "", dos & ~(15u << 21), epoch1980, epoch1980, epoch1980},
        {"seconds 62", "", (dos & ~31u) | 31u, epoch1980, epoch1980, epoch1980},
        {"30 February", "", (dos & ~((15u << 21) | (31u << 16))) | (2u << 21) | (30u << 16), epoch1980, epoch1980,
            epoch1980},
    };
    RawArchive arch;
    for (const Row& row : rows) {
        RawEntry e = Entry(row.what, "t", 0);
        // The block is put in the local header only, so these times come from there and not from
        // the central record.
        e.localExtra = row.localExtra;
        e.dosDateTime = row.dos;
        arch.entries.push_back(e);
    }
    Staged s(BuildArchive(arch));
    ReaderHandle r(s.path);
    ASSERT_NE(r.handle, nullptr);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, static_cast<std::int32_t>(i), &info), ZIPRESULT_OK);
        EXPECT_EQ(info.writeTime, rows[i].write);
        EXPECT_EQ(info.accessTime, rows[i].access);
        EXPECT_EQ(info.creationTime, rows[i].creation);
    }
}

// Checks how stored names become relative paths. Everything up to the last ".." part is dropped,
// so "a/../../b" becomes "b", as are a drive prefix and leading separators of either kind. A
// leading "./" and a closing "/" stay, and so do backslashes inside the name. The name ends at a
// zero byte, which is why that row gives its length explicitly.
TEST(ZipReaderEntries, NamesAreSanitisedAndDecoded)
{
    struct Row {
        std::string stored;
        std::uint16_t flags;
        std::string name;
    };
    const Row rows[] = {
        {"docs/readme.txt", 0, "docs/readme.txt"}, {"C:/dir/../x.txt", 0, "x.txt"}, {"D:/data/f.txt", 0, "data/f.txt"},
        {"/abs/file", 0, "abs/file"}, {"a/../../b", 0, "b"}, {"../x", 0, "x"},
        {"..\\..\\folder\\file.txt", 0, "folder\\file.txt"}, {"\\\\server\\share\\f", 0, "server\\share\\f"},
        {"a\\..\\b/../c", 0, "c"}, {"./x/y", 0, "./x/y"}, {"dir/", 0, "dir/"}, {std::string("cut\0here", 8), 0, "cut"},
        {"Z\xfcrich/caf\xc3\xa9", 0,
            "Z\xe2\x81\xbfrich/caf\xe2\x94\x9c\xe2\x8c\x90"},  // not UTF-8 as a whole: code page 437
        {"caf\xc3\xa9.txt", 0, "caf\xc3\xa9.txt"},  // valid UTF-8 without bit 11 is kept
        {"caf\xc3\xa9.txt", 0x0800, "caf\xc3\xa9.txt"},
        {"\x8e\x81.txt", 0x0800, "\xc3\x84\xc3\xbc.txt"},  // bit 11 but not UTF-8: read as code page 437
        {"\xe9:/x", 0, "x"},  // a drive letter that is one code page 437 character
        {std::string(600, 'n'), 0, std::string(600, 'n')},  // names are read whole
    };
    RawArchive a;
    for (const Row& row : rows) {
        RawEntry e = Entry(row.stored, "", 0);
        // 0x0800 is bit 11, which declares the name to be UTF-8. The rows show that the bytes
        // decide: the same valid name reads alike with and without it, and invalid bytes fall back
        // to the code page in spite of it.
        e.flags = row.flags;
        a.entries.push_back(e);
    }
    Staged s(BuildArchive(a));
    ReaderHandle r(s.path);
    ASSERT_NE(r.handle, nullptr);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, static_cast<std::int32_t>(i), &info), ZIPRESULT_OK);
        EXPECT_EQ(info.name, rows[i].name) << "row " << i;
    }
}
