// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineLibrary.h"
#include "Jobs.h"
#include "Rar5TestWriter.h"
#include "TestSupport.h"

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {
// The first item the job shows: the volume it opens first.
struct FirstItem {
    // Everything `context.Lines()` holds once the job is over; the tests compare the whole vector,
    // so one extra or reworded line fails them.
    std::vector<std::string> lines;
    // Stays empty when no progress report carries an item, which is how the table below recognises
    // a volume that was not found.
    std::string first;
};

// Runs the whole unpack job instead of calling the search on its own, so a test sees the chosen
// volume only through the progress reports and the printed lines. The outcome of `UnpackRar` is
// dropped here; tests that need it call the job themselves.
FirstItem Unpack(const fs::path& archive, void* engine)
{
    UnattendedContext context;
    FirstItem seen;
    context.ObserveProgress([&](UnattendedContext&, const JobProgress& progress) {
        // Reports repeat during a job, and later ones may name other items. Only the first
        // non-empty one is kept.
        if (seen.first.empty())
            seen.first = progress.item;
    });
    JobSettings settings;
    settings.engineLibrary = engine;
    UnpackRar(archive.string(), context, settings);
    seen.lines = context.Lines();
    return seen;
}
}  // namespace

// One folder layout and the volume opened in it. `missing` is read only when `expectedFirst` is
// empty, so found cases leave it at its default.
struct VolumeCase {
    std::vector<std::string> files;
    std::string opened;
    std::string expectedFirst;  // "" = not found
    std::string missing = "Movie.part1.rar";  // the name the line gives when not found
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
        // An old-style volume starts from STEM.rar, found in any case.
        {{"Movie.r01", "Movie.rar", "Movie.r00"}, "Movie.r00", "Movie.rar"},
        {{"MOVIE.R00", "MOVIE.R01", "MOVIE.RAR"}, "MOVIE.R01", "MOVIE.RAR"},
        {{"Movie.r99", "movie.rar"}, "Movie.r99", "movie.rar"},
        // A set without its first volume names the one missing.
        {{"Movie.part2.rar", "Movie.part3.rar"}, "Movie.part3.rar", ""},
        {{"Movie.r00", "Movie.r01", "Movie.part1.rar", "Movie.rar.txt", "Movies.rar"}, "Movie.r01", "", "Movie.rar"},
        {{"Movie.R00"}, "Movie.R00", "", "Movie.rar"},
    };
    // A fresh folder for each case keeps the names of one set from turning up as siblings in the
    // next.
    for (const auto& c : cases) {
        TempDir tmp;
        // The files are empty because the cases turn on names alone.
        for (const auto& f : c.files)
            testsupport::WriteFileBytes(tmp / f, "");
        // No engine is passed, so the cases rely on the first item being reported without one.
        const FirstItem seen = Unpack(tmp / c.opened, nullptr);
        EXPECT_EQ(seen.first, c.expectedFirst) << c.opened;
        if (c.expectedFirst.empty()) {
            // The line gives the path of the absent first volume, not of the one opened: opening
            // Movie.r01 without its start must name Movie.rar.
            EXPECT_EQ(seen.lines,
                std::vector<std::string>{"Could not find file: \"" + (tmp / c.missing).string() + "\""})
                << c.opened;
            // Every not-found case has the stem Movie, so this one name covers the destination
            // folder that must not be created.
            EXPECT_FALSE(fs::exists(tmp / "Movie")) << c.opened;
        }
    }
}

TEST(FindFirstVolume, NothingMatchingNamesThePathReceived)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "Other.rar", "");
    // Kept as a string because the message must repeat exactly the path handed in. Gone.rar
    // carries no volume number, so there is no other name to report.
    std::string path = (tmp / "Gone.rar").string();
    EXPECT_EQ(Unpack(path, platform::LoadEngineLibrary()).lines,
        std::vector<std::string>{"Could not find file: \"" + path + "\""});
    EXPECT_FALSE(fs::exists(tmp / "Gone"));
}

TEST(ExtractRar, DestinationComesFromThePathReceived)
{
    TempDir tmp;
    testsupport::Rar5TestWriter writer;
    writer.AddFile("big.bin", testsupport::MakeData(40000, 7));
    // The test opens part 2 below, so the data has to spill over into a second volume: 40000 bytes
    // against a size of 16384.
    writer.WriteVolumes(tmp / "film.rar", 16384);
    void* engine = platform::LoadEngineLibrary();
    ASSERT_NE(engine, nullptr) << "the engine library is built beside the tests";
    UnattendedContext context;
    JobSettings settings;
    settings.engineLibrary = engine;
    // Starting from part 2 must still give the whole file, in a folder named film without the
    // ".part2".
    const JobOutcome outcome = UnpackRar((tmp / "film.part2.rar").string(), context, settings);
    // The message after `<<` is evaluated only when the check fails, so `[0]` is not reached on an
    // empty vector.
    EXPECT_TRUE(context.Lines().empty()) << context.Lines()[0];
    EXPECT_EQ(outcome.result, (tmp / "film").string() + "/");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "film/big.bin"), testsupport::MakeData(40000, 7));
}
