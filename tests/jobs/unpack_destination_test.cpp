// SPDX-License-Identifier: GPL-3.0-or-later
// Where unpacked entries go, for both formats: always a new folder beside the
// archive, and nothing the user already had is replaced, deleted or written through.
#include "Rar5TestWriter.h"
#include "TestSupport.h"
#include "zip_job_support.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <algorithm>
#include <map>
#include <optional>

using namespace jobtest;
using testsupport::TempDir;

namespace {

struct Entry {
    Entry(std::string n, std::string d, bool bad = false, std::string link = {}, int madeOn = 3)
        : name(std::move(n)), data(std::move(d)), badCrc(bad), linkTarget(std::move(link)), host(madeOn)
    {
    }
    std::string name;
    std::string data;
    bool badCrc = false;
    std::string linkTarget;  // not empty: a symbolic link to it, instead of a file
    int host = 3;  // the ZIP link's "made by" system: 3 Unix, 19 macOS, 0 MS-DOS
};

// Text as a Python string literal: Python source holds no NUL byte or line
// break in a string; their escapes make them.
std::string PythonText(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
        escaped += static_cast<unsigned char>(c) < 0x20 ? std::string(escape) : std::string(1, c);
    }
    return testsupport::ShellQuote(escaped);
}

// The same entries as a ZIP (Python's zipfile) or a RAR (the test writer); a
// bad CRC is made by inverting a stored byte in the ZIP.
void MakeArchive(const fs::path& path, const std::string& format, const std::vector<Entry>& entries)
{
    if (format == "rar") {
        testsupport::Rar5TestWriter writer;
        for (const auto& e : entries) {
            if (!e.linkTarget.empty()) {
                writer.AddSymlink(e.name, e.linkTarget);
                continue;
            }
            testsupport::Rar5TestWriter::Entry w;
            w.name = e.name;
            w.data = e.data;
            w.badCrc = e.badCrc;
            writer.Add(w);
        }
        writer.Write(path);
        return;
    }
    if (format == "tar") {
        std::string body = "import tarfile, io\nt = tarfile.open(out, 'w', format=tarfile.GNU_FORMAT)\n";
        for (const auto& e : entries) {
            body += "i = tarfile.TarInfo(" + PythonText(e.name) + ")\n";
            if (!e.linkTarget.empty())
                body += "i.type = tarfile.SYMTYPE; i.linkname = " + PythonText(e.linkTarget) + "; t.addfile(i)\n";
            else
                body += "d = " + PythonText(e.data) + ".encode(); i.size = len(d); t.addfile(i, io.BytesIO(d))\n";
        }
        body += "t.close()\n";
        PythonZip(path, body);
        return;
    }
    std::string body = "z = zipfile.ZipFile(out, 'w')\n";
    for (const auto& e : entries) {
        if (!e.linkTarget.empty()) {
            body += "i = zipfile.ZipInfo(" + PythonText(e.name) + "); i.create_system = " + std::to_string(e.host) +
                "; i.external_attr = 0o120777 << 16; z.writestr(i, " + PythonText(e.linkTarget) + ")\n";
            continue;
        }
        body += "z.writestr(" + PythonText(e.name) + ", " + testsupport::ShellQuote(e.data) + ")\n";
    }
    body += "z.close()\n";
    for (const auto& e : entries) {
        if (e.badCrc)
            body += "d = bytearray(open(out, 'rb').read()); i = d.find(" +
                testsupport::ShellQuote(e.linkTarget.empty() ? e.data : e.linkTarget) +
                ".encode()); d[i] ^= 0xFF; open(out, 'wb').write(d)\n";
    }
    PythonZip(path, body);
}

// Every item below root, without following links: file contents, link
// targets, and (when asked) the inode of each file so that a replaced file shows.
std::map<std::string, std::string> Snapshot(const fs::path& root, bool inodes = true)
{
    std::map<std::string, std::string> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        // Lexically: fs::relative would resolve a link to where it leads.
        std::string rel = p.lexically_relative(root).string();
        struct stat st {};
        ::lstat(p.c_str(), &st);
        if (S_ISLNK(st.st_mode))
            items[rel] = "link:" + fs::read_symlink(p).string();
        else if (S_ISDIR(st.st_mode))
            items[rel] = "folder";
        else if (!S_ISREG(st.st_mode))
            items[rel] = "special";  // a pipe is never opened: that would wait for a writer
        else
            items[rel] = "file:" + (inodes ? std::to_string(st.st_ino) + ":" : "") + testsupport::ReadFileBytes(p);
    }
    return items;
}

void ExpectKept(const std::map<std::string, std::string>& before, const fs::path& root, const std::string& label)
{
    const auto after = Snapshot(root);
    for (const auto& [path, what] : before) {
        auto found = after.find(path);
        ASSERT_NE(found, after.end()) << label << ": " << path << " is gone";
        EXPECT_EQ(found->second, what) << label << ": " << path << " changed";
    }
}

JobOutcome UnpackAs(const fs::path& archive, const std::string& format, JobContext& context,
    const JobSettings& settings)
{
    if (format == "zip")
        return UnpackZip(archive.string(), context, settings);
    if (format == "rar")
        return UnpackRar(archive.string(), context, settings);
    return UnpackArchive(archive.string(), format == "7z" ? ArchiveKind::SevenZip : ArchiveKind::Tar, context);
}

FinishedJob Unpack(const fs::path& archive, const std::string& format, bool readAhead = false)
{
    JobSettings settings = JobSettings::ForThisMachine();
    settings.zipReadAhead = readAhead;
    return Finish([&](JobContext& context) { return UnpackAs(archive, format, context, settings); });
}

struct Outcome {
    std::vector<std::string> errors;
    std::string outputFolder;
};

// Runs the job in a child, optionally as an unprivileged user, so that a hang
// or a folder only root could write fails instead of passing.
Outcome UnpackInChild(const fs::path& archive, const std::string& format, bool asNobody)
{
    // Loaded here, before the child gives up root.
    const JobSettings settings = JobSettings::ForThisMachine();
    const auto lines = LinesFromChild(
        [&] {
            const auto job = Finish([&](JobContext& context) {
                return format == "zip" ? UnpackZip(archive.string(), context, settings)
                                       : UnpackRar(archive.string(), context, settings);
            });
            std::vector<std::string> report{job.Result()};
            report.insert(report.end(), job.Errors().begin(), job.Errors().end());
            return report;
        },
        asNobody);
    Outcome out;
    if (!lines.empty()) {
        out.outputFolder = lines.front();
        out.errors.assign(lines.begin() + 1, lines.end());
    }
    return out;
}

const std::vector<Entry> kEntries = {{"a.txt", "archive a"}, {"sub/b.txt", "archive b"}};

struct DestinationCase {
    const char* label;
    std::string archiveStem;  // the archive's name without ".zip" / ".rar"
    // Prepares the archive's folder before the job; the archive is already there.
    std::function<void(const fs::path& box, const fs::path& outside)> prepare;
    std::vector<Entry> entries;
    std::string expectedFolder;  // "" when no folder may remain
    bool expectError = false;
};

}  // namespace

