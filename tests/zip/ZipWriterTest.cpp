// SPDX-License-Identifier: GPL-3.0-or-later
// The writer: archives accepted and extracted byte for byte by other tools,
// the fields it writes (read back by Python's zipfile as the control), Cancel
// and progress, and every failure that can be staged for real.
#include "TestSupport.h"
#include "ZipTestHelpers.h"
#include "ZipWriter.h"

#include "Handles.h"
#include "ParallelDeflate.h"

#include <csignal>
#include <limits>
#include <functional>
#include <ctime>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;
using namespace ziptest;

namespace {

// Tests the ZIP writer by building archives in temporary folders and comparing what comes back
// with the source bytes. A test creates a handle, adds entries through WriteArchive, AddPath or
// Add itself, closes it, and only then reads the file, because the directory and end record are
// written at Close. The results are read by PythonListing, by command-line tools run through the
// shell with paths quoted by Q, and by the library's own ReaderHandle. Many of the outside checks
// run only where the tool is installed. The last tests pass the 32-bit size and 16-bit count
// limits, where 64-bit records come in.
std::string Q(const fs::path& p)
{
    return ShellQuote(p.string());
}

struct Source {
    std::string entry;  // name given to Add
    std::string data;
    bool folder = false;
};

// Writes each source to disk under root and adds it to a new archive.
void WriteArchive(const fs::path& archive, const fs::path& root, const std::vector<Source>& sources)
{
    ZipHandle* h = ZipWriter::Create(archive.string(), nullptr);
    // ASSERT macros return from this function only, so after a failure here the calling test still
    // goes on to its own checks.
    ASSERT_NE(h, nullptr);
    for (const Source& s : sources) {
        if (s.folder) {
            // A folder needs no source on disk: -1 stands for no descriptor, and the writer then
            // uses default permissions.
            ASSERT_EQ(ZipWriter::Add(h, s.entry, -1, ZIPSOURCE_FOLDER), ZIPRESULT_OK) << s.entry;
            continue;
        }
        // The disk name comes from the position in the vector, so the third source is src2. Entry
        // names hold slashes, backslashes and raw bytes that would not do as plain file names
        // here.
        const fs::path p = root / ("src" + std::to_string(&s - sources.data()));
        WriteFileBytes(p, s.data);
        ASSERT_EQ(AddPath(h, s.entry, p, ZIPSOURCE_FILE), ZIPRESULT_OK) << s.entry;
    }
    ASSERT_EQ(CloseZipHandle(h), ZIPRESULT_OK);
}

// Python's zipfile as the control: one line per entry, fields separated by "|".
std::map<std::string, std::vector<std::string>> PythonListing(const fs::path& archive)
{
    // testzip() reads every entry and returns the first name with a bad CRC, so the assert turns
    // damage into a failing exit status. The printed columns must stay in the order of the Field
    // enum.
    const std::string script =
        "import sys, zipfile, zlib\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist():\n"
        "    data = z.read(i)\n"
        "    print('|'.join(str(v) for v in [i.filename, i.flag_bits, i.compress_type, i.CRC, i.compress_size,\n"
        "        i.file_size, i.external_attr, i.create_version | (i.create_system << 8), i.extract_version,\n"
        "        i.extra.hex(), '%d-%d-%d %d:%d:%d' % i.date_time, zlib.crc32(data), len(data), i.header_offset]))\n";
    TempDir dir;
    WriteFileBytes(dir / "list.py", script);
    std::string out;
    // A failed run is recorded as a test failure, but the lines that could be parsed are still
    // returned.
    EXPECT_EQ(testsupport::Run("python3 " + Q(dir / "list.py") + " " + Q(archive), &out), 0) << out;
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        // An empty column in the middle, such as a missing extra field, is kept as an empty
        // string, so the column numbers hold.
        for (std::string v; std::getline(f, v, '|');)
            fields.push_back(v);
        // Rows are keyed by name, so two entries with one name collapse into a single row and the
        // size checks in the tests come out short.
        if (!fields.empty())
            rows[fields[0]] = fields;
    }
    return rows;
}

// Column numbers of the line PythonListing prints. The header offset in column 13 has no name here
// and is read by its number.
enum Field { NAME, FLAGS, METHOD, CRC, CSIZE, USIZE, EXTERNAL, MADE_BY, NEEDED, EXTRA, DATE, DATA_CRC, DATA_SIZE };

// Records how the writer uses its progress interface and can ask it to stop. The threshold counts
// bytes and not calls, so it does not depend on how large the writer's reads are.
class CountingProgress : public ZipWriterProgress {
public:
    bool ZipCancelRequested() const override
    {
        ++asked;
        // With cancelAfter at 500000 the answer turns true once that many bytes have been
        // reported, so the read that crosses the line still counts.
        return cancelAfter && reported >= cancelAfter;
    }
    void ZipSourceBytesRead(std::uint64_t k) override
    {
        // The read that finds the end of the source must not be reported as progress of zero
        // bytes.
        EXPECT_GT(k, 0u);
        reported += k;
        ++reports;
    }
    // Mutable because ZipCancelRequested is const in the interface, yet has to count its calls.
    mutable int asked = 0;
    int reports = 0;
    std::uint64_t reported = 0;
    std::uint64_t cancelAfter = 0;  // 0: never
};

}  // namespace

