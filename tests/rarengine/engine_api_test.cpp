// SPDX-License-Identifier: GPL-3.0-or-later
// The C interface as the binding relies on it: header fields, the data
// callback and stopping through it, testing, skipping in solid archives, the
// destination, and the older entry points.
#include <gtest/gtest.h>

#include <unistd.h>

#include "Decoder.h"
#include "EngineTestUtil.h"
#include "Rar5TestWriter.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Writer = Rar5TestWriter;

// Opens an archive and reads its headers in order.
class OpenArchive {
public:
    // Opens at once and keeps the outcome instead of failing, so a test checks OpenResult() before
    // it reads headers. The path is held in m_path because ArcName takes a writable pointer, which
    // data() on a member string supplies. The user pointer travels as a ptrdiff_t and the callback
    // casts it back, so what it points to must outlive this object's calls.
    explicit OpenArchive(const fs::path& path, unsigned mode = RAR_OM_EXTRACT, RarCallback callback = nullptr,
        void* user = nullptr)
        : m_path(path.string())
    {
        RarOpenRequest request{};
        request.ArcName = m_path.data();
        request.OpenMode = mode;
        request.Callback = callback;
        request.UserData = reinterpret_cast<ptrdiff_t>(user);
        m_handle = RAROpenArchiveEx(&request);
        m_openResult = static_cast<int>(request.OpenResult);
        m_flags = request.Flags;
    }
    // An open that failed leaves a null handle, and closing null is an error code in this
    // interface, as MisuseEndsWithCodes checks. Tests that need the archive closed early put the
    // object in an inner scope.
    ~OpenArchive()
    {
        if (m_handle)
            RARCloseArchive(m_handle);
    }
    void* Handle() const { return m_handle; }
    int OpenResult() const { return m_openResult; }
    unsigned Flags() const { return m_flags; }
    // Each call fills the same m_header, so a reference taken from Header() shows the new entry
    // after the next call. Check the fields of one entry before moving on.
    int Next() { return RARReadHeaderEx(m_handle, &m_header); }
    const RarEntryHeader& Header() const { return m_header; }
    // The folder is made for extraction alone, so skipping or testing leaves no trace on disk. An
    // empty dest reaches the engine as an empty string, not as null; tests that need a null
    // destination call RARProcessFile through Handle().
    int Process(int op, const fs::path& dest)
    {
        if (op == RAR_EXTRACT)
            fs::create_directories(dest);
        std::string d = dest.string();
        return RARProcessFile(m_handle, op, d.data(), nullptr);
    }

private:
    std::string m_path;
    void* m_handle = nullptr;
    int m_openResult = -1;
    unsigned m_flags = 0;
    RarEntryHeader m_header{};
};

TEST(EngineApi, HeaderFieldsOfARar4Archive)
{
    SKIP_WITHOUT_FIXTURES();
    const fs::path path = FixturesDir() / "rar/rar4-stored.rar";
    OpenArchive a(path, RAR_OM_LIST);
    ASSERT_EQ(a.OpenResult(), 0);
    ASSERT_EQ(a.Next(), 0);
    const RarEntryHeader& h = a.Header();
    EXPECT_STREQ(h.ArcName, path.string().c_str());
    EXPECT_STREQ(h.FileName, "test.txt");
    EXPECT_EQ(std::wstring(h.FileNameW), L"test.txt");
    EXPECT_EQ(h.Flags, 0u);
    EXPECT_EQ(h.UnpSize, 20u);
    // Sizes are split into two 32-bit halves, so a 20-byte file has 20 in the low half and 0 here.
    EXPECT_EQ(h.UnpSizeHigh, 0u);
    EXPECT_EQ(h.PackSize, 20u);
    EXPECT_EQ(h.HostOS, unsigned{RAR_HOST_UNIX});
    EXPECT_EQ(h.FileCRC, 0xbec8a242u);
    EXPECT_EQ(h.FileTime, 0x3eda76b7u) << "the stored DOS time, as it is";
    EXPECT_EQ(h.UnpVer, 20u);
    EXPECT_EQ(h.Method, 0x30u);
    // The attributes are the Unix mode in octal: a regular file, readable by all and writable by
    // its owner.
    EXPECT_EQ(h.FileAttr, 0100644u);
    ASSERT_EQ(a.Process(RAR_SKIP, {}), 0);
    ASSERT_EQ(a.Next(), 0);
    EXPECT_STREQ(a.Header().FileName, "testlink");
    EXPECT_EQ(a.Header().RedirType, 1u);
    // The second entry, testlink, is current here. Two rounds of skip and read pass over the third
    // and reach the fourth, testdir.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(a.Process(RAR_SKIP, {}), 0);
        ASSERT_EQ(a.Next(), 0);
    }
    EXPECT_STREQ(a.Header().FileName, "testdir") << "backslashes become slashes";
    EXPECT_EQ(a.Header().Flags, unsigned{RHDF_DIRECTORY});
}

