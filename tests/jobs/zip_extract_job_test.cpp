// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip_job_support.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace jobtest;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {
void MakeSampleTree(const fs::path& root)
{
    testsupport::WriteFileBytes(root / "empty.txt", "");
    testsupport::WriteFileBytes(root / "exact.bin", testsupport::MakeData(16384, 2));
    testsupport::WriteFileBytes(root / "over.bin", testsupport::MakeData(16385, 3, false));
    testsupport::WriteFileBytes(root / "with space/name é ü.txt", "non-ascii");
    testsupport::WriteFileBytes(root / "deep/er/still/file.dat", testsupport::MakeData(200000, 4));
    fs::create_directories(root / "empty folder");
}
}  // namespace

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
    const Maker makers[] = {
        {"zip-r.zip", "zip", "cd " + src + " && zip -q -r -9 ../zip-r.zip ."},
        {"7z.zip", "7z", "cd " + src + " && 7z a -tzip -bd ../7z.zip . >/dev/null"},
        {"py.zip", "python3",
         "cd " + src + " && python3 -c \"import zipfile,os\nz=zipfile.ZipFile('../py.zip','w',zipfile.ZIP_DEFLATED)\nfor d,ds,fs in os.walk('.'):\n  [z.write(os.path.join(d,x)) for x in ds+fs]\nz.close()\""},
    };
    for (const auto& m : makers) {
        if (!testsupport::HaveTool(m.tool))
            continue;
        std::string out;
        ASSERT_EQ(testsupport::Run(m.command, &out), 0) << m.name << out;
        auto worker = Extract(tmp / m.name);
        EXPECT_TRUE(worker->m_errors.empty()) << m.name << ": " << (worker->m_errors.empty() ? "" : worker->m_errors[0]);
        fs::path dest = tmp / fs::path(m.name).stem();
        EXPECT_EQ(worker->m_outputFolder, dest.string() + "/");
        ExpectSameTree(tmp / "src", dest);
    }
}

TEST(ExtractZip, FixturesUnpackToTheirManifest)
{
    SKIP_WITHOUT_FIXTURES();
    for (const auto& row : testsupport::ReadArchives()) {
        if (row.format != "zip")
            continue;
        TempDir tmp;
        fs::path archive = tmp / fs::path(row.archive).filename();
        fs::copy_file(testsupport::FixturesDir() / row.archive, archive);
        auto worker = Extract(archive, row.password);
        fs::path dest = tmp / archive.stem();
        if (row.expect == "ok") {
            EXPECT_TRUE(worker->m_errors.empty()) << row.archive << ": " << worker->m_errors[0];
            EXPECT_EQ(worker->m_bNeedPassword, 0) << row.archive;
            auto expected = testsupport::ManifestFor(row.archive);
            for (auto& e : expected) {
                // Empty entries that carry only the folder attribute become folders; the
                // manifest records that readers disagree about them.
                if (e.kind == "file" && e.size == 0 && e.notes.find("under another name") != std::string::npos && fs::is_directory(dest / e.path))
                    e.kind = "dir";
            }
            testsupport::ExpectTreeMatchesManifest(dest, expected);
        } else {
            // Every expected failure ends with a line, never as a success.
            EXPECT_EQ(worker->m_errors.size(), 1u) << row.archive;
        }
        // Nothing lands beside the destination except the archive itself.
        for (const auto& item : fs::directory_iterator(tmp.path()))
            EXPECT_TRUE(item.path() == archive || item.path() == dest) << row.archive << " left " << item.path();
    }
}

TEST(ExtractZip, EncryptedEntryWithoutPasswordStopsForOne)
{
    TempDir tmp;
    std::string body =
        "z = zipfile.ZipFile(out, 'w')\n"
        "for n in ['one.txt', 'two.txt']: z.writestr(n, n * 100)\n"
        "z.close()\n";
    PythonZip(tmp / "plain.zip", body);
    // Append an encrypted third entry and two more plain ones with Info-ZIP.
    testsupport::WriteFileBytes(tmp / "three.txt", "secret data");
    testsupport::WriteFileBytes(tmp / "four.txt", "4");
    testsupport::WriteFileBytes(tmp / "five.txt", "5");
    std::string t = ShellQuote(tmp.path().string());
    ASSERT_EQ(testsupport::Run("cd " + t + " && cp plain.zip mixed.zip && zip -q -P pw mixed.zip three.txt && zip -q mixed.zip four.txt five.txt"), 0);
    auto worker = Extract(tmp / "mixed.zip");
    EXPECT_EQ(worker->m_bNeedPassword, 1);
    EXPECT_TRUE(worker->m_errors.empty());
    EXPECT_EQ(testsupport::ListTree(tmp / "mixed"), (std::vector<std::string>{"one.txt", "two.txt"}));

    auto retry = Extract(tmp / "mixed.zip", "pw");
    EXPECT_EQ(retry->m_bNeedPassword, 0);
    EXPECT_TRUE(retry->m_errors.empty());
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "mixed/three.txt"), "secret data");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "mixed/five.txt"), "5");
}

