// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR job end to end with our engine library loaded the way the program loads it.
#include "Jobs.h"
#include "PathHelpers.h"
#include "Rar5TestWriter.h"
#include "TestSupport.h"
#include "rar5_test_stream.h"
#include "../jobs/zip_job_support.h"

#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {
void* Engine()
{
    static void* module = dlopen(STAVEMERE_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
    return module;
}

jobtest::FinishedJob RunRar(const fs::path& archive, const std::string& password = "",
    jobtest::ProgressObserver observer = {})
{
    return jobtest::
        Finish([&](JobContext&
                       context) { return UnpackRar(archive.string(), context, jobtest::Settings(false, Engine())); },
            jobtest::Answers(password), std::move(observer));
}

// What a job left behind: its lines, the tree below its destination and the
// bytes of its files, and whatever else the disk holds besides the archive.
struct Outcome {
    std::vector<std::string> errors;
    std::vector<std::string> tree;
    std::int64_t bytes = 0;
    std::vector<std::string> outside;
    std::int64_t total = 0;
};

// Runs the job on an archive in a child process that has a tmpfs of diskBytes
// mounted over folder, in a mount namespace of its own: a disk that really fills.
Outcome RunRarOnSmallDisk(const fs::path& folder, std::size_t diskBytes, const std::string& archiveName,
    const std::string& archiveBytes)
{
    const auto job = [&] {
        testsupport::WriteFileBytes(folder / archiveName, archiveBytes);
        const auto finished = RunRar(folder / archiveName);
        std::vector<std::string> report;
        for (const auto& line : finished.Errors())
            report.push_back("E:" + line);
        const fs::path dest = folder / fs::path(archiveName).stem();
        std::int64_t bytes = 0;
        for (const auto& item : testsupport::ListTree(dest)) {
            report.push_back("T:" + item);
            if (fs::is_regular_file(fs::symlink_status(dest / item)))
                bytes += static_cast<std::int64_t>(fs::file_size(dest / item));
        }
        report.push_back("B:" + std::to_string(bytes));
        const std::string inside = dest.filename().string() + "/";
        for (const auto& item : testsupport::ListTree(folder))
            if (item != archiveName && item.rfind(inside, 0) != 0)
                report.push_back("O:" + item);
        report.push_back("S:" + std::to_string(finished.TotalBytes()));
        return report;
    };
    Outcome outcome;
    for (const std::string& line : jobtest::LinesFromChild(job, false, jobtest::SmallDisk(folder, diskBytes))) {
        if (line.rfind("E:", 0) == 0)
            outcome.errors.push_back(line.substr(2));
        else if (line.rfind("T:", 0) == 0)
            outcome.tree.push_back(line.substr(2));
        else if (line.rfind("B:", 0) == 0)
            outcome.bytes = std::stoll(line.substr(2));
        else if (line.rfind("O:", 0) == 0)
            outcome.outside.push_back(line.substr(2));
        else if (line.rfind("S:", 0) == 0)
            outcome.total = std::stoll(line.substr(2));
    }
    return outcome;
}

// RAR 5 compressed data that unpacks to about bytes: one literal repeated by
// matches, a few KiB of archive for megabytes of output.
struct Bomb {
    std::string packed;
    std::uint64_t unpacked = 0;
};

Bomb MakeBomb(std::uint64_t bytes)
{
    rar5test::StreamWriter w;
    w.BeginBlock();
    w.Tables();
    w.Literal('A');
    w.Match(4097, 1);
    while (w.History().size() < bytes)
        w.RepeatLast();
    w.EndBlock(true);
    return {std::string(w.Stream().begin(), w.Stream().end()), w.History().size()};
}

testsupport::Rar5TestWriter::Entry CompressedEntry(const std::string& name, const Bomb& bomb)
{
    testsupport::Rar5TestWriter::Entry e;
    e.name = name;
    e.data = bomb.packed;
    e.compression = 3 << 7 | 3 << 10;  // RAR 5.0, method 3, 1 MiB dictionary
    e.declaredSize = bomb.unpacked;
    e.withCrc = false;
    return e;
}

// Links whose target leaves the destination are refused, with the engine's create line.
const std::map<std::string, std::string> kRefusedLinks = {
    {"rar/rar5-symlink.rar", "random_link"},
    {"rar/rar5-symlink-escape.rar", "up"},
};
}  // namespace

class RarJobWithEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Engine())
            GTEST_SKIP() << "engine library not built at " << STAVEMERE_ENGINE_PATH;
    }
};

TEST_F(RarJobWithEngine, UnencryptedFixturesUnpackExactlyOrFailWithALine)
{
    SKIP_WITHOUT_FIXTURES();
    for (const auto& row : testsupport::ReadArchives()) {
        if (row.format.rfind("rar", 0) != 0 || !row.password.empty())
            continue;
        TempDir tmp;
        for (const auto& volume : row.volumes)
            fs::copy_file(testsupport::FixturesDir() / volume, tmp / fs::path(volume).filename());
        // The user may open any volume of a set; the job finds the first.
        fs::path opened = tmp / fs::path(row.volumes.back()).filename();
        auto job = RunRar(opened);
        const fs::path dest = DestinationFolderName(opened.string());
        auto manifest = testsupport::ManifestFor(row.archive);
        auto refused = kRefusedLinks.find(row.archive);
        if (row.expect == "ok" && refused == kRefusedLinks.end()) {
            EXPECT_TRUE(job.Errors().empty()) << row.archive << ": " << job.Errors()[0];
            EXPECT_FALSE(job.NeedsPassword()) << row.archive;
            testsupport::ExpectTreeMatchesManifest(dest, manifest);
            EXPECT_LE(job.DoneBytes(), job.TotalBytes()) << row.archive;
        } else {
            EXPECT_FALSE(job.Errors().empty()) << row.archive << " reported success";
            if (refused != kRefusedLinks.end()) {
                EXPECT_EQ(job.Errors().front(), "Unable to create \"" + refused->second + "\" on the hard disk drive.")
                    << row.archive;
                EXPECT_FALSE(fs::is_symlink(dest / refused->second)) << row.archive;
            }
        }
        // Nothing beside the set but its destination.
        std::set<fs::path> allowed{dest};
        for (const auto& volume : row.volumes)
            allowed.insert(tmp / fs::path(volume).filename());
        for (const auto& item : fs::directory_iterator(tmp.path()))
            EXPECT_TRUE(allowed.count(item.path())) << row.archive << " left " << item.path();
    }
}

TEST_F(RarJobWithEngine, AgreesWithBsdtarWhereBsdtarReadsTheArchive)
{
    SKIP_WITHOUT_FIXTURES();
    SKIP_WITHOUT_TOOL("bsdtar");
    for (const char* name :
        {"rar4-stored.rar", "rar4-compressed.rar", "rar5-stored.rar", "rar5-compressed.rar", "rar4-subdirs.rar"}) {
        TempDir tmp;
        fs::copy_file(testsupport::FixturesDir() / "rar" / name, tmp / name);
        fs::create_directories(tmp / "peer");
        if (testsupport::Run(
                "bsdtar -xf " + ShellQuote((tmp / name).string()) + " -C " + ShellQuote((tmp / "peer").string())) != 0)
            continue;
        auto job = RunRar(tmp / name);
        ASSERT_TRUE(job.Errors().empty()) << name;
        fs::path ours = job.Result();
        for (const auto& rel : testsupport::ListTree(tmp / "peer")) {
            fs::path peer = tmp / "peer" / rel;
            if (fs::is_regular_file(fs::symlink_status(peer))) {
                EXPECT_EQ(testsupport::ReadFileBytes(ours / rel), testsupport::ReadFileBytes(peer))
                    << name << " " << rel;
            }
        }
    }
}