TEST(EngineApi, HeaderFieldsOfARar5ArchiveAndWideNames)
{
    TempDir dir;
    Writer::Entry e;
    e.name = "dir/Grüße ✓.txt";
    e.data = "hello";
    e.mtime = 1700000000;
    // A size that needs both halves of the header: 5 * 2^32 + 7 must come back as UnpSizeHigh 5
    // and UnpSize 7.
    const std::uint64_t big = (std::uint64_t{5} << 32) + 7;
    Writer::Entry huge;
    huge.name = "huge.bin";
    // The entry claims more than 20 GiB but is given no data. That works because it is just listed
    // and skipped, so its size is never held against its content.
    huge.declaredSize = big;
    Writer().Add(e).Add(huge).Solid().Write(dir / "a.rar");
    OpenArchive a(dir / "a.rar", RAR_OM_LIST);
    ASSERT_EQ(a.OpenResult(), 0);
    EXPECT_EQ(a.Flags() & 0x8u, 0x8u) << "solid archive flag";
    ASSERT_EQ(a.Next(), 0);
    const RarEntryHeader& h = a.Header();
    EXPECT_STREQ(h.FileName, "dir/Grüße ✓.txt");
    EXPECT_EQ(std::wstring(h.FileNameW), L"dir/Grüße ✓.txt");
    EXPECT_EQ(h.HostOS, unsigned{RAR_HOST_UNIX});
    EXPECT_EQ(h.FileCRC, Crc32Of("hello"));
    EXPECT_EQ(h.UnpVer, 50u);
    EXPECT_EQ(h.Method, 0x30u);
    EXPECT_EQ(h.DictSize, 128u);
    // The time comes as a Windows FILETIME in two halves, joined here before comparing.
    const std::uint64_t filetime = (std::uint64_t{h.MtimeHigh} << 32) | h.MtimeLow;
    // FILETIME counts 100-nanosecond steps from 1601, Unix time counts seconds from 1970, and
    // 11644473600 seconds lie between them. So 1700000000 becomes 13344473600 seconds, times
    // 10000000 steps.
    EXPECT_EQ(filetime, (std::uint64_t{1700000000} + 11644473600u) * 10000000u);
    ASSERT_EQ(a.Process(RAR_SKIP, {}), 0);
    ASSERT_EQ(a.Next(), 0);
    EXPECT_EQ(a.Header().UnpSize, 7u);
    EXPECT_EQ(a.Header().UnpSizeHigh, 5u);
    ASSERT_EQ(a.Process(RAR_SKIP, {}), 0);
    EXPECT_EQ(a.Next(), RAR_END_ARCHIVE);
}