TEST(ExtractZip, EdgeCasesOfLayout)
{
    TempDir tmp;
    PythonZip(tmp / "layout.zip",
              "z = zipfile.ZipFile(out, 'w')\n"
              "z.writestr('sub/', '')\n"
              "z.writestr('sub/x.txt', 'x')\n"
              "z.writestr('a/b/c.txt', 'abc')\n"
              "z.writestr('zero', '')\n"
              "z.writestr('keep.txt', 'new content')\n"
              "z.close()\n");
    testsupport::WriteFileBytes(tmp / "layout/keep.txt", "old content that is longer");
    testsupport::WriteFileBytes(tmp / "layout/unrelated.txt", "stays");
    auto worker = Extract(tmp / "layout.zip");
    EXPECT_TRUE(worker->m_errors.empty());
    EXPECT_EQ(testsupport::ListTree(tmp / "layout"),
              (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "keep.txt", "sub/", "sub/x.txt", "unrelated.txt", "zero"}));
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "layout/keep.txt"), "new content");
    EXPECT_EQ(worker->m_totalBytes, 1 + 3 + 11);
    EXPECT_EQ(worker->m_doneBytes, worker->m_totalBytes);

    PythonZip(tmp / "nothing.zip", "zipfile.ZipFile(out, 'w').close()\n");
    auto empty = Extract(tmp / "nothing.zip");
    EXPECT_TRUE(empty->m_errors.empty());
    EXPECT_TRUE(fs::is_directory(tmp / "nothing"));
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
    for (std::size_t i = 2000; i < 2400; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    testsupport::WriteFileBytes(tmp / "damaged.zip", bytes);
    auto worker = Extract(tmp / "damaged.zip");
    ASSERT_EQ(worker->m_errors.size(), 1u);
    EXPECT_TRUE(worker->m_errors[0] == "Failed to unzip file" || worker->m_errors[0] == "Zipfile is corrupt or not a zipfile") << worker->m_errors[0];
    EXPECT_FALSE(fs::exists(tmp / "damaged/payload.txt"));

    testsupport::WriteFileBytes(tmp / "text.zip", "just text");
    auto notZip = Extract(tmp / "text.zip");
    EXPECT_EQ(notZip->m_errors, std::vector<std::string>{"Couldn't create/open file"});
}

TEST(ExtractZip, RelativeArchivePathIsResolvedAgainstTheCurrentFolder)
{
    TempDir tmp;
    PythonZip(tmp / "rel.zip", "z = zipfile.ZipFile(out, 'w')\nz.writestr('r.txt', 'r')\nz.close()\n");
    fs::path old = fs::current_path();
    fs::current_path(tmp.path());
    auto worker = Extract("rel.zip");
    fs::path after = fs::current_path();
    fs::current_path(old);
    EXPECT_TRUE(worker->m_errors.empty());
    EXPECT_EQ(after, tmp.path());
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "rel/r.txt"), "r");
}

struct HostileCase {
    const char* label;
    std::string python;   // statements adding entries to zipfile z
    bool expectError;
    std::vector<std::string> insideDest;
};

