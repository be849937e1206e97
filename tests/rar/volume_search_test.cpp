// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveWorker.h"
#include "EngineLibrary.h"
#include "ProgressView.h"
#include "Rar5TestWriter.h"
#include "TestSupport.h"

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {
struct LabelView : ProgressView {
    std::string first;
    int ProgressPosition() const override { return 0; }
    void SetProgressPosition(int) override {}
    void SetOwnerTaskbarProgress(int) override {}
    void SetItemLabel(const std::string& text) override
    {
        if (first.empty())
            first = text;
    }
};
}  // namespace

struct VolumeCase {
    std::vector<std::string> files;
    std::string opened;
    std::string expectedFirst;  // "" = not found
};

TEST(FindFirstVolume, OnlyTheSetsOwnNamesAreSiblings)
{
    const VolumeCase cases[] = {
        {{"Movie.part1.rar", "Movie.part2.rar", "Movie.part3.rar"}, "Movie.part2.rar", "Movie.part1.rar"},
        {{"MOVIE.PART1.RAR", "MOVIE.PART2.RAR"}, "MOVIE.PART2.RAR", "MOVIE.PART1.RAR"},
        {{"Set.part01.rar", "set.PART02.rar"}, "set.PART02.rar", "Set.part01.rar"},
        // The first volume has as many digits as the one opened.
        {{"film.part1.rar", "film.part01.rar", "film.part02.rar"}, "film.part02.rar", "film.part01.rar"},
        {{"film.part01.rar", "film.part1.rar", "film.part2.rar"}, "film.part2.rar", "film.part1.rar"},
        {{"a.part1.rar", "a.part1.rar.txt", "a.part2.rar"}, "a.part2.rar", "a.part1.rar"},
        // A plain archive is always itself, whatever lies beside it.
        {{"backup.rar", "backup.2023.rar"}, "backup.rar", "backup.rar"},
        {{"photos.rar", "photos.part1.rar"}, "photos.rar", "photos.rar"},
        {{"Report.rar", "report.a.rar"}, "Report.rar", "Report.rar"},
        {{"library.rar", "lib.rar"}, "library.rar", "library.rar"},
        {{"Movie.rar", "Movie.r00", "Movie.r01"}, "Movie.rar", "Movie.rar"},
        {{"Movie.part00001.rar", "Movie.part00002.rar"}, "Movie.part00002.rar", "Movie.part00002.rar"},
        // A set without its first volume names the one missing.
        {{"Movie.part2.rar", "Movie.part3.rar"}, "Movie.part3.rar", ""},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        for (const auto& f : c.files)
            testsupport::WriteFileBytes(tmp / f, "");
        CArchiveWorker worker(nullptr);
        LabelView view;
        worker.SetWindow(&view);
        worker.ExtractRar((tmp / c.opened).string());
        EXPECT_EQ(view.first, c.expectedFirst) << c.opened;
        if (c.expectedFirst.empty()) {
            EXPECT_EQ(worker.Errors(), std::vector<std::string>{"Could not find file: \"" + (tmp / "Movie.part1.rar").string() + "\""});
        }
    }
}

TEST(FindFirstVolume, NothingMatchingNamesThePathReceived)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "Other.rar", "");
    CArchiveWorker worker;
    std::string path = (tmp / "Gone.rar").string();
    worker.ExtractRar(path);
    EXPECT_EQ(worker.Errors(), std::vector<std::string>{"Could not find file: \"" + path + "\""});
    EXPECT_FALSE(fs::exists(tmp / "Gone"));
}

TEST(ExtractRar, DestinationComesFromThePathReceived)
{
    TempDir tmp;
    testsupport::Rar5TestWriter writer;
    writer.AddFile("big.bin", testsupport::MakeData(40000, 7));
    writer.WriteVolumes(tmp / "film.rar", 16384);
    void* engine = platform::LoadEngineLibrary();
    ASSERT_NE(engine, nullptr) << "the engine library is built beside the tests";
    CArchiveWorker worker(engine);
    worker.ExtractRar((tmp / "film.part2.rar").string());
    EXPECT_TRUE(worker.Errors().empty()) << worker.Errors()[0];
    EXPECT_EQ(worker.OutputFolder(), (tmp / "film").string() + "/");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "film/big.bin"), testsupport::MakeData(40000, 7));
}