TEST(EngineApi, DataCallbackSeesEveryBlockInLargeBlocks)
{
    TempDir dir;
    // The odd 123 bytes keep the size, 3145851, from being a multiple of any usual buffer size, so
    // a short last block is covered too.
    const std::string data = MakeData(3 * 1024 * 1024 + 123, 5, false);
    Writer().AddFile("big.bin", data).Write(dir / "a.rar");
    struct Seen {
        std::vector<std::size_t> sizes;
        std::uint32_t crc = 0;
    } seen;
    // The lambda captures nothing, as it must to convert to a plain function pointer; its state
    // comes in through user. For UCM_PROCESSDATA, p1 is the block's address and p2 its length.
    auto callback = [](unsigned msg, ptrdiff_t user, ptrdiff_t p1, ptrdiff_t p2) -> int {
        if (msg == UCM_PROCESSDATA) {
            auto* s = reinterpret_cast<Seen*>(user);
            s->sizes.push_back(static_cast<std::size_t>(p2));
            s->crc = Crc32Of(std::string(reinterpret_cast<const char*>(p1), static_cast<std::size_t>(p2))) ^ s->crc;
        }
        return 0;
    };
    OpenArchive a(dir / "a.rar", RAR_OM_EXTRACT, callback, &seen);
    ASSERT_EQ(a.Next(), 0);
    ASSERT_EQ(a.Process(RAR_EXTRACT, dir / "out"), 0);
    std::size_t total = 0;
    for (std::size_t i = 0; i < seen.sizes.size(); ++i) {
        total += seen.sizes[i];
        // The last block holds what is left and may be small, so the 65536-byte minimum applies to
        // the blocks before it.
        if (i + 1 < seen.sizes.size()) {
            EXPECT_GE(seen.sizes[i], 64u * 1024) << "few, large writes";
        }
    }
    // The blocks must add up to the file's size, so no byte goes untold and none is told twice.
    EXPECT_EQ(total, data.size());
    EXPECT_TRUE(ReadFileBytes(dir / "out" / "big.bin") == data);
}

TEST(EngineApi, StopFromTheDataCallbackRemovesThePartialFile)
{
    TempDir dir;
    const std::string data = MakeData(3 * 1024 * 1024, 6, false);
    Writer().AddFile("big.bin", data).AddFile("next.txt", "next").Write(dir / "a.rar");
    enginetest::RunOptions options;
    options.stopAfterBytes = 1;  // refuse the first block
    const enginetest::EngineRun run = enginetest::RunEngine(dir / "a.rar", dir / "out", options);
    // Refusing a block ends that entry but not the walk: the second header is still read and its
    // entry tried.
    ASSERT_EQ(run.entries.size(), 2u);
    EXPECT_EQ(run.entries[0].code, RAR_UNKNOWN);
    EXPECT_FALSE(fs::exists(dir / "out" / "big.bin"));
    EXPECT_EQ(run.entries[1].code, RAR_UNKNOWN) << "every later entry is refused at its first block too";
    EXPECT_FALSE(fs::exists(dir / "out" / "next.txt"));
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
}

// A caller that caps what lands on its disk refuses a block before it is there.
TEST(EngineApi, EachBlockIsToldBeforeItIsWritten)
{
    TempDir dir;
    const std::string data = MakeData(3 * 1024 * 1024, 7, false);
    Writer().AddFile("big.bin", data).Write(dir / "a.rar");
    struct Seen {
        fs::path file;
        std::uint64_t told = 0;
        std::vector<std::uint64_t> toldBefore;  // at each call, the bytes told earlier
        std::vector<std::uint64_t> onDisk;  // and the file's size then
    } seen;
    // Set before the archive is opened, because the callback looks at this path while the
    // extraction runs.
    seen.file = dir / "out" / "big.bin";
    auto callback = [](unsigned msg, ptrdiff_t user, ptrdiff_t, ptrdiff_t p2) -> int {
        if (msg != UCM_PROCESSDATA)
            return 0;
        auto* s = reinterpret_cast<Seen*>(user);
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(s->file, ec);
        // A size that can't be read is stored as the largest 64-bit value, which matches no count
        // of told bytes. The file must therefore already exist, with size 0, when the first block
        // is told.
        s->onDisk.push_back(ec ? ~std::uint64_t{0} : size);
        s->toldBefore.push_back(s->told);
        s->told += static_cast<std::uint64_t>(p2);
        // The size was pushed above, so a count of 2 means this is the second call. With a first
        // block of n bytes, the two lists end as 0 and n.
        return s->onDisk.size() == 2 ? -1 : 0;  // the second block is refused
    };
    OpenArchive a(dir / "a.rar", RAR_OM_EXTRACT, callback, &seen);
    ASSERT_EQ(a.Next(), 0);
    EXPECT_EQ(a.Process(RAR_EXTRACT, dir / "out"), RAR_UNKNOWN);
    ASSERT_EQ(seen.onDisk.size(), 2u);
    // If the first block were empty, both calls would compare 0 with 0 and the check below would
    // prove nothing.
    EXPECT_GT(seen.toldBefore[1], 0u);
    EXPECT_EQ(seen.onDisk, seen.toldBefore) << "the refused block never reached the file";
    EXPECT_FALSE(fs::exists(seen.file));
}

