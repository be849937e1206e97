// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip_job_support.h"

#include "ProgressView.h"
#include "ZipResult.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace jobtest;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {
std::string Unzip(const fs::path& archive, const fs::path& into)
{
    std::string out;
    int rc = testsupport::Run("unzip -q -o " + ShellQuote(archive.string()) + " -d " + ShellQuote(into.string()), &out);
    return rc == 0 ? std::string() : out;
}

std::vector<std::string> EntryNames(const fs::path& archive)
{
    std::string out;
    testsupport::Run("python3 -c \"import zipfile,sys\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)\" " + ShellQuote(archive.string()), &out);
    std::vector<std::string> names;
    std::string line;
    for (char c : out) {
        if (c == '\n') {
            names.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return names;
}
}  // namespace

TEST(CreateZip, FolderRoundTripsThroughUnzipAndOrdersEntriesDepthFirst)
{
    TempDir tmp;
    fs::path docs = tmp / "Docs";
    testsupport::WriteFileBytes(docs / "b.txt", testsupport::MakeData(16385, 1));
    testsupport::WriteFileBytes(docs / "A.txt", testsupport::MakeData(16384, 2));
    testsupport::WriteFileBytes(docs / "x/empty", "");
    testsupport::WriteFileBytes(docs / "x/naïve file.txt", "unicode");
    testsupport::WriteFileBytes(docs / ".hidden", "dot");
    fs::create_directories(docs / "x/empty folder");
    auto worker = Create(docs, false);
    ASSERT_TRUE(worker->m_errors.empty()) << worker->m_errors[0];
    EXPECT_EQ(worker->m_zipPath, (tmp / "Docs.zip").string());
    EXPECT_EQ(worker->m_totalBytes, 16385 + 16384 + 7 + 3);
    EXPECT_EQ(EntryNames(tmp / "Docs.zip"),
              (std::vector<std::string>{"Docs/", "Docs/.hidden", "Docs/A.txt", "Docs/b.txt", "Docs/x/", "Docs/x/empty",
                                        "Docs/x/empty folder/", "Docs/x/naïve file.txt"}));
    for (const char* check : {"unzip -tq", "python3 -m zipfile -t", "7z t -bd", "bsdtar -tf"}) {
        std::string tool(check, std::string(check).find(' '));
        if (!testsupport::HaveTool(tool))
            continue;
        std::string out;
        EXPECT_EQ(testsupport::Run(std::string(check) + " " + ShellQuote((tmp / "Docs.zip").string()), &out), 0) << check << out;
    }
    ASSERT_EQ(Unzip(tmp / "Docs.zip", tmp / "out"), "");
    ExpectSameTree(docs, tmp / "out/Docs");
}

TEST(CreateZip, ArchiveNamesAndPlaces)
{
    struct Case {
        const char* source;
        bool isFile;
        const char* archive;
        const char* entry;
    };
    const Case cases[] = {
        {"report.txt", true, "report.zip", "report.txt"},
        {"archive.ZIP", true, "archive.ZIP.zip", "archive.ZIP"},
        {"Makefile", true, "Makefile.zip", "Makefile"},
        {"old.files/notes", true, "old.files/notes.zip", "notes"},
        {"empty dir", false, "empty dir.zip", "empty dir/"},
        {"trailing/", false, "trailing.zip", "trailing/"},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        std::string source = (tmp / c.source).string();
        if (c.isFile)
            testsupport::WriteFileBytes(source, "content of " + std::string(c.source));
        else
            fs::create_directories(source);
        auto worker = Create(source, c.isFile);
        EXPECT_TRUE(worker->m_errors.empty()) << c.source;
        EXPECT_EQ(worker->m_zipPath, (tmp / c.archive).string()) << c.source;
        EXPECT_EQ(EntryNames(tmp / c.archive), std::vector<std::string>{c.entry}) << c.source;
    }
}

TEST(CreateZip, ReplacesAnExistingArchiveAndKeepsRelativeSourcesBesideThemselves)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "notes.txt", "fresh");
    testsupport::WriteFileBytes(tmp / "notes.zip", "an old file in the way");
    fs::path old = fs::current_path();
    fs::current_path(tmp.path());
    auto worker = Create("notes.txt", true);
    fs::current_path(old);
    EXPECT_TRUE(worker->m_errors.empty());
    EXPECT_EQ(worker->m_zipPath, (tmp / "notes.zip").string());
    ASSERT_EQ(Unzip(tmp / "notes.zip", tmp / "out"), "");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "out/notes.txt"), "fresh");
}

