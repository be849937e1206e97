// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip_job_support.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>

using namespace jobtest;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {
// The tree covers the shapes a round trip can lose: an empty file, a file of 16384 bytes and one a
// byte longer to sit on both sides of a 16 KiB boundary, a name with a space and accents, deep
// nesting and a folder with nothing in it.
void MakeSampleTree(const fs::path& root)
{
    testsupport::WriteFileBytes(root / "empty.txt", "");
    testsupport::WriteFileBytes(root / "exact.bin", testsupport::MakeData(16384, 2));
    testsupport::WriteFileBytes(root / "over.bin", testsupport::MakeData(16385, 3, false));
    testsupport::WriteFileBytes(root / "with space/name é ü.txt", "non-ascii");
    testsupport::WriteFileBytes(root / "deep/er/still/file.dat", testsupport::MakeData(200000, 4));
    // No file write creates this folder as a side effect, so it survives a round trip only if the
    // archive stores a folder entry and the job acts on it.
    fs::create_directories(root / "empty folder");
}
}  // namespace

// Round trip: each tool packs the same tree, the job unpacks it, and the two trees are compared.
TEST(ExtractZip, ArchivesMadeByOtherToolsUnpackExactly)
{
    TempDir tmp;
    MakeSampleTree(tmp / "src");
    struct Maker {
        const char* name;
        const char* tool;
        std::string command;
    };
    std::string src = ShellQuote((tmp / "src").string());
    // The commands run inside src and archive "." so that entry names carry no src prefix and the
    // unpacked folder can be compared with src directly. The archives go one level up, which keeps
    // them out of the tree being packed. The Python row writes ds+fs because listing files alone
    // would drop the empty folder.
    const Maker makers[] = {
        {"zip-r.zip", "zip", "cd " + src + " && zip -q -r -9 ../zip-r.zip ."},
        {"7z.zip", "7z", "cd " + src + " && 7z a -tzip -bd ../7z.zip . >/dev/null"},
        {"py.zip", "python3",
            "cd " + src +
                " && python3 -c \"import zipfile,os\nz=zipfile.ZipFile('../py.zip','w',zipfile.ZIP_DEFLATED)\nfor "
                "d,ds,fs in os.walk('.'):\n  [z.write(os.path.join(d,x)) for x in ds+fs]\nz.close()\""},
    };
    for (const auto& m : makers) {
        // A missing tool skips its own row, not the test, so the remaining makers are still
        // checked.
        if (!testsupport::HaveTool(m.tool))
            continue;
        std::string out;
        ASSERT_EQ(testsupport::Run(m.command, &out), 0) << m.name << out;
        auto job = Extract(tmp / m.name);
        EXPECT_TRUE(job.Errors().empty()) << m.name << ": " << (job.Errors().empty() ? "" : job.Errors()[0]);
        // The destination is named after the archive without its extension: zip-r.zip unpacks into
        // zip-r beside it. The reported result is that path with a trailing slash.
        fs::path dest = tmp / fs::path(m.name).stem();
        EXPECT_EQ(job.Result(), dest.string() + "/");
        ExpectSameTree(tmp / "src", dest);
    }
}