TEST(ZipWriterPeers, ArchivesAreAcceptedAndExtractedByOtherTools)
{
    SKIP_WITHOUT_TOOL("python3");
    TempDir dir;
    // Mixes folders, an empty file, a single byte, text, noise (MakeData with false), a hidden
    // file and a name outside ASCII. The folder names already end in a slash, so they compare
    // directly with the names read back.
    const std::vector<Source> sources = {
        {"tree/", "", true},
        {"tree/empty.txt", ""},
        {"tree/one.bin", "\x01"},
        {"tree/chunk.bin", MakeData(16384, 1, false)},
        {"tree/text.txt", MakeData(1500000, 2)},
        {"tree/random.dat", MakeData(700000, 3, false)},
        {"tree/already.gz", MakeData(50000, 4, false)},
        {"tree/sub/", "", true},
        {"tree/sub/caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt", "unicode name"},
        {"tree/sub/.hidden", MakeData(1000, 5)},
    };
    const fs::path archive = dir / "out.zip";
    WriteArchive(archive, dir.path(), sources);

    const auto listing = PythonListing(archive);
    ASSERT_EQ(listing.size(), sources.size());
    for (const Source& s : sources) {
        SCOPED_TRACE(s.entry);
        ASSERT_TRUE(listing.count(s.entry));
        const auto& f = listing.at(s.entry);
        // Length and CRC here are those of the data Python unpacked, not the values the archive
        // claims.
        EXPECT_EQ(f[DATA_SIZE], std::to_string(s.data.size()));
        EXPECT_EQ(f[DATA_CRC], std::to_string(Crc(s.data)));
    }
    std::string out;
    if (HaveTool("unzip")) {
        EXPECT_EQ(testsupport::Run("unzip -t " + Q(archive), &out), 0) << out;
        // Byte for byte, extracted by another program.
        EXPECT_EQ(testsupport::Run("unzip -q " + Q(archive) + " -d " + Q(dir / "x"), &out), 0) << out;
        for (const Source& s : sources) {
            if (!s.folder) {
                // EXPECT_TRUE on a comparison, so that a mismatch does not print megabytes of data
                // as EXPECT_EQ would.
                EXPECT_TRUE(ReadFileBytes(dir / "x" / s.entry) == s.data) << s.entry;
            }
        }
    }
    if (HaveTool("7z")) {
        EXPECT_EQ(testsupport::Run("7z t " + Q(archive), &out), 0) << out;
    }
    if (HaveTool("bsdtar")) {
        EXPECT_EQ(testsupport::Run("bsdtar -tf " + Q(archive), &out), 0) << out;
        // Looks for the accented name as UTF-8 bytes, which shows that the peer understood how the
        // name is encoded.
        EXPECT_NE(out.find("tree/sub/caf\xc3\xa9"), std::string::npos) << out;
    }
    // And by this library's own reader.
    ReaderHandle r(archive.string());
    ASSERT_NE(r.handle, nullptr);
    // Entries are expected in the order they were added, so index i belongs to sources[i].
    for (std::size_t i = 0; i < sources.size(); ++i) {
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, static_cast<std::int32_t>(i), &info), ZIPRESULT_OK);
        EXPECT_EQ(info.name, sources[i].entry);
        const Extracted x = ExtractAll(r.handle, static_cast<std::int32_t>(i));
        EXPECT_EQ(x.result, ZIPRESULT_OK);
        EXPECT_TRUE(x.data == sources[i].data) << sources[i].entry;
    }
}

// A file up to one block is read whole and deflated in one call; a larger one
// streams through the blocks, and a pipe, which has no size, always does. Around
// that edge, in text and in noise, every entry must come back byte for byte,
// its CRC checked by every peer.
TEST(ZipWriterPeers, SizesAroundTheBlockEdge)
{
    SKIP_WITHOUT_TOOL("python3");
    const std::size_t block = zipdetail::ParallelDeflate::DEFAULT_BLOCK_SIZE;
    const std::size_t sizes[] = {0, 1, block - 1, block, block + 1, 2 * block, 3 * block + 17};
    TempDir dir;
    const fs::path archive = dir / "edge.zip";
    std::vector<Source> sources;
    ZipHandle* h = ZipWriter::Create(archive.string(), nullptr);
    ASSERT_NE(h, nullptr);
    // Seven sizes, two kinds of content and two kinds of source make 28 entries in one archive.
    for (const std::size_t size : sizes) {
        for (const bool text : {true, false}) {
            for (const bool pipe : {false, true}) {
                std::string name = pipe ? "pipe-" : "file-";
                name += text ? "text-" : "noise-";
                name += std::to_string(size);
                // Adding the running count gives the four entries of one size different seeds, so
                // mixed-up entries would show in the comparison.
                const std::string data = MakeData(size, static_cast<std::uint32_t>(size + sources.size()), text);
                SCOPED_TRACE(name);
                if (!pipe) {
                    WriteFileBytes(dir / name, data);
                    ASSERT_EQ(AddPath(h, name, (dir / name).string(), ZIPSOURCE_FILE), ZIPRESULT_OK);
                } else {
                    int ends[2];
                    ASSERT_EQ(::pipe(ends), 0);
                    UniqueFd readEnd(ends[0]);
                    // A pipe holds only a limited amount, so writing everything before Add would
                    // block for good. The thread feeds it while Add reads, and its close of the
                    // write end is what tells the reader that the data is over.
                    std::thread feeder([&data, fd = ends[1]] {
                        for (std::size_t at = 0; at < data.size();) {
                            const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
                            if (n <= 0)
                                break;
                            // write may take only part of what is offered, so the loop goes on
                            // from the bytes accepted.
                            at += static_cast<std::size_t>(n);
                        }
                        ::close(fd);
                    });
                    // The result is only kept here and asserted after the join. An ASSERT returns
                    // from the test, and destroying a thread that is still joinable ends the
                    // program. The feeder also refers to data, which must outlive it.
                    const ZipResult added = ZipWriter::Add(h, name, readEnd.Get(), ZIPSOURCE_HANDLE);
                    // Whatever Add left unread is drained, so the feeder always ends.
                    char rest[4096];
                    while (::read(readEnd.Get(), rest, sizeof rest) > 0) {}
                    feeder.join();
                    ASSERT_EQ(added, ZIPRESULT_OK);
                }
                sources.push_back({name, data});
            }
        }
    }
    ASSERT_EQ(CloseZipHandle(h), ZIPRESULT_OK);

    const auto listing = PythonListing(archive);  // CRC of every entry tested
    ASSERT_EQ(listing.size(), sources.size());
    for (const Source& s : sources) {
        SCOPED_TRACE(s.entry);
        ASSERT_TRUE(listing.count(s.entry));
        EXPECT_EQ(listing.at(s.entry)[DATA_SIZE], std::to_string(s.data.size()));
        EXPECT_EQ(listing.at(s.entry)[DATA_CRC], std::to_string(Crc(s.data)));
    }
    std::string out;
    if (HaveTool("unzip")) {
        EXPECT_EQ(testsupport::Run("unzip -tqq " + Q(archive), &out), 0) << out;
    }
    if (HaveTool("7zz")) {
        EXPECT_EQ(testsupport::Run("7zz t " + Q(archive), &out), 0) << out;
    }
    if (HaveTool("bsdtar")) {
        // bsdtar -C changes into the folder and needs it to exist.
        fs::create_directories(dir / "x");
        EXPECT_EQ(testsupport::Run("bsdtar -xf " + Q(archive) + " -C " + Q(dir / "x"), &out), 0) << out;
        for (const Source& s : sources) {
            EXPECT_TRUE(ReadFileBytes(dir / "x" / s.entry) == s.data) << s.entry;
        }
    }
    ReaderHandle r(archive.string());
    ASSERT_NE(r.handle, nullptr);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Extracted x = ExtractAll(r.handle, static_cast<std::int32_t>(i));
        EXPECT_EQ(x.result, ZIPRESULT_OK) << sources[i].entry;
        EXPECT_TRUE(x.data == sources[i].data) << sources[i].entry;
    }
}

