// SPDX-License-Identifier: GPL-3.0-or-later
// The 7z, tar and single-file jobs end to end, on archives the peers on this
// machine make: what comes back, the lines for what cannot, full disks and Cancel.
#include "JobRequest.h"
#include "TestSupport.h"
#include "zip_job_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

// The job the recogniser picks for the path, as a window would run it.
jobtest::FinishedJob RunFor(const fs::path& path, jobtest::ProgressObserver observer = {})
{
    return jobtest::
        Finish([&](JobContext&
                       context) { return RunJob(UnpackRequestFor(path.string()), context, jobtest::Settings()); },
            {}, std::move(observer));
}

void Shell(const fs::path& folder, const std::string& command)
{
    std::string output;
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(folder.string()) + " && " + command, &output), 0)
        << command << ": " << output;
}

void SetTime(const fs::path& path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A tree with what archives carry: text and incompressible data over several
// blocks, an empty file and folder, a script, a name beyond ASCII, a link,
// each file with a time of its own.
void MakeSourceTree(const fs::path& src)
{
    testsupport::WriteFileBytes(src / "a.txt", "alpha\n");
    testsupport::WriteFileBytes(src / "bin/run.sh", "#!/bin/sh\necho hi\n");
    fs::permissions(src / "bin/run.sh", fs::perms(0755));
    testsupport::WriteFileBytes(src / "data/random.bin", testsupport::MakeData(300000, 5, false));
    testsupport::WriteFileBytes(src / "data/text.txt", testsupport::MakeData(200000, 9));
    testsupport::WriteFileBytes(src / "empty.txt", "");
    fs::create_directories(src / "empty folder");
    testsupport::WriteFileBytes(src / "\xC3\xBCnicode \xC3\xB1\x61me.txt", "u");
    fs::create_symlink("a.txt", src / "link");
    time_t t = 1500000000;
    for (const char* name : {"a.txt", "bin/run.sh", "data/random.bin", "data/text.txt", "empty.txt"})
        SetTime(src / name, t += 1000);
}

// Byte for byte, with a file's time (to the second) and execute bits; a link's target.
void ExpectSameItem(const fs::path& expected, const fs::path& got, const std::string& label)
{
    struct stat sa {};
    struct stat sb {};
    if (::lstat(expected.c_str(), &sa) != 0 || ::lstat(got.c_str(), &sb) != 0) {
        ADD_FAILURE() << label << ": " << got << " is missing";
        return;
    }
    EXPECT_EQ(sb.st_mode & S_IFMT, sa.st_mode & S_IFMT) << label << ": " << got;
    if (S_ISLNK(sa.st_mode)) {
        EXPECT_EQ(fs::read_symlink(got), fs::read_symlink(expected)) << label << ": " << got;
    } else if (S_ISREG(sa.st_mode)) {
        EXPECT_EQ(testsupport::ReadFileBytes(got), testsupport::ReadFileBytes(expected)) << label << ": " << got;
        EXPECT_EQ(sb.st_mtim.tv_sec, sa.st_mtim.tv_sec) << label << ": " << got;
        EXPECT_EQ(sb.st_mode & 0111, sa.st_mode & 0111) << label << ": " << got;
    }
}

// Every item below root, links as themselves, folders with a trailing "/".
std::vector<std::string> Listing(const fs::path& root)
{
    std::vector<std::string> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        items.push_back(
            it->path().lexically_relative(root).string() + (it->is_directory() && !it->is_symlink() ? "/" : ""));
    std::sort(items.begin(), items.end());
    return items;
}

void ExpectSameTree(const fs::path& expected, const fs::path& got, const std::string& label)
{
    EXPECT_EQ(Listing(got), Listing(expected)) << label;
    for (const auto& rel : Listing(expected))
        ExpectSameItem(expected / rel, got / rel, label);
}

}  // namespace