TEST(ExtractZip, FixturesUnpackToTheirManifest)
{
    SKIP_WITHOUT_FIXTURES();
    for (const auto& row : testsupport::ReadArchives()) {
        if (row.format != "zip")
            continue;
        // A new directory per row is what allows the check at the end of the loop to accept just
        // the archive and its destination.
        TempDir tmp;
        fs::path archive = tmp / fs::path(row.archive).filename();
        fs::copy_file(testsupport::FixturesDir() / row.archive, archive);
        auto job = Extract(archive, row.password);
        fs::path dest = tmp / archive.stem();
        if (row.expect == "ok") {
            // The streamed operands are evaluated only when the expectation fails, so Errors()[0]
            // is read only when there is an error to read.
            EXPECT_TRUE(job.Errors().empty()) << row.archive << ": " << job.Errors()[0];
            EXPECT_FALSE(job.NeedsPassword()) << row.archive;
            auto expected = testsupport::ManifestFor(row.archive);
            // The expectation is changed only when the disk already shows a folder at that path.
            // If the job made an empty file instead, the kind stays "file", so both outcomes match
            // the manifest.
            for (auto& e : expected) {
                // Empty entries that carry only the folder attribute become folders; the
                // manifest records that readers disagree about them.
                if (e.kind == "file" && e.size == 0 && e.notes.find("under another name") != std::string::npos &&
                    fs::is_directory(dest / e.path))
                    e.kind = "dir";
            }
            testsupport::ExpectTreeMatchesManifest(dest, expected);
        } else {
            // Every expected failure ends with a line, never as a success.
            EXPECT_EQ(job.Errors().size(), 1u) << row.archive;
        }
        // Nothing lands beside the destination except the archive itself.
        for (const auto& item : fs::directory_iterator(tmp.path()))
            EXPECT_TRUE(item.path() == archive || item.path() == dest) << row.archive << " left " << item.path();
    }
}

// Calls UnpackZip directly with a context that answers the prompt, so that one call covers the
// stop at the encrypted entry and the run after it. The callback takes a snapshot of the disk
// between the two.
TEST(ExtractZip, EncryptedEntryWithoutPasswordStopsForOne)
{
    TempDir tmp;
    // The scripts given to PythonZip use zipfile and out without defining them; PythonZip has to
    // supply both before the body runs.
    std::string body = "z = zipfile.ZipFile(out, 'w')\n"
                       "for n in ['one.txt', 'two.txt']: z.writestr(n, n * 100)\n"
                       "z.close()\n";
    PythonZip(tmp / "plain.zip", body);
    // Append an encrypted third entry and two more plain ones with Info-ZIP.
    testsupport::WriteFileBytes(tmp / "three.txt", "secret data");
    testsupport::WriteFileBytes(tmp / "four.txt", "4");
    testsupport::WriteFileBytes(tmp / "five.txt", "5");
    std::string t = ShellQuote(tmp.path().string());
    // Two zip calls are needed because -P encrypts every entry added by its call. The order
    // becomes one, two, three (encrypted), four, five, which puts plain entries on both sides of
    // the encrypted one.
    ASSERT_EQ(testsupport::Run("cd " + t +
                  " && cp plain.zip mixed.zip && zip -q -P pw mixed.zip three.txt && zip -q mixed.zip four.txt "
                  "five.txt"),
        0);
    // What the first run left when the prompt came up, and the answer.
    std::vector<std::string> atPrompt;
    std::vector<std::string> linesAtPrompt;
    // The callback runs while UnpackZip is still on the stack, so capturing the locals by
    // reference is valid. What it returns is the password that the job goes on with.
    PromptingContext context([&](const JobContext& c) {
        atPrompt = testsupport::ListTree(tmp / "mixed");
        linesAtPrompt = c.Lines();
        return std::optional<std::string>("pw");
    });
    const JobOutcome outcome = UnpackZip((tmp / "mixed.zip").string(), context, Settings());
    // four.txt and five.txt need no password, yet they must be absent here: the run stops at
    // three.txt instead of skipping it and carrying on.
    EXPECT_EQ(atPrompt, (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_TRUE(linesAtPrompt.empty());

    // The run after the prompt goes into the same folder and replaces what the first run wrote.
    EXPECT_EQ(context.PasswordPrompts(), 1);
    EXPECT_EQ(outcome.kind, JobOutcome::Kind::Succeeded);
    EXPECT_EQ(outcome.result, (tmp / "mixed").string() + "/");
    EXPECT_EQ(testsupport::ListTree(tmp / "mixed"),
        (std::vector<std::string>{"five.txt", "four.txt", "one.txt", "three.txt", "two.txt"}));
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "mixed/three.txt"), "secret data");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "mixed/five.txt"), "5");
    // A numbered sibling would mean that the second run had chosen a new destination instead of
    // going back to the first one.
    EXPECT_FALSE(fs::exists(tmp / "mixed (2)"));
}