TEST(ZipWriterFormat, FieldsOfFilesAndFolders)
{
    SKIP_WITHOUT_TOOL("python3");
    TempDir dir;
    const fs::path archive = dir / "f.zip";
    // Names that the writer has to change or judge: a folder without its slash, a backslash,
    // extensions of compressed formats in either case, such an extension on a parent folder only,
    // and names in UTF-8 and in Latin-1.
    const std::vector<Source> sources = {
        {"photos", "", true},
        {"docs\\readme.txt", "read me\n"},
        {"pics/a.ZIP", MakeData(3000, 6)},
        {"x.tgz", MakeData(100, 7)},
        {"dir.zip/readme", MakeData(3000, 8)},
        {"notes", MakeData(3000, 9)},
        {"empty", ""},
        {"\xc3\xa9t\xc3\xa9.txt", "summer"},
        {"caf\xe9.txt", "latin-1 bytes"},
    };
    WriteArchive(archive, dir.path(), sources);
    const auto rows = PythonListing(archive);
    struct Expect {
        std::string name;
        std::string flags, method;
    };
    // The folder gains a slash and the backslash becomes an underscore. Only the extension of the
    // last part counts, so dir.zip/readme is deflated while a.ZIP is stored. Deflated entries
    // carry flag value 2 and stored ones 0; the UTF-8 name adds 0x0800, giving 0x0802. In code
    // page 437 the byte 0xE9 is a Greek theta, hence the last name.
    const Expect expects[] = {
        {"photos/", "0", "0"},
        {"docs_readme.txt", "2", "8"},
        {"pics/a.ZIP", "0", "0"},
        {"x.tgz", "0", "0"},
        {"dir.zip/readme", "2", "8"},
        {"notes", "2", "8"},
        {"empty", "2", "8"},
        {"\xc3\xa9t\xc3\xa9.txt", std::to_string(0x0802), "8"},
        // Not UTF-8: raw bytes without the flag, which Python reads as code page 437.
        {"caf\xce\x98.txt", "2", "8"},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(rows.count(e.name));
        const auto& f = rows.at(e.name);
        EXPECT_EQ(f[FLAGS], e.flags);
        EXPECT_EQ(f[METHOD], e.method);
        // The script joins both version bytes: 3 in the high byte is Unix as host, and 0x17 is 23,
        // version 2.3.
        EXPECT_EQ(f[MADE_BY], std::to_string(0x0317));
        EXPECT_EQ(f[NEEDED], "20");
        // The central "UT" block: size 5, flags 7, the modification time.
        EXPECT_EQ(f[EXTRA].substr(0, 10), "5554050007");
        // Two hex digits a byte: 4 bytes of block header, 1 of flags and 4 of time make 9 bytes,
        // or 18 digits.
        EXPECT_EQ(f[EXTRA].size(), 18u);
        if (e.method == "0") {
            EXPECT_EQ(f[CSIZE], f[USIZE]);
        }
    }
    const auto& folder = rows.at("photos/");
    EXPECT_EQ(folder[CRC], "0");
    EXPECT_EQ(folder[USIZE], "0");
    EXPECT_EQ(folder[CSIZE], "0");
    // The high half 0x41C0 is octal 040700, a directory with rwx for its owner. The low 0x10 is
    // the DOS directory bit.
    EXPECT_EQ(folder[EXTERNAL], std::to_string(0x41C00010));
    EXPECT_EQ(rows.at("empty")[CRC], "0");
    EXPECT_EQ(rows.at("empty")[USIZE], "0");

    // Local headers: final values, no data-descriptor bit, a 17-byte "UT" block.
    const std::string bytes = ReadFileBytes(archive);
    for (const auto& [name, f] : rows) {
        // Column 13 is the offset of the entry's local header.
        const std::size_t at = std::stoul(f[13]);
        // Reads a little-endian field relative to the local header. The casts to unsigned char
        // keep bytes above 0x7F from turning negative.
        const auto u16 = [&](std::size_t o) {
            return static_cast<unsigned>(
                static_cast<unsigned char>(bytes[at + o]) | (static_cast<unsigned char>(bytes[at + o + 1]) << 8));
        };
        EXPECT_EQ(bytes.substr(at, 4), "PK\x03\x04") << name;
        EXPECT_EQ(std::to_string(u16(6)), f[FLAGS]) << name;
        // The local block holds three times against the single one in the directory: 4 bytes of
        // header, 1 of flags and 3 times 4 make 17.
        EXPECT_EQ(u16(28), 17u) << name;
        // The name length at 26 leads past the name to the extra field. The explicit 5 is needed
        // because the expected bytes contain a zero.
        EXPECT_EQ(bytes.substr(at + 30 + u16(26), 5), std::string("UT\x0d\x00\x07", 5)) << name;
    }
}

TEST(ZipWriterFormat, DataDeflateCannotShrinkIsStoredAndTheRestDeflated)
{
    SKIP_WITHOUT_TOOL("python3");
    TempDir dir;
    const std::string random = MakeData(3 << 20, 11, false);
    const std::string text = MakeData(2 << 20, 12);
    // mixed.tar is 1 MiB of noise followed by 2 MiB of text, and mostly-random.bin is exactly 2
    // MiB with only its last 1000 bytes alike. Both are still expected to be deflated; only
    // video.mp4, noise throughout, is to be stored.
    const std::vector<Source> sources = {
        {"video.mp4", random},
        {"notes.txt", text},
        // Only the start is incompressible: the samples further in decide.
        {"mixed.tar", random.substr(0, 1 << 20) + text},
        {"mostly-random.bin", random.substr(0, (2 << 20) - 1000) + std::string(1000, 'a')},
        // Below the probe's size everything is deflated, as before.
        {"small.bin", random.substr(0, 900000)},
    };
    const fs::path archive = dir / "p.zip";
    WriteArchive(archive, dir.path(), sources);
    const auto rows = PythonListing(archive);
    const std::pair<const char*, const char*> methods[] = {{"video.mp4", "0"}, {"notes.txt", "8"}, {"mixed.tar", "8"},
        {"mostly-random.bin", "8"}, {"small.bin", "8"}};
    for (const auto& [name, method] : methods) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(rows.count(name));
        EXPECT_EQ(rows.at(name)[METHOD], method);
    }
    // A stored entry takes exactly as many bytes as its source.
    EXPECT_EQ(rows.at("video.mp4")[CSIZE], std::to_string(random.size()));
    EXPECT_EQ(rows.at("video.mp4")[FLAGS], "0");
    ReaderHandle r(archive.string());
    ASSERT_NE(r.handle, nullptr);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Extracted x = ExtractAll(r.handle, static_cast<std::int32_t>(i));
        EXPECT_EQ(x.result, ZIPRESULT_OK) << sources[i].entry;
        EXPECT_TRUE(x.data == sources[i].data) << sources[i].entry;
    }
    std::string out;
    if (HaveTool("unzip")) {
        EXPECT_EQ(testsupport::Run("unzip -t " + Q(archive), &out), 0) << out;
    }
}

