// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveWorker.h"
#include "ProgressView.h"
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

TEST(FindFirstVolume, PicksTheSetsFirstVolume)
{
    const VolumeCase cases[] = {
        {{"Movie.part1.rar", "Movie.part2.rar", "Movie.part3.rar"}, "Movie.part2.rar", "Movie.part1.rar"},
        {{"MOVIE.PART1.RAR", "MOVIE.PART2.RAR"}, "MOVIE.PART2.RAR", "MOVIE.PART1.RAR"},
        {{"Movie.rar", "Movie.r00", "Movie.r01"}, "Movie.r01", "Movie.rar"},
        {{"library.rar", "lib.rar"}, "library.rar", "library.rar"},
        {{"Movie.rar"}, "Movie.rar", "Movie.rar"},
        {{"Movie.part00001.rar", "Movie.part00002.rar"}, "Movie.part00001.rar", "Movie.part00001.rar"},
        {{"Movie.txt"}, "Movie.rar", "Movie.txt"},
        {{"Set.part01.rar", "set.PART02.rar"}, "set.PART02.rar", "Set.part01.rar"},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        for (const auto& f : c.files)
            testsupport::WriteFileBytes(tmp / f, "");
        CArchiveWorker worker;
        LabelView view;
        worker.m_pWindow = &view;
        worker.m_hUnrar = nullptr;
        worker.ExtractRar((tmp / c.opened).string());
        EXPECT_EQ(view.first, c.expectedFirst) << c.opened;
    }
}

TEST(FindFirstVolume, NothingMatchingNamesThePathReceived)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "Other.rar", "");
    CArchiveWorker worker;
    std::string path = (tmp / "Gone.rar").string();
    worker.ExtractRar(path);
    EXPECT_EQ(worker.m_errors, std::vector<std::string>{"Could not find file: \"" + path + "\""});
    EXPECT_FALSE(fs::exists(tmp / "Gone"));
}

TEST(ExtractRar, DestinationComesFromThePathReceived)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "film.part1.rar", "");
    testsupport::WriteFileBytes(tmp / "film.part2.rar", "");
    CArchiveWorker worker;
    worker.m_hUnrar = nullptr;
    worker.ExtractRar((tmp / "film.part2.rar").string());
    EXPECT_EQ(worker.m_outputFolder, (tmp / "film").string() + "/");
    EXPECT_TRUE(fs::is_directory(tmp / "film"));
}