// Each peer packs the same tree; the job gives it back into "pack" beside the archive.
TEST(ArchiveJob, EveryFormatComesBackAsThePeersPackedIt)
{
    struct Row {
        const char* tool;
        const char* archive;
        const char* command;  // run in the source folder
    };
    const Row rows[] = {
        {"tar", "pack.tar", "tar -cf ../pack.tar ."},
        {"gzip", "pack.tar.gz", "tar -czf ../pack.tar.gz ."},
        {"gzip", "pack.tgz", "tar -czf ../pack.tgz ."},
        {"bzip2", "pack.tar.bz2", "tar -cjf ../pack.tar.bz2 ."},
        {"bzip2", "pack.tbz2", "tar -cjf ../pack.tbz2 ."},
        {"bzip2", "pack.tbz", "tar -cjf ../pack.tbz ."},
        {"xz", "pack.tar.xz", "tar -cJf ../pack.tar.xz ."},
        {"xz", "pack.txz", "tar -cJf ../pack.txz ."},
        {"zstd", "pack.tar.zst", "tar --zstd -cf ../pack.tar.zst ."},
        {"zstd", "pack.tzst", "tar --zstd -cf ../pack.tzst ."},
        {"lzip", "pack.tar.lz", "tar --lzip -cf ../pack.tar.lz ."},
        {"bsdtar", "pack.tar.xz", "bsdtar --format pax -cJf ../pack.tar.xz ."},
        {"bsdtar", "pack.tar", "bsdtar --format ustar -cf ../pack.tar ."},
        {"7zz", "pack.7z", "7zz a -snl -bd ../pack.7z . >/dev/null"},
        {"7zz", "pack.7z", "7zz a -snl -bd -ms=off -m0=BZip2 ../pack.7z . >/dev/null"},
        {"7zz", "pack.7z", "7zz a -snl -bd -mf=BCJ2 -m0=LZMA ../pack.7z . >/dev/null"},
        {"bsdtar", "pack.7z", "bsdtar --format 7zip -cf ../pack.7z ."},
    };
    for (const Row& row : rows) {
        const std::string label = std::string(row.command);
        SCOPED_TRACE(label);
        SKIP_WITHOUT_TOOL(row.tool);
        TempDir tmp;
        MakeSourceTree(tmp / "src");
        Shell(tmp / "src", row.command);
        const auto job = RunFor(tmp / row.archive);
        EXPECT_EQ(job.Errors(), std::vector<std::string>{}) << label;
        EXPECT_EQ(job.Result(), (tmp / "pack").string() + "/") << label;
        ExpectSameTree(tmp / "src", tmp / "pack", label);
        // A 7z counts the data written, a tar stream what was read of it
        // (all but the padding after its end).
        EXPECT_GT(job.DoneBytes(), job.TotalBytes() * 9 / 10) << label;
        EXPECT_LE(job.DoneBytes(), job.TotalBytes()) << label;
    }
}

// A single compressed file comes back beside it, as its own tool would give
// it back: the bytes, and the compressed file's time and permission bits.
TEST(ArchiveJob, ASingleCompressedFileComesBackBesideIt)
{
    struct Row {
        const char* tool;
        const char* command;  // run in the folder holding notes.txt
        const char* compressed;
    };
    const Row rows[] = {
        {"gzip", "gzip -k notes.txt", "notes.txt.gz"},
        {"bzip2", "bzip2 -k notes.txt", "notes.txt.bz2"},
        {"xz", "xz -k notes.txt", "notes.txt.xz"},
        {"zstd", "zstd -q -k notes.txt", "notes.txt.zst"},
        // Two gzip members one after the other are one file, as gzip -d gives it.
        {"gzip",
            "head -c 100000 notes.txt | gzip > a.gz && tail -c +100001 notes.txt | gzip > b.gz && "
            "cat a.gz b.gz > notes.txt.gz && touch -r notes.txt notes.txt.gz && chmod 755 notes.txt.gz",
            "notes.txt.gz"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        SKIP_WITHOUT_TOOL(row.tool);
        TempDir tmp;
        testsupport::WriteFileBytes(tmp / "src/notes.txt", testsupport::MakeData(700000, 3));
        fs::permissions(tmp / "src/notes.txt", fs::perms(0755));
        SetTime(tmp / "src/notes.txt", 1400000000);
        Shell(tmp / "src", row.command);
        fs::rename(tmp / "src" / row.compressed, tmp / row.compressed);

        const auto job = RunFor(tmp / row.compressed);
        EXPECT_EQ(job.Errors(), std::vector<std::string>{});
        EXPECT_EQ(job.Result(), (tmp / "notes.txt").string());
        ExpectSameItem(tmp / "src/notes.txt", tmp / "notes.txt", row.command);
        EXPECT_EQ(job.DoneBytes(), job.TotalBytes());
    }
}

// The name is taken: the file comes beside it as "NAME (2).EXT", and what
// had the name stays as it was.
TEST(ArchiveJob, ATakenNameGetsTheNextNumberAndKeepsWhatHadIt)
{
    SKIP_WITHOUT_TOOL("gzip");
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "notes.txt", "the user's own notes");
    testsupport::WriteFileBytes(tmp / "notes (2).txt", "and their second");
    testsupport::WriteFileBytes(tmp / "other/notes.txt", "packed notes");
    Shell(tmp / "other", "gzip notes.txt && mv notes.txt.gz ..");
    const auto job = RunFor(tmp / "notes.txt.gz");
    EXPECT_EQ(job.Errors(), std::vector<std::string>{});
    EXPECT_EQ(job.Result(), (tmp / "notes (3).txt").string());
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "notes (3).txt"), "packed notes");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "notes.txt"), "the user's own notes");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "notes (2).txt"), "and their second");
    EXPECT_EQ(testsupport::ListTree(tmp.path()),
        (std::vector<std::string>{"notes (2).txt", "notes (3).txt", "notes.txt", "notes.txt.gz", "other/"}));
}

