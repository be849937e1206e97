// SPDX-License-Identifier: GPL-3.0-or-later
// ZIP archives split over several files, as the split-making tools write them,
// unpacked from whichever part is chosen.
#include "zip_job_support.h"

#include "ZipSetParts.h"

#include <algorithm>
#include <map>

using namespace jobtest;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

// Splits one source tree into ZIP sets with the real zip and 7zz tools, harms copies of them in
// chosen ways, and checks that a job started from a chosen part gives either the full tree or a
// single error line with no output folder. PartsOf puts a set's files in reading order so that
// table rows can speak of first, middle and last, and Snapshot records the folder before and after
// a job. Two smaller tests cover a whole archive beside a stray disk, and FindZipSetParts fed with
// plain lists of names instead of a real folder.
enum class Maker { Spanned, Pieces };  // zip -s 64k, 7zz -v64k
enum class Opened { First, Middle, Last };
// MissingTail takes the last part in PartsOf order: the .zip of a spanned set, the highest number
// of a pieces set. FlippedMiddle alters parts[1], not the part at the middle index.
enum class Harm { None, MissingFirst, MissingMiddle, MissingTail, MissingLastNumbered, FlippedMiddle };

// The source: incompressible files large enough to run over several 64 KiB
// parts (the first entry crosses at least two boundaries), then small ones.
void MakeSource(const fs::path& src)
{
    // The four file sizes are added up again in the TotalBytes check (200000 + 90000 + 70000 + 4),
    // so a change here must be made there too.
    testsupport::WriteFileBytes(src / "big.bin", testsupport::MakeData(200000, 71, false));
    testsupport::WriteFileBytes(src / "notes.txt", testsupport::MakeData(90000, 72));
    testsupport::WriteFileBytes(src / "more/second.bin", testsupport::MakeData(70000, 73, false));
    testsupport::WriteFileBytes(src / "more/tiny.txt", "tiny");
    // Holds no bytes, so it shows up in the compared name lists and not in the byte totals.
    fs::create_directories(src / "empty folder");
}

// The set's parts in reading order.
std::vector<fs::path> PartsOf(const fs::path& folder)
{
    std::vector<fs::path> parts;
    for (const auto& item : fs::directory_iterator(folder))
        parts.push_back(item.path());
    // directory_iterator gives no fixed order. Text order equals number order while the numbers
    // have the same width, and '0' is less than 'i', so set.z01 and set.z02 come before set.zip.
    std::sort(parts.begin(), parts.end());
    // "set.zip" sorts before "set.z01": the spanned set's last disk goes last.
    if (!parts.empty() && parts.front().filename() == "set.zip")
        std::rotate(parts.begin(), parts.begin() + 1, parts.end());
    return parts;
}

// Every file below root with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    // Folder names end in '/' and map to an empty string, so a folder that appears or vanishes
    // still makes two snapshots differ.
    std::map<std::string, std::string> files;
    for (const auto& rel : testsupport::ListTree(root))
        files[rel] = rel.back() == '/' ? "" : testsupport::ReadFileBytes(root / rel);
    return files;
}

}  // namespace

