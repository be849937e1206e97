// SPDX-License-Identifier: GPL-3.0-or-later
// The writer overlaps small files: each is read and queued while workers
// compress the ones before it. Entries must still land in the order added,
// each intact, mixed with entries written at once (large files, and folders
// and stored files between them); and a write that fails after an Add has
// returned must not leave an archive that looks whole.
#include "TestSupport.h"
#include "ZipTestHelpers.h"
#include "ZipWriter.h"

#include <csignal>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;
using namespace ziptest;

namespace {

std::string Text(std::size_t size, unsigned seed)
{
    static const char* words[] = {"alpha ", "beta ", "gamma\n", "delta ", "{ ", "} ", "return 0;\n"};
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < size)
        out += words[rng() % std::size(words)];
    out.resize(size);
    return out;
}

// Built by appending: GCC 12 warns (-Wrestrict) on "literal" + std::to_string(...).
std::string Numbered(const char* stem, int i)
{
    std::string name = stem;
    name += std::to_string(i);
    return name;
}

std::string Noise(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

}  // namespace

TEST(ZipWriterPipeline, EntriesLandInTheOrderAddedAndIntact)
{
    TempDir dir;
    struct Item {
        std::string name;
        std::string data;
        bool folder = false;
    };
    std::vector<Item> items;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        if (i % 50 == 7)
            items.push_back({"dir" + n + "/", "", true});
        else if (i % 97 == 13)
            items.push_back(
                {"large" + n + ".txt", Text(3 * 1024 * 1024 + static_cast<std::size_t>(i), static_cast<unsigned>(i))});
        else if (i % 41 == 5)
            items.push_back({"packed" + n + ".gz",
                Noise(20000 + static_cast<std::size_t>(i), static_cast<unsigned>(i))});  // stored
        else if (i % 11 == 0)
            items.push_back({"empty" + n, ""});
        else
            items.push_back(
                {"small" + n + ".c", Text(static_cast<std::size_t>(i) * 997 % 200000, static_cast<unsigned>(i))});
    }
    ZipHandle* h = ZipWriter::Create((dir / "p.zip").string(), nullptr);
    ASSERT_NE(h, nullptr);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.folder) {
            ASSERT_EQ(ZipWriter::Add(h, item.name, -1, ZIPSOURCE_FOLDER), ZIPRESULT_OK);
            continue;
        }
        const fs::path p = dir / ("src" + std::to_string(i));
        WriteFileBytes(p, item.data);
        ASSERT_EQ(AddPath(h, item.name, p, ZIPSOURCE_FILE), ZIPRESULT_OK) << item.name;
    }
    ASSERT_EQ(CloseZipHandle(h), ZIPRESULT_OK);

    ReaderHandle r((dir / "p.zip").string());
    ASSERT_NE(r.handle, nullptr);
    ZipEntryInfo info;
    ASSERT_EQ(ZipReader::GetEntry(r.handle, -1, &info), ZIPRESULT_OK);
    ASSERT_EQ(info.index, static_cast<std::int32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        ASSERT_EQ(ZipReader::GetEntry(r.handle, static_cast<std::int32_t>(i), &info), ZIPRESULT_OK);
        EXPECT_EQ(info.name, items[i].name);
        if (!items[i].folder) {
            const Extracted x = ExtractAll(r.handle, static_cast<std::int32_t>(i));
            EXPECT_EQ(x.result, ZIPRESULT_OK);
            EXPECT_TRUE(x.data == items[i].data) << x.data.size() << " bytes of " << items[i].data.size();
        }
    }
    if (HaveTool("unzip")) {
        std::string out;
        EXPECT_EQ(testsupport::Run("unzip -tqq " + ShellQuote((dir / "p.zip").string()), &out), 0) << out;
    }
}

// A file-size limit in a child process stands in for a full disk. Small files
// are queued, so the write that meets the limit may belong to an entry whose
// Add has already returned. Whatever the timing, an archive that Close calls
// good must hold every entry whose Add said OK, intact.
TEST(ZipWriterPipeline, AFullDiskNeverLeavesAGoodArchiveMissingAnEntry)
{
    TempDir dir;
    std::vector<std::string> data;
    std::vector<fs::path> sources;
    for (int i = 0; i < 40; ++i) {
        data.push_back(i % 3 ? Noise(1000 + 997 * static_cast<std::size_t>(i), static_cast<unsigned>(100 + i))
                             : Text(50000 + static_cast<std::size_t>(i), static_cast<unsigned>(100 + i)));
        sources.push_back(dir / Numbered("s", i));
        WriteFileBytes(sources.back(), data.back());
    }
    for (rlim_t limit : {rlim_t{30000}, rlim_t{120000}, rlim_t{260000}, rlim_t{400000}, rlim_t{560000}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const fs::path archive = dir / "full.zip";
        fs::remove(archive);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{limit, limit};
            setrlimit(RLIMIT_FSIZE, &lim);
            ZipHandle* h = ZipWriter::Create(archive.string(), nullptr);
            if (!h)
                _exit(100);
            std::vector<int> accepted;
            bool failed = false;
            for (int i = 0; i < 40 && !failed; ++i) {
                const ZipResult r = AddPath(h, Numbered("s", i), sources[static_cast<std::size_t>(i)], ZIPSOURCE_FILE);
                if (r == ZIPRESULT_OK)
                    accepted.push_back(i);
                else if (r == ZIPRESULT_WRITE_FAILED)
                    failed = true;
                else
                    _exit(101);
            }
            // A Close that owns up to the failure is always right.
            if (ZipWriter::Close(h) != ZIPRESULT_OK)
                _exit(0);
            if (!failed)
                _exit(102);  // all 40 cannot fit under any of these limits
            ReaderHandle r(archive.string());
            if (!r.handle)
                _exit(103);
            for (std::size_t k = 0; k < accepted.size(); ++k) {
                ZipEntryInfo info;
                if (ZipReader::GetEntry(r.handle, static_cast<std::int32_t>(k), &info) != ZIPRESULT_OK ||
                    info.name != Numbered("s", accepted[k]))
                    _exit(104);
                if (ExtractAll(r.handle, static_cast<std::int32_t>(k)).data !=
                    data[static_cast<std::size_t>(accepted[k])])
                    _exit(105);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