// What cannot be unpacked ends with its one line; an archive damaged partway
// keeps what was written before the damage, and nothing else is left.
TEST(ArchiveJob, WhatCannotBeUnpackedEndsWithItsLine)
{
    const std::string not7z = "The file is not a 7z archive, or it is damaged";
    const std::string notTar = "The file is not a tar archive, or it is damaged";
    const std::string notCompressed = "The file is not compressed as its name says, or it is damaged";
    const std::string encrypted = "The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked";
    struct Row {
        const char* label;
        const char* tool;
        const char* archive;
        std::string command;  // run in a folder holding a.txt, big.bin and z.txt; makes the archive in ..
        std::vector<std::string> lines;
        std::vector<std::string> made;  // what the job leaves beside the archive
    };
    const Row rows[] = {
        {"a ZIP named .7z", "zip", "x.7z", "zip -q ../x.7z a.txt", {not7z}, {}},
        {"a ZIP named .tar", "zip", "x.tar", "zip -q ../x.tar a.txt", {notTar}, {}},
        {"a 7z named .tar.gz", "7zz", "x.tar.gz", "7zz a -bd ../x.tar.gz a.txt >/dev/null", {notTar}, {}},
        {"text named .tar", "cp", "x.tar", "cp a.txt ../x.tar", {notTar}, {}},
        {"compressed text named .tar.gz", "gzip", "x.tar.gz", "gzip -c a.txt > ../x.tar.gz", {notTar}, {}},
        {"an empty .7z", "touch", "x.7z", "touch ../x.7z", {not7z}, {}},
        {"text named .gz", "cp", "x.gz", "cp a.txt ../x.gz", {notCompressed}, {}},
        {"an uncompressed tar named .xz", "tar", "x.xz", "tar -cf ../x.xz a.txt", {notCompressed}, {}},
        {"a bzip2 file named .gz, read as what it is", "bzip2", "x.gz", "bzip2 -c a.txt > ../x.gz", {}, {"x"}},
        {"a 7z with encrypted data", "7zz", "x.7z", "7zz a -bd -psecret ../x.7z a.txt z.txt >/dev/null", {encrypted},
            {}},
        {"a 7z with encrypted headers", "7zz", "x.7z", "7zz a -bd -psecret -mhe=on ../x.7z a.txt >/dev/null",
            {encrypted}, {}},
        {"a 7z cut short", "7zz", "x.7z", "7zz a -bd ../x.7z a.txt >/dev/null && truncate -s -20 ../x.7z", {not7z}, {}},
        {"a tar.gz cut inside its second file", "tar", "x.tar.gz",
            "tar -czf ../x.tar.gz a.txt big.bin z.txt && truncate -s 200000 ../x.tar.gz",
            {"The archive is damaged at: big.bin"}, {"x/", "x/a.txt"}},
        {"a tar cut inside its second file", "tar", "x.tar",
            "tar -cf ../x.tar a.txt big.bin z.txt && truncate -s 200000 ../x.tar",
            {"The archive is damaged at: big.bin"}, {"x/", "x/a.txt"}},
        // bsdtar says the same of it: "7-Zip bad CRC".
        {"a 7z with its second file overwritten partway", "7zz", "x.7z",
            "7zz a -bd -ms=off ../x.7z a.txt big.bin z.txt >/dev/null && "
            "printf XXXXXXXXXXXXXXXX | dd of=../x.7z bs=1 seek=200000 conv=notrunc status=none",
            {"The archive is damaged at: big.bin"}, {"x/", "x/a.txt"}},
        {"a .gz cut short", "gzip", "x.gz", "gzip -c big.bin | head -c 100000 > ../x.gz",
            {"The compressed file is damaged"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        SKIP_WITHOUT_TOOL(row.tool);
        TempDir tmp;
        testsupport::WriteFileBytes(tmp / "src/a.txt", "alpha\n");
        testsupport::WriteFileBytes(tmp / "src/big.bin", testsupport::MakeData(400000, 4, false));
        testsupport::WriteFileBytes(tmp / "src/z.txt", "zulu\n");
        Shell(tmp / "src", row.command);
        const auto job = RunFor(tmp / row.archive);
        EXPECT_EQ(job.Errors(), row.lines);
        std::vector<std::string> left;
        for (const auto& item : testsupport::ListTree(tmp.path())) {
            if (item != row.archive && item.rfind("src/", 0) != 0)
                left.push_back(item);
        }
        EXPECT_EQ(left, row.made);
        if (!row.made.empty() && row.made[0] == "x/") {
            EXPECT_EQ(testsupport::ReadFileBytes(tmp / "x/a.txt"), "alpha\n");
        }
    }
    // A path that is not there at all.
    TempDir tmp;
    const auto job = RunFor(tmp / "missing.tar.gz");
    EXPECT_EQ(job.Errors(),
        std::vector<std::string>{"Could not find file: \"" + (tmp / "missing.tar.gz").string() + "\""});
    EXPECT_EQ(testsupport::ListTree(tmp.path()), std::vector<std::string>{});
}

namespace {
// What a job on a small disk left: its lines, and the new things on the disk
// with the bytes each holds on it and its length.
struct DiskOutcome {
    std::vector<std::string> errors;
    std::map<std::string, std::string> made;  // name: "length/allocated bytes"
};

DiskOutcome RunOnSmallDisk(const fs::path& folder, std::size_t diskBytes, const fs::path& archive)
{
    const auto job = [&] {
        fs::copy_file(archive, folder / archive.filename());
        const auto finished = RunFor(folder / archive.filename());
        std::vector<std::string> report;
        for (const auto& line : finished.Errors())
            report.push_back("E:" + line);
        for (const auto& item : testsupport::ListTree(folder)) {
            struct stat st {};
            if (item == archive.filename().string() || ::lstat((folder / item).c_str(), &st) != 0)
                continue;
            report.push_back("M:" + item + "=" +
                (S_ISREG(st.st_mode) ? std::to_string(st.st_size) + "/" + std::to_string(st.st_blocks * 512)
                                     : std::string()));
        }
        return report;
    };
    DiskOutcome outcome;
    for (const std::string& line : jobtest::LinesFromChild(job, false, jobtest::SmallDisk(folder, diskBytes))) {
        if (line.rfind("E:", 0) == 0) {
            outcome.errors.push_back(line.substr(2));
        } else if (line.rfind("M:", 0) == 0) {
            const auto eq = line.find('=');
            outcome.made[line.substr(2, eq - 2)] = line.substr(eq + 1);
        }
    }
    return outcome;
}
}  // namespace

// Bombs on a disk of 8 MiB: a 7z's listed sizes are refused before anything
// is written; a tar stream and a single file stop at the running cap, keeping
// what was written before; a sparse file takes only the room of its data.
TEST(ArchiveJob, BombsOnASmallDiskStopBeforeItFills)
{
    constexpr std::size_t kDisk = 8 << 20;
    const std::string noSpace = "Not enough free disk space to unpack this archive";
    TempDir tmp;
    const fs::path src = tmp / "src";
    testsupport::WriteFileBytes(src / "first.txt", "one");
    Shell(src, "head -c 64M /dev/zero > bomb.bin");
    // 1 GiB long, 2 MiB of data in two runs, holes around them.
    Shell(src,
        "truncate -s 1G sparse.bin && head -c 1M /dev/urandom | dd of=sparse.bin bs=1M seek=100 conv=notrunc "
        "status=none && head -c 1M /dev/urandom | dd of=sparse.bin bs=1M seek=700 conv=notrunc status=none");
    Shell(src,
        "tar -czf ../bomb.tar.gz first.txt bomb.bin && 7zz a -bd ../bomb.7z first.txt bomb.bin >/dev/null && "
        "gzip -c bomb.bin > ../bomb.gz && tar -cSzf ../sparse.tar.gz first.txt sparse.bin && "
        "bsdtar --format pax -cf ../sparse-pax.tar first.txt sparse.bin");
    struct Row {
        const char* archive;
        std::vector<std::string> lines;
        std::map<std::string, std::string> made;
    };
    const Row rows[] = {
        {"bomb.tar.gz", {noSpace}, {{"bomb/", ""}, {"bomb/first.txt", "3/4096"}}},
        {"bomb.7z", {noSpace}, {}},
        {"bomb.gz", {noSpace}, {}},
        {"sparse.tar.gz", {},
            {{"sparse/", ""}, {"sparse/first.txt", "3/4096"}, {"sparse/sparse.bin", "1073741824/2097152"}}},
        {"sparse-pax.tar", {},
            {{"sparse-pax/", ""}, {"sparse-pax/first.txt", "3/4096"}, {"sparse-pax/sparse.bin", "1073741824/2097152"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.archive);
        fs::create_directories(tmp / "disk");
        const DiskOutcome o = RunOnSmallDisk(tmp / "disk", kDisk, tmp / row.archive);
        EXPECT_EQ(o.errors, row.lines);
        EXPECT_EQ(o.made, row.made);
    }
}

// A Cancel partway keeps the files finished before it and leaves no partial
// file, no hidden file and, with nothing finished, no folder.
TEST(ArchiveJob, ACancelPartwayKeepsOnlyFinishedFiles)
{
    struct Row {
        const char* archive;
        const char* command;
        std::vector<std::string> left;  // beside the archive
    };
    const Row rows[] = {
        {"x.tar.gz", "tar -czf ../x.tar.gz a.txt big.bin", {"x/", "x/a.txt"}},
        {"x.7z", "7zz a -bd -ms=off ../x.7z a.txt big.bin >/dev/null", {"x/", "x/a.txt"}},
        {"x.gz", "gzip -c big.bin > ../x.gz", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.archive);
        TempDir tmp;
        testsupport::WriteFileBytes(tmp / "src/a.txt", "alpha\n");
        testsupport::WriteFileBytes(tmp / "src/big.bin", testsupport::MakeData(3000000, 8, false));
        Shell(tmp / "src", row.command);
        // Halfway through the bytes: well inside big.bin for every format.
        const auto job = RunFor(tmp / row.archive, [](UnattendedContext& context, const JobProgress& progress) {
            if (progress.totalBytes > 0 && progress.doneBytes * 2 > progress.totalBytes)
                context.RequestCancel();
        });
        EXPECT_TRUE(job.Cancelled());
        EXPECT_EQ(job.Errors(), std::vector<std::string>{});
        EXPECT_LT(job.DoneBytes(), job.TotalBytes());
        std::vector<std::string> left;
        for (const auto& item : testsupport::ListTree(tmp.path())) {
            if (item != row.archive && item.rfind("src/", 0) != 0)
                left.push_back(item);
        }
        EXPECT_EQ(left, row.left);
        if (!row.left.empty()) {
            EXPECT_EQ(testsupport::ReadFileBytes(tmp / "x/a.txt"), "alpha\n");
        }
    }
}
