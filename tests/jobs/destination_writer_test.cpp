// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces the unpacking jobs are built on, at their own size: the writer
// below the new folder on very deep paths, the ZIP directory listing with its
// Cancel, and how names stand inside a line.
#include "DestinationFolder.h"
#include "ShownNames.h"
#include "ZipHandle.h"
#include "ZipListing.h"
#include "ZipReader.h"
#include "zip_job_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace jobtest;
using testsupport::TempDir;

namespace {

UniqueFd OpenFolder(const fs::path& path)
{
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::string Repeat(const std::string& part, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += part;
    return out;
}

// The content of the file at a "/"-separated path below root, read one
// component at a time: the paths here are longer than the system takes whole.
std::string ReadBelow(const fs::path& root, const std::string& relative)
{
    UniqueFd at = OpenFolder(root);
    std::size_t start = 0;
    for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        at = UniqueFd(
            ::openat(at.Get(), relative.substr(start, slash - start).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
        if (!at)
            return "(no folder)";
    }
    UniqueFd file(::openat(at.Get(), relative.substr(start).c_str(), O_RDONLY | O_NOFOLLOW));
    if (!file)
        return "(no file)";
    std::string data;
    char buf[256];
    for (ssize_t n; (n = ::read(file.Get(), buf, sizeof buf)) > 0;)
        data.append(buf, static_cast<std::size_t>(n));
    return data;
}

void WriteEntry(DestinationFolder& output, const std::string& name, const std::string& data)
{
    UniqueFd fd;
    int error = 0;
    ASSERT_EQ(output.CreateFile(name, fd, error), PlaceResult::Ok) << name.substr(name.size() - 20) << " " << error;
    ASSERT_EQ(::write(fd.Get(), data.data(), data.size()), static_cast<ssize_t>(data.size()));
}

}  // namespace

// Paths thousands of folders deep cost one open for each folder they name,
// however many entries share them and wherever the next entry leaves the path.
TEST(DestinationFolder, DeepPathsOpenEachFolderAboutOnce)
{
    constexpr std::size_t kDepth = 1000;
    struct Row {
        const char* label;
        std::vector<std::string> entries;
        std::uint64_t folders;  // distinct folders the entries name
    };
    const std::string deep = Repeat("d/", kDepth);
    std::vector<std::string> sameFolder;
    for (int i = 0; i < 100; ++i)
        sameFolder.push_back(deep + "f" + std::to_string(i));
    // Each entry leaves the previous path 40 levels higher up and goes down a
    // branch of its own: deep climbs, as an archive listed depth first has them.
    std::vector<std::string> climbing;
    for (std::size_t i = 0; i < 20; ++i)
        climbing.push_back(Repeat("d/", kDepth - 40 * i) + "b" + std::to_string(i) + "/" + Repeat("e/", 50) + "f");
    std::uint64_t climbingFolders = kDepth;
    for (std::size_t i = 0; i < 20; ++i)
        climbingFolders += 51;
    const Row rows[] = {
        {"a hundred files in one deep folder", sameFolder, kDepth},
        {"branches leaving the path ever higher up", climbing, climbingFolders},
        {"one leap up from far below", {Repeat("d/", 3 * kDepth) + "f", Repeat("d/", 100) + "b/f"}, 3 * kDepth + 1},
    };
    // Descriptors stay bounded however deep the paths: far fewer than this.
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    struct rlimit lowered = limit;
    lowered.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempDir tmp;
        DestinationFolder output;
        output.Open(OpenFolder(tmp.path()));
        for (const auto& name : row.entries)
            WriteEntry(output, name, "data of " + name.substr(name.rfind('/') + 1));
        EXPECT_LE(output.FolderOpens(), row.folders * 2);
        EXPECT_GE(output.FolderOpens(), row.folders);
        for (const auto& name : row.entries)
            EXPECT_EQ(ReadBelow(tmp.path(), name), "data of " + name.substr(name.rfind('/') + 1));
    }
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(ZipListing, TheDirectoryWalkStopsAtTheFirstTickThatSaysSo)
{
    TempDir tmp;
    PythonZip(tmp / "many.zip",
        "z = zipfile.ZipFile(out, 'w')\n"
        "for i in range(3000): z.writestr('f%04d' % i, 'x' * (i % 7))\n"
        "z.writestr('sub/', '')\n"
        "z.close()\n");
    ZipHandlePtr handle;
    ASSERT_EQ(ZipReader::Open((tmp / "many.zip").string(), nullptr, handle), ZIPRESULT_OK);
    struct Row {
        int stopAtTick;  // 0: never
        ZipListingEnd end;
        std::int32_t visited;
        int ticks;
    };
    for (const Row& row : {Row{1, ZipListingEnd::Stopped, kZipListingTick, 1},
             Row{2, ZipListingEnd::Stopped, 2 * kZipListingTick, 2}, Row{0, ZipListingEnd::Complete, 3001, 2}}) {
        SCOPED_TRACE(row.stopAtTick);
        int ticks = 0;
        ZipListing listing;
        EXPECT_EQ(ListZipEntries(handle.get(), listing, [&] { return ++ticks != row.stopAtTick; }), row.end);
        EXPECT_EQ(listing.visited, row.visited);
        EXPECT_EQ(ticks, row.ticks);
        if (row.end == ZipListingEnd::Complete) {
            EXPECT_EQ(listing.count, 3001);
            EXPECT_EQ(listing.dataEntries, 3000);
            std::int64_t total = 0;
            for (int i = 0; i < 3000; ++i)
                total += i % 7;
            EXPECT_EQ(listing.totalBytes, total);
        }
    }
}

TEST(ShownName, LineBreakingAndReorderingCharactersAreEscaped)
{
    struct Row {
        std::string name;
        std::string shown;
    };
    const Row rows[] = {
        {"plain/name é 漢字 😀.txt", "plain/name é 漢字 😀.txt"},
        {"a\nb\tc\rd", "a\\nb\\tc\\u{000D}d"},
        {std::string("nul\0x", 5), "nul\\u{0000}x"},
        {"esc\x1b[31m del\x7f", "esc\\u{001B}[31m del\\u{007F}"},
        {"c1 \xC2\x80 \xC2\x85 \xC2\x9F, kept \xC2\xA0", "c1 \\u{0080} \\u{0085} \\u{009F}, kept \xC2\xA0"},
        {"line \xE2\x80\xA8 paragraph \xE2\x80\xA9", "line \\u{2028} paragraph \\u{2029}"},
        {"marks \xE2\x80\x8E\xE2\x80\x8F joiner kept \xE2\x80\x8D",
            "marks \\u{200E}\\u{200F} joiner kept \xE2\x80\x8D"},
        {"arabic letter mark \xD8\x9C, kept \xD8\x9B", "arabic letter mark \\u{061C}, kept \xD8\x9B"},
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE",
            "\\u{202A}\\u{202B}\\u{202C}\\u{202D}\\u{202E}"},
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9 \xE2\x81\xA5",
            "\\u{2066}\\u{2067}\\u{2068}\\u{2069} \xE2\x81\xA5"},
        // Bytes that are no UTF-8 break no line and stay as they are.
        {"raw \x85 \xC2 \xE2\x80", "raw \x85 \xC2 \xE2\x80"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(entrynames::ShownName(row.name), row.shown) << row.shown;
}
