// SPDX-License-Identifier: GPL-3.0-or-later
// Every ZIP fixture read through ZipReader: each entry's size and CRC-32 as the
// manifest states them (checked there against other readers), and the failures
// the fixtures exist for.
#include "TestSupport.h"
#include "ZipTestHelpers.h"

#include <algorithm>
#include <map>

using namespace testsupport;
using namespace ziptest;

namespace {

// The manifest names paths as written under the destination: separators
// unified, no trailing "/" on folders.
std::string ManifestPath(std::string name)
{
    // Backslashes are turned first, so the loop below also strips a trailing one: "dir\sub\"
    // becomes "dir/sub/", then "dir/sub".
    std::replace(name.begin(), name.end(), '\\', '/');
    // The empty check keeps back() valid for a name made only of separators, which ends up as "".
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

// When getResult is not ZIPRESULT_OK, extracted keeps its default state, so check getResult first.
struct ReadEntry {
    ZipEntryInfo info;
    ZipResult getResult = ZIPRESULT_OK;
    Extracted extracted;
};

// An empty vector can mean a failed open or an archive without entries; only *openResult, set in
// both cases, tells them apart.
std::vector<ReadEntry> ReadEverything(const std::string& path, const std::string& password, ZipResult* openResult)
{
    std::vector<ReadEntry> out;
    // An empty password stands for none given, so this helper cannot try an empty string as a
    // password.
    ReaderHandle reader(path, password.empty() ? nullptr : &password);
    *openResult = reader.openResult;
    if (!reader.handle)
        return out;
    ZipEntryInfo count;
    // Index -1 asks about the archive as a whole and returns the number of entries in count.index.
    // EXPECT is used because ASSERT cannot return from a non-void function.
    EXPECT_EQ(ZipReader::GetEntry(reader.handle, -1, &count), ZIPRESULT_OK);
    for (std::int32_t i = 0; i < count.index; ++i) {
        ReadEntry e;
        e.getResult = ZipReader::GetEntry(reader.handle, i, &e.info);
        if (e.getResult == ZIPRESULT_OK)
            e.extracted = ExtractAll(reader.handle, i);
        // Entries that failed are kept too, so a position in the vector equals the entry's index
        // in the archive.
        out.push_back(std::move(e));
    }
    return out;
}

std::string FixturePath(const std::string& archive)
{
    return (FixturesDir() / archive).string();
}

}  // namespace

TEST(ZipReaderFixtures, ArchivesExpectedToOpenMatchTheirManifest)
{
    SKIP_WITHOUT_FIXTURES();
    int checked = 0;
    for (const ArchiveRow& row : ReadArchives()) {
        if (row.format != "zip" || row.expect != "ok")
            continue;
        SCOPED_TRACE(row.archive);
        ZipResult openResult = 0;
        const auto entries = ReadEverything(FixturePath(row.archive), row.password, &openResult);
        ASSERT_EQ(openResult, ZIPRESULT_OK);
        // The pointers lead into entries, which is const and declared earlier, so they stay valid
        // for the whole iteration.
        std::map<std::string, const ReadEntry*> byPath;
        for (const auto& e : entries) {
            ASSERT_EQ(e.getResult, ZIPRESULT_OK) << "entry " << byPath.size();
            // Names that normalise to the same path share one slot and the last one wins; the
            // count at the end works on the vector and still sees both.
            byPath[ManifestPath(e.info.name)] = &e;
        }
        const auto manifest = ManifestFor(row.archive);
        std::size_t expectedEntries = 0;
        for (const ManifestEntry& m : manifest) {
            if (m.path.empty())
                continue;  // the line of an archive with no entries
            ++expectedEntries;
            SCOPED_TRACE(m.path);
            auto it = byPath.find(m.path);
            ASSERT_NE(it, byPath.end()) << "not read";
            const ReadEntry& e = *it->second;
            EXPECT_EQ(e.extracted.result, ZIPRESULT_OK);
            // Size and CRC come from the bytes delivered, not from e.info, so a correct header
            // cannot hide wrong data.
            EXPECT_EQ(e.extracted.data.size(), m.size);
            EXPECT_EQ(Crc(e.extracted.data), m.crc32);
            // This needs the raw name, since ManifestPath has removed the separator that marks a
            // folder.
            const bool folder = e.info.name.ends_with('/') || e.info.name.ends_with('\\');
            EXPECT_EQ(m.kind == "dir", folder);
        }
        // The loop above only finds manifest lines missing from the archive; this catches entries
        // the manifest does not list.
        EXPECT_EQ(entries.size(), expectedEntries);
        ++checked;
    }
    // Without this the test would pass if the list were empty or the filter skipped every row.
    EXPECT_GT(checked, 20);
}

TEST(ZipReaderFixtures, FlippedDataByteIsCorruptAndItsNeighboursAreFine)
{
    SKIP_WITHOUT_FIXTURES();
    ZipResult openResult = 0;
    const auto entries = ReadEverything(FixturePath("zip/damaged-crc.zip"), "", &openResult);
    ASSERT_EQ(openResult, ZIPRESULT_OK);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].info.name, "a.txt");
    EXPECT_EQ(entries[0].extracted.result, ZIPRESULT_OK);
    EXPECT_EQ(entries[1].info.name, "b.txt");
    EXPECT_EQ(entries[1].extracted.result, ZIPRESULT_CORRUPT);
    // The same reader goes on after the corrupt entry, so one failure must not affect the next
    // extraction.
    EXPECT_EQ(entries[2].extracted.result, ZIPRESULT_OK);
}

