// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the test programs: temporary folders, the archive
// fixtures with their expectations, file contents and external tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& p) const { return m_path / p; }

private:
    fs::path m_path;
};

// Sets the variables the user's language is taken from for names in other code
// pages (LC_ALL, else LC_CTYPE, else LANG) for one scope and restores them
// after; a null value unsets one. Every test program starts pinned to
// C.UTF-8: the fixtures' names are those of the C locale whatever the
// machine's language, while the peer tools the tests run still get UTF-8.
class PinnedLocale {
public:
    explicit PinnedLocale(const char* all, const char* ctype = nullptr, const char* lang = nullptr);
    ~PinnedLocale();
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;

private:
    std::optional<std::string> m_saved[3];
};

fs::path FixturesDir();
bool HaveFixtures();
// True where nothing may be skipped for want of fixtures or peer tools (CI).
bool RequireEverything();

// One line of ARCHIVES.tsv.
struct ArchiveRow {
    std::string archive;  // relative to the fixtures folder, first volume
    std::string format;
    std::string features;
    std::vector<std::string> volumes;
    std::string password;
    std::string expect;  // "ok" or the expected failure
    bool HasFeature(const std::string& f) const;
};

// One line of MANIFEST.tsv.
struct ManifestEntry {
    std::string archive;
    std::string password;
    std::string path;
    std::string kind;  // file, dir or link
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::string notes;
};

std::vector<ArchiveRow> ReadArchives();
std::vector<ManifestEntry> ReadManifest();
std::vector<ManifestEntry> ManifestFor(const std::string& archive);

std::string ReadFileBytes(const fs::path& p);
void WriteFileBytes(const fs::path& p, const std::string& data);
std::uint32_t Crc32Of(const std::string& data);
std::uint32_t FileCrc32(const fs::path& p);
// Deterministic pseudo-random bytes (a mix of text-like and random runs when compressible).
std::string MakeData(std::size_t size, std::uint32_t seed, bool compressible = true);

// Runs a shell command; returns its exit status and, when wanted, its combined output.
int Run(const std::string& command, std::string* output = nullptr);
// Whether a peer tool is installed; a missing one is a test failure when
// everything is required.
bool HaveTool(const std::string& name);
// A test name made of text: letters and digits kept, anything else "_".
std::string TestNameOf(const std::string& text);
std::string ShellQuote(const std::string& s);

// Checks that every file, folder and link of the manifest is under dest with the
// stated size and CRC-32, and that nothing else is there. Adds gtest failures.
void ExpectTreeMatchesManifest(const fs::path& dest, const std::vector<ManifestEntry>& entries);

// Every file and folder below root, as relative paths with "/" (folders end with "/").
std::vector<std::string> ListTree(const fs::path& root);

}  // namespace testsupport

// Skips on a developer's machine without the fixtures or a peer tool; where
// everything is required (CI), the same absence fails the test instead.
#define SKIP_WITHOUT_FIXTURES()                                                                                        \
    do {                                                                                                               \
        if (!::testsupport::HaveFixtures()) {                                                                          \
            if (::testsupport::RequireEverything())                                                                    \
                FAIL() << "fixtures folder " << ::testsupport::FixturesDir() << " is absent but required";             \
            GTEST_SKIP() << "fixtures folder " << ::testsupport::FixturesDir() << " is absent";                        \
        }                                                                                                              \
    } while (0)

// HaveTool itself records the failure when tools are required.
#define SKIP_WITHOUT_TOOL(tool)                                                                                        \
    do {                                                                                                               \
        if (!::testsupport::HaveTool(tool))                                                                            \
            GTEST_SKIP() << "tool " << (tool) << " is not installed";                                                  \
    } while (0)