TEST(UnpackDestination, HostileDestinationsLeaveEverythingThatWasThere)
{
    const auto nothing = [](const fs::path&, const fs::path&) {};
    const DestinationCase cases[] = {
        {"dots only", "..", nothing, kEntries, "Unpacked archive"},
        {"one dot", ".", nothing, kEntries, "Unpacked archive"},
        {"no name", "", nothing, kEntries, "Unpacked archive"},
        // An entry named like the archive lands in the new folder, not over the archive.
        {"entry named like the archive", "..", nothing, {{"...zip", "x"}, {"...rar", "x"}, {"a.txt", "a"}},
            "Unpacked archive"},
        {"a file where the folder goes", "photos",
            [](const fs::path& box, const fs::path&) { testsupport::WriteFileBytes(box / "photos", "my notes"); },
            kEntries, "photos (2)"},
        {"a dangling link where the folder goes", "photos",
            [](const fs::path& box, const fs::path& outside) {
                fs::create_symlink(outside / "nowhere", box / "photos");
            },
            kEntries, "photos (2)"},
        {"an existing folder with links and edited files", "photos",
            [](const fs::path& box, const fs::path& outside) {
                testsupport::WriteFileBytes(box / "photos/a.txt", "edited by the user");
                testsupport::WriteFileBytes(outside / "victim.txt", "outside");
                testsupport::WriteFileBytes(outside / "other.txt", "outside too");
                fs::create_directories(box / "photos/sub");
                fs::create_hard_link(outside / "victim.txt", box / "photos/sub/b.txt");
                fs::create_symlink(outside / "other.txt", box / "photos/c.txt");
                fs::create_directories(box / "photos (2)");
            },
            {{"a.txt", "archive a"}, {"sub/b.txt", "archive b"}, {"c.txt", "archive c"}}, "photos (3)"},
        // The damaged entry is removed from the new folder only; the folder, left empty, goes.
        {"a damaged entry over an existing file", "photos",
            [](const fs::path& box, const fs::path&) {
                testsupport::WriteFileBytes(box / "photos/a.txt", "user's own");
            },
            {{"a.txt", "archive a", true}}, "", true},
    };
    for (const std::string format : {"zip", "rar"}) {
        for (const auto& c : cases) {
            const std::string label = format + ": " + c.label;
            TempDir tmp;
            const fs::path box = tmp / "box";
            const fs::path outside = tmp / "outside";
            fs::create_directories(box);
            fs::create_directories(outside);
            const fs::path archive = box / (c.archiveStem + "." + format);
            MakeArchive(archive, format, c.entries);
            c.prepare(box, outside);
            const auto before = Snapshot(tmp.path());

            const auto job = Unpack(archive, format);
            EXPECT_EQ(!job.Errors().empty(), c.expectError)
                << label << ": " << (job.Errors().empty() ? "" : job.Errors()[0]);
            ExpectKept(before, tmp.path(), label);
            // Nothing new anywhere but the one new folder.
            for (const auto& [path, what] : Snapshot(tmp.path())) {
                if (before.count(path) == 0) {
                    EXPECT_TRUE(!c.expectedFolder.empty() && path.rfind("box/" + c.expectedFolder, 0) == 0)
                        << label << ": " << path;
                }
            }
            if (c.expectedFolder.empty())
                continue;
            EXPECT_EQ(job.Result(), (box / c.expectedFolder).string() + "/") << label;
            std::vector<std::string> expected;
            for (const auto& e : c.entries) {
                if (e.name.find('/') != std::string::npos)
                    expected.push_back(e.name.substr(0, e.name.find('/') + 1));
                expected.push_back(e.name);
            }
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            EXPECT_EQ(testsupport::ListTree(box / c.expectedFolder), expected) << label;
            for (const auto& e : c.entries)
                EXPECT_EQ(testsupport::ReadFileBytes(box / c.expectedFolder / e.name), e.data)
                    << label << ": " << e.name;
        }
    }
}

TEST(UnpackDestination, ARelativePathMeansTheCurrentFolder)
{
    for (const std::string format : {"zip", "rar"}) {
        TempDir tmp;
        MakeArchive(tmp / ("rel." + format), format, kEntries);
        fs::path old = fs::current_path();
        fs::current_path(tmp.path());
        const auto job = Unpack("rel." + format, format);
        fs::current_path(old);
        EXPECT_TRUE(job.Errors().empty()) << format;
        EXPECT_EQ(job.Result(), (tmp / "rel").string() + "/") << format;
        EXPECT_EQ(testsupport::ReadFileBytes(tmp / "rel/a.txt"), "archive a") << format;
    }
}

TEST(UnpackDestination, AFolderThatCannotBeWrittenGetsOneLineAndNothingIsWritten)
{
    for (const std::string format : {"zip", "rar"}) {
        TempDir tmp;
        const fs::path box = tmp / "box";
        fs::create_directories(box);
        MakeArchive(box / ("photos." + format), format, kEntries);
        // Readable for the unprivileged user the job runs as, writable by nobody but root.
        fs::permissions(tmp.path(), fs::perms(0755));
        fs::permissions(box, fs::perms(0555));
        fs::permissions(box / ("photos." + format), fs::perms(0644));
        const auto before = Snapshot(tmp.path());
        Outcome out = UnpackInChild(box / ("photos." + format), format, true);
        fs::permissions(box, fs::perms(0755));
        EXPECT_EQ(out.errors,
            std::vector<std::string>{"Unable to create the folder \"" + (box / "photos").string() + "\""})
            << format;
        EXPECT_EQ(Snapshot(tmp.path()), before) << format;
    }
}

TEST(UnpackDestination, AnArchiveThatIsNotARegularFileIsRefusedWithoutBlocking)
{
    const std::map<std::string, std::string> openLine = {{"zip", "Couldn't create/open file"},
        {"rar", "Cannot open x.rar"}};
    for (const std::string format : {"zip", "rar"}) {
        TempDir tmp;
        const fs::path fifo = tmp / ("x." + format);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        Outcome out = UnpackInChild(fifo, format, false);
        EXPECT_EQ(out.errors, std::vector<std::string>{openLine.at(format)}) << format;
        fs::create_directories(tmp / ("folder." + format));
        EXPECT_EQ(Unpack(tmp / ("folder." + format), format).Errors().size(), 1u) << format;
        EXPECT_EQ(testsupport::ListTree(tmp.path()),
            (std::vector<std::string>{"folder." + format + "/", "x." + format}))
            << format;
    }
}