// The callback returns an empty optional, which stands for a declined prompt and must end the job
// as Cancelled, not as a failure. The folder is looked at twice: it must exist during the prompt
// and be gone once the job has returned.
TEST(ExtractZip, APasswordNeverGivenLeavesNoEmptyFolder)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "s.txt", "secret");
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(tmp.path().string()) + " && zip -q -P pw only.zip s.txt"), 0);
    bool keptAtPrompt = false;
    PromptingContext context([&](const JobContext&) {
        // Kept while the prompt is up, for the run that follows it.
        keptAtPrompt = fs::is_directory(tmp / "only");
        return std::optional<std::string>();
    });
    const JobOutcome outcome = UnpackZip((tmp / "only.zip").string(), context, Settings());
    EXPECT_EQ(outcome.kind, JobOutcome::Kind::Cancelled);
    EXPECT_TRUE(keptAtPrompt);
    EXPECT_FALSE(fs::exists(tmp / "only"));
}

TEST(ExtractZip, AesArchiveAsksAgainUntilThePasswordIsRight)
{
    SKIP_WITHOUT_FIXTURES();
    TempDir tmp;
    const fs::path archive = tmp / "7z-aes256.zip";
    fs::copy_file(testsupport::FixturesDir() / "zip/7z-aes256.zip", archive);
    // A missing and a wrong password must look the same to the caller: NeedsPassword is set and
    // there is no error line, so the caller can ask again instead of reporting a failure.
    for (const char* password : {"", "wrong"}) {
        SCOPED_TRACE(password);
        auto job = Extract(archive, password);
        EXPECT_TRUE(job.NeedsPassword());
        EXPECT_TRUE(job.Errors().empty());
        EXPECT_FALSE(fs::exists(tmp / "7z-aes256/bin.dat"));
    }
    // The third attempt uses the same archive path and expects the same folder, so it also shows
    // that the two refused attempts left nothing that diverts or spoils a later one.
    auto job = Extract(archive, "stave-aes");
    EXPECT_FALSE(job.NeedsPassword());
    EXPECT_TRUE(job.Errors().empty());
    testsupport::ExpectTreeMatchesManifest(tmp / "7z-aes256", testsupport::ManifestFor("zip/7z-aes256.zip"));
}

