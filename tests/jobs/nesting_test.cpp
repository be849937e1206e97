// SPDX-License-Identifier: GPL-3.0-or-later
// No double nesting: when every entry lies in one top folder named as the new
// folder, that folder's contents go straight into the new folder. ZIP and RAR
// decide from their listing before writing; 7z and tar by renames inside the
// new folder once everything is unpacked. Any other shape unpacks with the
// archive's own paths.
#include "Rar5TestWriter.h"
#include "TestSupport.h"
#include "TopFolder.h"
#include "zip_job_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>

using namespace jobtest;
using testsupport::TempDir;

namespace {

// The time and mode every folder entry carries: set-group-id and sticky
// bits too, which no folder the jobs make may get.
constexpr std::time_t kStamp = 981173106;
// 03750 is 02000 (set-group-id) and 01000 (sticky) on top of 0750, so a folder that takes its
// entry's permissions should show at most 0750.
constexpr unsigned kFolderMode = 03750;

// The order of the kinds matters: MakeTar uses the value as an index into its type names.
struct Item {
    enum Kind { File, Folder, Symlink, HardLink, FileCopy } kind;
    std::string name;
    std::string data;  // a file's bytes, or the target of a link or a copy
};

// The bytes spell the entry's full archive name, so Tree shows which entry a file came from even
// after a lift has changed its path. They are put together before name is moved away.
Item F(std::string name)
{
    std::string data = "data of " + name;
    return {Item::File, std::move(name), std::move(data)};
}
Item D(std::string name)
{
    return {Item::Folder, std::move(name), {}};
}
// The target is relative to the folder the link lies in, so lifting the link can change where it
// leads.
Item L(std::string name, std::string target)
{
    return {Item::Symlink, std::move(name), std::move(target)};
}
// Unlike a symlink's, this target is another entry's full name in the archive, top folder
// included; a lift has to translate it as it does the entry names.
Item H(std::string name, std::string target)
{
    return {Item::HardLink, std::move(name), std::move(target)};
}
Item C(std::string name, std::string target)
{
    return {Item::FileCopy, std::move(name), std::move(target)};
}

// Text as a Python expression, byte for byte.
std::string Py(const std::string& text, bool asBytes = false)
{
    // Escaping each byte keeps quotes, backslashes and non-ASCII names from upsetting the script:
    // a two-byte letter comes out as b'\xc3\xa9'.
    std::string literal = "b'";
    for (const char c : text) {
        char escape[8];
        // Without the cast to unsigned char, a byte such as 0xc3 could widen to a negative number
        // and print as more than two digits.
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
        literal += escape;
    }
    // Names are decoded from UTF-8 to a Python string, while file contents stay bytes.
    return literal + (asBytes ? "'" : "'.decode()");
}

// Gives back a reference, so a name that no item has yields a static empty string rather than a
// temporary.
const std::string& DataOf(const std::vector<Item>& items, const std::string& name)
{
    for (const Item& item : items) {
        if (item.name == name)
            return item.data;
    }
    static const std::string none;
    return none;
}

// Builds a Python script that defines add() and calls it once for each item, in the order given.
// The script uses zipfile and out without defining them, so PythonZip has to supply both.
void MakeZip(const fs::path& path, const std::vector<Item>& items)
{
    // A "UT" block gives the time in UTC, whatever the zone.
    std::string body = "import struct\nz = zipfile.ZipFile(out, 'w')\n"
                       "def add(name, data, mode):\n"
                       "    i = zipfile.ZipInfo(name, (2001, 2, 3, 4, 5, 6)); i.create_system = 3\n"
                       "    i.external_attr = mode << 16 | (0x10 if name.endswith('/') else 0)\n"
                       "    i.extra = struct.pack('<HHBl', 0x5455, 5, 1, " +
        std::to_string(kStamp) + ")\n    z.writestr(i, data)\n";
    for (const Item& item : items) {
        const bool folder = item.kind == Item::Folder;
        // The type bits go in with the permissions (040000 folder, 0120000 symlink, 0100000 file),
        // and add() shifts the whole into the upper half of external_attr. Without them a symlink
        // would be packed as a plain file holding its target's name.
        const unsigned mode = folder ? 040000 | kFolderMode : item.kind == Item::Symlink ? 0120777 : 0100644;
        // The slash added here makes the entry a folder, and add() looks for it when it sets the
        // 0x10 attribute.
        body += "add(" + Py(folder ? item.name + "/" : item.name) + ", " + Py(item.data, true) + ", " +
            std::to_string(mode) + ")\n";
    }
    PythonZip(path, body + "z.close()\n");
}

void MakeTar(const fs::path& path, const std::vector<Item>& items)
{
    // Indexed by Item::Kind. FileCopy has no name here, so Holds must keep rows with copies away
    // from tar.
    static const char* const kTypes[] = {"REGTYPE", "DIRTYPE", "SYMTYPE", "LNKTYPE"};
    std::string body = "import tarfile, io\nt = tarfile.open(out, 'w', format=tarfile.PAX_FORMAT)\n";
    for (const Item& item : items) {
        body += "i = tarfile.TarInfo(" + Py(item.name) + "); i.type = tarfile." + kTypes[item.kind] +
            "; i.mtime = " + std::to_string(kStamp) +
            "; i.mode = " + std::to_string(item.kind == Item::Folder ? kFolderMode : 0644) + "\n";
        // tarfile writes as many bytes as size says, so size is set before addfile; left at zero,
        // the file would be packed empty.
        if (item.kind == Item::File)
            body += "d = " + Py(item.data, true) + "; i.size = len(d); t.addfile(i, io.BytesIO(d))\n";
        else
            body += "i.linkname = " + Py(item.data) + "; t.addfile(i)\n";
    }
    PythonZip(path, body + "t.close()\n");
}

// Staged as e0, e1, ... and renamed as bsdtar packs them ("-P" keeps the names as given).
void Make7z(const fs::path& path, const std::vector<Item>& items)
{
    // The items are staged under neutral names because their real ones could not lie side by side
    // on a disk: a row may hold both a file and a folder called photos, or a name such as
    // photos/.. that is no file at all.
    TempDir stage;
    std::string renames;
    std::string names;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string staged = "e" + std::to_string(i);
        const fs::path at = stage / staged;
        if (items[i].kind == Item::Symlink) {
            // Links skip the mode and time calls below, which would follow them to a target that
            // need not exist in the stage.
            fs::create_symlink(items[i].data, at);
        } else {
            if (items[i].kind == Item::Folder)
                fs::create_directory(at);
            else
                testsupport::WriteFileBytes(at, items[i].data);
            ::chmod(at.c_str(), items[i].kind == Item::Folder ? kFolderMode : 0644);
            // Access and modification time, in the order utimensat expects.
            const struct timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
            ::utimensat(AT_FDCWD, at.c_str(), times, 0);
        }
        // A rule for the first item reads ",^e0$,photos,". Commas part its fields because the
        // names contain slashes, so an item's name must not have a comma. The ^ and $ keep the
        // rule for e1 from also catching e10.
        renames += " -s " + testsupport::ShellQuote(",^" + staged + "$," + items[i].name + ",");
        names += " " + staged;
    }
    std::string output;
    // A failed ASSERT returns from this helper alone; the caller goes on with no archive, and its
    // own checks then fail too.
    ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(stage.path().string()) +
                      " && bsdtar --format 7zip -P -cf " + testsupport::ShellQuote(path.string()) + renames + names,
                  &output),
        0)
        << output;
}