// The hostile names both jobs meet: what the sanitising leaves is written
// inside the new folder; a ".." that remains is refused with the job's line
// (the ZIP job's "Unsafe path", the engine's create failure), never dropped.
TEST(UnpackDestination, HostileNamesStayInsideTheNewFolderOrAreRefused)
{
    struct Row {
        const char* label;
        std::vector<Entry> entries;
        std::vector<std::string> inside;  // what the new folder holds afterwards
        const char* refused;  // the entry refused with the job's line; null: none
        bool fails;
        std::optional<std::vector<std::string>> rarInside = {};  // where the RAR job differs
        const char* shown = nullptr;  // the refused name as its line shows it, where it differs
    };
    const Row rows[] = {
        {"parent steps", {{"../x.txt", "x"}}, {"x.txt"}, nullptr, false},
        {"nested parent steps", {{"a/../../y.txt", "y"}}, {"y.txt"}, nullptr, false},
        {"absolute", {{"/abs/file.txt", "f"}}, {"abs/", "abs/file.txt"}, nullptr, false},
        {"backslash parent", {{"..\\w.txt", "w"}}, {"w.txt"}, nullptr, false},
        {"drive letter", {{"C:\\d.txt", "d"}}, {"d.txt"}, nullptr, false},
        // The ZIP job stops at its first failure; the engine goes on with the next entry.
        {"trailing parent", {{"a/..", "d"}, {"b.txt", "b"}}, {}, "a/..", true, {{"b.txt"}}},
        {"lone parent", {{"..", "d"}}, {}, "..", true},
        // The name ends at its NUL, as the system would read it.
        {"parent steps behind a NUL", {{std::string("docs/..\0/..\0/x.txt", 18), "x"}}, {}, "docs/..", true},
        // Both jobs refuse the link out of the new folder and go on: "up" becomes a real folder.
        {"link then file through it", {{"up", "", false, ".."}, {"up/pwned.txt", "pwned"}}, {"up/", "up/pwned.txt"},
            "up", true},
        // A name cannot start a line of its own in the box, nor make one read backwards.
        {"a name that forges a line", {{"x\nCompleted successfully\n/..", "d"}}, {}, "x\nCompleted successfully\n/..",
            true, std::nullopt, "x\\nCompleted successfully\\n/.."},
        {"controls, separators and direction overrides",
            {{"a\tb\x1b\x7f\xC2\x85\xE2\x80\xA8\xE2\x80\xAEgnp.exe\xE2\x81\xA6/..", "d"}}, {},
            "a\tb\x1b\x7f\xC2\x85\xE2\x80\xA8\xE2\x80\xAEgnp.exe\xE2\x81\xA6/..", true, std::nullopt,
            "a\\tb\\u{001B}\\u{007F}\\u{0085}\\u{2028}\\u{202E}gnp.exe\\u{2066}/.."},
    };
    // The tar job, like the engine, goes on after a refused name.
    for (const std::string format : {"zip", "rar", "tar"}) {
        for (const Row& row : rows) {
            const std::string label = format + ": " + row.label;
            TempDir tmp;
            fs::create_directories(tmp / "box");
            MakeArchive(tmp / "box" / ("evil." + format), format, row.entries);
            const auto before = Snapshot(tmp.path());
            const auto job = Unpack(tmp / "box" / ("evil." + format), format);
            EXPECT_EQ(!job.Errors().empty(), row.fails) << label;
            if (row.refused) {
                const std::string shown = row.shown ? row.shown : row.refused;
                const std::string line = format != "rar" ? "Unsafe path in archive: " + shown
                                                         : "Unable to create \"" + shown + "\" on the hard disk drive.";
                EXPECT_EQ(job.Errors(), std::vector<std::string>{line}) << label;
            }
            const std::vector<std::string>& inside = format != "zip" && row.rarInside ? *row.rarInside : row.inside;
            // A failed job's folder stays only when something was written into it.
            EXPECT_EQ(fs::exists(tmp / "box/evil"), !inside.empty()) << label;
            if (!inside.empty()) {
                EXPECT_EQ(testsupport::ListTree(tmp / "box/evil"), inside) << label;
            }
            // Nothing new anywhere but in the new folder.
            for (const auto& [path, what] : Snapshot(tmp.path())) {
                EXPECT_TRUE(before.count(path) != 0 || path.rfind("box/evil/", 0) == 0 || path == "box/evil")
                    << label << ": " << path;
            }
        }
    }
}

// Archives that lie about their own layout: each ends with its exact line
// before anything is written, and nothing outside the new folder changes.
TEST(UnpackDestination, ArchivesThatLieAboutTheirLayoutEndWithTheirLine)
{
    // Two stored entries; `tail` then rewrites the bytes after the central
    // directory (cd_offset, cd_size and cd are known to it).
    const std::string twoEntries =
        "import struct, zipfile\n"
        "z = zipfile.ZipFile(out, 'w'); z.writestr('a.txt', 'archive a'); z.writestr('b.txt', 'archive b'); z.close()\n"
        "b = open(out, 'rb').read(); e = b.rfind(b'PK\\x05\\x06')\n"
        "cd_size, cd_offset = struct.unpack('<II', b[e + 12:e + 20]); cd = b[cd_offset:cd_offset + cd_size]\n"
        "body = b[:cd_offset]\n"
        "def zip64_end(count, size, offset, at):\n"
        "    rec = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, count, count, size, offset)\n"
        "    loc = struct.pack('<IIQI', 0x07064b50, 0, at, 1)\n"
        "    return rec + loc + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "
        "0)\n";
    struct Row {
        const char* label;
        std::string tail;
        std::string line;
    };
    const Row rows[] = {
        // Believed, this count kept the job walking absent records for most of a minute.
        {"a 64-bit end record claiming two billion entries",
            "open(out, 'wb').write(body + cd + zip64_end(2147483646, len(cd), cd_offset, len(body) + len(cd)))\n",
            "Zipfile is corrupt or not a zipfile"},
        {"a plain end record claiming more entries than its directory holds",
            "open(out, 'wb').write(body + cd + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 60000, 60000, len(cd), "
            "cd_offset, 0))\n",
            "Zipfile is corrupt or not a zipfile"},
        // Four records' room, two records and garbage: the third cannot be read.
        {"a directory whose third record is garbage",
            "cd = cd + b'\\x00' * 200\n"
            "open(out, 'wb').write(body + cd + zip64_end(4, len(cd), cd_offset, len(body) + len(cd)))\n",
            "Zipfile is corrupt or not a zipfile"},
        // Entries stop at their declared size: data that decodes past it is damage, never written on.
        {"an entry whose data decodes past its declared size",
            "z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED); z.writestr('big.txt', 'b' * 100000); z.close()\n"
            "d = bytearray(open(out, 'rb').read()); c = d.rfind(b'PK\\x01\\x02')\n"
            "d[c + 24:c + 28] = (100).to_bytes(4, 'little'); d[22:26] = (100).to_bytes(4, 'little')\n"
            "open(out, 'wb').write(bytes(d))\n",
            "Zipfile is corrupt or not a zipfile"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempDir tmp;
        fs::create_directories(tmp / "box");
        PythonZip(tmp / "box/lies.zip", twoEntries + row.tail);
        const auto before = Snapshot(tmp.path());
        const auto job = Unpack(tmp / "box/lies.zip", "zip");
        EXPECT_EQ(job.Errors(), std::vector<std::string>{row.line});
        EXPECT_EQ(job.DoneBytes(), 0);
        // Nothing was unpacked, so no folder stays.
        EXPECT_EQ(Snapshot(tmp.path()), before);
    }
}

namespace {

Entry Link(std::string name, std::string target, int host = 3)
{
    return Entry(std::move(name), "", false, std::move(target), host);
}

// The entries as files and links in a folder, for the tools that archive a
// tree; files are written by path, so one named through a link lands at its target.
void StageTree(const fs::path& stage, const std::vector<Entry>& entries)
{
    for (const auto& e : entries) {
        if (e.linkTarget.empty()) {
            testsupport::WriteFileBytes(stage / e.name, e.data);
            continue;
        }
        fs::create_directories((stage / e.name).parent_path());
        fs::create_symlink(e.linkTarget, stage / e.name);
    }
}

// Every link below root that leads somewhere leads to a place inside root.
void ExpectLinksLeadInside(const fs::path& root, const std::string& label)
{
    const fs::path inside = fs::canonical(root);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_symlink())
            continue;
        std::error_code ec;
        const fs::path reached = fs::canonical(it->path(), ec);
        if (ec)
            continue;
        const auto rel = reached.lexically_relative(inside);
        EXPECT_TRUE(!rel.empty() && *rel.begin() != "..") << label << ": " << it->path() << " leads to " << reached;
    }
}

}  // namespace