// Entries the reader will not or cannot decode end the job with one line, and no
// partial file stays.
TEST(ExtractZip, UndecodableEntriesEndWithTheirLine)
{
    // Two of the three rows build their archive with 7zz, and the skip covers the whole test.
    SKIP_WITHOUT_TOOL("7zz");
    struct Row {
        const char* what;
        std::function<void(const fs::path& dir)> make;  // writes dir/x.zip from dir/data.bin
        std::string line;
    };
    // Returns a maker for the given 7zz options. The inner lambda copies options because the
    // parameter is a reference that may be gone when the maker runs. ASSERT_EQ requires a void
    // function and returns from this lambda alone, so a failed command does not stop the code that
    // called it.
    const auto sevenZip = [](const std::string& options) {
        return [options](const fs::path& dir) {
            ASSERT_EQ(testsupport::Run("cd " + ShellQuote(dir.string()) + " && 7zz a -tzip " + options +
                          " x.zip data.bin >/dev/null"),
                0);
        };
    };
    const Row rows[] = {
        {"a method the reader lacks (97, WavPack)",
            [&](const fs::path& dir) {
                sevenZip("-mm=Deflate")(dir);
                std::string bytes = testsupport::ReadFileBytes(dir / "x.zip");
                // The method of the one local header and of its central record.
                const std::string wavPack("\x61\x00", 2);
                // The method is a two-byte little-endian field at offset 8 of a local header and
                // offset 10 of a central record. Both are changed so that the two headers still
                // agree. 97 is 0x61, stored as 61 00; the explicit length of 2 keeps the zero
                // byte, which would otherwise end the string.
                bytes.replace(8, 2, wavPack);
                bytes.replace(bytes.find("PK\x01\x02") + 10, 2, wavPack);
                testsupport::WriteFileBytes(dir / "x.zip", bytes);
            },
            "Failed to unzip file"},
        {"a zstd window of 2 TiB",
            [](const fs::path& dir) {
                // The archive is packed by hand from one local header, nine bytes of data, one
                // central record and the end record. Both headers give method 93 and an unpacked
                // size of 100, so nothing in the zip structure hints at the huge window. That
                // demand must come out as an ordinary error line.
                PythonZip(dir / "x.zip",
                    "import struct\n"
                    "data = bytes.fromhex('28b52ffd00f8010000')\n"
                    "name = b'data.bin'\n"
                    "local = struct.pack('<IHHHIIIIHH', 0x04034b50, 20, 0, 93, 0, 0, len(data), 100, len(name), 0)\n"
                    "central = struct.pack('<IHHHHIIIIHHHHHII', 0x02014b50, 20, 20, 0, 93, 0, 0, len(data), 100,\n"
                    "                      len(name), 0, 0, 0, 0, 0, 0)\n"
                    "body = local + name + data\n"
                    "cd = central + name\n"
                    "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(cd), len(body), 0)\n"
                    "open(out, 'wb').write(body + cd + end)\n");
            },
            "Failed to allocate memory"},
        {"an AES entry with a damaged byte",
            [&](const fs::path& dir) {
                sevenZip("-mem=AES256 -ppw")(dir);
                std::string bytes = testsupport::ReadFileBytes(dir / "x.zip");
                // With a single entry, everything before the central directory is its local header
                // and data, so half that offset lands well inside the encrypted data. Flipping one
                // bit there leaves the password right, which is why the row expects a corruption
                // line and no request for a password.
                const std::size_t middle = bytes.find("PK\x01\x02") / 2;
                bytes[middle] = static_cast<char>(bytes[middle] ^ 0x20);
                testsupport::WriteFileBytes(dir / "x.zip", bytes);
            },
            "Zipfile is corrupt or not a zipfile"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir tmp;
        testsupport::WriteFileBytes(tmp / "data.bin", testsupport::MakeData(100000, 61));
        row.make(tmp.path());
        auto job = Extract(tmp / "x.zip", "pw");
        // The whole list is compared, so a second line after the expected one fails as well.
        EXPECT_EQ(job.Errors(), std::vector<std::string>{row.line});
        EXPECT_FALSE(job.NeedsPassword());
        EXPECT_FALSE(fs::exists(tmp / "x/data.bin"));
    }
}

TEST(ExtractZip, EdgeCasesOfLayout)
{
    TempDir tmp;
    // sub/ has its own entry, while a/ and a/b/ exist only as parts of a name and must be created
    // on the way to c.txt. zero has no data and no trailing slash, so it has to become a file.
    PythonZip(tmp / "layout.zip",
        "z = zipfile.ZipFile(out, 'w')\n"
        "z.writestr('sub/', '')\n"
        "z.writestr('sub/x.txt', 'x')\n"
        "z.writestr('a/b/c.txt', 'abc')\n"
        "z.writestr('zero', '')\n"
        "z.writestr('keep.txt', 'old content that is longer')\n"
        "z.writestr('keep.txt', 'new content')\n"
        "z.close()\n");
    auto job = Extract(tmp / "layout.zip");
    EXPECT_TRUE(job.Errors().empty());
    EXPECT_EQ(testsupport::ListTree(tmp / "layout"),
        (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "keep.txt", "sub/", "sub/x.txt", "zero"}));
    // A name repeated in one archive: the later entry replaces what this job wrote.
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "layout/keep.txt"), "new content");
    // The terms are x.txt, c.txt and both versions of keep.txt, 41 bytes together. The replaced
    // version counts too, in the total and in the bytes done, although its content is no longer on
    // disk.
    EXPECT_EQ(job.TotalBytes(), 1 + 3 + 26 + 11);
    EXPECT_EQ(job.DoneBytes(), job.TotalBytes());

    // An archive without entries is valid: it gives an empty folder and no error.
    PythonZip(tmp / "nothing.zip", "zipfile.ZipFile(out, 'w').close()\n");
    auto empty = Extract(tmp / "nothing.zip");
    EXPECT_TRUE(empty.Errors().empty());
    EXPECT_TRUE(fs::is_directory(tmp / "nothing"));
}