// Returns what the job is given: the archive, or a set's first volume.
fs::path MakeRar(const fs::path& path, const std::string& variant, const std::vector<Item>& items)
{
    // Takes the items in their given order, which the shapes depend on: some rows put the folder's
    // entry after its contents.
    testsupport::Rar5TestWriter writer;
    for (const Item& item : items) {
        // Looked up for each item but used just for hard links and file copies, whose data is the
        // name of another entry.
        const auto size = DataOf(items, item.data).size();
        switch (item.kind) {
        case Item::File:
            writer.AddFile(item.name, item.data);
            break;
        case Item::Folder: {
            // Filled in by hand because the folder needs its own mode and time, which the tests
            // later look for on the new folder.
            testsupport::Rar5TestWriter::Entry e;
            e.name = item.name;
            e.folder = true;
            e.attributes = 040000 | kFolderMode;
            e.mtime = static_cast<std::uint32_t>(kStamp);
            writer.Add(e);
            break;
        }
        case Item::Symlink:
            writer.AddSymlink(item.name, item.data);
            break;
        case Item::HardLink:
            writer.AddHardLink(item.name, item.data, size);
            break;
        case Item::FileCopy:
            writer.AddFileCopy(item.name, item.data, size);
            break;
        }
    }
    if (variant == "rar volumes") {
        // Files run on across three volumes or more.
        std::size_t bytes = 0;
        for (const Item& item : items)
            bytes += item.kind == Item::File ? item.data.size() : 0;
        // A single file photos/a.txt holds 20 bytes, which gives a volume size of 20 / 3 = 6. An
        // archive of nothing but a folder has no file bytes, and max lifts the size from 0 to 1.
        // The first volume is the one the job is given.
        return writer.WriteVolumes(path, std::max<std::size_t>(bytes / 3, 1)).front();
    }
    // Plain "rar" and "rar solid" differ in this flag alone.
    writer.Solid(variant == "rar solid").Write(path);
    return path;
}