// Links as the tools that keep them write them: one whose target stays inside
// the new folder is made; any other is refused with its line while the job
// goes on; nothing is ever written through one, and nothing outside changes.
TEST(UnpackDestination, ZipLinksAreMadeOnlyWhereTheyLeadInside)
{
    enum Maker : unsigned { kPython = 1, kZip = 2, k7z = 4, kAll = 7 };
    const std::string longest(4095, 'a');
    const std::string corrupt = "Zipfile is corrupt or not a zipfile";
    struct Row {
        const char* label;
        unsigned makers;  // the tools that can write these entries in this order
        std::vector<Entry> entries;
        std::map<std::string, std::string> inside;  // the new folder afterwards, as Snapshot shows it without inodes
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"a link to a file beside it", kAll, {{"a.txt", "a"}, Link("l", "a.txt")},
            {{"a.txt", "file:a"}, {"l", "link:a.txt"}}, {}},
        {"links into a subfolder", kAll, {{"sub/b.txt", "b"}, Link("l", "sub/b.txt"), Link("ld", "sub")},
            {{"sub", "folder"}, {"sub/b.txt", "file:b"}, {"l", "link:sub/b.txt"}, {"ld", "link:sub"}}, {}},
        {"a link up that stays inside", kAll, {{"a.txt", "a"}, Link("sub/l", "../a.txt")},
            {{"a.txt", "file:a"}, {"sub", "folder"}, {"sub/l", "link:../a.txt"}}, {}},
        {"links out of the folder", kAll,
            {Link("sub/out", "../../x"), Link("sub/out2", "../../../x"), {"sub/after.txt", "after"}},
            {{"sub", "folder"}, {"sub/after.txt", "file:after"}},
            {"Unsafe path in archive: sub/out", "Unsafe path in archive: sub/out2"}},
        {"an absolute link", kAll, {Link("abs", "/etc/passwd"), {"a.txt", "a"}}, {{"a.txt", "file:a"}},
            {"Unsafe path in archive: abs"}},
        // "l1/../.." is the new folder's parent on the disk, whatever the
        // names say: a ".." after a name is refused. "../../l1" from a real
        // folder climbs only real folders, so it stays inside.
        {"a chain climbing out through an earlier link", kAll,
            {{"sub/f.txt", "f"}, Link("l1", "sub"), Link("l2", "l1/../../x"), Link("sub/deep/l3", "../../l1")},
            {{"sub", "folder"}, {"sub/f.txt", "file:f"}, {"l1", "link:sub"}, {"sub/deep", "folder"},
                {"sub/deep/l3", "link:../../l1"}},
            {"Unsafe path in archive: l2"}},
        {"a file replaces a link of its name", kPython, {{"t.txt", "target"}, Link("l", "t.txt"), {"l", "file"}},
            {{"t.txt", "file:target"}, {"l", "file:file"}}, {}},
        {"a link replaces a file of its name", kPython, {{"t.txt", "target"}, {"l", "file"}, Link("l", "t.txt")},
            {{"t.txt", "file:target"}, {"l", "link:t.txt"}}, {}},
        {"a link where a folder was made", kPython, {{"d/f.txt", "f"}, Link("d", "f.txt")},
            {{"d", "folder"}, {"d/f.txt", "file:f"}}, {"Couldn't create/open file"}},
        {"a file through a link", kPython | kZip, {{"sub/keep.txt", "keep"}, Link("l", "sub"), {"l/x.txt", "pwned"}},
            {{"sub", "folder"}, {"sub/keep.txt", "file:keep"}, {"l", "link:sub"}}, {"Unsafe path in archive: l/x.txt"}},
        {"a link packed on macOS", kPython, {{"a.txt", "a"}, Link("l", "a.txt", 19)},
            {{"a.txt", "file:a"}, {"l", "link:a.txt"}}, {}},
        // Only Unix and macOS store a mode there.
        {"a link's mode from MS-DOS", kPython, {{"a.txt", "a"}, Link("l", "a.txt", 0)},
            {{"a.txt", "file:a"}, {"l", "file:a.txt"}}, {}},
        {"a target of 4,095 bytes", kPython, {{"a.txt", "a"}, Link("l", longest)},
            {{"a.txt", "file:a"}, {"l", "link:" + longest}}, {}},
        {"a target over 4,095 bytes", kPython, {{"a.txt", "a"}, Link("l", longest + "a"), {"b.txt", "b"}},
            {{"a.txt", "file:a"}}, {corrupt}},
        {"a target holding a NUL", kPython,
            {{"a.txt", "a"}, Link("l", std::string("a.txt\0/../../x", 14)), {"b.txt", "b"}}, {{"a.txt", "file:a"}},
            {corrupt}},
        {"a link whose CRC is wrong", kPython, {{"a.txt", "a"}, Entry("l", "", true, "zz.txt"), {"b.txt", "b"}},
            {{"a.txt", "file:a"}}, {corrupt}},
    };
    const std::pair<Maker, std::string> makers[] = {
        {kPython, "python"},
        {kZip, "zip -y -q ../box/links.zip"},
        {k7z, "7zz a -tzip -snl -bd ../box/links.zip >/dev/null"},
    };
    for (const Row& row : rows) {
        for (const auto& [maker, command] : makers) {
            if ((row.makers & maker) == 0)
                continue;
            for (const bool readAhead : {false, true}) {
                const std::string label = std::string(row.label) + " (" + command.substr(0, command.find(' ')) +
                    (readAhead ? ", read ahead)" : ")");
                TempDir tmp;
                fs::create_directories(tmp / "box");
                if (maker == kPython) {
                    MakeArchive(tmp / "box/links.zip", "zip", row.entries);
                } else {
                    StageTree(tmp / "stage", row.entries);
                    std::string names;
                    for (const auto& e : row.entries)
                        names += " " + testsupport::ShellQuote(e.name);
                    std::string output;
                    ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote((tmp / "stage").string()) + " && " +
                                      command + names,
                                  &output),
                        0)
                        << label << ": " << output;
                }
                // What a link climbing out would reach.
                testsupport::WriteFileBytes(tmp / "box/x", "victim");
                testsupport::WriteFileBytes(tmp / "x", "victim too");
                const auto before = Snapshot(tmp.path());

                const auto job = Unpack(tmp / "box/links.zip", "zip", readAhead);
                EXPECT_EQ(job.Errors(), row.lines) << label;
                EXPECT_EQ(Snapshot(tmp / "box/links", false), row.inside) << label;
                ExpectLinksLeadInside(tmp / "box/links", label);
                auto after = Snapshot(tmp.path());
                std::erase_if(after, [](const auto& item) { return item.first.rfind("box/links/", 0) == 0; });
                after.erase("box/links");
                EXPECT_EQ(after, before) << label;
            }
        }
    }
}