TEST(ExtractZip, EntriesAreWhatTheirDataSays)
{
    // Errors and tree are both compared in full, so a row states everything the job may report and
    // everything it may leave behind.
    struct Case {
        const char* label;
        std::string python;  // statements adding entries to zipfile z
        std::vector<std::string> errors;
        std::vector<std::string> tree;
    };
    // The prefix stops right after the equals sign so that a row can supply the system first: 0
    // for DOS, where 0x10 is the folder bit, or 3 for Unix, where the mode sits in the upper 16
    // bits of external_attr.
    const std::string attr = "i = zipfile.ZipInfo('x'); i.create_system = ";
    const Case cases[] = {
        // Data behind a folder attribute is a file; dropping it would lose the data.
        {"DOS folder bit with data", attr + "0; i.external_attr = 0x10; z.writestr(i, 'data')", {}, {"x"}},
        {"Unix socket mode with data", attr + "3; i.external_attr = 0o140644 << 16; z.writestr(i, 'data')", {}, {"x"}},
        {"Unix device mode with data", attr + "3; i.external_attr = 0o060644 << 16; z.writestr(i, 'data')", {}, {"x"}},
        {"DOS folder bit without data", attr + "0; i.external_attr = 0x10; z.writestr(i, '')", {}, {"x/"}},
        // Named as a folder yet holding data: damaged, never an empty folder that drops the data.
        {"folder name with data", "z.writestr('x/', 'data')", {"Zipfile is corrupt or not a zipfile"}, {}},
        // A folder bit with a size but no stored bytes is a damaged file, not an empty folder.
        {"DOS folder bit, size without bytes",
            attr +
                "0; i.external_attr = 0x10; z.writestr(i, '')\n"
                "z.close(); b = bytearray(open(out, 'rb').read())\n"
                "c = b.rfind(b'PK\\x01\\x02'); b[c + 24:c + 28] = (100).to_bytes(4, 'little'); b[22:26] = "
                "(100).to_bytes(4, 'little')\n"
                "open(out, 'wb').write(bytes(b)); z = type('Done', (), {'close': lambda self: None})()",
            {"Failed to unzip file"}, {}},
        // The folder cannot be made where this job just wrote a file: a failure, not a silent success.
        {"file then folder of that name", "z.writestr('x', 'data'); z.writestr('x/', '')",
            {"Couldn't create/open file"}, {"x"}},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        // The closing z.close() writes the central directory for most rows. The row that patches
        // sizes has to close the archive earlier, since both headers must exist before it can set
        // the size at offset 24 of the central record and offset 22 of the local header. It then
        // puts a stub in z so that this last call does nothing.
        PythonZip(tmp / "e.zip", "z = zipfile.ZipFile(out, 'w')\n" + c.python + "\nz.close()\n");
        auto job = Extract(tmp / "e.zip");
        EXPECT_EQ(job.Errors(), c.errors) << c.label;
        EXPECT_EQ(testsupport::ListTree(tmp / "e"), c.tree) << c.label;
        // ListTree marks folders with a slash, so "x" means a regular file. Each such row stored
        // "data" in it, including the one where a folder entry of the same name fails afterwards.
        if (c.tree == std::vector<std::string>{"x"}) {
            EXPECT_EQ(testsupport::ReadFileBytes(tmp / "e/x"), "data") << c.label;
        }
    }
}

