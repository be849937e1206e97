// SPDX-License-Identifier: GPL-3.0-or-later
// Every RAR fixture through the engine's C interface in extract mode: what the
// engine supports extracts to exactly its MANIFEST lines; what it does not yet
// support ends with its code and leaves no wrong data behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Decoder.h"
#include "EngineTestUtil.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// What a fixture needs beyond the archive reader and stored data. A fixture
// whose needs are all met must extract exactly; the rest must fail cleanly.
// Rows go away as the decoders and ciphers land.
struct FixtureNeeds {
    // The path below the fixtures folder, spelled exactly as in the archive table: NeedsMet
    // compares the whole string, so a typing slip here makes the row match nothing.
    const char* archive;
    std::vector<int> decoders;  // unpack versions (MakeDecoder)
};

// One row for each archive that needs a decoder. An archive without a row counts as needing none,
// which EveryRarFixtureIsCovered holds against the "stored" feature of its table row.
const FixtureNeeds kNeeds[] = {
    {"rar/rar4-compressed.rar", {29}}, {"rar/rar4-solid.rar", {29}}, {"rar/rar4-encrypted.rar", {29}},
    {"rar/rar4-unicode.rar", {29}}, {"rar/rar4-sfx-stub.rar", {29}}, {"rar/damaged-rar4-truncated.rar", {29}},
    {"rar/rar5-compressed.rar", {50}}, {"rar/rar5-solid.rar", {50}}, {"rar/rar5-encrypted.rar", {50}},
    {"rar/rar5-encrypted-headers.rar", {50}}, {"rar/rar4-encrypted-headers.rar", {29}}, {"rar/rar15-comment.rar", {15}},
    {"rar/rar20-encrypted-comment.rar", {20}},  // RAR 2.0 cipher
};

// Where the engine deliberately differs from the manifest: links whose target
// leaves the destination are refused (code 16), not created.
const std::map<std::string, std::set<std::string>> kRefusedLinks = {
    {"rar/rar5-symlink.rar", {"random_link"}},  // -> ../random123
    {"rar/rar5-symlink-escape.rar", {"up"}},  // -> ..
};

// Asks the engine itself rather than a list kept here: a null result from MakeDecoder means the
// version cannot be decoded. The second argument is 1048576 and does not depend on the fixture.
bool DecoderAvailable(int version)
{
    return rarengine::MakeDecoder(version, 1u << 20) != nullptr;
}

// Looks the archive up in kNeeds and asks DecoderAvailable about each version listed there. For
// "rar/rar4-solid.rar" that is the single question whether version 29 can be made.
bool NeedsMet(const std::string& archive)
{
    for (const FixtureNeeds& n : kNeeds) {
        if (archive != n.archive)
            continue;
        // The first row with this name decides. An empty list of decoders would count as met,
        // since all_of is true for an empty range.
        return std::all_of(n.decoders.begin(), n.decoders.end(), DecoderAvailable);
    }
    // No row means nothing beyond stored data is needed, so the answer is yes, not an error.
    return true;
}

// The archive table cut down to names that start with "rar/", each archive once and in table
// order. When an archive has several rows, the first one supplies the password and the
// expectation.
std::vector<ArchiveRow> RarRows()
{
    std::vector<ArchiveRow> rows;
    std::set<std::string> seen;
    // The prefix test stands before the insert, so other formats never enter the set; insert
    // reports false for a name already there, which drops the repeated row.
    for (const ArchiveRow& row : ReadArchives())
        if (row.archive.rfind("rar/", 0) == 0 && seen.insert(row.archive).second)
            rows.push_back(row);
    return rows;
}