// These strings do more than label the runs: MakeRar compares them to choose its variant, and a
// leading "rar" is what Holds and UnpackAs go by. A new RAR variant has to keep that prefix.
const std::vector<std::string> kFormats = {"zip", "rar", "rar solid", "rar volumes", "tar", "7z"};

// Tells whether a format can store such an item at all; a row with one that it can't is skipped
// for that format.
bool Holds(const std::string& format, Item::Kind kind)
{
    // rfind with position 0 is a prefix test, so the three RAR variants pass together.
    if (kind == Item::FileCopy)
        return format.rfind("rar", 0) == 0;
    if (kind == Item::HardLink)
        return format.rfind("rar", 0) == 0 || format == "tar";
    return true;
}

// Makes the archive stem.EXT in box; returns what the job is given.
fs::path MakeArchiveAs(const fs::path& box, const std::string& stem, const std::string& format,
    const std::vector<Item>& items)
{
    if (format == "zip")
        MakeZip(box / (stem + ".zip"), items);
    else if (format == "tar")
        MakeTar(box / (stem + ".tar"), items);
    else if (format == "7z")
        Make7z(box / (stem + ".7z"), items);
    else
        return MakeRar(box / (stem + ".rar"), format, items);
    // The RAR variants have returned by now, so what is neither zip nor tar here is 7z.
    return box / (stem + (format == "zip" ? ".zip" : format == "tar" ? ".tar" : ".7z"));
}

// The three RAR variants go through the same job: solid and volumes are matters of the archive,
// not of how it is called.
JobOutcome UnpackAs(const fs::path& archive, const std::string& format, JobContext& context)
{
    if (format == "zip")
        return UnpackZip(archive.string(), context, JobSettings::ForThisMachine());
    if (format.rfind("rar", 0) == 0)
        return UnpackRar(archive.string(), context, JobSettings::ForThisMachine());
    return UnpackArchive(archive.string(), format == "7z" ? ArchiveKind::SevenZip : ArchiveKind::Tar, context);
}

// Everything below root, links not followed: "folder", "file:DATA" or "link:TARGET".
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> items;
    // A root that does not exist gives an empty map, just as an empty folder does, so a caller
    // that must tell them apart has to check for the folder itself.
    if (!fs::exists(fs::symlink_status(root)))
        return items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(root).string();
        // Asked before is_directory, which follows links: a link to a folder would otherwise be
        // listed as a folder.
        if (it->is_symlink())
            items[rel] = "link:" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            items[rel] = "folder";
        else
            items[rel] = "file:" + testsupport::ReadFileBytes(it->path());
    }
    return items;
}

// "file:" and the data F gives the name.
std::string FileOf(const std::string& name)
{
    return "file:data of " + name;
}

// The mask can be read only by setting it, so it is set to 0 and put straight back. It belongs to
// the whole process: a file made by another thread in between would get too open a mode, so call
// this while no job runs.
mode_t Umask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// How the new folder's own time and mode come out.
enum class Own {
    FromEntry,  // the lifted folder's entry gave them
    Untouched,  // the folder keeps what it was made with
};

}  // namespace

