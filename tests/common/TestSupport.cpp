// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include <cctype>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace testsupport {

// Backs the tests with scoped state (a temporary folder, pinned locale variables), the fixture
// tables and a check of unpacked trees. ReadTsv and SplitTabs turn the tables into archive rows
// and manifest entries; ExpectTreeMatchesManifest compares such entries with the disk, using
// ListTree and the CRC helpers. HaveTool asks the shell through Run. A global gtest environment
// holds one PinnedLocale from before the first test until after the last, so a test's own
// PinnedLocale nests inside it and restores its values.
TempDir::TempDir()
{
    std::string tmpl = (fs::temp_directory_path() / "stavemere-test-XXXXXX").string();
    // mkdtemp creates the folder and writes the chosen name over the X's in place, so it needs a
    // writable buffer and m_path is taken only afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable before removing.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The permissions are added before the increment, which is what descends into the folder.
        // is_directory follows links, so the link test keeps the chmod away from a link's target.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    // The error_code overloads keep a failed cleanup from throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

namespace {

constexpr const char* kLocaleVariables[3] = {"LC_ALL", "LC_CTYPE", "LANG"};

void SetOrUnset(const char* variable, const char* value)
{
    if (value)
        ::setenv(variable, value, 1);
    else
        ::unsetenv(variable);
}

class FixtureLocale : public ::testing::Environment {
public:
    // LC_ALL gets the value, while LC_CTYPE and LANG are unset through the null defaults. This
    // runs when gtest starts the tests, not during static initialisation.
    void SetUp() override { m_pinned.emplace("C.UTF-8"); }
    void TearDown() override { m_pinned.reset(); }

private:
    std::optional<PinnedLocale> m_pinned;
};

// gtest owns the environment.
[[maybe_unused]] ::testing::Environment* const g_fixtureLocale = ::testing::AddGlobalTestEnvironment(new FixtureLocale);

}  // namespace

PinnedLocale::PinnedLocale(const char* all, const char* ctype, const char* lang)
{
    const char* values[3] = {all, ctype, lang};
    for (int i = 0; i < 3; ++i) {
        const char* old = std::getenv(kLocaleVariables[i]);
        // An empty optional records that the variable was unset, which differs from set but empty.
        // The text is copied because the setenv below may invalidate getenv's pointer.
        if (old)
            m_saved[i] = old;
        SetOrUnset(kLocaleVariables[i], values[i]);
    }
}

PinnedLocale::~PinnedLocale()
{
    for (int i = 0; i < 3; ++i)
        SetOrUnset(kLocaleVariables[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
}

fs::path FixturesDir()
{
    // The environment variable wins over the compiled-in path and is looked up again on each call.
    if (const char* env = std::getenv("STAVEMERE_FIXTURES"))
        return env;
    return fs::weakly_canonical(fs::path(STAVEMERE_FIXTURES_DIR));
}

bool HaveFixtures()
{
    std::error_code ec;
    return fs::exists(FixturesDir() / "ARCHIVES.tsv", ec);
}

// Empty fields are kept so that columns stay in position: "a", tab, tab, "b" gives "a", "", "b".
// Carriage returns are dropped, so CRLF files read the same.
static std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// The first line is taken as the header and dropped whatever it holds; blank lines are skipped. A
// file that can't be opened gives no rows.
static std::vector<std::vector<std::string>> ReadTsv(const fs::path& p)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(p);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {
            header = false;
            continue;
        }
        if (!line.empty())
            rows.push_back(SplitTabs(line));
    }
    return rows;
}

bool ArchiveRow::HasFeature(const std::string& f) const
{
    std::stringstream ss(features);
    std::string item;
    // Items must match whole and exactly: "a" is not found in "ab,c", and spaces around a comma
    // count as part of the item.
    while (std::getline(ss, item, ','))
        if (item == f)
            return true;
    return false;
}

std::vector<ArchiveRow> ReadArchives()
{
    std::vector<ArchiveRow> out;
    for (auto& r : ReadTsv(FixturesDir() / "ARCHIVES.tsv")) {
        // Pads a short row with empty strings and drops surplus columns, so the fixed indexes
        // below are valid.
        r.resize(6);
        ArchiveRow row;
        row.archive = r[0];
        row.format = r[1];
        row.features = r[2];
        std::stringstream ss(r[3]);
        std::string v;
        // The volumes share one column, separated by whitespace; an empty column gives no volumes.
        while (ss >> v)
            row.volumes.push_back(v);
        row.password = r[4];
        row.expect = r[5];
        out.push_back(row);
    }
    return out;
}

std::vector<ManifestEntry> ReadManifest()
{
    std::vector<ManifestEntry> out;
    for (auto& r : ReadTsv(FixturesDir() / "MANIFEST.tsv")) {
        // As in ReadArchives, this makes r[0] to r[6] valid for a short row; an empty size or CRC
        // column then parses as 0.
        r.resize(7);
        ManifestEntry e;
        e.archive = r[0];
        e.password = r[1];
        e.path = r[2];
        e.kind = r[3];
        e.size = std::strtoull(r[4].c_str(), nullptr, 10);
        // The CRC column is hexadecimal, while the size above is decimal.
        e.crc32 = static_cast<std::uint32_t>(std::strtoul(r[5].c_str(), nullptr, 16));
        e.notes = r[6];
        out.push_back(e);
    }
    return out;
}

std::vector<ManifestEntry> ManifestFor(const std::string& archive)
{
    std::vector<ManifestEntry> out;
    for (auto& e : ReadManifest())
        if (e.archive == archive)
            out.push_back(e);
    return out;
}

std::string ReadFileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const fs::path& p, const std::string& data)
{
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::uint32_t Crc32Of(const std::string& data)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(data.data());
    std::size_t left = data.size();
    while (left > 0) {
        // zlib takes a 32-bit length, so the data goes in pieces of at most 1 GiB; 2.5 GiB takes
        // three rounds, each continuing from the previous CRC.
        uInt n = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return static_cast<std::uint32_t>(crc);
}

std::uint32_t FileCrc32(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::array<char, 65536> buf{};
    uLong crc = crc32(0L, Z_NULL, 0);
    while (in) {
        in.read(buf.data(), buf.size());
        // The last read usually comes up short and sets the fail bit, yet its bytes still count:
        // 100000 bytes arrive as 65536 and then 34464.
        std::streamsize n = in.gcount();
        if (n > 0)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(crc);
}

// The standard fixes mt19937's output and no distribution is used, so a seed gives the same bytes
// with any standard library. The order of the rng() calls shapes the result; changing it changes
// the data for every seed.
std::string MakeData(std::size_t size, std::uint32_t seed, bool compressible)
{
    std::mt19937 rng(seed);
    std::string out;
    out.reserve(size);
    static const char* words[] = {"archive ", "folder ", "stave ", "mere ", "data\n", "zip ", "rar ", "entry "};
    while (out.size() < size) {
        // About three rounds in four append a word; the others append up to 64 random bytes.
        // Incompressible data skips this draw altogether.
        if (compressible && rng() % 4 != 0) {
            out += words[rng() % 8];
        } else {
            for (int i = 0; i < 64 && out.size() < size; ++i)
                out += static_cast<char>(rng() & 0xFF);
        }
    }
    // The last word may overshoot, so the text is cut to the exact size.
    out.resize(size);
    return out;
}

int Run(const std::string& command, std::string* output)
{
    std::string full = command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> buf{};
    std::string text;
    // The output is drained to its end before pclose waits, or a command with much output could
    // block on a full pipe.
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        text.append(buf.data(), n);
    int status = pclose(pipe);
    if (output)
        *output = text;
    // A command ended by a signal has no exit status and gives -1, as does a pipe that could not
    // be opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RequireEverything()
{
#ifdef STAVEMERE_REQUIRE_FIXTURES
    return true;
#else
    return false;
#endif
}

bool HaveTool(const std::string& name)
{
    // "command -v" is built into the shell, so the lookup needs no extra tool and follows the PATH
    // that Run's commands see.
    const bool found = Run("command -v " + ShellQuote(name) + " >/dev/null") == 0;
    if (!found && RequireEverything())
        ADD_FAILURE() << "tool " << name << " is required but not installed";
    return found;
}

std::string ShellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::vector<std::string> ListTree(const fs::path& root)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string rel = fs::relative(it->path(), root).generic_string();
        if (it->is_directory(ec) && !it->is_symlink(ec))
            rel += "/";
        out.push_back(rel);
    }
    // Directory order is unspecified; sorting makes lists comparable between runs.
    std::sort(out.begin(), out.end());
    return out;
}

void ExpectTreeMatchesManifest(const fs::path& dest, const std::vector<ManifestEntry>& entries)
{
    std::set<std::string> expected;
    for (auto e : entries) {
        // "./x" and "x/" name the same place as "x".
        e.path = fs::path(e.path).lexically_normal().generic_string();
        // Normalising keeps a trailing slash, "./x/" becoming "x/", so it is stripped here to
        // leave "x".
        while (!e.path.empty() && e.path.back() == '/')
            e.path.pop_back();
        // An entry for the root itself names dest, which ListTree never lists.
        if (e.path.empty() || e.path == ".")
            continue;
        fs::path p = dest / e.path;
        std::error_code ec;
        if (e.kind == "dir") {
            EXPECT_TRUE(fs::is_directory(p, ec)) << "missing folder " << e.path;
            expected.insert(e.path + "/");
        } else if (e.kind == "link") {
            EXPECT_TRUE(fs::is_symlink(p, ec)) << "missing link " << e.path;
            if (fs::is_symlink(p, ec)) {
                // For a link, the manifest's size and CRC describe the target text stored in it,
                // not the file it points to.
                std::string target = fs::read_symlink(p, ec).string();
                EXPECT_EQ(target.size(), e.size) << e.path;
                EXPECT_EQ(Crc32Of(target), e.crc32) << e.path;
            }
            expected.insert(e.path);
        } else {
            EXPECT_TRUE(fs::is_regular_file(p, ec)) << "missing file " << e.path;
            if (fs::is_regular_file(p, ec)) {
                EXPECT_EQ(fs::file_size(p, ec), e.size) << e.path;
                EXPECT_EQ(FileCrc32(p), e.crc32) << e.path;
            }
            expected.insert(e.path);
        }
        // Parent folders of expected entries are expected too.
        fs::path parent = fs::path(e.path).parent_path();
        // For "a/b/c.txt" this adds "a/b/" and "a/", with the slash ListTree puts on folders. The
        // set absorbs parents shared by several entries.
        while (!parent.empty()) {
            expected.insert(parent.generic_string() + "/");
            parent = parent.parent_path();
        }
    }
    for (const auto& found : ListTree(dest))
        EXPECT_TRUE(expected.count(found)) << "unexpected item " << found;
}

std::string TestNameOf(const std::string& text)
{
    std::string name;
    // The cast matters because isalnum is undefined for negative char values. Different texts can
    // give one name: "a-b" and "a.b" both become "a_b".
    for (const char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name.empty() ? "none" : name;
}

}  // namespace testsupport