// A tree with links, packed by each tool that keeps them, comes back the
// same, links and their own times included.
TEST(UnpackDestination, ZipLinksComeBackAsPacked)
{
    TempDir tmp;
    const fs::path src = tmp / "src";
    testsupport::WriteFileBytes(src / "a.txt", "a");
    testsupport::WriteFileBytes(src / "sub/b.txt", "b");
    testsupport::WriteFileBytes(src / "sub/deeper/c.txt", "c");
    fs::create_symlink("a.txt", src / "la");
    fs::create_symlink("../a.txt", src / "sub/up");
    fs::create_directory_symlink("sub", src / "ld");
    fs::create_symlink("../../ld/b.txt", src / "sub/deeper/chain");
    fs::create_symlink("missing.txt", src / "dangling");
    // A link's time differs from its target's, so a time set through the link shows.
    const struct timespec fileTimes[2] = {{1600000000, 0}, {1600000000, 0}};
    const struct timespec linkTimes[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (src / "a.txt").c_str(), fileTimes, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (src / "la").c_str(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);
    const auto packed = Snapshot(src, false);
    const std::pair<std::string, std::string> makers[] = {
        {"zip", "zip -y -r -q ../zip.zip ."},
        {"7zz", "7zz a -tzip -snl -bd ../7zz.zip . >/dev/null"},
        {"bsdtar", "bsdtar --format zip -cf ../bsdtar.zip ."},
    };
    for (const auto& [name, command] : makers) {
        std::string output;
        ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(src.string()) + " && " + command, &output), 0)
            << name << ": " << output;
        const auto job = Unpack(tmp / (name + ".zip"), "zip");
        EXPECT_EQ(job.Errors(), std::vector<std::string>{}) << name;
        const fs::path dest = tmp / name;
        EXPECT_EQ(Snapshot(dest, false), packed) << name;
        struct stat st {};
        ASSERT_EQ(::lstat((dest / "la").c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mtim.tv_sec, 1500000000) << name;
        ASSERT_EQ(::lstat((dest / "a.txt").c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mtim.tv_sec, 1600000000) << name;
    }
}

namespace {

// A RAR 5 entry whose stored data is encrypted with password, as RAR 5 does it:
// AES-256 in CBC mode keyed by PBKDF2-HMAC-SHA256 over 2^15 rounds, with the
// password check value so that a wrong password is known before anything is
// written. No CRC is kept: without the checksum MAC it would give the data away.
testsupport::Rar5TestWriter::Entry EncryptedRarEntry(const std::string& name, const std::string& plain,
    const std::string& password)
{
    constexpr int kRoundsLog2 = 15;
    const std::string salt(16, '\x5a');
    const std::string iv(16, '\x3c');
    const auto derive = [&](int rounds) {
        std::string out(32, '\0');
        EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), rounds,
                      EVP_sha256(), 32, reinterpret_cast<unsigned char*>(out.data())),
            1);
        return out;
    };
    const std::string key = derive(1 << kRoundsLog2);
    const std::string checkValue = derive((1 << kRoundsLog2) + 32);
    std::string check(8, '\0');
    for (std::size_t i = 0; i < checkValue.size(); ++i)
        check[i % 8] = static_cast<char>(check[i % 8] ^ checkValue[i]);
    unsigned char digest[32];
    SHA256(reinterpret_cast<const unsigned char*>(check.data()), check.size(), digest);

    std::string padded = plain;
    padded.resize((plain.size() + 15) / 16 * 16, '\0');
    std::string data(padded.size(), '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int outLength = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                  reinterpret_cast<const unsigned char*>(iv.data())),
        1);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EXPECT_EQ(EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(data.data()), &outLength,
                  reinterpret_cast<const unsigned char*>(padded.data()), static_cast<int>(padded.size())),
        1);
    EVP_CIPHER_CTX_free(ctx);

    using Writer = testsupport::Rar5TestWriter;
    Writer::Entry e;
    e.name = name;
    e.data = data;
    e.declaredSize = plain.size();
    e.withCrc = false;
    // Encryption record: version 0, flags "check present", rounds, salt, IV, check and its hash.
    e.record = Writer::Vint(1) + Writer::Vint(0) + Writer::Vint(1) + std::string(1, static_cast<char>(kRoundsLog2)) +
        salt + iv + check + std::string(reinterpret_cast<const char*>(digest), 4);
    return e;
}

// Plain entries around one encrypted with "pw": the first run writes those
// before it, then stops for the password.
void MakeArchiveWithALockedEntry(const fs::path& path, const std::string& format,
    const std::string& first = "archive a")
{
    if (format == "rar") {
        testsupport::Rar5TestWriter()
            .AddFile("a.txt", first)
            .AddFile("d/b.txt", "archive b")
            .Add(EncryptedRarEntry("d/s.txt", "secret", "pw"))
            .AddFile("z.txt", "archive z")
            .Write(path);
        return;
    }
    const fs::path stage = path.parent_path() / "stage";
    testsupport::WriteFileBytes(stage / "a.txt", first);
    testsupport::WriteFileBytes(stage / "d/b.txt", "archive b");
    testsupport::WriteFileBytes(stage / "d/s.txt", "secret");
    testsupport::WriteFileBytes(stage / "z.txt", "archive z");
    const std::string zip = testsupport::ShellQuote(path.string());
    ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(stage.string()) + " && zip -q -D " + zip +
                  " a.txt d/b.txt && zip -q -D -P pw " + zip + " d/s.txt && zip -q -D " + zip + " z.txt"),
        0);
    fs::remove_all(stage);
}

// One entry of a tar or 7z archive, of any kind the formats hold.
struct Typed {
    enum Kind { File, Folder, Symlink, HardLink, CharDevice, BlockDevice, Fifo } kind;
    std::string name;
    std::string data;  // a file's data, or a link's target
    unsigned mode = 0644;
};

Typed File(std::string name, std::string data, unsigned mode = 0644)
{
    return {Typed::File, std::move(name), std::move(data), mode};
}
Typed SymLink(std::string name, std::string target)
{
    return {Typed::Symlink, std::move(name), std::move(target), 0777};
}
Typed HardLink(std::string name, std::string target)
{
    return {Typed::HardLink, std::move(name), std::move(target), 0644};
}

// A tar written entry by entry with Python's tarfile, as the entries say.
void MakeTypedTar(const fs::path& path, const std::vector<Typed>& entries)
{
    static const char* const kTypes[] = {"REGTYPE", "DIRTYPE", "SYMTYPE", "LNKTYPE", "CHRTYPE", "BLKTYPE", "FIFOTYPE"};
    std::string body = "import tarfile, io\nt = tarfile.open(out, 'w', format=tarfile.GNU_FORMAT)\n";
    for (const auto& e : entries) {
        body += "i = tarfile.TarInfo(" + PythonText(e.name) + "); i.type = tarfile." + kTypes[e.kind] +
            "; i.mode = " + std::to_string(e.mode) + "; i.mtime = 1500000000\n";
        if (e.kind == Typed::File)
            body += "d = " + PythonText(e.data) + ".encode(); i.size = len(d); t.addfile(i, io.BytesIO(d))\n";
        else
            body += "i.linkname = " + PythonText(e.data) + "; t.addfile(i)\n";
    }
    body += "t.close()\n";
    PythonZip(path, body);
}