// Nothing under dest that the manifest does not list with exactly this content.
void ExpectNoWrongData(const fs::path& dest, const std::vector<ManifestEntry>& manifest)
{
    // The map holds pointers into manifest, so it must not outlive that vector. If a path were
    // listed twice, the later line would win.
    std::map<std::string, const ManifestEntry*> byPath;
    for (const ManifestEntry& e : manifest)
        byPath[e.path] = &e;
    // The walk goes from the disk to the manifest, not the other way: a missing entry passes here,
    // because an engine that stops early is allowed to leave less, but nothing wrong.
    for (const std::string& found : enginetest::ListTreeNoFollow(dest)) {
        const bool isFolder = !found.empty() && found.back() == '/';
        // ListTreeNoFollow marks folders with a trailing slash, while the lookup uses names
        // without one: "sub/" is looked up as "sub".
        const std::string path = isFolder ? found.substr(0, found.size() - 1) : found;
        const fs::path p = dest / path;
        auto it = byPath.find(path);
        if (it == byPath.end()) {
            // Folders that hold expected entries may exist without a line of their own.
            EXPECT_TRUE(isFolder) << "unexpected item " << found;
            continue;
        }
        const ManifestEntry& e = *it->second;
        // Links must be sorted out first, because is_regular_file and is_directory follow them and
        // would judge the target instead of the link.
        if (fs::is_symlink(p)) {
            EXPECT_EQ(e.kind, "link") << path;
            // For a link, the manifest's checksum is taken over the text of its target, not over
            // any file the target leads to.
            EXPECT_EQ(Crc32Of(fs::read_symlink(p).string()), e.crc32) << path;
        } else if (fs::is_regular_file(p)) {
            EXPECT_EQ(e.kind, "file") << path;
            EXPECT_EQ(fs::file_size(p), e.size) << path;
            EXPECT_EQ(FileCrc32(p), e.crc32) << path;
        } else {
            EXPECT_TRUE(fs::is_directory(p)) << path;
        }
    }
}

class EngineFixtures : public ::testing::TestWithParam<std::string> {};

// Guards the tables above rather than the engine: a compressed fixture that nobody listed would
// otherwise be taken for one without needs.
TEST(EngineFixtureTable, EveryRarFixtureIsCovered)
{
    SKIP_WITHOUT_FIXTURES();
    // A fixture added later shows up here until it has a row in a table or extracts cleanly.
    for (const ArchiveRow& row : RarRows()) {
        SCOPED_TRACE(row.archive);
        const bool inNeeds = std::any_of(std::begin(kNeeds), std::end(kNeeds),
            [&](const FixtureNeeds& n) { return row.archive == n.archive; });
        // Three kinds of archive are exempt from the check: those with a row in kNeeds, those not
        // expected to be "ok", and those with a link the engine refuses.
        if (!inNeeds && row.expect == "ok" && !kRefusedLinks.count(row.archive)) {
            EXPECT_TRUE(row.HasFeature("stored")) << "a compressed fixture without a row in kNeeds";
        }
    }
}

// Runs each RAR archive with its password from the table. Two checks apply to all of them: the
// open succeeds and no wrong data is left. Only the undamaged ones go on to the comparison of
// codes and of the complete tree.
TEST(EngineFixtures, SupportedFixturesExtractExactlyAndOthersFailCleanly)
{
    SKIP_WITHOUT_FIXTURES();
    for (const ArchiveRow& row : RarRows()) {
        SCOPED_TRACE(row.archive);
        TempDir dest;
        // A folder below the temporary one, so the tree checked holds only what the run put there.
        const fs::path out = dest / "out";
        const enginetest::EngineRun run = enginetest::ExtractWithEngine(FixturesDir() / row.archive, out, row.password);
        const std::vector<ManifestEntry> manifest = ManifestFor(row.archive);
        // Opening has to succeed even for damaged archives and for those with encrypted headers;
        // their trouble shows up later, in the end code or in the code of an entry.
        ASSERT_EQ(run.openCode, 0);
        ExpectNoWrongData(out, manifest);

        // An archive in kRefusedLinks is not treated as damaged even when its table row expects
        // something other than "ok", so its codes are still checked below.
        const bool damaged = row.expect != "ok" && !kRefusedLinks.count(row.archive);
        // No fixture is left unsupported: every decoder and cipher they use is built.
        ASSERT_TRUE(NeedsMet(row.archive));
        if (damaged)
            continue;  // the damaged table checks these
        // The manifest lines minus the links the engine refuses; for "rar/rar5-symlink.rar" the
        // line "random_link" is left out.
        std::vector<ManifestEntry> expected;
        const auto refused = kRefusedLinks.find(row.archive);
        for (const ManifestEntry& e : manifest) {
            if (refused != kRefusedLinks.end() && refused->second.count(e.path))
                continue;
            expected.push_back(e);
        }
        // A refused link fails only its own entry: the run still has to reach the end of the
        // archive.
        EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
        for (const auto& e : run.entries) {
            const bool isRefused = refused != kRefusedLinks.end() && refused->second.count(e.name);
            EXPECT_EQ(e.code, isRefused ? RAR_ECREATE : 0) << e.name;
        }
        // The strict comparison works only where nothing is refused; otherwise only the presence
        // of the remaining entries is checked here, their content having been checked by
        // ExpectNoWrongData.
        if (refused == kRefusedLinks.end()) {
            ExpectTreeMatchesManifest(out, expected);
        } else {
            // The refused link's path may hold a real folder made for a later entry.
            for (const ManifestEntry& e : expected)
                EXPECT_TRUE(fs::exists(out / e.path) || fs::is_symlink(out / e.path)) << e.path;
        }
    }
}