TEST(ZipReaderFixtures, TruncatedArchiveDoesNotOpen)
{
    SKIP_WITHOUT_FIXTURES();
    ReaderHandle reader(FixturePath("zip/damaged-truncated.zip"));
    EXPECT_EQ(reader.handle, nullptr);
    EXPECT_EQ(reader.openResult, ZIPRESULT_OPEN_FAILED);
}

TEST(ZipReaderFixtures, EncryptedArchivesWantTheirPassword)
{
    SKIP_WITHOUT_FIXTURES();
    struct Case {
        const char* archive;
        const char* password;  // null: none given
    };
    for (const Case& c : {Case{"zip/infozip-encrypted.zip", nullptr}, Case{"zip/infozip-encrypted.zip", "wrong"},
             Case{"zip/la-traditional-encryption.zip", nullptr}, Case{"zip/la-traditional-encryption.zip", "1234567"},
             Case{"zip/7z-aes256.zip", nullptr}, Case{"zip/7z-aes256.zip", "stave-pw"}}) {
        SCOPED_TRACE(std::string(c.archive) + " with " + (c.password ? c.password : "no password"));
        const std::string password = c.password ? c.password : "";
        ReaderHandle reader(FixturePath(c.archive), c.password ? &password : nullptr);
        // Opening succeeds with a missing or wrong password; the refusal shows only on extraction.
        ASSERT_NE(reader.handle, nullptr);
        ZipEntryInfo count;
        ASSERT_EQ(ZipReader::GetEntry(reader.handle, -1, &count), ZIPRESULT_OK);
        int refused = 0;
        for (std::int32_t i = 0; i < count.index; ++i) {
            ZipEntryInfo info;
            ASSERT_EQ(ZipReader::GetEntry(reader.handle, i, &info), ZIPRESULT_OK);
            const Extracted e = ExtractAll(reader.handle, i);
            if (info.uncompressedSize == 0)
                continue;  // an empty entry ends before any data, so nothing is decrypted or checked
            EXPECT_EQ(e.result, ZIPRESULT_BAD_PASSWORD) << info.name;
            EXPECT_EQ(e.calls, 1) << "the check byte arrives with the first read";
            ++refused;
        }
        // Guards against a pass in which every entry was empty and skipped.
        EXPECT_GE(refused, 2);
    }
}