TEST(EngineApi, TestOperationChecksWithoutWriting)
{
    TempDir dir;
    Writer::Entry bad;
    bad.name = "bad.txt";
    bad.data = "data";
    bad.badCrc = true;
    Writer().AddFile("good.txt", "data").Add(bad).Write(dir / "a.rar");
    enginetest::RunOptions options;
    options.operation = RAR_TEST;
    const enginetest::EngineRun run = enginetest::RunEngine(dir / "a.rar", dir / "out", options);
    ASSERT_EQ(run.entries.size(), 2u);
    EXPECT_EQ(run.entries[0].code, 0);
    EXPECT_EQ(run.entries[1].code, RAR_BAD_DATA);
    // Both entries hold 4 bytes, and 4 + 4 makes 8. The bad entry's bytes are reported as well,
    // since a checksum can be judged only after the data has gone through.
    EXPECT_EQ(run.bytesReported, 8u);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(EngineApi, NullDestinationMeansTheCurrentFolder)
{
    TempDir dir;
    Writer().AddFile("here.txt", "x").Write(dir / "a.rar");
    const fs::path before = fs::current_path();
    fs::create_directory(dir / "cwd");
    // The current folder belongs to the whole process, so it is put back below, before the result
    // is read and the temporary folder goes away.
    fs::current_path(dir / "cwd");
    {
        OpenArchive a(dir / "a.rar");
        ASSERT_EQ(a.Next(), 0);
        EXPECT_EQ(RARProcessFile(a.Handle(), RAR_EXTRACT, nullptr, nullptr), 0);
    }
    fs::current_path(before);
    EXPECT_EQ(ReadFileBytes(dir / "cwd" / "here.txt"), "x");
}

TEST(EngineApi, DestinationNameIsTheOutputPath)
{
    TempDir dir;
    Writer().AddFile("inner/name.txt", "x").Write(dir / "a.rar");
    OpenArchive a(dir / "a.rar");
    ASSERT_EQ(a.Next(), 0);
    // The name replaces the entry's whole path, so the file lands at chosen.txt and no "inner"
    // folder is needed. The string is a variable because the call takes a writable pointer.
    std::string name = (dir / "chosen.txt").string();
    EXPECT_EQ(RARProcessFile(a.Handle(), RAR_EXTRACT, nullptr, name.data()), 0);
    EXPECT_EQ(ReadFileBytes(dir / "chosen.txt"), "x");
}

TEST(EngineApi, SkippedEntriesOfSolidArchivesStillFeedTheDecoder)
{
    SKIP_WITHOUT_FIXTURES();
    struct Row {
        const char* archive;
        int decoder;
    };
    for (const Row& row : {Row{"rar/rar5-solid.rar", 50}, Row{"rar/rar4-solid.rar", 29}}) {
        SCOPED_TRACE(row.archive);
        // A build without this decoder can't unpack the archive, so the row is passed over while
        // the other still runs.
        if (!rarengine::MakeDecoder(row.decoder, 1u << 20))
            continue;
        TempDir dir;
        OpenArchive a(FixturesDir() / row.archive);
        ASSERT_EQ(a.Next(), 0);
        // The first entry is skipped, yet later entries of a solid archive may refer back to its
        // data. They come out right only if skipping still ran that data through the decoder.
        ASSERT_EQ(a.Process(RAR_SKIP, {}), 0);
        std::vector<ManifestEntry> extracted;
        while (a.Next() == 0) {
            EXPECT_EQ(a.Process(RAR_EXTRACT, dir.path()), 0) << a.Header().FileName;
            // The expected list is built from the entries extracted here, so the skipped first one
            // is not looked for on disk.
            for (const ManifestEntry& e : ManifestFor(row.archive))
                if (e.path == a.Header().FileName)
                    extracted.push_back(e);
        }
        // Without this, an archive that gave no further entries, or names that match nothing in
        // the manifest, would leave nothing to compare.
        ASSERT_FALSE(extracted.empty());
        ExpectTreeMatchesManifest(dir.path(), extracted);
    }
}

TEST(EngineApi, MisuseEndsWithCodes)
{
    TempDir dir;
    Writer().AddFile("a.txt", "x").Write(dir / "a.rar");
    OpenArchive a(dir / "a.rar");
    EXPECT_NE(RARProcessFile(a.Handle(), RAR_EXTRACT, nullptr, nullptr), 0) << "no header read yet";
    ASSERT_EQ(a.Next(), 0);
    EXPECT_NE(RARProcessFile(a.Handle(), 7, nullptr, nullptr), 0) << "unknown operation";
    // The archive has one entry, so the refused operation above must not make its header come up
    // again. Reading past the end then repeats the same code.
    EXPECT_EQ(a.Next(), RAR_END_ARCHIVE);
    EXPECT_EQ(a.Next(), RAR_END_ARCHIVE);
    EXPECT_NE(RARReadHeaderEx(nullptr, nullptr), 0);
    EXPECT_NE(RARCloseArchive(nullptr), 0);

    RarOpenRequest request{};
    std::string missing = (dir / "missing.rar").string();
    request.ArcName = missing.data();
    request.OpenMode = RAR_OM_EXTRACT;
    EXPECT_EQ(RAROpenArchiveEx(&request), nullptr);
    EXPECT_EQ(request.OpenResult, unsigned{RAR_EOPEN});
    // A folder exists but can't be read as a file, so it gives the same open error as a missing
    // path, not a bad-archive code.
    std::string folder = dir.path().string();
    request.ArcName = folder.data();
    EXPECT_EQ(RAROpenArchiveEx(&request), nullptr);
    EXPECT_EQ(request.OpenResult, unsigned{RAR_EOPEN});
}

TEST(EngineApi, OlderEntryPointsWork)
{
    TempDir dir;
    Writer().AddFile("a.txt", "hello").Write(dir / "a.rar");
    std::string path = (dir / "a.rar").string();
    RarOpenRequestLegacy request{};
    request.ArcName = path.data();
    request.OpenMode = RAR_OM_EXTRACT;
    void* handle = RAROpenArchive(&request);
    ASSERT_NE(handle, nullptr);
    // The older callback gets just an address and a size, with no user value, and a lambda that
    // captures can't become a function pointer. The counter is static so the lambda can reach it.
    static int blocks = 0;
    RARSetProcessDataProc(handle, [](unsigned char*, int) {
        ++blocks;
        return 0;
    });
    RarEntryHeaderLegacy header{};
    ASSERT_EQ(RARReadHeader(handle, &header), 0);
    EXPECT_STREQ(header.FileName, "a.txt");
    EXPECT_EQ(header.UnpSize, 5u);
    // This test calls the engine directly instead of through OpenArchive::Process, so it makes the
    // destination folder itself.
    fs::create_directories(dir / "out");
    std::wstring dest = (dir / "out").wstring();
    EXPECT_EQ(RARProcessFileW(handle, RAR_EXTRACT, dest.data(), nullptr), 0);
    EXPECT_EQ(RARReadHeader(handle, &header), RAR_END_ARCHIVE);
    EXPECT_EQ(RARCloseArchive(handle), 0);
    // The 5 bytes must arrive as a single block.
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(ReadFileBytes(dir / "out" / "a.txt"), "hello");
    EXPECT_GT(GetUnrarDllVersion(), 0);
}

}  // namespace