TEST(ZipWriterFormat, CloseRightAfterCreateWritesOnlyTheEndRecord)
{
    TempDir dir;
    ZipHandle* h = ZipWriter::Create((dir / "e.zip").string(), nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ZipWriter::Close(h), ZIPRESULT_OK);
    // After the signature come 18 zero bytes: disk numbers, both counts, directory size and
    // offset, and comment length are all 0. That makes 22 bytes in total.
    EXPECT_EQ(ReadFileBytes(dir / "e.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(ZipWriterFormat, TimesAndAttributesOfTheSource)
{
    TempDir dir;
    // 10:00:07 local time: DOS keeps even seconds.
    std::tm tm{};
    tm.tm_year = 2021 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 10;
    tm.tm_min = 0;
    tm.tm_sec = 7;
    // -1 lets mktime work out whether summer time applies, so the local hour stays 10 in every
    // time zone.
    tm.tm_isdst = -1;
    const std::time_t mtime = std::mktime(&tm);
    // Differs from the modification time, so that swapping the two would show.
    const std::time_t atime = mtime + 1000;
    struct Row {
        std::string name;
        mode_t mode;
        std::uint32_t external;  // the attribute bits low, the type and rwx bits high
        std::uint32_t readBack;  // attributes the reader reports (host Unix: from the mode)
    };
    // 0x81A4 is octal 0100644, a regular file with its mode. In the low byte 0x20 is archive, 0x02
    // hidden for a last part starting with a dot, and 0x01 read-only when nobody may write. Mode
    // 06751 loses its set-id bits and becomes 0751, so the high half is 0x81E9. Read back, the
    // hidden bit is gone, because a mode cannot express it.
    const Row rows[] = {
        {"plain.txt", 0644, 0x81A40020, 0x20}, {".secret", 0444, 0x81240023, 0x21}, {"tool.sh", 0755, 0x81ED0020, 0x20},
        {"sub/.cfg", 0600, 0x81800022, 0x20}, {"setid", 06751, 0x81E90020, 0x20},  // set-id bits are never stored
    };
    ZipHandle* h = ZipWriter::Create((dir / "t.zip").string(), nullptr);
    ASSERT_NE(h, nullptr);
    for (const Row& row : rows) {
        const fs::path p = dir / ("s_" + std::to_string(&row - rows));
        WriteFileBytes(p, "content of " + row.name);
        const timespec times[2] = {{atime, 0}, {mtime, 0}};
        // The first time is access, the second modification. Both are set after the file is
        // written, since writing would move the modification time.
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
        // Comes last because mode 0444 would keep an ordinary user from opening the file for
        // writing.
        ASSERT_EQ(chmod(p.c_str(), row.mode), 0);
        ASSERT_EQ(AddPath(h, row.name, p, ZIPSOURCE_FILE), ZIPRESULT_OK);
    }
    // A folder keeps its own permission bits when it is named; without one it gets owner rwx.
    fs::create_directory(dir / "shared");
    // Set explicitly, since the mode create_directory gives depends on the umask.
    ASSERT_EQ(chmod((dir / "shared").c_str(), 0750), 0);
    ASSERT_EQ(AddPath(h, "shared", dir / "shared", ZIPSOURCE_FOLDER), ZIPRESULT_OK);
    ASSERT_EQ(ZipWriter::Add(h, "unnamed", -1, ZIPSOURCE_FOLDER), ZIPRESULT_OK);
    // A regular file passed off as a folder is refused and leaves no entry behind, so "shared" and
    // "unnamed" stay at indexes 5 and 6 after the five rows.
    EXPECT_EQ(AddPath(h, "plain", dir / "s_0", ZIPSOURCE_FOLDER), ZIPRESULT_OPEN_FAILED);
    ASSERT_EQ(CloseZipHandle(h), ZIPRESULT_OK);

    ReaderHandle r((dir / "t.zip").string());
    ASSERT_NE(r.handle, nullptr);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, static_cast<std::int32_t>(i), &info), ZIPRESULT_OK);
        EXPECT_EQ(info.externalAttributes, rows[i].external);
        EXPECT_EQ(info.attributes, rows[i].readBack);
        EXPECT_EQ(info.host, 3);
        // The reader counts 100-nanosecond steps from 1601, and 11644473600 is the number of
        // seconds from there to 1970. Second 7 comes through exactly, so the time cannot have come
        // from the DOS field, which holds even seconds.
        EXPECT_EQ(info.writeTime, (static_cast<std::uint64_t>(mtime) + 11644473600ull) * 10000000ull);
        EXPECT_EQ(info.accessTime, (static_cast<std::uint64_t>(atime) + 11644473600ull) * 10000000ull);
    }
    // 0x41E8 is octal 040750, the mode set on the named folder; 0x41C0 is 040700, the default for
    // the one without a descriptor.
    for (const auto& [index, external] : {std::pair{5, 0x41E80010u}, std::pair{6, 0x41C00010u}}) {
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, index, &info), ZIPRESULT_OK);
        EXPECT_EQ(info.externalAttributes, external) << info.name;
    }
    if (HaveTool("python3")) {
        const auto rowsPy = PythonListing(dir / "t.zip");
        // Python shows the DOS time, in which second 7 has become 6.
        EXPECT_EQ(rowsPy.at("plain.txt")[DATE], "2021-6-15 10:0:6");
    }
}