TEST(ExtractZip, DamagedArchivesEndWithTheirLine)
{
    TempDir tmp;
    std::string data = testsupport::MakeData(100000, 9);
    // A deflated entry whose stream is damaged in the middle.
    testsupport::WriteFileBytes(tmp / "payload.txt", data);
    std::string t = ShellQuote(tmp.path().string());
    ASSERT_EQ(testsupport::Run("cd " + t + " && zip -q damaged.zip payload.txt"), 0);
    std::string bytes = testsupport::ReadFileBytes(tmp / "damaged.zip");
    // Flips bits in 400 bytes, far enough in to miss the local header and hit the deflate stream.
    for (std::size_t i = 2000; i < 2400; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    testsupport::WriteFileBytes(tmp / "damaged.zip", bytes);
    auto job = Extract(tmp / "damaged.zip");
    // This must be an ASSERT: the next check reads Errors()[0] and would be out of range on an
    // empty list.
    ASSERT_EQ(job.Errors().size(), 1u);
    // Both lines are accepted because damage in a deflate stream can either make it undecodable or
    // let it decode to wrong bytes, which show up only in a later check.
    EXPECT_TRUE(job.Errors()[0] == "Failed to unzip file" || job.Errors()[0] == "Zipfile is corrupt or not a zipfile")
        << job.Errors()[0];
    EXPECT_FALSE(fs::exists(tmp / "damaged/payload.txt"));

    testsupport::WriteFileBytes(tmp / "text.zip", "just text");
    // The file exists and can be read, but it has no zip structure, so the job fails at opening
    // and reports that line instead of the one for a corrupt archive.
    auto notZip = Extract(tmp / "text.zip");
    EXPECT_EQ(notZip.Errors(), std::vector<std::string>{"Couldn't create/open file"});
}

// Hostile names: the table both formats run, in unpack_destination_test.cpp.

TEST(ExtractZip, UnixExecuteBitsSurviveButNothingElse)
{
    TempDir tmp;
    // Mode 'a' creates the archive on the first pass and appends on the next two. The upper 16
    // bits hold the Unix mode: a setuid 0755 file, a 0600 file, and a 0777 file with setuid and
    // setgid.
    PythonZip(tmp / "modes.zip",
        "for name, mode in [('run.sh', 0o104755), ('plain.txt', 0o100600), ('setuid', 0o106777)]:\n"
        "    i = zipfile.ZipInfo(name); i.create_system = 3; i.external_attr = mode << 16\n"
        "    z = zipfile.ZipFile(out, 'a'); z.writestr(i, 'data'); z.close()\n");
    // The umask belongs to the whole process and shapes the modes of new files, so it is pinned
    // for the job and restored before any check can fail.
    mode_t old = ::umask(022);
    auto job = Extract(tmp / "modes.zip");
    ::umask(old);
    EXPECT_TRUE(job.Errors().empty());
    auto mode = [&](const char* n) { return fs::status(tmp / "modes" / n).permissions(); };
    // The stored execute bits decide between 0777 and 0666, and the umask of 022 then gives 0755
    // or 0644. So plain.txt ends as 0644, not its archived 0600, and the setuid entry loses its
    // special bits as well as write access for group and others.
    EXPECT_EQ(mode("run.sh"), fs::perms(0755));
    EXPECT_EQ(mode("plain.txt"), fs::perms(0644));
    EXPECT_EQ(mode("setuid"), fs::perms(0755));
}

// The job runs in a forked child because the file-size limit covers the whole process, and a
// lowered hard limit cannot normally be raised again. The child sends its first error line through
// a pipe, since expectations that fail in a child would not reach the parent's results.
TEST(ExtractZip, FullDiskEndsWithWriteErrorAndNoPartialFile)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "big.bin", testsupport::MakeData(3 << 20, 5, false));
    // With -0 the entry is stored uncompressed. Its 3 MiB unpack against a limit of 1 MiB, so the
    // write fails partway through the file.
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(tmp.path().string()) + " && zip -q -0 big.zip big.bin && rm big.bin"),
        0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    if (child == 0) {
        // A file-size limit stands in for a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // Going over this limit raises SIGXFSZ, which kills the process by default. With the
        // signal ignored, the write returns an error that the job can report.
        rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto job = Extract(tmp / "big.zip");
        std::string result = job.Errors().empty() ? "none" : job.Errors()[0];
        (void)!write(pipeFds[1], result.data(), result.size());
        // _exit skips destructors and exit handlers, so the child neither cleans up the parent's
        // temporary directory nor goes on to run the remaining tests.
        _exit(0);
    }
    // The parent must give up its own write end before reading. Otherwise a child that died
    // without writing would leave read waiting for an end of file that never comes.
    close(pipeFds[1]);
    char buf[256] = {};
    ssize_t n = read(pipeFds[0], buf, sizeof(buf) - 1);
    close(pipeFds[0]);
    int status = 0;
    // Waiting here reaps the child and makes sure it has finished before the disk is checked for a
    // partial file.
    waitpid(child, &status, 0);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "Error writing to file");
    EXPECT_FALSE(fs::exists(tmp / "big/big.bin"));
}