TEST(CreateZip, UnreadableFileDeepInTheTreeLeavesOneLineAndNoArchive)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "tree/a.txt", "a");
    testsupport::WriteFileBytes(tmp / "tree/deep/er/locked.txt", "locked");
    testsupport::WriteFileBytes(tmp / "tree/deep/zz.txt", "z");
    fs::permissions(tmp / "tree/deep/er/locked.txt", fs::perms::none);
    auto worker = Create(tmp / "tree", false);
    EXPECT_EQ(worker->m_errors, std::vector<std::string>{"Couldn't create/open file"});
    EXPECT_EQ(worker->m_bCancel, 1);
    EXPECT_FALSE(fs::exists(tmp / "tree.zip"));
}

TEST(CreateZip, VanishedSourceLeavesOneLineAndNoArchive)
{
    TempDir tmp;
    auto worker = Create(tmp / "gone.txt", true);
    EXPECT_EQ(worker->m_errors, std::vector<std::string>{"Couldn't create/open file"});
    EXPECT_FALSE(fs::exists(tmp / "gone.zip"));
}

TEST(CreateZip, UnwritableFolderAndTheRootCannotHoldAnArchive)
{
    auto root = Create("/", false);
    EXPECT_EQ(root->m_errors, std::vector<std::string>{"Failed to create ZIP file"});
    EXPECT_TRUE(root->m_zipPath.empty());
    EXPECT_FALSE(fs::exists("/.zip"));

    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "x.txt", "x");
    fs::create_directories(tmp / "x.zip");  // a folder takes the archive's name
    auto blocked = Create(tmp / "x.txt", true);
    EXPECT_EQ(blocked->m_errors, std::vector<std::string>{"Failed to create ZIP file"});
    EXPECT_TRUE(fs::is_directory(tmp / "x.zip"));
}

TEST(CreateZip, LinksInsideTheFolder)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "outside/data.txt", "linked data");
    testsupport::WriteFileBytes(tmp / "pack/real.txt", "real");
    fs::create_symlink(tmp / "outside/data.txt", tmp / "pack/file-link");
    fs::create_directory_symlink(tmp / "outside", tmp / "pack/folder-link");
    fs::create_directory_symlink(tmp / "pack", tmp / "pack/loop");
    fs::create_symlink(tmp / "nowhere", tmp / "pack/dangling");
    auto worker = Create(tmp / "pack", false);
    EXPECT_TRUE(worker->m_errors.empty());
    EXPECT_EQ(EntryNames(tmp / "pack.zip"), (std::vector<std::string>{"pack/", "pack/file-link", "pack/real.txt"}));
    ASSERT_EQ(Unzip(tmp / "pack.zip", tmp / "out"), "");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "out/pack/file-link"), "linked data");
}

TEST(CancelDuringALargeFile, NeitherJobLeavesAPartialResult)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "large.bin", testsupport::MakeData(4 << 20, 3));

    // Asks to stop the first time the job reports progress, as a Cancel click would.
    struct CancellingView : ProgressView {
        CArchiveWorker* worker = nullptr;
        int ProgressPosition() const override
        {
            worker->m_bCancel = 1;
            return 0;
        }
        void SetProgressPosition(int) override {}
        void SetOwnerTaskbarProgress(int) override {}
        void SetItemLabel(const std::string&) override {}
    };

    CArchiveWorker creator;
    CancellingView view;
    view.worker = &creator;
    creator.m_pWindow = &view;
    creator.CreateZip(1, (tmp / "large.bin").string());
    EXPECT_TRUE(creator.m_errors.empty());
    EXPECT_LT(creator.m_doneBytes, 4 << 20);
    EXPECT_FALSE(fs::exists(tmp / "large.zip"));

    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(tmp.path().string()) + " && zip -q -0 large.zip large.bin"), 0);
    CArchiveWorker extractor;
    view.worker = &extractor;
    extractor.m_pWindow = &view;
    extractor.ExtractZip((tmp / "large.zip").string());
    EXPECT_TRUE(extractor.m_errors.empty());
    EXPECT_TRUE(fs::is_directory(tmp / "large"));
    EXPECT_FALSE(fs::exists(tmp / "large/large.bin"));
}