// The rule itself, name by name, as every job reads it.
TEST(TopFolder, DecidesFromTheNamesAsTheJobsPlaceThem)
{
    struct Row {
        const char* label;
        std::string folderName;
        std::vector<std::pair<std::string, bool>> entries;  // sanitised name, is a folder
        std::optional<std::string> lifted;  // the top folder's name as spelled; none: no lift
    };
    // The bool decides what is a folder, not a trailing slash: "photos/" with false is a file and
    // rules the lift out. In the same way "./" is harmless as a folder entry but not as a file.
    const Row rows[] = {
        {"files and its entry", "photos", {{"photos/", true}, {"photos/a.jpg", false}}, "photos"},
        {"backslashes, dots and doubled separators", "photos",
            {{".\\photos\\a.jpg", false}, {"photos//b.jpg", false}, {"./photos/./", true}}, "photos"},
        {"ASCII case aside, spelled as the archive does", "photos", {{"PhOtOs/a.jpg", false}}, "PhOtOs"},
        {"a case difference beyond ASCII", "\xc3\xa9mile", {{"\xc3\x89mile/a.jpg", false}}, std::nullopt},
        {"two spellings of the folder", "photos", {{"photos/a.jpg", false}, {"Photos/b.jpg", false}}, std::nullopt},
        {"a file of that name", "photos", {{"photos", false}}, std::nullopt},
        {"a file of that name beside the folder", "photos", {{"photos/a.jpg", false}, {"photos/", false}},
            std::nullopt},
        {"an entry beside it", "photos", {{"photos/a.jpg", false}, {"b.jpg", false}}, std::nullopt},
        {"another name", "photos", {{"pictures/a.jpg", false}}, std::nullopt},
        {"a name that is refused", "photos", {{"photos/a.jpg", false}, {"photos/..", false}}, std::nullopt},
        {"a file named as the destination itself", "photos", {{"photos/a.jpg", false}, {"./", false}}, std::nullopt},
        {"a folder entry naming the destination itself", "photos", {{"./", true}, {"photos/a.jpg", false}}, "photos"},
        {"no entries", "photos", {}, std::nullopt},
        {"no name to match", "", {{"a/b.jpg", false}}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A fresh object for each row, as names add up in it. Lifts is asked after the last name,
        // since one entry beside the folder is enough to undo what the earlier ones allowed.
        entrynames::TopFolder top(row.folderName);
        for (const auto& [name, isFolder] : row.entries)
            top.Add(name, isFolder);
        EXPECT_EQ(top.Lifts(), row.lifted.has_value());
        if (row.lifted) {
            // The archive's own spelling, not the new folder's: for the folder photos and the
            // entry PhOtOs/a.jpg the name is PhOtOs.
            EXPECT_EQ(top.Name(), *row.lifted);
        }
    }
    entrynames::TopFolder top("photos");
    // Below needs an entry added first, for it is from the entries that the top folder's spelling
    // is learnt.
    top.Add("photos/a/b.jpg", false);
    EXPECT_EQ(top.Below("photos/a/b.jpg"), "a/b.jpg");
    // Dots and doubled separators go from the front, but what remains is passed on as written, its
    // backslash included.
    EXPECT_EQ(top.Below("./photos//./a\\b.jpg"), "a\\b.jpg");
    // An empty string means the top folder itself; nullopt, further down, means a name that does
    // not lie in it.
    EXPECT_EQ(top.Below("photos/"), "");
    EXPECT_EQ(top.Below("photos"), "");
    // Case counts here, though it did not when the folder was matched: the spelling seen in the
    // entries is photos.
    EXPECT_EQ(top.Below("Photos/a.jpg"), std::nullopt);
    // Whole path parts are compared, so a longer name that merely begins with photos lies outside.
    EXPECT_EQ(top.Below("photosx/a.jpg"), std::nullopt);
}

// Each shape, for every format and the RAR variants: which folder is made,
// what it holds, its lines, and its own time and mode.
TEST(NoDoubleNesting, EachShapeForEveryFormat)
{
    const std::string emile = "\xc3\xa9mile";
    const std::string capitalEmile = "\xc3\x89mile";
    struct Row {
        const char* label;
        std::string stem;  // the archive's name without its extension
        std::vector<Item> items;
        std::map<std::string, std::string> inside;  // the new folder afterwards, as Tree shows it
        // The defaults from here on let a row stop after its expected contents; such a row has no
        // refusals, makes a folder called photos and leaves its time and mode alone.
        Own own = Own::Untouched;
        std::vector<std::string> refused = {};  // entries refused with the job's line
        std::string folder = "photos";  // the new folder's name
        // Runs once the archive is made and before the job starts, for what has to be in the box
        // already.
        std::function<void(const fs::path& box)> prepare = {};
        bool fails = false;  // the job ends with a line of its own (whose words differ by format)
        std::vector<std::string> sameFile = {};  // names that must be one file
    };
    // The lift goes by the archive's stem, not by the folder that is finally made: with photos
    // taken, the new folder is "photos (2)", yet a top folder photos is still lifted into it.
    // FromEntry stands just where the lifted folder has an entry of its own to give the time and
    // mode.
    const Row rows[] = {
        {"the top folder's contents come straight in", "photos",
            {D("photos"), F("photos/a.txt"), D("photos/sub"), F("photos/sub/b.txt")},
            {{"a.txt", FileOf("photos/a.txt")}, {"sub", "folder"}, {"sub/b.txt", FileOf("photos/sub/b.txt")}},
            Own::FromEntry},
        {"a top folder without an entry of its own", "photos", {F("photos/a.txt"), F("photos/sub/b.txt")},
            {{"a.txt", FileOf("photos/a.txt")}, {"sub", "folder"}, {"sub/b.txt", FileOf("photos/sub/b.txt")}}},
        {"ASCII case aside", "photos", {D("Photos"), F("Photos/a.txt")}, {{"a.txt", FileOf("Photos/a.txt")}},
            Own::FromEntry},
        {"its entry after its contents, in names the path rules tidy", "photos",
            {F("./photos/a.txt"), F("/photos/b.txt"), F("photos//c.txt"), D("photos"), D("photos/sub")},
            {{"a.txt", FileOf("./photos/a.txt")}, {"b.txt", FileOf("/photos/b.txt")},
                {"c.txt", FileOf("photos//c.txt")}, {"sub", "folder"}},
            Own::FromEntry},
        // Its contents meet the folder on their way up: nothing may be lost.
        {"a folder in it of its own name", "photos",
            {D("photos"), D("photos/photos"), F("photos/photos/a.txt"), F("photos/b.txt")},
            {{"photos", "folder"}, {"photos/a.txt", FileOf("photos/photos/a.txt")}, {"b.txt", FileOf("photos/b.txt")}},
            Own::FromEntry},
        {"nothing but the folder itself", "photos", {D("photos")}, {}, Own::FromEntry},
        {"links that still lead inside", "photos",
            {F("photos/a.txt"), L("photos/l", "a.txt"), D("photos/sub"), L("photos/sub/up", "../a.txt")},
            {{"a.txt", FileOf("photos/a.txt")}, {"l", "link:a.txt"}, {"sub", "folder"}, {"sub/up", "link:../a.txt"}}},
        // Inside the new folder as the archive has it, out of it once lifted.
        {"a link the lift would let out", "photos", {F("photos/a.txt"), L("photos/out", "../a.txt")},
            {{"a.txt", FileOf("photos/a.txt")}}, Own::Untouched, {"photos/out"}},
        {"hard links naming the top folder", "photos",
            {F("photos/a.txt"), D("photos/sub"), H("photos/sub/h.txt", "photos/a.txt")},
            {{"a.txt", FileOf("photos/a.txt")}, {"sub", "folder"}, {"sub/h.txt", FileOf("photos/a.txt")}},
            Own::Untouched, {}, "photos", {}, false, {"a.txt", "sub/h.txt"}},
        {"file copies naming the top folder", "photos",
            {F("photos/a.txt"), C("photos/c.txt", "photos/a.txt"), C("photos/sub/d.txt", "photos/c.txt")},
            {{"a.txt", FileOf("photos/a.txt")}, {"c.txt", FileOf("photos/a.txt")}, {"sub", "folder"},
                {"sub/d.txt", FileOf("photos/a.txt")}}},
        {"the name taken", "photos", {D("photos"), F("photos/a.txt"), L("photos/l", "a.txt")},
            {{"a.txt", FileOf("photos/a.txt")}, {"l", "link:a.txt"}}, Own::FromEntry, {}, "photos (2)",
            [](const fs::path& box) { testsupport::WriteFileBytes(box / "photos/mine.txt", "the user's"); }},
        {"the same name beyond ASCII", emile, {F(emile + "/a.txt")}, {{"a.txt", FileOf(emile + "/a.txt")}},
            Own::Untouched, {}, emile},
        // Unpacked exactly as the archive says.
        {"a case difference beyond ASCII", emile, {D(capitalEmile), F(capitalEmile + "/a.txt")},
            {{capitalEmile, "folder"}, {capitalEmile + "/a.txt", FileOf(capitalEmile + "/a.txt")}}, Own::Untouched, {},
            emile},
        {"a file of that name", "photos", {F("photos")}, {{"photos", FileOf("photos")}}},
        {"a link of that name", "photos", {L("photos", "a.txt")}, {{"photos", "link:a.txt"}}},
        {"a file of that name beside the folder", "photos", {F("photos/a.txt"), F("photos")},
            {{"photos", "folder"}, {"photos/a.txt", FileOf("photos/a.txt")}}, Own::Untouched, {}, "photos", {}, true},
        {"an entry beside the folder", "photos", {D("photos"), F("photos/a.txt"), F("notes.txt")},
            {{"photos", "folder"}, {"photos/a.txt", FileOf("photos/a.txt")}, {"notes.txt", FileOf("notes.txt")}}},
        {"two spellings of the folder", "photos", {F("photos/a.txt"), F("Photos/b.txt")},
            {{"photos", "folder"}, {"photos/a.txt", FileOf("photos/a.txt")}, {"Photos", "folder"},
                {"Photos/b.txt", FileOf("Photos/b.txt")}}},
        {"a top folder of another name", "photos", {D("pictures"), F("pictures/a.txt")},
            {{"pictures", "folder"}, {"pictures/a.txt", FileOf("pictures/a.txt")}}},
        {"a name that is refused", "photos", {F("photos/a.txt"), F("photos/..")},
            {{"photos", "folder"}, {"photos/a.txt", FileOf("photos/a.txt")}}, Own::Untouched, {"photos/.."}},
    };
    // Read once, before the first job starts, because reading it changes the mask for a moment.
    const mode_t mask = Umask();
    for (const std::string& format : kFormats) {
        for (const Row& row : rows) {
            // File copies leave the three RAR variants, hard links those and tar; the other rows
            // run for all six formats.
            const bool held = std::all_of(row.items.begin(), row.items.end(),
                [&](const Item& item) { return Holds(format, item.kind); });
            if (!held)
                continue;
            const std::string label = format + ": " + row.label;
            SCOPED_TRACE(label);
            TempDir tmp;
            // A folder for this row alone, so that a stray file anywhere in it shows up in the
            // comparison with before.
            const fs::path box = tmp / "box";
            fs::create_directories(box);
            const fs::path archive = MakeArchiveAs(box, row.stem, format, row.items);
            if (row.prepare)
                row.prepare(box);
            // Taken after the archive and prepare, so that a set's volumes and the user's own
            // files count as already there.
            auto before = Tree(box);

            const FinishedJob job = Finish([&](JobContext& context) { return UnpackAs(archive, format, context); });
            std::vector<std::string> lines;
            for (const std::string& name : row.refused) {
                // A refusal is worded differently by the RAR job, but in both wordings the name is
                // the archive's own, with the top folder still in front.
                lines.push_back(format.rfind("rar", 0) == 0
                        ? "Unable to create \"" + name + "\" on the hard disk drive."
                        : "Unsafe path in archive: " + name);
            }
            // One error and no more; its text is left open because it depends on the format.
            if (row.fails)
                EXPECT_EQ(job.Errors().size(), 1u);
            else
                EXPECT_EQ(job.Errors(), lines);
            const fs::path made = box / row.folder;
            // Compares the whole content at once, so a missing item, an extra one and a folder
            // left nested all fail here.
            EXPECT_EQ(Tree(made), row.inside);
            // Nothing new or changed beside it.
            auto after = Tree(box);
            // The slash in the prefix matters: when the new folder is "photos (2)", the user's
            // photos/mine.txt stays in the list and must be unchanged. The folder's own entry has
            // no slash and is erased separately below.
            std::erase_if(after, [&](const auto& item) { return item.first.rfind(row.folder + "/", 0) == 0; });
            after.erase(row.folder);
            EXPECT_EQ(after, before);
            for (std::size_t i = 1; i < row.sameFile.size(); ++i) {
                // Equal bytes would not tell a hard link from a second copy, so the two paths must
                // lead to one and the same file.
                EXPECT_TRUE(fs::equivalent(made / row.sameFile[0], made / row.sameFile[i])) << row.sameFile[i];
            }

            struct stat st {};
            // Tree could not tell a missing folder from an empty one, so this is what proves it
            // was made. A failure ends the whole test, not just this row.
            ASSERT_EQ(::lstat(made.c_str(), &st), 0);
            if (row.own == Own::FromEntry) {
                EXPECT_EQ(st.st_mtim.tv_sec, kStamp);
                // The ZIP job gives no folder the mode it was packed with.
                const mode_t mode = format == "zip" ? 0777 : kFolderMode & 0777;
                // With a umask of 022, a ZIP gives 0777 & ~022 = 0755 and the others 0750 & ~022 =
                // 0750. Comparing under 07777 also catches a set-group-id or sticky bit taken over
                // from the entry.
                EXPECT_EQ(st.st_mode & 07777, mode & ~mask);
            } else {
                // A folder without an entry to follow carries the time it was made, which cannot
                // be the stamp from 2001, and the plain mode the umask leaves.
                EXPECT_NE(st.st_mtim.tv_sec, kStamp);
                EXPECT_EQ(st.st_mode & 07777, 0777 & ~mask);
            }
        }
    }
}

// Cut short, a lifted archive follows the rules any job does: no partial file
// stays, and a folder that got nothing goes.
TEST(NoDoubleNesting, ACancelledJobLeavesNothingBehind)
{
    // The big file is 3 << 20 = 3145728 bytes, and z.txt after it means there is still work left
    // when the cancel comes early in the data.
    const std::vector<Item> items = {D("photos"),
        {Item::File, "photos/big.bin", testsupport::MakeData(3 << 20, 11, false)}, F("photos/z.txt")};
    for (const std::string& format : kFormats) {
        SCOPED_TRACE(format);
        TempDir tmp;
        const fs::path archive = MakeArchiveAs(tmp.path(), "photos", format, items);
        // Names at the top level are enough: whatever the job left in its new folder would show by
        // the folder being there.
        std::set<std::string> before;
        for (const auto& item : fs::directory_iterator(tmp.path()))
            before.insert(item.path().filename().string());
        const FinishedJob job =
            Finish([&](JobContext& context) { return UnpackAs(archive, format, context); }, {}, CancelAtFirstBytes());
        EXPECT_TRUE(job.Cancelled());
        // A cancel is the user's own wish, so it must not be reported as an error.
        EXPECT_EQ(job.Errors(), std::vector<std::string>{});
        std::set<std::string> after;
        for (const auto& item : fs::directory_iterator(tmp.path()))
            after.insert(item.path().filename().string());
        EXPECT_EQ(after, before);
    }
}

// A lifted top folder that would shut its owner out does not shut the user out
// of the new folder: the owner's bits stay whatever the entry says.
TEST(NoDoubleNesting, TheNewFolderStaysOpenToItsOwner)
{
    // 0500 lacks write, 0000 has nothing and 0300 lacks read, so each takes something different
    // from the owner.
    for (const unsigned entryMode : {0500u, 0000u, 0300u}) {
        SCOPED_TRACE(entryMode);
        TempDir tmp;
        // The folder's entry comes ahead of the file, so taking its mode literally at once could
        // block writing a.txt. The mode is put in as a decimal number: 0500 becomes 320, the same
        // bits to Python.
        const std::string script = "import tarfile, io\n"
                                   "with tarfile.open('photos.tar', 'w') as t:\n"
                                   "    d = tarfile.TarInfo('photos'); d.type = tarfile.DIRTYPE; d.mode = " +
            std::to_string(entryMode) +
            "\n"
            "    t.addfile(d)\n"
            "    f = tarfile.TarInfo('photos/a.txt'); f.size = 1; t.addfile(f, io.BytesIO(b'a'))\n";
        testsupport::WriteFileBytes(tmp / "make.py", script);
        ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(tmp.path().string()) + " && python3 make.py"), 0);
        UnattendedContext context;
        const JobOutcome outcome = UnpackAs(tmp / "photos.tar", "tar", context);
        EXPECT_EQ(outcome.kind, JobOutcome::Kind::Succeeded);
        struct stat st {};
        ASSERT_EQ(::stat((tmp / "photos").c_str(), &st), 0);
        // Just the owner's three bits are checked: 0500 must come out with 0700 set, whatever the
        // group and others get.
        EXPECT_EQ(st.st_mode & 0700, 0700u);
        // Reaching the file takes the owner's search right on the folder, so this tries in
        // practice what the mode bits promise.
        EXPECT_EQ(testsupport::ReadFileBytes(tmp / "photos" / "a.txt"), "a");
        ::chmod((tmp / "photos").c_str(), 0700);
    }
}