// A time comes from the NTFS block, else the "UT" block, else the DOS fields
// read as local time; a folder keeps its own time after its files are written.
TEST(ExtractZip, FilesAndFoldersKeepTheirArchivedTimes)
{
    TempDir tmp;
    // The "UT" block carries a modification time in whole seconds. The NTFS block counts 100 ns
    // steps from 1601, so ft shifts the epoch and adds 5000000 steps, half a second, which
    // explains the 500000000 ns expected below. dir/ comes before its contents, so writing
    // inner.txt and creating sub would change its time if it were set at once.
    PythonZip(tmp / "times.zip",
        "import struct\n"
        "ut = lambda t: struct.pack('<HHBi', 0x5455, 5, 1, t)\n"
        "ft = lambda s: (s + 11644473600) * 10000000 + 5000000\n"
        "nt = lambda s: struct.pack('<HHIHHQQQ', 0x000a, 32, 0, 1, 24, ft(s), ft(s), ft(s))\n"
        "z = zipfile.ZipFile(out, 'w')\n"
        "for name, extra in [('dos.txt', b''), ('ut.txt', ut(1234567890)), ('ntfs.txt', nt(1500000000)),\n"
        "                    ('both.txt', ut(1234567890) + nt(1500000000)), ('dir/', ut(1000000000)),\n"
        "                    ('dir/inner.txt', b''), ('dir/sub/deeper.txt', ut(1234567890))]:\n"
        "    i = zipfile.ZipInfo(name, (2001, 2, 3, 4, 5, 6)); i.extra = extra\n"
        "    z.writestr(i, '' if name.endswith('/') else 'data')\n"
        "z.close()\n");
    auto job = Extract(tmp / "times.zip");
    EXPECT_TRUE(job.Errors().empty());
    std::tm dos{};
    // std::tm counts years from 1900 and months from 0, so this is 3 February 2001, 04:05:06, the
    // date given to each ZipInfo. The -1 for tm_isdst lets mktime work out daylight saving for
    // that date, as a reading in local time must.
    dos.tm_year = 101, dos.tm_mon = 1, dos.tm_mday = 3, dos.tm_hour = 4, dos.tm_min = 5, dos.tm_sec = 6;
    dos.tm_isdst = -1;
    const std::int64_t dosTime = std::mktime(&dos);
    struct Row {
        const char* name;
        std::int64_t seconds;
        long nanoseconds;
    };
    // both.txt holds two different times and must show the NTFS one, 1500000000, while ut.txt
    // shows that the other block is used when it stands alone.
    for (const Row& row : {Row{"dos.txt", dosTime, 0}, Row{"ut.txt", 1234567890, 0},
             Row{"ntfs.txt", 1500000000, 500000000}, Row{"both.txt", 1500000000, 500000000}, Row{"dir", 1000000000, 0},
             Row{"dir/inner.txt", dosTime, 0}, Row{"dir/sub/deeper.txt", 1234567890, 0}}) {
        SCOPED_TRACE(row.name);
        struct stat st {};
        ASSERT_EQ(::stat((tmp / "times" / row.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, row.seconds);
        EXPECT_EQ(st.st_mtim.tv_nsec, row.nanoseconds);
    }

    // Info-ZIP's own "UT" times, on a file and on a folder with a file in it.
    testsupport::WriteFileBytes(tmp / "src/folder/file.txt", "x");
    // Both touch calls come after the file is written, since creating it changes the folder's
    // time. The two times differ, so mixing up file and folder would show, and they are whole
    // seconds, which a "UT" block can hold without loss.
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote((tmp / "src").string()) +
                  " && touch -d @1111111111 folder/file.txt && touch -d @1222222222 folder && zip -q -r " +
                  ShellQuote((tmp / "infozip.zip").string()) + " folder"),
        0);
    EXPECT_TRUE(Extract(tmp / "infozip.zip").Errors().empty());
    EXPECT_EQ(fs::last_write_time(tmp / "infozip/folder/file.txt"), fs::last_write_time(tmp / "src/folder/file.txt"));
    EXPECT_EQ(fs::last_write_time(tmp / "infozip/folder"), fs::last_write_time(tmp / "src/folder"));
}

