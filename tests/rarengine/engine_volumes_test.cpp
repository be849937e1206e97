// SPDX-License-Identifier: GPL-3.0-or-later
// Volume sets: next-volume names, entries split across volumes, the volume
// callbacks, missing and forged volumes, and the two listing modes.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestUtil.h"
#include "Rar5TestWriter.h"
#include "TestSupport.h"
#include "VolumeNames.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using enginetest::EngineRun;
using enginetest::RunEngine;
using enginetest::RunOptions;

// Checks multi-volume archives from both ends: the name arithmetic alone, then whole sets read
// through the engine. The tests after the first one mostly build a GeneratedSet on disk, change it
// (delete, move, renumber or flip a bit) and read it back, comparing entry codes, header flags and
// extracted bytes. Most go through RunEngine or ExtractWithEngine, which return an EngineRun
// record of the pass. The two tests about callbacks drive the RAR API by hand, in the order open,
// read header, process, close.
TEST(NextVolumeName, FollowsBothNamingStyles)
{
    struct Row {
        const char* current;
        bool newNumbering;
        const char* next;
    };
    // Rules the rows pin down: the digit count is kept (part0099 gives part0100) and grows only
    // when it must (part9 gives part10); only the last part number moves (a.part1.b.part7 gives
    // part8); after r99 the letter advances to s00; upper case stays upper case; and a dot in a
    // directory name, as in /d.x/Movie, is not taken for an extension.
    const Row rows[] = {
        {"/d/Movie.part1.rar", true, "/d/Movie.part2.rar"},
        {"/d/Movie.part01.rar", true, "/d/Movie.part02.rar"},
        {"/d/Movie.part09.rar", true, "/d/Movie.part10.rar"},
        {"/d/Movie.part0099.rar", true, "/d/Movie.part0100.rar"},
        {"/d/Movie.part9.rar", true, "/d/Movie.part10.rar"},
        {"/d/MOVIE.PART1.RAR", true, "/d/MOVIE.PART2.RAR"},
        {"/d/a.part1.b.part7.rar", true, "/d/a.part1.b.part8.rar"},
        {"/d/Movie.rar", false, "/d/Movie.r00"},
        {"/d/MOVIE.RAR", false, "/d/MOVIE.R00"},
        {"/d/Movie.r00", false, "/d/Movie.r01"},
        {"/d/Movie.r09", false, "/d/Movie.r10"},
        {"/d/Movie.r99", false, "/d/Movie.s00"},
        {"/d/Movie.part1.rar", false, "/d/Movie.part1.r00"},  // old numbering ignores the part number
        {"/d/Movie.rar", true, "/d/Movie.r00"},  // new numbering on a name without it
        {"/d/setup.exe", false, "/d/setup.r00"},
        {"/d.x/Movie", false, "/d.x/Movie.r00"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rarengine::NextVolumeName(r.current, r.newNumbering), r.next) << r.current;
}

// A three-volume set with one entry spanning all three and a small one after it.
struct GeneratedSet {
    // The members are initialised in this order before the constructor body runs, so the directory
    // and both contents are ready when the volumes are written.
    TempDir dir;
    std::vector<fs::path> volumes;
    std::string big = MakeData(300000, 7, false);
    std::string small = MakeData(1000, 8);

    // The offset shifts the volume numbers that the writer stores. With the default 0 the set is
    // consistent; any other value gives volumes whose stored numbers disagree with their place in
    // the set.
    explicit GeneratedSet(std::uint64_t volumeNumberOffset = 0)
    {
        Rar5TestWriter w;
        w.VolumeNumberOffset(volumeNumberOffset);
        w.AddFile("big.bin", big).AddFile("small.txt", small);
        volumes = w.WriteVolumes(dir / "set.rar", 120000);
    }
};

TEST(EngineVolumes, GeneratedSetExtractsAcrossVolumesWithNotifications)
{
    GeneratedSet set;
    // The tests index volumes up to 2, and the expectations below hold only if big.bin really
    // spans three volumes, so a different count stops the test here.
    ASSERT_EQ(set.volumes.size(), 3u);
    TempDir dest;
    const EngineRun run = enginetest::ExtractWithEngine(set.volumes[0], dest.path());
    ASSERT_TRUE(run.AllOk());
    ASSERT_EQ(run.entries.size(), 2u);
    EXPECT_EQ(run.entries[0].volume, set.volumes[0].string());
    EXPECT_EQ(run.entries[1].volume, set.volumes[2].string()) << "ArcName names the volume holding the header";
    // The volume opened by the caller is not announced, so three volumes give two changes, in
    // reading order.
    EXPECT_EQ(run.volumeChanges, (std::vector<std::string>{set.volumes[1].string(), set.volumes[2].string()}));
    EXPECT_TRUE(ReadFileBytes(dest / "big.bin") == set.big);
    EXPECT_TRUE(ReadFileBytes(dest / "small.txt") == set.small);
    // 300000 + 1000 bytes: data of a split entry must be reported once across its parts, with
    // nothing counted again at a volume change.
    EXPECT_EQ(run.bytesReported, set.big.size() + set.small.size());
}

TEST(EngineVolumes, ListingModesReportSplitEntriesOnceOrEveryPart)
{
    GeneratedSet set;
    struct Row {
        int mode;
        std::vector<unsigned> flags;  // of the headers of big.bin, then small.txt
    };
    // With every part listed, big.bin gives three headers: the first continues after, the middle
    // one continues both ways, the last only continues from before. The plain mode reports just
    // the first part, so its single header still says that the entry goes on.
    const Row rows[] = {
        {RAR_OM_LIST_INCSPLIT, {RHDF_SPLITAFTER, RHDF_SPLITBEFORE | RHDF_SPLITAFTER, RHDF_SPLITBEFORE, 0}},
        {RAR_OM_LIST, {RHDF_SPLITAFTER, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        RunOptions options;
        options.mode = row.mode;
        options.operation = RAR_SKIP;
        TempDir dest;
        const EngineRun run = RunEngine(set.volumes[0], dest.path(), options);
        EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
        // The loop below indexes row.flags by entry number, so the counts must agree before it
        // starts.
        ASSERT_EQ(run.entries.size(), row.flags.size());
        unsigned long long total = 0;
        for (std::size_t i = 0; i < run.entries.size(); ++i) {
            EXPECT_EQ(run.entries[i].flags, row.flags[i]) << i;
            EXPECT_EQ(run.entries[i].code, 0);
            // The binding counts an entry by the part that does not continue.
            if (!(run.entries[i].flags & RHDF_SPLITAFTER))
                total += run.entries[i].unpackedSize;
        }
        // Only this mode reaches the last part of big.bin, whose header gives the full 300000, so
        // the sum is 301000. In the plain mode the one big.bin header has the split-after flag and
        // is left out, which would leave 1000.
        if (row.mode == RAR_OM_LIST_INCSPLIT) {
            EXPECT_EQ(total, set.big.size() + set.small.size());
        }
        EXPECT_TRUE(ListTree(dest.path()).empty()) << "listing writes nothing";
    }
}

TEST(EngineVolumes, FixtureSetsListEveryPartAndExtract)
{
    SKIP_WITHOUT_FIXTURES();
    for (const char* first : {"rar/rar4-vols.part1.rar", "rar/rar5-vols.part1.rar", "rar/rar4-oldnames.rar"}) {
        SCOPED_TRACE(first);
        RunOptions options;
        options.mode = RAR_OM_LIST_INCSPLIT;
        options.operation = RAR_SKIP;
        TempDir listDir;
        const EngineRun listing = RunEngine(FixturesDir() / first, listDir.path(), options);
        EXPECT_EQ(listing.endCode, RAR_END_ARCHIVE);
        EXPECT_EQ(listing.entries.size(), 4u) << "three parts of bigfile.txt and smallfile.txt";
        // Three volumes mean two moves to a next one, for numbered part names and for the old
        // naming alike.
        EXPECT_EQ(listing.volumeChanges.size(), 2u);

        TempDir dest;
        const EngineRun run = enginetest::ExtractWithEngine(FixturesDir() / first, dest.path());
        EXPECT_TRUE(run.AllOk());
        ExpectTreeMatchesManifest(dest.path(), ManifestFor(first));
    }
}

TEST(EngineVolumes, MissingMiddleVolumeEndsWithOpenCodeAndAsksOncePerPass)
{
    GeneratedSet set;
    fs::remove(set.volumes[1]);
    for (int mode : {RAR_OM_EXTRACT, RAR_OM_LIST_INCSPLIT}) {
        SCOPED_TRACE(mode);
        RunOptions options;
        options.mode = mode;
        options.operation = mode == RAR_OM_EXTRACT ? RAR_EXTRACT : RAR_SKIP;
        TempDir dest;
        const EngineRun run = RunEngine(set.volumes[0], dest.path(), options);
        // Comparing the whole list checks both the name asked for and that it was asked for only
        // once.
        EXPECT_EQ(run.missingVolumes, std::vector<std::string>{set.volumes[1].string()});
        // Extraction fails inside big.bin, when its second part is needed, and the pass ends
        // there: small.txt sits in the third volume and is never reached. Listing processes no
        // data, so only its end code is checked.
        if (mode == RAR_OM_EXTRACT) {
            ASSERT_EQ(run.entries.size(), 1u);
            EXPECT_EQ(run.entries[0].code, RAR_EOPEN);
        }
        EXPECT_EQ(run.endCode, RAR_EOPEN);
        EXPECT_TRUE(ListTree(dest.path()).empty()) << "the partly extracted file is removed";
    }
}

TEST(EngineVolumes, VolumeNameSuppliedByTheCallbackIsOpened)
{
    GeneratedSet set;
    // The rest of the set went elsewhere; the next names follow from the one supplied.
    fs::create_directory(set.dir / "moved");
    const fs::path moved = set.dir / "moved" / set.volumes[1].filename();
    fs::rename(set.volumes[1], moved);
    fs::rename(set.volumes[2], set.dir / "moved" / set.volumes[2].filename());
    // Reaches the callback as an integer through UserData, because a lambda converted to a plain
    // function pointer cannot capture anything. It must outlive the handle.
    struct State {
        std::string replacement;
        int asks = 0;
    } state{moved.string()};
    auto callback = [](unsigned msg, ptrdiff_t user, ptrdiff_t p1, ptrdiff_t p2) -> int {
        auto* s = reinterpret_cast<State*>(user);
        // Other messages, and volume notices that are not a request for a name, pass through with
        // 0 and are not counted.
        if (msg == UCM_CHANGEVOLUME && p2 == RAR_VOL_ASK) {
            ++s->asks;
            std::strcpy(reinterpret_cast<char*>(p1), s->replacement.c_str());
        }
        return 0;
    };
    std::string path = set.volumes[0].string();
    RarOpenRequest request{};
    request.ArcName = path.data();
    request.OpenMode = RAR_OM_EXTRACT;
    request.Callback = callback;
    request.UserData = reinterpret_cast<ptrdiff_t>(&state);
    void* handle = RAROpenArchiveEx(&request);
    ASSERT_NE(handle, nullptr);
    TempDir dest;
    std::string destText = dest.path().string();
    auto header = std::make_unique<RarEntryHeader>();
    ASSERT_EQ(RARReadHeaderEx(handle, header.get()), 0);
    EXPECT_EQ(RARProcessFile(handle, RAR_EXTRACT, destText.data(), nullptr), 0);
    RARCloseArchive(handle);
    // One question is enough: the second volume comes from the callback, and the third is then
    // found beside it in the new directory. A second question would show that the name was still
    // derived from the old place.
    EXPECT_EQ(state.asks, 1);
    EXPECT_TRUE(ReadFileBytes(dest / "big.bin") == set.big);
}

TEST(EngineVolumes, ForgedVolumeNumberIsABadVolume)
{
    GeneratedSet set(5);  // the second volume claims to be the seventh
    TempDir dest;
    const EngineRun run = enginetest::ExtractWithEngine(set.volumes[0], dest.path());
    ASSERT_FALSE(run.entries.empty());
    EXPECT_EQ(run.entries[0].code, RAR_BAD_ARCHIVE);
    EXPECT_FALSE(fs::exists(dest / "big.bin"));

    // The same set fails differently when listed: no entry's data is being read, so the mismatch
    // shows up as the code that ends the walk and not as the result of big.bin.
    RunOptions listing;
    listing.mode = RAR_OM_LIST_INCSPLIT;
    listing.operation = RAR_SKIP;
    const EngineRun listed = RunEngine(set.volumes[0], dest.path(), listing);
    EXPECT_EQ(listed.endCode, RAR_BAD_DATA) << "the header walk reports it as a broken header";
}

TEST(EngineVolumes, DamageInAnyPartIsCaught)
{
    // The first two parts carry a CRC of their own bytes; the last part's is
    // the whole entry's, taken with theirs in the same pass.
    struct Row {
        std::size_t volume;
        std::size_t offset;  // from the volume's start; inside big.bin's data
    };
    for (const Row r : {Row{0, 115000}, Row{1, 60000}, Row{2, 30000}}) {
        // Each case damages files on disk, so it needs a set of its own.
        GeneratedSet set;
        std::string bytes = ReadFileBytes(set.volumes[r.volume]);
        ASSERT_LT(r.offset, bytes.size());
        // Flipping one bit always changes the byte, whatever it held, which writing a fixed value
        // would not guarantee.
        bytes[r.offset] ^= 0x40;
        WriteFileBytes(set.volumes[r.volume], bytes);
        TempDir dest;
        const EngineRun run = enginetest::ExtractWithEngine(set.volumes[0], dest.path());
        ASSERT_EQ(run.entries.size(), 2u) << "volume " << r.volume;
        EXPECT_EQ(run.entries[0].code, RAR_BAD_DATA) << "volume " << r.volume;
        EXPECT_FALSE(fs::exists(dest / "big.bin")) << "volume " << r.volume;
        EXPECT_EQ(run.entries[1].code, 0) << "the walk goes on after the damaged entry";
        EXPECT_TRUE(ReadFileBytes(dest / "small.txt") == set.small);
    }
}

TEST(EngineVolumes, OpeningALaterVolumeSkipsWhatStartedEarlier)
{
    GeneratedSet set;
    TempDir dest;
    const EngineRun run = enginetest::ExtractWithEngine(set.volumes[1], dest.path());
    ASSERT_EQ(run.entries.size(), 2u);
    // Masked because the part in the second volume also continues into the third, so its flags
    // hold more than this bit.
    EXPECT_EQ(run.entries[0].flags & RHDF_SPLITBEFORE, unsigned{RHDF_SPLITBEFORE});
    EXPECT_EQ(run.entries[0].code, RAR_BAD_ARCHIVE) << "an entry whose start is in an earlier volume";
    EXPECT_EQ(run.entries[1].code, 0);
    EXPECT_FALSE(fs::exists(dest / "big.bin"));
    EXPECT_TRUE(ReadFileBytes(dest / "small.txt") == set.small);
}

}  // namespace

namespace {

TEST(EngineVolumes, WithoutAnyCallbackTheSetIsStillFollowed)
{
    GeneratedSet set;
    std::string path = set.volumes[0].string();
    RarOpenRequestLegacy request{};
    request.ArcName = path.data();
    request.OpenMode = RAR_OM_EXTRACT;
    void* handle = RAROpenArchive(&request);
    ASSERT_NE(handle, nullptr);
    TempDir dest;
    std::string destText = dest.path().string();
    RarEntryHeaderLegacy header{};
    int processed = 0;
    // The loop stops on any nonzero code, an error as well as the normal end, so the count checked
    // after it is what shows that both entries were reached.
    while (RARReadHeader(handle, &header) == 0) {
        EXPECT_EQ(RARProcessFile(handle, RAR_EXTRACT, destText.data(), nullptr), 0) << header.FileName;
        ++processed;
    }
    RARCloseArchive(handle);
    EXPECT_EQ(processed, 2);
    EXPECT_TRUE(ReadFileBytes(dest / "big.bin") == set.big);
}

}  // namespace