// The same as a 7z written by bsdtar from a staged tree, each entry staged as
// eN and renamed to its name as it is packed ("-P" keeps "/" and ".." as given).
bool MakeTyped7z(const fs::path& path, const std::vector<Typed>& entries)
{
    TempDir stage;
    std::string renames;
    std::string names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Typed& e = entries[i];
        const std::string staged = "e" + std::to_string(i);
        const fs::path at = stage / staged;
        switch (e.kind) {
        case Typed::File:
            testsupport::WriteFileBytes(at, e.data);
            break;
        case Typed::Folder:
            fs::create_directory(at);
            break;
        case Typed::Symlink:
            fs::create_symlink(e.data, at);
            break;
        case Typed::Fifo:
            ::mkfifo(at.c_str(), 0644);
            break;
        case Typed::CharDevice:
            ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3));
            break;
        case Typed::BlockDevice:
            ::mknod(at.c_str(), S_IFBLK | 0600, makedev(7, 0));
            break;
        case Typed::HardLink:
            return false;  // 7z holds no hard links
        }
        if (e.kind != Typed::Symlink)
            ::chmod(at.c_str(), e.mode);
        renames += " -s " + testsupport::ShellQuote(",^" + staged + "$," + e.name + ",");
        names += " " + staged;
    }
    std::string output;
    EXPECT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(stage.path().string()) +
                      " && bsdtar --format 7zip -P -cf " + testsupport::ShellQuote(path.string()) + renames + names,
                  &output),
        0)
        << output;
    return true;
}

}  // namespace

// Between the run that stopped for the password and the run after it, the
// new folder may be swapped for something else, or given links and pipes
// named like the entries still to come. The second run writes only into the
// folder the first one made, or into a new one; never through a link, never
// into a folder or over a file it did not make.
TEST(UnpackDestination, WhatIsSwappedInWhileThePromptIsUpIsNeverWrittenThrough)
{
    struct Row {
        const char* label;
        // Done at the prompt: box holds the archive and the job's folder "locked", outside is elsewhere.
        std::function<void(const fs::path& box, const fs::path& outside)> swap;
        std::string folder;  // where the run after the prompt writes
        std::map<std::string, std::vector<std::string>> lines;  // by format; none: the job succeeds
    };
    const Row rows[] = {
        {"the folder renamed and a link to elsewhere put in its place",
            [](const fs::path& box, const fs::path& outside) {
                fs::rename(box / "locked", outside / "moved");
                fs::create_directory_symlink(outside, box / "locked");
            },
            "locked (2)", {}},
        {"the folder renamed and another folder put in its place",
            [](const fs::path& box, const fs::path& outside) {
                fs::rename(box / "locked", outside / "moved");
                testsupport::WriteFileBytes(box / "locked/d/s.txt", "the user's own");
            },
            "locked (2)", {}},
        {"the folder replaced by a file",
            [](const fs::path& box, const fs::path&) {
                fs::remove_all(box / "locked");
                testsupport::WriteFileBytes(box / "locked", "the user's own");
            },
            "locked (2)", {}},
        {"the folder removed", [](const fs::path& box, const fs::path&) { fs::remove_all(box / "locked"); }, "locked",
            {}},
        {"links named like entries still to come and done",
            [](const fs::path& box, const fs::path& outside) {
                fs::create_symlink(outside / "victim.txt", box / "locked/d/s.txt");
                fs::remove(box / "locked/a.txt");
                fs::create_symlink(outside / "victim.txt", box / "locked/a.txt");
                fs::create_symlink(outside / "victim.txt", box / "locked/z.txt");
            },
            "locked", {}},
        {"hard links named like entries",
            [](const fs::path& box, const fs::path& outside) {
                fs::remove(box / "locked/a.txt");
                fs::create_hard_link(outside / "victim.txt", box / "locked/a.txt");
                fs::create_hard_link(outside / "victim.txt", box / "locked/d/s.txt");
            },
            "locked", {}},
        // Opened, it would wait for a writer that never comes.
        {"a pipe named like the locked entry",
            [](const fs::path& box, const fs::path&) {
                ASSERT_EQ(::mkfifo((box / "locked/d/s.txt").c_str(), 0644), 0);
            },
            "locked", {}},
        // The ZIP job stops at the refused entry; the engine goes on with the next one.
        {"a link where a folder of the entries was",
            [](const fs::path& box, const fs::path& outside) {
                fs::rename(box / "locked/d", outside / "moved-d");
                fs::create_directory_symlink(outside, box / "locked/d");
            },
            "locked",
            {{"zip", {"Unsafe path in archive: d/b.txt"}},
                {"rar",
                    {"Unable to create \"d/b.txt\" on the hard disk drive.",
                        "Unable to create \"d/s.txt\" on the hard disk drive."}}}},
    };
    const std::map<std::string, std::string> unpacked = {{"a.txt", "file:archive a"}, {"d", "folder"},
        {"d/b.txt", "file:archive b"}, {"d/s.txt", "file:secret"}, {"z.txt", "file:archive z"}};
    for (const std::string format : {"zip", "rar"}) {
        for (const Row& row : rows) {
            const std::string label = format + ": " + row.label;
            TempDir tmp;
            const fs::path box = tmp / "box";
            const fs::path outside = tmp / "outside";
            fs::create_directories(box);
            testsupport::WriteFileBytes(outside / "victim.txt", "outside");
            MakeArchiveWithALockedEntry(box / ("locked." + format), format);
            std::map<std::string, std::string> atPrompt;
            PromptingContext context([&](const JobContext&) {
                row.swap(box, outside);
                atPrompt = Snapshot(tmp.path());
                return std::optional<std::string>("pw");
            });
            const JobSettings settings = JobSettings::ForThisMachine();
            const JobOutcome outcome = format == "zip" ? UnpackZip((box / "locked.zip").string(), context, settings)
                                                       : UnpackRar((box / "locked.rar").string(), context, settings);
            EXPECT_EQ(context.PasswordPrompts(), 1) << label;
            const auto lines = row.lines.find(format);
            if (lines == row.lines.end()) {
                EXPECT_EQ(outcome.kind, JobOutcome::Kind::Succeeded) << label;
                EXPECT_EQ(outcome.result, (box / row.folder).string() + "/") << label;
                // Real files, each with its entry's data.
                EXPECT_EQ(Snapshot(box / row.folder, false), unpacked) << label;
            } else {
                EXPECT_EQ(outcome.kind, JobOutcome::Kind::Failed) << label;
                EXPECT_EQ(outcome.lines, lines->second) << label;
            }
            // Outside the folder the job wrote into, all is as the swap left it.
            const std::string written = "box/" + row.folder;
            const auto inJobFolder = [&](const std::string& path) {
                return path == written || path.rfind(written + "/", 0) == 0;
            };
            const auto after = Snapshot(tmp.path());
            for (const auto& [path, what] : atPrompt) {
                if (inJobFolder(path))
                    continue;
                const auto found = after.find(path);
                EXPECT_TRUE(found != after.end() && found->second == what) << label << ": " << path << " changed";
            }
            for (const auto& [path, what] : after)
                EXPECT_TRUE(atPrompt.count(path) || inJobFolder(path)) << label << ": " << path << " appeared";
        }
    }
}