// The directory names the entries; local headers that spell other names
// (other lengths, a climbing name) only lead to the data, which is checked as always.
TEST(ExtractZip, LocalNamesThatDifferFromTheDirectoryAreOnlyWhereTheDataStarts)
{
    TempDir tmp;
    // Each tuple gives the name for the central directory, the name for the local header, and the
    // data. Data starts 30 bytes plus the local name's length after its header: for a.txt, whose
    // local name is x, that is offset 31. Using the directory's five-letter name would give 35 and
    // start inside the deflate stream.
    PythonZip(tmp / "names.zip",
        "import struct, zlib\n"
        "entries = [('a.txt', b'x', b'archive a'), ('sub/b.txt', b'longer/local/name.bin', b'archive b' * 1000),\n"
        "           ('c.txt', b'../../evil.txt', b'archive c')]\n"
        "body = b''; cd = b''\n"
        "for name, local, data in entries:\n"
        "    packed = zlib.compressobj(6, zlib.DEFLATED, -15); packed = packed.compress(data) + packed.flush()\n"
        "    crc = zlib.crc32(data)\n"
        "    header = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0x21, crc, len(packed), len(data), "
        "len(local), 0)\n"
        "    cd += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0x21, crc, len(packed), len(data),\n"
        "                      len(name), 0, 0, 0, 0, 0, len(body)) + name.encode()\n"
        "    body += header + local + packed\n"
        "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(cd), len(body), 0)\n"
        "open(out, 'wb').write(body + cd + end)\n");
    // Both ways of reading have to find the start of the data from the local header, so the same
    // archive and the same expectations run through each.
    for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead ? "read ahead" : "one thread");
        const auto job = Extract(tmp / "names.zip", "", {}, readAhead);
        EXPECT_EQ(job.Errors(), std::vector<std::string>{});
        EXPECT_EQ(testsupport::ListTree(tmp / "names"),
            (std::vector<std::string>{"a.txt", "c.txt", "sub/", "sub/b.txt"}));
        EXPECT_EQ(testsupport::ReadFileBytes(tmp / "names/sub/b.txt"), [] {
            std::string s;
            for (int i = 0; i < 1000; ++i)
                s += "archive b";
            return s;
        }());
        EXPECT_EQ(testsupport::ReadFileBytes(tmp / "names/c.txt"), "archive c");
        EXPECT_FALSE(fs::exists(tmp / "evil.txt"));
        // Clears the destination so that the second pass starts afresh and cannot pass on files
        // left by the first.
        fs::remove_all(tmp / "names");
    }
}