TEST_F(RarJobWithEngine, MissingMiddleVolumeIsNamedOnceAndNothingIsWritten)
{
    TempDir tmp;
    testsupport::Rar5TestWriter writer;
    writer.AddFile("first.txt", testsupport::MakeData(1000, 1))
        .AddFile("big.bin", testsupport::MakeData(300000, 2, false));
    auto volumes = writer.WriteVolumes(tmp / "set.rar", 100000);
    ASSERT_GE(volumes.size(), 3u);
    fs::remove(volumes[1]);
    auto job = RunRar(volumes[0]);
    ASSERT_EQ(job.Errors().size(), 1u);
    EXPECT_EQ(job.Errors()[0], "File missing: " + volumes[1].filename().string());
    EXPECT_TRUE(testsupport::ListTree(tmp / "set").empty());
}

// An old-style set (NAME.rar, NAME.r00, NAME.r01) opened from a later volume,
// as its file manager or a copy from an old disk names it.
TEST_F(RarJobWithEngine, AnOldStyleSetOpenedFromALaterVolumeStartsFromItsRarFile)
{
    SKIP_WITHOUT_FIXTURES();
    const std::vector<std::string> set{"rar4-oldnames.rar", "rar4-oldnames.r00", "rar4-oldnames.r01"};
    struct Row {
        std::vector<std::string> names;  // what the set's volumes are called on the disk
        std::string opened;
    };
    const Row rows[] = {
        {set, "rar4-oldnames.r00"},
        {{"RAR4-OLDNAMES.RAR", "RAR4-OLDNAMES.R00", "RAR4-OLDNAMES.R01"}, "RAR4-OLDNAMES.R01"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opened);
        TempDir tmp;
        for (std::size_t i = 0; i < set.size(); ++i)
            fs::copy_file(testsupport::FixturesDir() / "rar" / set[i], tmp / row.names[i]);
        std::vector<std::string> items;
        auto job = RunRar(tmp / row.opened, "", [&](UnattendedContext&, const JobProgress& progress) {
            if (!progress.item.empty() && (items.empty() || items.back() != progress.item))
                items.push_back(progress.item);
        });
        ASSERT_TRUE(job.Errors().empty()) << job.Errors()[0];
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(AsciiLower(items.front()), "rar4-oldnames.rar") << "the first volume is opened first";
        EXPECT_EQ(job.Result(), DestinationFolderName((tmp / row.opened).string()) + "/");
        testsupport::ExpectTreeMatchesManifest(job.Result(), testsupport::ManifestFor("rar/rar4-oldnames.rar"));
    }
}

TEST_F(RarJobWithEngine, AnOldStyleSetWithoutItsRarFileNamesItAndWritesNothing)
{
    SKIP_WITHOUT_FIXTURES();
    for (const std::string opened : {"rar4-oldnames.r00", "rar4-oldnames.r01"}) {
        TempDir tmp;
        for (const char* volume : {"rar4-oldnames.r00", "rar4-oldnames.r01"})
            fs::copy_file(testsupport::FixturesDir() / "rar" / volume, tmp / volume);
        auto job = RunRar(tmp / opened);
        EXPECT_EQ(job.Errors(),
            std::vector<std::string>{"Could not find file: \"" + (tmp / "rar4-oldnames.rar").string() + "\""})
            << opened;
        EXPECT_EQ(testsupport::ListTree(tmp.path()),
            (std::vector<std::string>{"rar4-oldnames.r00", "rar4-oldnames.r01"}))
            << opened;
    }
}

// Hostile names: the table both formats run, in tests/jobs/unpack_destination_test.cpp.