TEST(ExtractZip, HostileNamesNeverWriteOutsideTheDestination)
{
    const HostileCase cases[] = {
        {"parent steps", "z.writestr('../x.txt', 'x')", false, {"x.txt"}},
        {"nested parent steps", "z.writestr('a/../../y.txt', 'y')", false, {"y.txt"}},
        {"absolute", "z.writestr('/abs/file.txt', 'f')", false, {"abs/", "abs/file.txt"}},
        {"backslash parent", "z.writestr('..\\\\w.txt', 'w')", false, {"w.txt"}},
        {"drive letter", "z.writestr('C:\\\\d.txt', 'd')", false, {"d.txt"}},
        {"trailing parent", "z.writestr('a/..', 'd')", true, {}},
        {"link then file through it",
         "i = zipfile.ZipInfo('up'); i.create_system = 3; i.external_attr = 0o120777 << 16; z.writestr(i, '..')\n"
         "z.writestr('up/pwned.txt', 'pwned')",
         true, {"up"}},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        fs::create_directories(tmp / "box");
        PythonZip(tmp / "box/evil.zip", "z = zipfile.ZipFile(out, 'w')\n" + c.python + "\nz.close()\n");
        auto worker = Extract(tmp / "box/evil.zip");
        EXPECT_EQ(!worker->m_errors.empty(), c.expectError) << c.label;
        EXPECT_EQ(testsupport::ListTree(tmp / "box/evil"), c.insideDest) << c.label;
        // Only the archive and its folder exist in the box; nothing above it.
        EXPECT_EQ(testsupport::ListTree(tmp / "box").size(), 2 + c.insideDest.size()) << c.label;
        EXPECT_EQ(testsupport::ListTree(tmp.path()).size(), 3 + c.insideDest.size()) << c.label;
    }
}

TEST(ExtractZip, LinksAlreadyInTheDestinationAreNotFollowed)
{
    TempDir tmp;
    fs::create_directories(tmp / "outside");
    testsupport::WriteFileBytes(tmp / "outside/victim.txt", "original");
    PythonZip(tmp / "trap.zip", "z = zipfile.ZipFile(out, 'w')\nz.writestr('sub/new.txt', 'evil')\nz.writestr('victim.txt', 'evil')\nz.close()\n");
    fs::create_directories(tmp / "trap");
    fs::create_directory_symlink(tmp / "outside", tmp / "trap/sub");
    auto worker = Extract(tmp / "trap.zip");
    ASSERT_EQ(worker->m_errors.size(), 1u);
    EXPECT_EQ(worker->m_errors[0], "Unsafe path in archive: sub/new.txt");
    EXPECT_FALSE(fs::exists(tmp / "outside/new.txt"));

    fs::remove(tmp / "trap/sub");
    fs::create_symlink(tmp / "outside/victim.txt", tmp / "trap/victim.txt");
    auto second = Extract(tmp / "trap.zip");
    ASSERT_EQ(second->m_errors.size(), 1u);
    EXPECT_EQ(second->m_errors[0], "Unsafe path in archive: victim.txt");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "outside/victim.txt"), "original");
}

TEST(ExtractZip, UnixExecuteBitsSurviveButNothingElse)
{
    TempDir tmp;
    PythonZip(tmp / "modes.zip",
              "for name, mode in [('run.sh', 0o104755), ('plain.txt', 0o100600), ('setuid', 0o106777)]:\n"
              "    i = zipfile.ZipInfo(name); i.create_system = 3; i.external_attr = mode << 16\n"
              "    z = zipfile.ZipFile(out, 'a'); z.writestr(i, 'data'); z.close()\n");
    mode_t old = ::umask(022);
    auto worker = Extract(tmp / "modes.zip");
    ::umask(old);
    EXPECT_TRUE(worker->m_errors.empty());
    auto mode = [&](const char* n) { return fs::status(tmp / "modes" / n).permissions(); };
    EXPECT_EQ(mode("run.sh"), fs::perms(0755));
    EXPECT_EQ(mode("plain.txt"), fs::perms(0644));
    EXPECT_EQ(mode("setuid"), fs::perms(0755));
}

TEST(ExtractZip, FullDiskEndsWithWriteErrorAndNoPartialFile)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "big.bin", testsupport::MakeData(3 << 20, 5, false));
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(tmp.path().string()) + " && zip -q -0 big.zip big.bin && rm big.bin"), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    if (child == 0) {
        // A file-size limit stands in for a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto worker = Extract(tmp / "big.zip");
        std::string result = worker->m_errors.empty() ? "none" : worker->m_errors[0];
        (void)!write(pipeFds[1], result.data(), result.size());
        _exit(0);
    }
    close(pipeFds[1]);
    char buf[256] = {};
    ssize_t n = read(pipeFds[0], buf, sizeof(buf) - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "Error writing to file");
    EXPECT_FALSE(fs::exists(tmp / "big/big.bin"));
}
