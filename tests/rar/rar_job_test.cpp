// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR job end to end with our engine library loaded the way the program loads it.
#include "ArchiveWorker.h"
#include "Rar5TestWriter.h"
#include "TestSupport.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {
void* Engine()
{
    static void* module = dlopen(STAVEMERE_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
    return module;
}

std::unique_ptr<CArchiveWorker> RunRar(const fs::path& archive, const std::string& password = "")
{
    auto worker = std::make_unique<CArchiveWorker>();
    worker->m_hUnrar = Engine();
    worker->m_password = password;
    worker->ExtractRar(archive.string());
    return worker;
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
        auto worker = RunRar(opened);
        fs::path dest = tmp / fs::path(worker->m_outputFolder).parent_path().filename();
        auto manifest = testsupport::ManifestFor(row.archive);
        auto refused = kRefusedLinks.find(row.archive);
        if (row.expect == "ok" && refused == kRefusedLinks.end()) {
            EXPECT_TRUE(worker->m_errors.empty()) << row.archive << ": " << worker->m_errors[0];
            EXPECT_EQ(worker->m_bNeedPassword, 0) << row.archive;
            testsupport::ExpectTreeMatchesManifest(dest, manifest);
            EXPECT_LE(worker->m_doneBytes, worker->m_totalBytes) << row.archive;
        } else {
            EXPECT_FALSE(worker->m_errors.empty()) << row.archive << " reported success";
            if (refused != kRefusedLinks.end()) {
                EXPECT_EQ(worker->m_errors.front(), "Unable to create \"" + refused->second + "\" on the hard disk drive.") << row.archive;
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
    for (const char* name : {"rar4-stored.rar", "rar4-compressed.rar", "rar5-stored.rar", "rar5-compressed.rar", "rar4-subdirs.rar"}) {
        TempDir tmp;
        fs::copy_file(testsupport::FixturesDir() / "rar" / name, tmp / name);
        fs::create_directories(tmp / "peer");
        if (testsupport::Run("bsdtar -xf " + ShellQuote((tmp / name).string()) + " -C " + ShellQuote((tmp / "peer").string())) != 0)
            continue;
        auto worker = RunRar(tmp / name);
        ASSERT_TRUE(worker->m_errors.empty()) << name;
        fs::path ours = worker->m_outputFolder;
        for (const auto& rel : testsupport::ListTree(tmp / "peer")) {
            fs::path peer = tmp / "peer" / rel;
            if (fs::is_regular_file(fs::symlink_status(peer))) {
                EXPECT_EQ(testsupport::ReadFileBytes(ours / rel), testsupport::ReadFileBytes(peer)) << name << " " << rel;
            }
        }
    }
}

TEST_F(RarJobWithEngine, MissingMiddleVolumeIsNamedOnceAndNothingIsWritten)
{
    TempDir tmp;
    testsupport::Rar5TestWriter writer;
    writer.AddFile("first.txt", testsupport::MakeData(1000, 1)).AddFile("big.bin", testsupport::MakeData(300000, 2, false));
    auto volumes = writer.WriteVolumes(tmp / "set.rar", 100000);
    ASSERT_GE(volumes.size(), 3u);
    fs::remove(volumes[1]);
    auto worker = RunRar(volumes[0]);
    ASSERT_EQ(worker->m_errors.size(), 1u);
    EXPECT_EQ(worker->m_errors[0], "File missing: " + volumes[1].filename().string());
    EXPECT_TRUE(testsupport::ListTree(tmp / "set").empty());
}

TEST_F(RarJobWithEngine, HostileNamesNeverWriteOutsideTheDestination)
{
    struct Case {
        const char* label;
        std::function<void(testsupport::Rar5TestWriter&)> add;
        std::vector<std::string> insideDest;
    };
    const Case cases[] = {
        {"parent steps", [](auto& w) { w.AddFile("../x.txt", "x"); }, {"x.txt"}},
        {"nested parent steps", [](auto& w) { w.AddFile("a/../../y.txt", "y"); }, {"y.txt"}},
        {"absolute", [](auto& w) { w.AddFile("/abs/file.txt", "f"); }, {"abs/", "abs/file.txt"}},
        {"backslash parent", [](auto& w) { w.AddFile("..\\w.txt", "w"); }, {"w.txt"}},
        {"link then file through it", [](auto& w) { w.AddSymlink("up", "..").AddFile("up/pwned.txt", "pwned"); }, {"up/", "up/pwned.txt"}},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        fs::create_directories(tmp / "box");
        testsupport::Rar5TestWriter writer;
        c.add(writer);
        writer.Write(tmp / "box/evil.rar");
        auto worker = RunRar(tmp / "box/evil.rar");
        EXPECT_EQ(testsupport::ListTree(tmp / "box/evil"), c.insideDest) << c.label;
        // Nothing appears above the destination.
        EXPECT_EQ(testsupport::ListTree(tmp.path()).size(), 3 + c.insideDest.size()) << c.label;
    }
}