TEST_F(RarJobWithEngine, WhatCannotFitIsRefusedBeforeAnythingIsWritten)
{
    constexpr std::size_t kDisk = 1 << 20;
    const Bomb bomb = MakeBomb(std::uint64_t{8} << 20);
    ASSERT_LT(bomb.packed.size(), 8000u) << "a few KiB for megabytes";
    const std::string big = testsupport::MakeData(200000, 3, false);
    struct Case {
        const char* label;
        std::string archive;
        std::vector<std::string> errors;
        std::vector<std::string> tree;
        std::int64_t bytes;
    };
    const std::string noSpace = "Not enough free disk space to unpack this archive";
    testsupport::Rar5TestWriter copies, fewCopies;
    copies.AddFile("big.bin", big);
    fewCopies.AddFile("big.bin", big);
    for (int i = 0; i < 6; ++i)
        copies.AddFileCopy("copy" + std::to_string(i) + ".bin", i == 0 ? "big.bin" : "copy0.bin", 0);
    fewCopies.AddFileCopy("copy.bin", "big.bin", 0);
    // Sizes the archive does not declare: the data of a stream, as an archiver
    // writes it when it reads standard input.
    const auto undeclared = [](const std::string& name, const Bomb& data) {
        testsupport::Rar5TestWriter::Entry e = CompressedEntry(name, data);
        e.unknownSize = true;
        e.declaredSize = 0;
        return e;
    };
    const Bomb fits = MakeBomb(300000);
    // Stored data that claims any size at all.
    const auto liar = [](const std::string& name, std::uint64_t declared) {
        testsupport::Rar5TestWriter::Entry e;
        e.name = name;
        e.data = "tiny";
        e.declaredSize = declared;
        e.withCrc = false;
        return e;
    };
    const Case cases[] = {
        {"bomb",
            testsupport::Rar5TestWriter().AddFile("first.txt", "one").Add(CompressedEntry("bomb.bin", bomb)).Build(),
            {noSpace}, {}, 0},
        {"file copies past the free space", copies.Build(), {noSpace}, {}, 0},
        {"file copies that fit", fewCopies.Build(), {}, {"big.bin", "copy.bin"}, 400000},
        // An undeclared size passes the check; its entry is stopped once it
        // would need more than the declared sizes leave, before that is written.
        {"bomb of undeclared size",
            testsupport::Rar5TestWriter()
                .AddFile("first.txt", "one")
                .Add(undeclared("bomb.bin", bomb))
                .AddFile("later.txt", "two")
                .Build(),
            {noSpace}, {"first.txt"}, 3},
        // A declared size past what a signed 64-bit count holds must not wrap
        // the sum below the free space and let a declared entry fill the disk.
        {"a size past the counter's range offsetting a bomb",
            testsupport::Rar5TestWriter()
                .AddFile("first.txt", "one")
                .Add(CompressedEntry("bomb.bin", bomb))
                .Add(liar("liar.bin", std::uint64_t{0} - bomb.unpacked))
                .Build(),
            {noSpace}, {}, 0},
        {"two sizes whose sum wraps",
            testsupport::Rar5TestWriter()
                .AddFile("first.txt", "one")
                .Add(liar("a.bin", std::uint64_t{1} << 62))
                .Add(liar("b.bin", std::uint64_t{1} << 62))
                .Add(CompressedEntry("bomb.bin", bomb))
                .Build(),
            {noSpace}, {}, 0},
        {"undeclared size that fits",
            testsupport::Rar5TestWriter()
                .AddFile("first.txt", "one")
                .Add(undeclared("stream.bin", fits))
                .AddFile("later.txt", "two")
                .Build(),
            {}, {"first.txt", "later.txt", "stream.bin"}, static_cast<std::int64_t>(fits.unpacked) + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir tmp;
        fs::create_directories(tmp / "disk");
        const Outcome o = RunRarOnSmallDisk(tmp / "disk", kDisk, "set.rar", c.archive);
        EXPECT_EQ(o.errors, c.errors);
        EXPECT_EQ(o.tree, c.tree);
        EXPECT_EQ(o.bytes, c.bytes);
        EXPECT_TRUE(o.outside.empty()) << o.outside.front();
    }
}

// Swaps the job's new folder once the listing counts its first bytes: after
// the folder was made, before anything is written into it.
jobtest::ProgressObserver SwapFolderOnce(const fs::path& folder, std::function<void(const fs::path&)> swap)
{
    return [folder, swap = std::move(swap)](UnattendedContext&, const JobProgress& progress) mutable {
        if (progress.totalBytes > 0 && swap)
            std::exchange(swap, {})(folder);
    };
}

TEST_F(RarJobWithEngine, AFolderSwappedForALinkAfterItWasMadeIsNeverWrittenThrough)
{
    struct Case {
        const char* label;
        bool removed;  // the folder is removed, not renamed, before the link takes its name
        JobOutcome::Kind kind;
        std::vector<std::string> lines;
        std::vector<std::string> moved;  // what the renamed folder holds
    };
    const Case cases[] = {
        {"renamed", false, JobOutcome::Kind::Succeeded, {}, {"a.txt", "sub/", "sub/b.txt"}},
        {"removed", true, JobOutcome::Kind::Failed,
            {"Unable to create \"a.txt\" on the hard disk drive.", "Unable to create \"sub\" on the hard disk drive.",
                "Unable to create \"sub/b.txt\" on the hard disk drive."},
            {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir tmp;
        testsupport::Rar5TestWriter()
            .AddFile("a.txt", "one")
            .AddFolder("sub")
            .AddFile("sub/b.txt", "two")
            .Write(tmp / "set.rar");
        fs::create_directory(tmp / "elsewhere");
        const auto job = RunRar(tmp / "set.rar", "", SwapFolderOnce(tmp / "set", [&](const fs::path& made) {
            if (c.removed)
                fs::remove(made);
            else
                fs::rename(made, tmp / "moved");
            fs::create_directory_symlink(tmp / "elsewhere", made);
        }));
        EXPECT_EQ(job.outcome.kind, c.kind);
        EXPECT_EQ(job.outcome.lines, c.lines);
        if (c.kind == JobOutcome::Kind::Succeeded) {
            EXPECT_EQ(job.Result(), (tmp / "set").string() + "/");
        }
        EXPECT_TRUE(testsupport::ListTree(tmp / "elsewhere").empty());
        EXPECT_EQ(testsupport::ListTree(tmp / "moved"), c.moved);
        EXPECT_TRUE(fs::is_symlink(tmp / "set")) << "the link is left as it was";
    }
}

TEST_F(RarJobWithEngine, OnlyTheCurrentVersionOfAFileIsUnpacked)
{
    TempDir tmp;
    testsupport::Rar5TestWriter writer;
    testsupport::Rar5TestWriter::Entry older;
    older.name = "notes.txt";
    older.data = "the oldest words";
    older.version = 2;
    writer.Add(older);
    older.data = "older words";
    older.version = 1;
    writer.Add(older).AddFile("notes.txt", "current");
    writer.Write(tmp / "notes.rar");
    auto job = RunRar(tmp / "notes.rar");
    EXPECT_TRUE(job.Errors().empty());
    EXPECT_EQ(job.TotalBytes(), 7);
    EXPECT_EQ(testsupport::ListTree(tmp / "notes"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "notes/notes.txt"), "current");
}

// A header that declares a dictionary past what the machine can give is
// refused, and the user is told how much it would take.
TEST_F(RarJobWithEngine, DictionaryPastTheMachinesMemoryIsRefusedWithItsSize)
{
    const std::uint64_t halfMemory =
        static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 2;
    unsigned dictLog = 0;
    while (dictLog < 23 && (std::uint64_t{128 * 1024} << dictLog) <= halfMemory)
        ++dictLog;
    const std::uint64_t dictionary = std::uint64_t{128 * 1024} << dictLog;
    const Bomb small = MakeBomb(1000);
    // Its size not declared, the entry would need the whole dictionary.
    testsupport::Rar5TestWriter::Entry e = CompressedEntry("big.bin", small);
    e.compression = 1 | 3 << 7 | std::uint64_t{dictLog} << 10;
    e.unknownSize = true;
    e.declaredSize = 0;
    TempDir tmp;
    testsupport::Rar5TestWriter().Add(e).AddFile("after.txt", "still unpacked").Write(tmp / "big.rar");
    auto job = RunRar(tmp / "big.rar");
    const std::string figure = std::to_string(dictionary >> 30) + " GiB";
    EXPECT_EQ(job.Errors(), std::vector<std::string>{"big.bin: needs " + figure + " of memory to unpack"});
    EXPECT_EQ(testsupport::ListTree(tmp / "big"), std::vector<std::string>{"after.txt"});
}

// A Cancel given while an entry's data is written ends the pass there: the
// entries after it (folders and empty files, which report no data) are not
// made, and the cancelled job's folder, left empty, goes.
TEST(RarJob, ACancelDuringAnEntryMakesNothingAfterIt)
{
    TempDir tmp;
    testsupport::Rar5TestWriter writer;
    writer.AddFile("large.bin", testsupport::MakeData(1 << 20, 5))
        .AddFolder("later")
        .AddFile("later/empty.txt", "")
        .AddFile("small.txt", "small");
    writer.Write(tmp / "set.rar");
    const auto job = jobtest::Finish(
        [&](JobContext& context) {
            return UnpackRar((tmp / "set.rar").string(), context, JobSettings::ForThisMachine());
        },
        {}, jobtest::CancelAtFirstBytes());
    EXPECT_TRUE(job.Errors().empty());
    EXPECT_TRUE(job.Cancelled());
    EXPECT_EQ(testsupport::ListTree(tmp.path()), std::vector<std::string>{"set.rar"});
}

namespace {
void PrintFailed(const std::vector<FailedEntry>& entries, std::ostream* out)
{
    for (const FailedEntry& entry : entries)
        *out << entry.name << ": cause " << static_cast<int>(entry.problem) << " " << entry.method << "; ";
}
}  // namespace

// The job names each entry the engine did not extract and why, and tells a
// set it could not read at all apart from a failed entry.
TEST_F(RarJobWithEngine, EachFailedEntryIsNamedWithItsCause)
{
    using Writer = testsupport::Rar5TestWriter;
    Writer::Entry damaged;
    damaged.name = "b.txt";
    damaged.data = "bravo";
    damaged.badCrc = true;
    Writer::Entry unknownMethod;
    unknownMethod.name = "future.bin";
    unknownMethod.data = "packed by a later version";
    unknownMethod.compression = 2 | (3 << 7);  // a version of the format after 7.0, compressed
    struct Row {
        const char* label;
        Writer writer;
        std::vector<FailedEntry> failed;
    };
    const Row rows[] = {
        {"damaged data", Writer().AddFile("a.txt", "alpha").Add(damaged), {{"b.txt", EntryProblem::DamagedData, {}}}},
        {"unsupported method", Writer().Add(unknownMethod),
            {{"future.bin", EntryProblem::UnsupportedMethod, "RAR v2"}}},
        {"unsafe name", Writer().AddFile("a/..", "x").AddFile("after.txt", "after"),
            {{"a/..", EntryProblem::UnsafeName, {}}}},
        {"link refused", Writer().AddSymlink("up", "/etc").AddFile("after.txt", "after"),
            {{"up", EntryProblem::LinkRefused, {}}}},
        {"could not be written", Writer().AddFile("a", "file").AddFile("a/b", "below a file"),
            {{"a/b", EntryProblem::NotWritten, {}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempDir tmp;
        row.writer.Write(tmp / "x.rar");
        const jobtest::FinishedJob job = RunRar(tmp / "x.rar");
        ASSERT_EQ(job.outcome.kind, JobOutcome::Kind::Failed);
        EXPECT_TRUE(job.outcome.failedEntries == row.failed) << ::testing::PrintToString(row.label) << [&] {
            std::ostringstream out;
            PrintFailed(job.outcome.failedEntries, &out);
            return out.str();
        }();
        EXPECT_FALSE(job.outcome.archiveUnreadable);
    }

    // A volume missing from the set: the listing cannot read it, so no one entry is to blame.
    TempDir tmp;
    Writer set;
    set.AddFile("first.txt", testsupport::MakeData(1000, 1))
        .AddFile("big.bin", testsupport::MakeData(300000, 2, false));
    const auto volumes = set.WriteVolumes(tmp / "set.rar", 100000);
    ASSERT_GE(volumes.size(), 3u);
    fs::remove(volumes[1]);
    const jobtest::FinishedJob job = RunRar(volumes[0]);
    EXPECT_TRUE(job.outcome.failedEntries.empty());
    EXPECT_TRUE(job.outcome.archiveUnreadable);
}