TEST(ZipSplitSets, UnpackedFromAnyPartOrRefusedWhole)
{
    SKIP_WITHOUT_TOOL("zip");
    SKIP_WITHOUT_TOOL("7zz");
    TempDir made;
    MakeSource(made / "src");
    const std::string src = ShellQuote((made / "src").string());
    // big.bin is named first because the FlippedMiddle rows rely on its data filling the second
    // part: with 64 KiB parts that is bytes 65536 to 131071 of the set, well inside a 200000-byte
    // entry at the start.
    const std::string names = " big.bin notes.txt more \"empty folder\"";
    fs::create_directories(made / "spanned");
    fs::create_directories(made / "pieces");
    std::string out;
    // Run from inside the source, so the entries carry relative names and the result can be
    // compared with the source folder directly.
    ASSERT_EQ(testsupport::Run("cd " + src + " && zip -q -r -s 64k ../spanned/set.zip" + names, &out), 0) << out;
    ASSERT_EQ(testsupport::Run("cd " + src + " && 7zz a -tzip -v64k -bd ../pieces/set.zip" + names + " >/dev/null",
                  &out),
        0)
        << out;
    // With four parts the first is index 0, the damaged one 1, the middle 2 and the last 3, so
    // these picks are four different files. Fewer parts would make some of them coincide.
    ASSERT_GE(PartsOf(made / "spanned").size(), 4u);
    ASSERT_GE(PartsOf(made / "pieces").size(), 4u);

    const std::string corrupt = "Zipfile is corrupt or not a zipfile";
    // An empty line marks a row that must unpack completely; otherwise it is the one error line
    // the job may give.
    struct Row {
        const char* what;
        Maker maker;
        Opened opened;
        Harm harm;
        // The job's line; "missing" stands for the missing part's line.
        std::string line;
    };
    // Losing the highest piece leaves no gap in the numbers, so that row expects the corrupt line
    // and no file name. A spanned set without its .zip can still say what it lacks.
    const Row rows[] = {
        {"spanned, from the first disk", Maker::Spanned, Opened::First, Harm::None, ""},
        {"spanned, from a middle disk", Maker::Spanned, Opened::Middle, Harm::None, ""},
        {"spanned, from the .zip", Maker::Spanned, Opened::Last, Harm::None, ""},
        {"pieces, from the first", Maker::Pieces, Opened::First, Harm::None, ""},
        {"pieces, from a middle one", Maker::Pieces, Opened::Middle, Harm::None, ""},
        {"pieces, from the last", Maker::Pieces, Opened::Last, Harm::None, ""},
        {"spanned, a middle disk missing", Maker::Spanned, Opened::First, Harm::MissingMiddle, "missing"},
        {"spanned, the first disk missing", Maker::Spanned, Opened::Last, Harm::MissingFirst, "missing"},
        {"spanned, the .zip missing", Maker::Spanned, Opened::Middle, Harm::MissingTail, "missing"},
        // Only the .zip's end record can tell that one more numbered disk belongs before it.
        {"spanned, the last numbered disk missing", Maker::Spanned, Opened::Last, Harm::MissingLastNumbered, "missing"},
        {"pieces, a middle one missing", Maker::Pieces, Opened::Last, Harm::MissingMiddle, "missing"},
        {"pieces, the first missing", Maker::Pieces, Opened::Middle, Harm::MissingFirst, "missing"},
        {"pieces, the tail missing", Maker::Pieces, Opened::First, Harm::MissingTail, corrupt},
        {"spanned, a middle disk damaged", Maker::Spanned, Opened::First, Harm::FlippedMiddle, corrupt},
        {"pieces, a middle one damaged", Maker::Pieces, Opened::Last, Harm::FlippedMiddle, corrupt},
    };
    for (const Row& row : rows) {
        for (const bool readAhead : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (readAhead ? ", reading ahead" : ""));
            // A fresh copy for each run, since a row may delete or alter parts and a finished job
            // leaves its folder behind. The sets under "made" stay as the tools wrote them.
            TempDir tmp;
            const fs::path from = made / (row.maker == Maker::Spanned ? "spanned" : "pieces");
            for (const auto& part : PartsOf(from))
                fs::copy_file(part, tmp / part.filename());
            std::vector<fs::path> parts = PartsOf(tmp.path());
            // Worked out on the full set, before a part is removed: with six parts the middle is
            // parts[3].
            const std::size_t middle = parts.size() / 2;
            fs::path opened = row.opened == Opened::First ? parts.front()
                : row.opened == Opened::Last              ? parts.back()
                                                          : parts[middle];
            fs::path missing;
            switch (row.harm) {
            case Harm::None:
                break;
            case Harm::MissingFirst:
                missing = parts.front();
                break;
            case Harm::MissingMiddle:
                missing = parts[middle];
                break;
            case Harm::MissingTail:
                missing = parts.back();
                break;
            case Harm::MissingLastNumbered:
                // The .zip is last in a spanned set, so the one before it has the highest number:
                // set.z05 of six parts.
                missing = parts[parts.size() - 2];
                break;
            case Harm::FlippedMiddle: {
                // In the middle of the first entry's stored data, which spans this part.
                std::string bytes = testsupport::ReadFileBytes(parts[1]);
                // XOR with a nonzero value changes each of the 16 bytes for certain, and the part
                // keeps its length, so names and sizes still look right.
                for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i)
                    bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
                testsupport::WriteFileBytes(parts[1], bytes);
                break;
            }
            }
            if (!missing.empty())
                fs::remove(missing);
            ASSERT_NE(opened, missing) << "the row opens the part it removes";
            // Taken after the harm is done, so that the removed or altered part is not counted
            // against the job.
            const auto before = Snapshot(tmp.path());

            const auto job = Extract(opened, "", {}, readAhead);

            // The folder is "set" whichever part was opened, be it set.z03, set.zip or
            // set.zip.002.
            const fs::path dest = tmp / "set";
            if (row.line.empty()) {
                EXPECT_EQ(job.Errors(), std::vector<std::string>{});
                EXPECT_EQ(job.Result(), dest.string() + "/");
                ExpectSameTree(made / "src", dest);
                EXPECT_EQ(job.TotalBytes(), 200000 + 90000 + 70000 + 4);
                EXPECT_EQ(job.DoneBytes(), job.TotalBytes());
            } else {
                const std::string line =
                    row.line == "missing" ? "Could not find file: \"" + missing.string() + "\"" : row.line;
                EXPECT_EQ(job.Errors(), std::vector<std::string>{line});
                EXPECT_FALSE(fs::exists(dest));
            }
            // Nothing beside the new folder is made, changed or removed.
            auto after = Snapshot(tmp.path());
            // The new folder's own key is "set/", so it goes too, while part names such as set.zip
            // or set.z01 do not match the prefix and stay in the comparison.
            std::erase_if(after, [](const auto& file) { return file.first.starts_with("set/"); });
            EXPECT_EQ(after, before);
        }
    }
}