// Covers each archive that has a password in the table. The callback is there but has no password
// to give, so the engine must ask at least once and then stop without writing a file.
TEST(EngineFixtures, EncryptedFixturesWithoutPasswordAskAndWriteNothing)
{
    SKIP_WITHOUT_FIXTURES();
    for (const ArchiveRow& row : RarRows()) {
        if (row.password.empty())
            continue;
        SCOPED_TRACE(row.archive);
        TempDir dest;
        const enginetest::EngineRun run = enginetest::ExtractWithEngine(FixturesDir() / row.archive, dest.path());
        EXPECT_GE(run.passwordRequests, 1);
        // The code can come from either place: as the end code when no further header can be read,
        // or from a single entry whose data is locked.
        const bool stoppedForPassword = run.endCode == RAR_MISSING_PASSWORD ||
            std::any_of(run.entries.begin(), run.entries.end(),
                [](const auto& e) { return e.code == RAR_MISSING_PASSWORD; });
        EXPECT_TRUE(stoppedForPassword);
        // Folders are allowed, as they carry no encrypted data; anything listed without a trailing
        // slash is a file or link and fails.
        for (const std::string& item : ListTree(dest.path()))
            EXPECT_EQ(item.back(), '/') << "file written without a password: " << item;
    }
}

// Leaves options.password unset and sets only the callback's answer, so a successful run proves
// that the answer reached the decryption.
TEST(EngineFixtures, PasswordGivenThroughTheCallbackIsUsed)
{
    SKIP_WITHOUT_FIXTURES();
    const char* archives[] = {"rar/rar5-encrypted-headers.rar", "rar/rar5-encrypted.rar", "rar/rar4-encrypted.rar",
        "rar/rar20-encrypted-comment.rar"};
    for (const char* archive : archives) {
        SCOPED_TRACE(archive);
        std::string password;
        // RarRows lists an archive once, so at most one row matches. Without a match the password
        // stays empty and the checks below fail.
        for (const ArchiveRow& row : RarRows())
            if (row.archive == archive)
                password = row.password;
        TempDir dest;
        enginetest::RunOptions options;
        options.callbackPassword = password;
        const enginetest::EngineRun run = enginetest::RunEngine(FixturesDir() / archive, dest.path(), options);
        EXPECT_EQ(run.passwordRequests, 1) << "asked once, then kept for the archive";
        EXPECT_TRUE(run.AllOk());
        ExpectTreeMatchesManifest(dest.path(), ManifestFor(archive));
    }
}

// An archive with the password that opens it; the tests below pair it with "wrong".
struct WrongPasswordCase {
    const char* archive;
    const char* right;
};

const WrongPasswordCase kWrongPasswordCases[] = {
    {"rar/rar5-encrypted.rar", "password"}, {"rar/rar4-encrypted.rar", "12345678"},
    {"rar/rar5-encrypted-headers.rar", "password"}, {"rar/rar4-encrypted-headers.rar", "password"},
    {"rar/rar20-encrypted-comment.rar", "password"},  // no check value: the CRC tells
};

// True when the code ended the run or was given by at least one entry. Encrypted headers fail the
// run as a whole, encrypted data fails an entry, and the tests treat both alike.
bool EndedWith(const enginetest::EngineRun& run, int code)
{
    return run.endCode == code ||
        std::any_of(run.entries.begin(), run.entries.end(), [code](const auto& e) { return e.code == code; });
}

// Only names ending in a slash pass, so folders may remain but files and links may not.
void ExpectNoFiles(const fs::path& dest)
{
    for (const std::string& item : ListTree(dest))
        EXPECT_EQ(item.back(), '/') << "file written with a wrong password: " << item;
}

// The wrong password is set beforehand and the callback has no other to offer. The engine must ask
// exactly once and then report a missing password, not damaged data.
TEST(EngineFixtures, WrongPasswordIsAskedAgainAndEndsAsMissingWithoutAnAnswer)
{
    SKIP_WITHOUT_FIXTURES();
    for (const WrongPasswordCase& c : kWrongPasswordCases) {
        SCOPED_TRACE(c.archive);
        TempDir dest;
        const enginetest::EngineRun run =
            enginetest::ExtractWithEngine(FixturesDir() / c.archive, dest.path(), "wrong");
        EXPECT_FALSE(run.AllOk());
        EXPECT_EQ(run.passwordRequests, 1);
        EXPECT_TRUE(EndedWith(run, RAR_MISSING_PASSWORD));
        EXPECT_FALSE(EndedWith(run, RAR_BAD_DATA));
        ExpectNoFiles(dest.path());
    }
}