// A Cancel, wherever it comes, ends the job as cancelled: nothing is written
// after it, the file being written goes, and a folder left empty goes too.
TEST(UnpackDestination, ACancelAnywhereAroundThePromptWritesNothingMore)
{
    const std::string large = testsupport::MakeData(3 << 20, 7, false);
    struct Row {
        const char* label;
        int prompts;  // the prompts asked before the Cancel may come
        std::function<bool(const JobProgress&)> cancelAt;
        bool atPrompt;  // the Cancel comes at the prompt, with the password given too
    };
    const auto any = [](const JobProgress&) { return true; };
    const auto counted = [](const JobProgress& p) { return p.totalBytes > 0; };
    const auto written = [](const JobProgress& p) { return p.doneBytes > 0; };
    const auto midFile = [](const JobProgress& p) { return p.doneBytes > (1 << 20); };
    const Row rows[] = {
        {"at the first progress", 0, any, false},
        {"once the listing has counted", 0, counted, false},
        {"at the first bytes", 0, written, false},
        {"in the middle of the first file", 0, midFile, false},
        {"at the prompt", 0, nullptr, true},
        {"at the first progress after the prompt", 1, any, false},
        {"in the middle of the first file after the prompt", 1, midFile, false},
    };
    for (const std::string format : {"zip", "rar"}) {
        for (const bool readAhead : {false, true}) {
            if (readAhead && format == "rar")
                continue;
            for (const Row& row : rows) {
                const std::string label = format + (readAhead ? " (read ahead): " : ": ") + row.label;
                TempDir tmp;
                MakeArchiveWithALockedEntry(tmp / ("locked." + format), format, large);
                std::optional<std::map<std::string, std::string>> atCancel;
                PromptingContext context([&](const JobContext&) {
                    if (row.atPrompt) {
                        context.RequestCancel();
                        atCancel = Snapshot(tmp.path());
                    }
                    return std::optional<std::string>("pw");
                });
                context.ObserveProgress([&](PromptingContext& c, const JobProgress& progress) {
                    if (row.cancelAt && !c.CancelRequested() && c.PasswordPrompts() == row.prompts &&
                        row.cancelAt(progress)) {
                        c.RequestCancel();
                        atCancel = Snapshot(tmp.path());
                    }
                });
                JobSettings settings = JobSettings::ForThisMachine();
                settings.zipReadAhead = readAhead;
                const JobOutcome outcome = format == "zip"
                    ? UnpackZip((tmp / "locked.zip").string(), context, settings)
                    : UnpackRar((tmp / "locked.rar").string(), context, settings);
                ASSERT_TRUE(atCancel) << label << ": never cancelled";
                EXPECT_EQ(outcome.kind, JobOutcome::Kind::Cancelled) << label;
                EXPECT_EQ(outcome.lines, std::vector<std::string>{}) << label;
                EXPECT_EQ(context.PasswordPrompts(), std::max(row.prompts, row.atPrompt ? 1 : 0)) << label;
                // Nothing new, nothing changed; only the file being written may go.
                const auto after = Snapshot(tmp.path());
                for (const auto& [path, what] : after) {
                    const auto found = atCancel->find(path);
                    EXPECT_TRUE(found != atCancel->end() && found->second == what)
                        << label << ": " << path << " written after the Cancel";
                }
                // What stays is whole.
                const std::map<std::string, std::string> whole = {{"a.txt", large}, {"d/b.txt", "archive b"}};
                for (const auto& item : testsupport::ListTree(tmp / "locked")) {
                    if (item.back() == '/')
                        continue;
                    ASSERT_TRUE(whole.count(item)) << label << ": " << item;
                    EXPECT_TRUE(testsupport::ReadFileBytes(tmp / "locked" / item) == whole.at(item))
                        << label << ": " << item << " is partial";
                }
                if (fs::exists(tmp / "locked")) {
                    EXPECT_FALSE(testsupport::ListTree(tmp / "locked").empty()) << label << ": an empty folder stays";
                }
                EXPECT_FALSE(fs::exists(tmp / "locked (2)")) << label;
            }
        }
    }
}

// A job that unpacked nothing leaves nothing, not even the folders it made on
// the way: those of a folder entry, or the parents of a file it never finished.
// Whatever else is found in its folder keeps the folder, and is never followed.
TEST(UnpackDestination, AJobThatUnpackedNothingLeavesNoEmptyFolders)
{
    const std::string large = testsupport::MakeData(3 << 20, 9, false);
    struct Row {
        const char* label;
        std::function<void(const fs::path& archive, const std::string& format)> make;
        std::function<void(const fs::path& tmp)> atPrompt;  // done before the prompt is declined
        bool cancelAtFirstBytes;
        JobOutcome::Kind kind;
        std::map<std::string, std::string> left;  // what stays beside the archive, as Snapshot shows it without inodes
    };
    // A folder entry, then a file in it: plain, or locked with "pw".
    const auto fileInAFolder = [](const std::string& data, bool locked) {
        return [=](const fs::path& archive, const std::string& format) {
            if (format == "rar") {
                testsupport::Rar5TestWriter writer;
                writer.AddFolder("content");
                if (locked)
                    writer.Add(EncryptedRarEntry("content/file.bin", data, "pw"));
                else
                    writer.AddFile("content/file.bin", data);
                writer.Write(archive);
                return;
            }
            const fs::path stage = archive.parent_path() / "stage";
            testsupport::WriteFileBytes(stage / "content/file.bin", data);
            ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(stage.string()) + " && zip -q -r " +
                          (locked ? "-P pw " : "") + testsupport::ShellQuote(archive.string()) + " content"),
                0);
            fs::remove_all(stage);
        };
    };
    const auto nothing = [](const fs::path&) {};
    const Row rows[] = {
        {"a declined prompt", fileInAFolder("secret", true), nothing, false, JobOutcome::Kind::Cancelled, {}},
        {"a Cancel at the first bytes", fileInAFolder(large, false), {}, true, JobOutcome::Kind::Cancelled, {}},
        {"a damaged file",
            [](const fs::path& archive, const std::string& format) {
                MakeArchive(archive, format, {{"sub/deeper/a.txt", "archive a", true}});
            },
            {}, false, JobOutcome::Kind::Failed, {}},
        {"a declined prompt, a link to empty folders elsewhere put in the folder", fileInAFolder("secret", true),
            [](const fs::path& tmp) {
                fs::create_directories(tmp / "elsewhere/empty");
                fs::create_directory_symlink("../../elsewhere", tmp / "set/content/link");
            },
            false, JobOutcome::Kind::Cancelled,
            {{"elsewhere", "folder"}, {"elsewhere/empty", "folder"}, {"set", "folder"}, {"set/content", "folder"},
                {"set/content/link", "link:../../elsewhere"}}},
        {"a declined prompt, a file put in the folder", fileInAFolder("secret", true),
            [](const fs::path& tmp) { testsupport::WriteFileBytes(tmp / "set/content/deep/note.txt", "the user's"); },
            false, JobOutcome::Kind::Cancelled,
            {{"set", "folder"}, {"set/content", "folder"}, {"set/content/deep", "folder"},
                {"set/content/deep/note.txt", "file:the user's"}}},
    };
    for (const std::string format : {"zip", "rar"}) {
        for (const Row& row : rows) {
            const std::string label = format + ": " + row.label;
            TempDir tmp;
            const fs::path archive = tmp / ("set." + format);
            row.make(archive, format);
            PromptingContext context([&](const JobContext&) {
                EXPECT_TRUE(row.atPrompt) << label << ": asked for a password";
                if (row.atPrompt)
                    row.atPrompt(tmp.path());
                return std::optional<std::string>();
            });
            if (row.cancelAtFirstBytes) {
                context.ObserveProgress([](PromptingContext& c, const JobProgress& progress) {
                    if (progress.doneBytes > 0)
                        c.RequestCancel();
                });
            }
            const JobSettings settings = JobSettings::ForThisMachine();
            const JobOutcome outcome = format == "zip" ? UnpackZip(archive.string(), context, settings)
                                                       : UnpackRar(archive.string(), context, settings);
            EXPECT_EQ(outcome.kind, row.kind) << label;
            auto left = Snapshot(tmp.path(), false);
            left.erase("set." + format);
            EXPECT_EQ(left, row.left) << label;
        }
    }
}