TEST(ZipWriterProgress, EveryReadIsReportedAndCancelKeepsWhatWasRead)
{
    TempDir dir;
    const std::string data = MakeData(3000000, 10);
    WriteFileBytes(dir / "big.txt", data);
    // The same content is added under two names, because the extension decides how it is written
    // and both paths have to report progress.
    for (const char* entry : {"big.txt", "big.zip"}) {  // deflated, then stored
        SCOPED_TRACE(entry);
        // Create refuses a path that exists, so the archives of the previous round have to go
        // first.
        fs::remove(dir / "p.zip");
        fs::remove(dir / "c.zip");
        CountingProgress full;
        ZipHandle* h = ZipWriter::Create((dir / "p.zip").string(), &full);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(AddPath(h, entry, dir / "big.txt", ZIPSOURCE_FILE), ZIPRESULT_OK);
        EXPECT_EQ(full.reported, data.size());
        EXPECT_EQ(full.asked, full.reports + 1);  // asked before every read, the last one finding the end
        ASSERT_EQ(CloseZipHandle(h), ZIPRESULT_OK);

        CountingProgress cancelling;
        cancelling.cancelAfter = 500000;
        h = ZipWriter::Create((dir / "c.zip").string(), &cancelling);
        ASSERT_NE(h, nullptr);
        // A cancelled Add still returns OK: it closes the entry early instead of dropping it.
        ASSERT_EQ(AddPath(h, entry, dir / "big.txt", ZIPSOURCE_FILE), ZIPRESULT_OK);
        EXPECT_GE(cancelling.reported, 500000u);
        // Leaves room for reads already under way when the limit is crossed, but far less than the
        // whole 3000000 bytes.
        EXPECT_LT(cancelling.reported, 1000000u) << "stopped promptly";
        ASSERT_EQ(CloseZipHandle(h), ZIPRESULT_OK);
        // The entry holds exactly the bytes read, with their own CRC and sizes.
        ReaderHandle r((dir / "c.zip").string());
        ASSERT_NE(r.handle, nullptr);
        const Extracted x = ExtractAll(r.handle, 0);
        EXPECT_EQ(x.result, ZIPRESULT_OK);
        EXPECT_TRUE(x.data == data.substr(0, cancelling.reported));
    }
}

TEST(ZipWriterFailures, RefusedArgumentsWriteNothing)
{
    TempDir dir;
    WriteFileBytes(dir / "f.txt", "x");
    // An existing file is never replaced.
    EXPECT_EQ(ZipWriter::Create((dir / "f.txt").string(), nullptr), nullptr);
    EXPECT_EQ(LastWriterResult, ZIPRESULT_OPEN_FAILED);
    // EEXIST shows that Create failed because the file was there and not for another reason.
    EXPECT_EQ(ZipLastErrno(), EEXIST);
    EXPECT_EQ(ReadFileBytes(dir / "f.txt"), "x");
    ZipHandle* h = ZipWriter::Create((dir / "a.zip").string(), nullptr);
    ASSERT_NE(h, nullptr);
    struct Row {
        const char* what;
        std::string name;
        int fd;
        // A plain int, so that the table can hold 9, a kind the enum does not have.
        int kind;
        ZipResult result;
    };
    // Opened once and shared by the rows, which puts a usable descriptor behind the bad names:
    // those rows can fail on the name alone.
    const UniqueFd file(::open((dir / "f.txt").c_str(), O_RDONLY | O_CLOEXEC));
    const UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const UniqueFd pipeRead(pipeEnds[0]), pipeWrite(pipeEnds[1]);
    ASSERT_TRUE(file && folder);
    const int f = file.Get();
    constexpr int kNeverOpen = std::numeric_limits<int>::max();  // beyond any descriptor limit
    // Without a descriptor (-1), files and handles are a bad argument, while folders are allowed,
    // so the folder rows with -1 fail on their names. A number that is merely not open, or the
    // wrong type of file, gives OPEN_FAILED instead.
    const Row rows[] = {
        {"empty name", "", f, ZIPSOURCE_FILE, ZIPRESULT_BAD_ARGUMENT},
        {"memory source", "m", f, ZIPSOURCE_MEMORY, ZIPRESULT_BAD_ARGUMENT},
        {"unknown kind", "k", f, 9, ZIPRESULT_BAD_ARGUMENT},
        {"file without a descriptor", "n", -1, ZIPSOURCE_FILE, ZIPRESULT_BAD_ARGUMENT},
        {"handle without a descriptor", "n", -1, ZIPSOURCE_HANDLE, ZIPRESULT_BAD_ARGUMENT},
        {"a descriptor that is not open", "gone", kNeverOpen, ZIPSOURCE_FILE, ZIPRESULT_OPEN_FAILED},
        {"a folder given as a file", "d", folder.Get(), ZIPSOURCE_FILE, ZIPRESULT_OPEN_FAILED},
        {"a pipe given as a file", "p", pipeRead.Get(), ZIPSOURCE_FILE, ZIPRESULT_OPEN_FAILED},
        {"a folder descriptor that is not open", "gone", kNeverOpen, ZIPSOURCE_FOLDER, ZIPRESULT_OPEN_FAILED},
        // No stored name may step out of the folder it is unpacked into, on any system.
        {"parent step", "a/../../x", f, ZIPSOURCE_FILE, ZIPRESULT_BAD_ARGUMENT},
        {"parent folder", "..", -1, ZIPSOURCE_FOLDER, ZIPRESULT_BAD_ARGUMENT},
        {"current folder step", "./x", f, ZIPSOURCE_FILE, ZIPRESULT_BAD_ARGUMENT},
        {"current folder", "a/.", -1, ZIPSOURCE_FOLDER, ZIPRESULT_BAD_ARGUMENT},
        {"absolute", "/x", f, ZIPSOURCE_FILE, ZIPRESULT_BAD_ARGUMENT},
        {"empty part", "a//x", f, ZIPSOURCE_FILE, ZIPRESULT_BAD_ARGUMENT},
        {"file named like a folder", "a/", f, ZIPSOURCE_FILE, ZIPRESULT_BAD_ARGUMENT},
        {"folder named by its separator", "/", -1, ZIPSOURCE_FOLDER, ZIPRESULT_BAD_ARGUMENT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ZipWriter::Add(h, row.name, row.fd, static_cast<ZipSourceKind>(row.kind)), row.result);
        EXPECT_EQ(LastWriterResult, row.result);
    }
    ASSERT_EQ(ZipWriter::Close(h), ZIPRESULT_OK);
    // 22 bytes is a bare end record, so none of the refused calls left anything in the archive.
    EXPECT_EQ(fs::file_size(dir / "a.zip"), 22u);
}