// A whole archive with leftovers of an older spanned set beside it is still itself.
TEST(ZipSplitSets, StrayDisksBesideAWholeArchive)
{
    SKIP_WITHOUT_TOOL("zip");
    TempDir tmp;
    MakeSource(tmp / "src");
    std::string out;
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote((tmp / "src").string()) + " && zip -q -r ../set.zip .", &out), 0)
        << out;
    // By name alone this looks like the first disk of a spanned set ending in set.zip, so the
    // listing is not enough to tell that set.zip is complete.
    testsupport::WriteFileBytes(tmp / "set.z01", testsupport::MakeData(70000, 74, false));
    auto job = Extract(tmp / "set.zip");
    EXPECT_EQ(job.Errors(), std::vector<std::string>{});
    ExpectSameTree(tmp / "src", tmp / "set");
}

// The set worked out from one listing: the exact name first, then any case.
TEST(ZipSplitSets, PartsFoundByTheirOwnNames)
{
    // In each row either parts or missing is filled, not both. isSet stays true when a part is
    // missing.
    struct Row {
        const char* opened;
        std::vector<std::string> listed;
        std::vector<std::string> parts;  // empty when a part is missing
        const char* missing;
        bool isSet;
    };
    // The lowest absent part is the one named: a.z01 and a.z03 lack a.z02, and a.z100 with an
    // empty listing lacks a.z01. Numbers of another width do not join the set, so a.zip.0003 is
    // passed over beside a.zip.002. Opening a.Z02 picks a.Z01 over a.z01, as its case matches.
    const Row rows[] = {
        {"/d/a.zip", {"a.zip", "a.zip.001", "b.z01"}, {"/d/a.zip"}, "", false},
        {"/d/a.zip", {"a.zip", "A.Z01", "a.z02"}, {"/d/A.Z01", "/d/a.z02", "/d/a.zip"}, "", true},
        {"/d/a.Z02", {"a.Z01", "a.z01", "a.Z02", "a.ZIP"}, {"/d/a.Z01", "/d/a.Z02", "/d/a.ZIP"}, "", true},
        {"/d/a.z01", {"a.z01", "a.z03", "a.zip"}, {}, "/d/a.z02", true},
        {"/d/a.z02", {"a.z01", "a.z02"}, {}, "/d/a.zip", true},
        {"/d/a.z100", {}, {}, "/d/a.z01", true},
        {"a.zip.002", {"a.zip.001", "a.zip.002", "a.zip.004", "a.zip.01"}, {}, "a.zip.003", true},
        {"/d/a.zip.002", {"A.ZIP.001", "a.zip.002", "a.zip.0003"}, {"/d/A.ZIP.001", "/d/a.zip.002"}, "", true},
        {"/d/a.zip.002", {"a.zip.002"}, {}, "/d/a.zip.001", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opened);
        const ZipSetParts set = FindZipSetParts(row.opened, row.listed);
        EXPECT_EQ(set.parts, row.parts);
        EXPECT_EQ(set.missing, row.missing);
        EXPECT_EQ(set.isSet, row.isSet);
    }
}