// The same wrong password, but with nobody to ask: the result has to be RAR_BAD_DATA, the opposite
// of the test before.
TEST(EngineFixtures, WrongPasswordWithoutACallbackStaysADataError)
{
    SKIP_WITHOUT_FIXTURES();
    for (const WrongPasswordCase& c : kWrongPasswordCases) {
        SCOPED_TRACE(c.archive);
        TempDir dest;
        enginetest::RunOptions options;
        options.password = "wrong";
        options.withCallback = false;
        const enginetest::EngineRun run = enginetest::RunEngine(FixturesDir() / c.archive, dest.path(), options);
        EXPECT_FALSE(run.AllOk());
        EXPECT_TRUE(EndedWith(run, RAR_BAD_DATA));
        ExpectNoFiles(dest.path());
    }
}

// Starts with the wrong password and lets the callback supply the right one. Each archive is run
// twice, because testing has to recover from the wrong password just as extraction does.
TEST(EngineFixtures, RightPasswordGivenAfterAWrongOneUnpacksEverything)
{
    SKIP_WITHOUT_FIXTURES();
    for (const WrongPasswordCase& c : kWrongPasswordCases) {
        SCOPED_TRACE(c.archive);
        for (const int operation : {RAR_EXTRACT, RAR_TEST}) {
            SCOPED_TRACE(operation);
            TempDir dest;
            enginetest::RunOptions options;
            options.password = "wrong";
            options.callbackPassword = c.right;
            options.operation = operation;
            const enginetest::EngineRun run = enginetest::RunEngine(FixturesDir() / c.archive, dest.path(), options);
            EXPECT_TRUE(run.AllOk());
            EXPECT_EQ(run.passwordRequests, 1) << "asked once, then the right one kept";
            // RAR_TEST decodes and checks without writing, so the destination has to stay free of
            // files.
            if (operation == RAR_EXTRACT)
                ExpectTreeMatchesManifest(dest.path(), ManifestFor(c.archive));
            else
                ExpectNoFiles(dest.path());
        }
    }
}

// One request and no more: asking again after the same rejected answer would loop forever with a
// caller that never changes it.
TEST(EngineFixtures, TheSameWrongAnswerAgainEndsTheCall)
{
    SKIP_WITHOUT_FIXTURES();
    for (const WrongPasswordCase& c : kWrongPasswordCases) {
        SCOPED_TRACE(c.archive);
        TempDir dest;
        enginetest::RunOptions options;
        options.password = "wrong";
        options.callbackPassword = "wrong";  // a caller that keeps giving the rejected password
        const enginetest::EngineRun run = enginetest::RunEngine(FixturesDir() / c.archive, dest.path(), options);
        EXPECT_TRUE(EndedWith(run, RAR_MISSING_PASSWORD));
        EXPECT_EQ(run.passwordRequests, 1);
        ExpectNoFiles(dest.path());
    }
}

// With the right password a bad checksum must be blamed on the data. Asking for a password here
// would send the user after a fault that no password can cure.
TEST(EngineFixtures, DamagedDataAfterAMatchedCheckValueIsDamageNotAPasswordQuestion)
{
    SKIP_WITHOUT_FIXTURES();
    // The second entry of this archive is stored; a byte near the end of the file
    // lies inside its data, so only its checksum can tell.
    TempDir tmp;
    std::string bytes = ReadFileBytes(FixturesDir() / "rar/rar5-encrypted.rar");
    // Keeps the index below in range: with the smallest size let through, 401 bytes, it is 201.
    ASSERT_GT(bytes.size(), 400u);
    // Flipping one bit guarantees that the byte differs from before, whatever its value was.
    bytes[bytes.size() - 200] ^= 0x20;
    WriteFileBytes(tmp / "damaged.rar", bytes);
    const fs::path dest = tmp / "out";
    fs::create_directory(dest);
    const enginetest::EngineRun run = enginetest::ExtractWithEngine(tmp / "damaged.rar", dest, "password");
    EXPECT_EQ(run.passwordRequests, 0);
    ASSERT_EQ(run.entries.size(), 2u);
    // The entry before the damage is complete and stays on disk; the damaged one gets its own code
    // and leaves no file, as the listing below confirms.
    EXPECT_EQ(run.entries[0].code, 0);
    EXPECT_EQ(run.entries[1].code, RAR_BAD_DATA);
    EXPECT_EQ(ListTree(dest), std::vector<std::string>{"stest1.txt"});
}

}  // namespace