TEST(ZipWriterFailures, FailedSourceReadTakesTheEntryBackOut)
{
    TempDir dir;
    WriteFileBytes(dir / "good.txt", "good");
    WriteFileBytes(dir / "bad.txt", MakeData(200000, 12));
    ZipHandle* h = ZipWriter::Create((dir / "a.zip").string(), nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(AddPath(h, "good.txt", dir / "good.txt", ZIPSOURCE_FILE), ZIPRESULT_OK);
    // Opened for writing only: every read fails.
    const int fd = ::open((dir / "bad.txt").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The writer can tell that the source is unreadable only when it reads, after the entry has
    // been begun, so it has to undo that entry.
    EXPECT_EQ(ZipWriter::Add(h, "bad.txt", fd, ZIPSOURCE_HANDLE), ZIPRESULT_READ_FAILED);
    EXPECT_EQ(ZipLastErrno(), EBADF);
    ::close(fd);
    // The next entry must land where the failed one began, and the handle must still be usable.
    ASSERT_EQ(AddPath(h, "after.txt", dir / "good.txt", ZIPSOURCE_FILE), ZIPRESULT_OK);
    ASSERT_EQ(CloseZipHandle(h), ZIPRESULT_OK);
    ReaderHandle r((dir / "a.zip").string());
    ASSERT_NE(r.handle, nullptr);
    ZipEntryInfo info;
    ASSERT_EQ(ZipReader::GetEntry(r.handle, -1, &info), ZIPRESULT_OK);
    // For index -1 the reader returns the number of entries in info.index: good.txt and after.txt.
    EXPECT_EQ(info.index, 2);
    // after.txt was added from good.txt's file, so entry 1 holds the same four letters.
    EXPECT_EQ(ExtractAll(r.handle, 1).data, "good");
    if (HaveTool("unzip")) {
        std::string out;
        EXPECT_EQ(testsupport::Run("unzip -t " + Q(dir / "a.zip"), &out), 0) << out;
    }
}

TEST(ZipWriterFailures, DescriptorSourcesAreReadFromTheStartAndLeftOpen)
{
    for (const ZipSourceKind kind : {ZIPSOURCE_HANDLE, ZIPSOURCE_FILE}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        WriteFileBytes(dir / "h.txt", "from the start");
        const int fd = ::open((dir / "h.txt").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        char skip[5];
        // Moves the file offset to 5. All 14 bytes must still be archived, so the writer may not
        // start from the current position.
        ASSERT_EQ(::read(fd, skip, 5), 5);
        ZipHandle* h = ZipWriter::Create((dir / "a.zip").string(), nullptr);
        ASSERT_EQ(ZipWriter::Add(h, "h.txt", fd, kind), ZIPRESULT_OK);
        ASSERT_EQ(CloseZipHandle(h), ZIPRESULT_OK);
        // 0 means open without the close-on-exec flag, just as it was opened above. A closed
        // descriptor would give -1.
        EXPECT_EQ(::fcntl(fd, F_GETFD), 0) << "the caller's descriptor is still open";
        ::close(fd);
        ReaderHandle r((dir / "a.zip").string());
        ASSERT_NE(r.handle, nullptr);
        EXPECT_EQ(ExtractAll(r.handle, 0).data, "from the start");
    }
}

// A full disk, staged with a file-size limit in a child process. The child
// reports each result in its exit status bits.
TEST(ZipWriterFailures, FullDiskDuringAddAndDuringClose)
{
    TempDir dir;
    WriteFileBytes(dir / "small.txt", "small");
    WriteFileBytes(dir / "big.bin", MakeData(2000000, 13, false));
    WriteFileBytes(dir / "fits.zip.bin", MakeData(4000, 14, false));
    struct Row {
        const char* what;
        rlim_t limit;
        std::function<int(ZipHandle*)> steps;  // 0 when every step gave what it should
    };
    // Built before the fork, so the child finds them ready in its copy of the memory.
    const std::string small = (dir / "small.txt").string(), big = (dir / "big.bin").string(),
                      fits = (dir / "fits.zip.bin").string();
    // Each check sets one bit, so the exit status names what went wrong: 6, for example, is bits 1
    // and 2, a wrong result from the big Add and an errno other than EFBIG.
    const Row rows[] = {
        {"entry larger than the disk", 100000,
            [&](ZipHandle* h) {
                int bad = 0;
                bad |= AddPath(h, "small.txt", small, ZIPSOURCE_FILE) != ZIPRESULT_OK;
                bad |= (AddPath(h, "big.bin", big, ZIPSOURCE_FILE) != ZIPRESULT_WRITE_FAILED) << 1;
                bad |= (ZipLastErrno() != EFBIG) << 2;
                bad |= (ZipWriter::Close(h) != ZIPRESULT_OK) << 3;  // the failed entry was taken back
                return bad;
            }},
        {"directory does not fit", 4096,
            [&](ZipHandle* h) {
                int bad = 0;
                // Stored because of its .zip name, the entry takes 30 + 5 + 17 bytes of header and
                // 4000 of data, 4052 in all. That fits into 4096, but the 44 bytes left cannot
                // hold its directory record of 46 + 5 + 9 = 60, so the failure comes at Close.
                bad |= AddPath(h, "a.zip", fits, ZIPSOURCE_FILE) != ZIPRESULT_OK;
                bad |= (ZipWriter::Close(h) != ZIPRESULT_WRITE_FAILED) << 1;
                bad |= (LastWriterResult != ZIPRESULT_WRITE_FAILED) << 2;
                return bad;
            }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path archive = dir / "full.zip";
        fs::remove(archive);
        // The size limit and the ignored signal belong to a process, so a child takes them and the
        // test program keeps its own settings.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // By default SIGXFSZ kills the process at the limit. When it is ignored, write fails
            // with EFBIG, which the writer can report.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{row.limit, row.limit};
            setrlimit(RLIMIT_FSIZE, &lim);
            ZipHandle* h = ZipWriter::Create(archive.string(), nullptr);
            // _exit leaves without running the test program's exit handlers or flushing its copied
            // output buffers. 100 marks a failed Create and cannot be mistaken for the rows' bits,
            // which add up to 15 at most.
            _exit(h ? row.steps(h) : 100);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The archive of the first row holds the small entry and nothing of the big one.
    if (HaveTool("unzip")) {
        // The second row has replaced the first row's archive, so the first case is staged again
        // to look at its file.
        fs::remove(dir / "full.zip");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{100000, 100000};
            setrlimit(RLIMIT_FSIZE, &lim);
            ZipHandle* h = ZipWriter::Create((dir / "full.zip").string(), nullptr);
            AddPath(h, "small.txt", small, ZIPSOURCE_FILE);
            AddPath(h, "big.bin", big, ZIPSOURCE_FILE);
            _exit(ZipWriter::Close(h) == ZIPRESULT_OK ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_EQ(WEXITSTATUS(status), 0);
        std::string out;
        EXPECT_EQ(testsupport::Run("unzip -t " + Q(dir / "full.zip"), &out), 0) << out;
        // The big entry may have reached almost 100000 bytes before it failed, so a size this
        // small shows that its partial data was cut off again.
        EXPECT_LT(fs::file_size(dir / "full.zip"), 1000u);
    }
}

namespace {

// Sizes past 32 bits: a sparse file (zeros cost no disk) with a little data
// on both sides of the 4 GiB line, so that a wrong offset shows in the CRC.
constexpr std::uint64_t kOver4GiB = 0x100000000ULL + 70000;

bool MakeSparseOver4GiB(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // Extending an empty file leaves a hole that reads as zeros and takes up no data blocks where
    // the file system supports it.
    bool made = ::ftruncate(fd, static_cast<off_t>(kOver4GiB)) == 0;
    const std::string marks = MakeData(5000, 77, false);
    // 0xFFFFF000 lies 4096 bytes below 4 GiB, so the second mark of 5000 bytes crosses the line
    // and ends 904 bytes past it. The other two sit at the very start and the very end.
    for (const std::uint64_t at : {std::uint64_t{0}, std::uint64_t{0xFFFFF000}, kOver4GiB - 5000})
        made = made && ::pwrite(fd, marks.data(), marks.size(), static_cast<off_t>(at)) == 5000;
    ::close(fd);
    return made;
}

// Streams an entry through the reader (whose CRC check must pass) and counts its bytes.
std::uint64_t StreamedSize(const fs::path& archive, std::int32_t index, ZipResult* result)
{
    ReaderHandle r(archive.string());
    // The caller gets the reason through result, and the 0 returned cannot match the expected
    // size.
    if (!r.handle) {
        *result = r.openResult;
        return 0;
    }
    ZipEntryInfo info;
    *result = ZipReader::GetEntry(r.handle, index, &info);
    if (*result != ZIPRESULT_OK)
        return 0;
    std::vector<std::uint8_t> buffer(ZIP_CHUNK_SIZE);
    std::uint64_t total = 0;
    // One chunk buffer is reused for the whole entry, so memory stays small however large the
    // entry is.
    while ((*result = ZipReader::Extract(r.handle, index, buffer.data())) == ZIPRESULT_MORE)
        total += ZIP_CHUNK_SIZE;
    if (*result == ZIPRESULT_OK)
        total += info.uncompressedSize - total;
    EXPECT_EQ(info.uncompressedSize, kOver4GiB);
    return total;
}

}  // namespace

// One run only, in the plain build: under the sanitizers it would take too long.
TEST(ZipLargeArchives, Over4GiBRoundTripWithEveryPeer)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "left to the build without sanitizers";
#endif
    TempDir dir;
    const fs::path sparse = dir / "huge.bin";
    if (!MakeSparseOver4GiB(sparse))
        GTEST_SKIP() << "this file system cannot hold a sparse file of over 4 GiB";
    // Its local header starts after the big entry, so its offset matters as well, provided the big
    // one is not squeezed below 4 GiB.
    WriteFileBytes(dir / "small.txt", "after the big one");
    ZipHandle* h = ZipWriter::Create((dir / "ours.zip").string(), nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(AddPath(h, "huge.bin", sparse, ZIPSOURCE_FILE), ZIPRESULT_OK);
    ASSERT_EQ(AddPath(h, "small.txt", dir / "small.txt", ZIPSOURCE_FILE), ZIPRESULT_OK);
    ASSERT_EQ(ZipWriter::Close(h), ZIPRESULT_OK);

    ZipResult result = ZIPRESULT_OK;
    EXPECT_EQ(StreamedSize(dir / "ours.zip", 0, &result), kOver4GiB);
    EXPECT_EQ(result, ZIPRESULT_OK);
    const std::string ours = Q(dir / "ours.zip");
    std::string out;
    EXPECT_EQ(testsupport::Run("unzip -tqq " + ours, &out), 0) << out;
    EXPECT_EQ(testsupport::Run("7zz t " + ours + " >/dev/null"), 0);
    out.clear();
    // Unpacks to standard output, so the bytes are counted without storing a second huge file.
    EXPECT_EQ(testsupport::Run("bsdtar -xOf " + ours + " huge.bin | wc -c", &out), 0);
    EXPECT_EQ(out, std::to_string(kOver4GiB) + "\n");
    out.clear();
    EXPECT_EQ(testsupport::Run("python3 -c \"import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).testzip())\" " +
                      ours,
                  &out),
        0);
    EXPECT_EQ(out, "None\n");

    // And a peer's: zip gives the big entry 64-bit sizes.
    ASSERT_EQ(testsupport::Run("cd " + Q(dir.path()) + " && zip -q peer.zip huge.bin"), 0);
    EXPECT_EQ(StreamedSize(dir / "peer.zip", 0, &result), kOver4GiB);
    EXPECT_EQ(result, ZIPRESULT_OK);
}

// Entries that need none of the 64-bit records are written exactly as before.
TEST(ZipWriterLimits, SmallArchivesUseNoSixtyFourBitRecords)
{
    TempDir dir;
    WriteFileBytes(dir / "a.txt", MakeData(300000, 5));
    WriteFileBytes(dir / "b.bin", MakeData(200000, 6, false));
    ZipHandle* h = ZipWriter::Create((dir / "s.zip").string(), nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(AddPath(h, "a.txt", dir / "a.txt", ZIPSOURCE_FILE), ZIPRESULT_OK);
    ASSERT_EQ(AddPath(h, "b.bin", dir / "b.bin", ZIPSOURCE_FILE), ZIPRESULT_OK);
    ASSERT_EQ(ZipWriter::Close(h), ZIPRESULT_OK);
    const std::string bytes = ReadFileBytes(dir / "s.zip");
    // The 64-bit locator takes 20 bytes and the end record 22. If there were a locator, it would
    // start 42 bytes from the end.
    ASSERT_GT(bytes.size(), 42u);
    EXPECT_NE(bytes.substr(bytes.size() - 42, 4), "PK\x06\x07");  // no locator before the end record
    ReaderHandle r((dir / "s.zip").string());
    ASSERT_NE(r.handle, nullptr);
    // Version needed 20 and no extra but "UT", in the local headers and the directory.
    for (std::uint64_t at : {std::uint64_t{0}, bytes.find("PK\x01\x02")}) {
        ASSERT_NE(at, std::string::npos);
        // The third signature byte is 1 in a directory record and 3 in a local header.
        const bool central = bytes[at + 2] == 1;
        // The directory record has a version-made-by field first, which moves the version needed
        // from offset 4 to 6 and, further on, the extra length from 28 to 30.
        EXPECT_EQ(bytes[at + (central ? 6 : 4)], 20) << at;
        const std::size_t extraLength = static_cast<unsigned char>(bytes[at + (central ? 30 : 28)]);
        EXPECT_EQ(extraLength, central ? 9u : 17u) << at;
    }
}

// Past 65534 entries the count goes into a 64-bit end record; peers read it,
// and an archive of as many entries made by Python reads back here.
TEST(ZipWriterLimits, SeventyThousandEntriesBothWays)
{
    constexpr int kCount = 70000;
    TempDir dir;
    ZipHandle* h = ZipWriter::Create((dir / "many.zip").string(), nullptr);
    ASSERT_NE(h, nullptr);
    WriteFileBytes(dir / "one.txt", "one");
    // Folders without a descriptor need no source files, which keeps this many entries cheap. They
    // take indexes 0 to 69998, and last.txt follows at 69999.
    for (int i = 0; i < kCount - 1; ++i)
        ASSERT_EQ(ZipWriter::Add(h, "d" + std::to_string(i), -1, ZIPSOURCE_FOLDER), ZIPRESULT_OK) << i;
    ASSERT_EQ(AddPath(h, "last.txt", dir / "one.txt", ZIPSOURCE_FILE), ZIPRESULT_OK);
    ASSERT_EQ(ZipWriter::Close(h), ZIPRESULT_OK);
    {
        ReaderHandle r((dir / "many.zip").string());
        ASSERT_NE(r.handle, nullptr);
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, -1, &info), ZIPRESULT_OK);
        EXPECT_EQ(info.index, kCount);
        // 65535 is the largest value a 16-bit count can hold. Reading there and at the very end
        // shows that indexes do not wrap.
        ASSERT_EQ(ZipReader::GetEntry(r.handle, 65535, &info), ZIPRESULT_OK);
        EXPECT_EQ(info.name, "d65535/");
        EXPECT_EQ(ExtractAll(r.handle, kCount - 1).data, "one");
    }
    if (testsupport::HaveTool("python3")) {
        std::string out;
        ASSERT_EQ(testsupport::
                      Run("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                          "assert z.testzip() is None; print(len(z.infolist()), z.read('last.txt').decode())\" " +
                              ShellQuote((dir / "many.zip").string()),
                          &out),
            0);
        EXPECT_EQ(out, "70000 one\n");
    }
    if (testsupport::HaveTool("unzip")) {
        EXPECT_EQ(testsupport::Run("unzip -tqq " + ShellQuote((dir / "many.zip").string())), 0);
    }
    if (testsupport::HaveTool("7zz")) {
        EXPECT_EQ(testsupport::Run("7zz t " + ShellQuote((dir / "many.zip").string()) + " >/dev/null"), 0);
    }
    if (testsupport::HaveTool("bsdtar")) {
        std::string listing;
        EXPECT_EQ(testsupport::Run("bsdtar -tf " + ShellQuote((dir / "many.zip").string()) + " | wc -l", &listing), 0);
        EXPECT_EQ(listing, "70000\n");
    }
    if (testsupport::HaveTool("python3")) {
        // The script holds real line breaks because a with block cannot follow an import on the
        // same line after a semicolon.
        ASSERT_EQ(testsupport::Run("python3 -c \"import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                   "    for i in range(70000): z.writestr('f%d' % i, str(i))\" " +
                      ShellQuote((dir / "py.zip").string())),
            0);
        ReaderHandle r((dir / "py.zip").string());
        ASSERT_NE(r.handle, nullptr);
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, -1, &info), ZIPRESULT_OK);
        EXPECT_EQ(info.index, kCount);
        ASSERT_EQ(ZipReader::GetEntry(r.handle, 69999, &info), ZIPRESULT_OK);
        EXPECT_EQ(info.name, "f69999");
        EXPECT_EQ(ExtractAll(r.handle, 69999).data, "69999");
    }
    // As older writers leave it: no 64-bit record, and only the count's low 16
    // bits in the plain one. Every entry is still found, none left out unsaid.
    {
        const std::string bytes = testsupport::ReadFileBytes(dir / "many.zip");
        // Searched from the end, as the record sits behind all entries and the directory.
        const std::size_t zip64End = bytes.rfind(std::string("PK\x06\x06", 4));
        ASSERT_NE(zip64End, std::string::npos);
        // Reads a 64-bit little-endian field of that record, starting from its highest byte at
        // offset 7 and shifting the lower ones in.
        const auto field = [&](std::size_t at) {
            std::uint64_t v = 0;
            for (int i = 7; i >= 0; --i)
                v = v << 8 | static_cast<unsigned char>(bytes[zip64End + at + static_cast<std::size_t>(i)]);
            return v;
        };
        // The 64-bit end record keeps the directory size at offset 40 and its position at 48.
        const std::uint64_t directorySize = field(40);
        const std::uint64_t directoryOffset = field(48);
        // 70000 - 65536 = 4464 is what remains in 16 bits.
        const auto wrapped = static_cast<std::uint16_t>(kCount & 0xFFFF);
        for (const int extra : {0, 1}) {
            SCOPED_TRACE(extra ? "a count that does not agree" : "the low bits of the count");
            const std::uint16_t stored = static_cast<std::uint16_t>(wrapped + extra);
            // Entries and directory are kept, and a plain end record replaces everything from the
            // 64-bit record on. Size and offset fit into 32 bits here, so just the count is cut
            // short.
            WriteFileBytes(dir / "wrapped.zip",
                bytes.substr(0, zip64End) + std::string("PK\x05\x06", 4) + Le16(0) + Le16(0) + Le16(stored) +
                    Le16(stored) + Le32(static_cast<std::uint32_t>(directorySize)) +
                    Le32(static_cast<std::uint32_t>(directoryOffset)) + Le16(0));
            ReaderHandle r((dir / "wrapped.zip").string());
            ASSERT_NE(r.handle, nullptr);
            ZipEntryInfo info;
            ASSERT_EQ(ZipReader::GetEntry(r.handle, -1, &info), ZIPRESULT_OK);
            // With 4464 stored, the reader must report all 70000 entries, since the low 16 bits
            // agree. With 4465 they do not agree, and the stored count is what it reports.
            EXPECT_EQ(info.index, extra ? stored : kCount);
            if (!extra) {
                EXPECT_EQ(ExtractAll(r.handle, kCount - 1).data, "one");
            }
        }
    }
}