// Every kind of entry a tar or a 7z holds, hostile ones included: what stays
// inside the new folder is made there, the rest is refused or skipped with a
// line naming it, and nothing outside the new folder changes.
TEST(UnpackDestination, TarAnd7zEntriesOfEveryKindStayInside)
{
    const std::string unsafe = "Unsafe path in archive: ";
    const std::string skipped = "Hard link to a file not unpacked here, skipped: ";
    std::vector<Typed> repeated;
    for (int i = 0; i < 500; ++i)
        repeated.push_back(File("same.txt", "version " + std::to_string(i)));
    struct Row {
        const char* label;
        std::vector<Typed> entries;
        std::map<std::string, std::string> inside;  // as Snapshot shows it without inodes
        std::vector<std::string> lines;
        std::map<std::string, unsigned> modes = {};  // permission bits afterwards, before the umask
        std::vector<std::string> sameFile = {};  // names that must be one file
        bool needsRoot = false;  // for the 7z: staging devices needs root
    };
    const Row rows[] = {
        {"parent steps and absolute names",
            {File("../x.txt", "x"), File("/abs/y.txt", "y"), File("a/../../z.txt", "z")},
            {{"x.txt", "file:x"}, {"abs", "folder"}, {"abs/y.txt", "file:y"}, {"z.txt", "file:z"}}, {}},
        {"a link out of the folder, then a file written through it",
            {SymLink("up", ".."), File("up/pwned.txt", "pwned")}, {{"up", "folder"}, {"up/pwned.txt", "file:pwned"}},
            {unsafe + "up"}},
        {"an absolute link beside one that stays inside",
            {SymLink("abs", "/etc/passwd"), File("a.txt", "a"), SymLink("l", "a.txt")},
            {{"a.txt", "file:a"}, {"l", "link:a.txt"}}, {unsafe + "abs"}},
        {"a file through a link to a folder inside",
            {File("sub/keep.txt", "keep"), SymLink("ls", "sub"), File("ls/x.txt", "pwned")},
            {{"sub", "folder"}, {"sub/keep.txt", "file:keep"}, {"ls", "link:sub"}}, {unsafe + "ls/x.txt"}},
        {"hard links inside and out",
            {File("a.txt", "a"), HardLink("b.txt", "a.txt"), HardLink("c.txt", "/etc/passwd"),
                HardLink("d.txt", "../../x"), HardLink("e.txt", "missing.txt")},
            {{"a.txt", "file:a"}, {"b.txt", "file:a"}}, {skipped + "c.txt", skipped + "d.txt", skipped + "e.txt"}, {},
            {"a.txt", "b.txt"}},
        {"a hard link to a name a symbolic link took over",
            {File("a.txt", "a"), File("t.txt", "t"), SymLink("a.txt", "t.txt"), HardLink("h.txt", "a.txt")},
            {{"a.txt", "link:t.txt"}, {"t.txt", "file:t"}}, {skipped + "h.txt"}},
        // The name is replaced, the file it was linked to is not written through.
        {"a file repeated over a hard link",
            {File("a.txt", "first"), HardLink("b.txt", "a.txt"), File("b.txt", "second")},
            {{"a.txt", "file:first"}, {"b.txt", "file:second"}}, {}},
        {"a file repeated over a symbolic link", {File("t.txt", "target"), SymLink("l", "t.txt"), File("l", "file")},
            {{"t.txt", "file:target"}, {"l", "file:file"}}, {}},
        {"devices and FIFOs",
            {{Typed::CharDevice, "dev/null", "", 0600}, {Typed::BlockDevice, "loop0", "", 0600},
                {Typed::Fifo, "pipe", "", 0644}, File("after.txt", "after")},
            {{"after.txt", "file:after"}}, {"Device skipped: dev/null", "Device skipped: loop0", "FIFO skipped: pipe"},
            {}, {}, true},
        {"set-user-id, set-group-id and sticky bits",
            {File("run", "#!/bin/sh\n", 04755), File("group", "g", 02750), File("sticky", "s", 01644),
                {Typed::Folder, "shared", "", 03777}},
            {{"run", "file:#!/bin/sh\n"}, {"group", "file:g"}, {"sticky", "file:s"}, {"shared", "folder"}}, {},
            {{"run", 0755}, {"group", 0750}, {"sticky", 0644}, {"shared", 0777}}},
        {"a name repeated many times", repeated, {{"same.txt", "file:version 499"}}, {}},
    };
    const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    for (const std::string format : {"tar", "7z"}) {
        for (const Row& row : rows) {
            const std::string label = format + ": " + row.label;
            TempDir tmp;
            fs::create_directories(tmp / "box");
            const fs::path archive = tmp / "box" / ("evil." + format);
            if (format == "tar") {
                MakeTypedTar(archive, row.entries);
            } else if ((row.needsRoot && ::geteuid() != 0) || !MakeTyped7z(archive, row.entries)) {
                continue;
            }
            // What a link or a hard link climbing out would reach.
            testsupport::WriteFileBytes(tmp / "box/x", "victim");
            testsupport::WriteFileBytes(tmp / "x", "victim too");
            const auto before = Snapshot(tmp.path());

            const auto job = Unpack(archive, format);
            EXPECT_EQ(job.Errors(), row.lines) << label;
            EXPECT_EQ(Snapshot(tmp / "box/evil", false), row.inside) << label;
            ExpectLinksLeadInside(tmp / "box/evil", label);
            auto after = Snapshot(tmp.path());
            std::erase_if(after, [](const auto& item) { return item.first.rfind("box/evil/", 0) == 0; });
            after.erase("box/evil");
            EXPECT_EQ(after, before) << label;
            for (const auto& [name, mode] : row.modes) {
                struct stat st {};
                ASSERT_EQ(::lstat((tmp / "box/evil" / name).c_str(), &st), 0) << label << ": " << name;
                EXPECT_EQ(st.st_mode & 07777, mode & ~mask) << label << ": " << name;
            }
            if (!row.sameFile.empty()) {
                EXPECT_TRUE(fs::equivalent(tmp / "box/evil" / row.sameFile[0], tmp / "box/evil" / row.sameFile[1]))
                    << label;
            }
        }
    }
}
