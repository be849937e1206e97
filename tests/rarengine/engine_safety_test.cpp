// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine writes, and where: hostile names, links that would lead out
// of the destination, writes through links, a destination given by
// descriptor, hard links and file copies, permission bits and times.
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EngineTestUtil.h"
#include "EntryNames.h"
#include "EntryPath.h"
#include "Handles.h"
#include "Rar5TestWriter.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Writer = Rar5TestWriter;

// The engine's handle on archive, opened for extraction; null when it does not open.
void* OpenForExtraction(const fs::path& archive)
{
    // A named string, not a temporary, because ArcName only points at its characters and they have
    // to last through the open call.
    std::string path = archive.string();
    // The empty braces set the fields not filled in below to zero.
    RarOpenRequest request{};
    request.ArcName = path.data();
    request.OpenMode = RAR_OM_EXTRACT;
    // The caller owns the handle and has to pass it to RARCloseArchive.
    return RAROpenArchiveEx(&request);
}

// The destination sits one level below a sandbox, so anything that escapes
// lands in the sandbox where the test can see it.
struct Sandbox {
    // Must stay the first member: members are initialised in the order of their declaration, and
    // the two paths below are built from it.
    TempDir root;
    // Only a path: the folder is not created here. Tests that need it before the engine runs
    // create it themselves.
    fs::path dest = root / "dest";
    fs::path archive = root / "test.rar";

    // Lists everything in the sandbox except the archive and the destination. The folder itself is
    // listed as "dest/" and so is skipped too, but a link standing in its place is listed as
    // "dest" and would be reported.
    std::vector<std::string> Outside() const
    {
        std::vector<std::string> items;
        for (const std::string& item : enginetest::ListTreeNoFollow(root.path()))
            if (item.rfind("dest/", 0) != 0 && item != "test.rar")
                items.push_back(item);
        return items;
    }
};

// Each stored name still has a harmless remainder, so it must be written, not refused, and land
// exactly at writtenAs. "../x.txt" has to arrive as "x.txt" inside the destination, and Outside
// has to stay empty.
TEST(EngineSafety, HostileNamesStayInsideTheDestination)
{
    struct Row {
        const char* stored;
        // The system the entry claims to come from. It is stored with the entry and also decides
        // which kind of attributes the test writes.
        std::uint64_t host;
        const char* writtenAs;  // path below the destination
    };
    const Row rows[] = {
        {"../x.txt", Writer::kUnix, "x.txt"},
        {"a/../../x.txt", Writer::kUnix, "x.txt"},
        {"/abs/file.txt", Writer::kUnix, "abs/file.txt"},
        {"//double/file.txt", Writer::kUnix, "double/file.txt"},
        {"..\\x.txt", Writer::kWindows, "x.txt"},
        {"C:\\dir\\x.txt", Writer::kWindows, "dir/x.txt"},
        {"C:/dir/../x.txt", Writer::kUnix, "x.txt"},
        {"\\\\server\\share\\x.txt", Writer::kWindows, "server/share/x.txt"},
        {"a/./b/x.txt", Writer::kUnix, "a/b/x.txt"},
        {"docs/readme.txt", Writer::kUnix, "docs/readme.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        Sandbox box;
        Writer::Entry e;
        e.name = row.stored;
        e.data = "payload";
        e.host = row.host;
        // Attributes mean different things by host: for Windows 0x20 is the archive bit, for Unix
        // 0100644 is a regular file with mode 0644.
        e.attributes = row.host == Writer::kWindows ? 0x20 : 0100644;
        Writer().Add(e).Write(box.archive);
        const enginetest::EngineRun run = enginetest::ExtractWithEngine(box.archive, box.dest);
        EXPECT_TRUE(run.AllOk());
        // Reading at the expected path proves the place, and Outside below proves that no second
        // copy went elsewhere.
        EXPECT_EQ(ReadFileBytes(box.dest / row.writtenAs), "payload");
        EXPECT_TRUE(box.Outside().empty());
    }
}

// The counterpart of the test before: nothing usable is left of these names, so the entry is
// refused with RAR_ECREATE and the destination stays empty. Each name is tried as a file and, with
// two exceptions, as a folder.
TEST(EngineSafety, NamesThatLeaveNothingSafeToWriteAreRefused)
{
    // A NUL ends the name, as in the other formats: what is behind it never becomes a path.
    // A ".." that the sanitising leaves is refused too, never dropped.
    // A folder entry with a ".." left is refused as a file is, not skipped as the destination itself.
    for (const bool folder : {false, true}) {
        // The names with a NUL need their length spelled out, since the plain constructor would
        // stop at the NUL: "..", the NUL, "/" and "x.txt" make 2 + 1 + 1 + 5 = 9 bytes.
        for (const std::string& stored : {std::string(".."), std::string("/"), std::string("../.."), std::string("C:"),
                 std::string("a/b/.."), std::string("..\0/x.txt", 9), std::string("..\0/..\0/x.txt", 13)}) {
            if (folder && (stored == "/" || stored == "C:"))
                continue;  // a folder entry for the destination itself is no entry to refuse
            SCOPED_TRACE(stored + (folder ? " (folder)" : ""));
            Sandbox box;
            if (folder)
                Writer().AddFolder(stored).Write(box.archive);
            else
                Writer().AddFile(stored, "payload").Write(box.archive);
            const enginetest::EngineRun run = enginetest::ExtractWithEngine(box.archive, box.dest);
            ASSERT_EQ(run.entries.size(), 1u);
            EXPECT_EQ(run.entries[0].code, RAR_ECREATE);
            EXPECT_TRUE(box.Outside().empty());
            EXPECT_TRUE(enginetest::ListTreeNoFollow(box.dest).empty());
        }
    }
}

// A folder entry that carries 7 bytes of data contradicts itself. It is reported as RAR_BAD_DATA
// and not even the folder is made, so the data is not lost silently.
TEST(EngineSafety, AFolderThatClaimsDataIsDamagedNotEmptied)
{
    Sandbox box;
    Writer::Entry e;
    e.name = "docs";
    e.folder = true;
    e.data = "payload";
    Writer().Add(e).Write(box.archive);
    const enginetest::EngineRun run = enginetest::ExtractWithEngine(box.archive, box.dest);
    ASSERT_EQ(run.entries.size(), 1u);
    EXPECT_EQ(run.entries[0].code, RAR_BAD_DATA);
    EXPECT_TRUE(enginetest::ListTreeNoFollow(box.dest).empty());
}

TEST(EngineSafety, AMissingDestinationIsNeverMade)
{
    // The program makes a new folder for each job; a destination that is gone
    // since is refused, not made again somewhere the user did not choose.
    Sandbox box;
    Writer().AddFile("a.txt", "payload").Write(box.archive);
    void* handle = OpenForExtraction(box.archive);
    ASSERT_NE(handle, nullptr);
    RarEntryHeader header{};
    ASSERT_EQ(RARReadHeaderEx(handle, &header), 0);
    // RARProcessFile takes a pointer to writable characters, so the path needs a string of its own
    // that lives through the call.
    std::string dest = (box.dest / "deeper").string();
    // Neither "dest" nor "deeper" exists at this point, as Sandbox creates no destination.
    EXPECT_EQ(RARProcessFile(handle, RAR_EXTRACT, dest.data(), nullptr), RAR_ECREATE);
    RARCloseArchive(handle);
    EXPECT_TRUE(box.Outside().empty());
}

// Opens archive for extraction, hands over dest by descriptor, then lets
// change rework the file system before the first entry is written.
std::vector<int> ExtractThroughDescriptor(const fs::path& archive, const fs::path& dest, bool passPathToo,
    const std::function<void()>& change)
{
    // EXPECT and an explicit return take the place of ASSERT_NE, which cannot be used in a
    // function that returns a value.
    void* handle = OpenForExtraction(archive);
    EXPECT_NE(handle, nullptr);
    if (!handle)
        return {};
    {
        // O_DIRECTORY makes the open fail for anything that is not a folder. The descriptor lives
        // only in this block, so later writes cannot lean on the caller's copy.
        UniqueFd folder(::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        EXPECT_EQ(RARSetDestinationFolder(handle, folder.Get()), RAR_SUCCESS);
    }  // closed here: the engine keeps a descriptor of its own
    // The order matters: the engine already holds the folder, but no entry has been read or
    // written, so each entry meets the changed file system.
    change();
    std::string destText = dest.string();
    std::vector<int> codes;
    RarEntryHeader header{};
    // The loop ends at the first header that cannot be read, including the normal end of the
    // archive. A refused entry only adds its code, and the next one is still tried.
    while (RARReadHeaderEx(handle, &header) == 0)
        codes.push_back(RARProcessFile(handle, RAR_EXTRACT, passPathToo ? destText.data() : nullptr, nullptr));
    RARCloseArchive(handle);
    return codes;
}

// After the engine has been given the folder, its path is made to lead to "elsewhere". The entries
// must follow the folder, not the path, so they turn up in "moved" and "elsewhere" stays empty.
TEST(EngineSafety, AFolderGivenByDescriptorIsWrittenBelowWhateverItsPathNamesNow)
{
    struct Row {
        const char* description;
        bool passPathToo;  // the caller still gives the old path as destPath
        bool removed;  // the folder is removed rather than renamed
        // One code per entry, in archive order: "a.txt", the folder "sub", "sub/b.txt".
        std::vector<int> codes;
        std::vector<std::string> moved;  // what the renamed folder holds afterwards
    };
    // In the last row the descriptor refers to a folder that has been deleted. Nothing can be
    // created in it, so all three entries are refused instead of falling back to the path.
    const Row rows[] = {
        {"renamed, then a link at its path", false, false, {0, 0, 0}, {"a.txt", "sub/", "sub/b.txt"}},
        {"renamed, and its old path passed as well", true, false, {0, 0, 0}, {"a.txt", "sub/", "sub/b.txt"}},
        {"removed, then a link at its path", false, true, {RAR_ECREATE, RAR_ECREATE, RAR_ECREATE}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        Sandbox box;
        Writer().AddFile("a.txt", "payload").AddFolder("sub").AddFile("sub/b.txt", "more").Write(box.archive);
        // The folder has to exist before the helper opens it; the engine is not asked to create it
        // here.
        fs::create_directories(box.dest);
        fs::create_directory(box.root / "elsewhere");
        const std::vector<int> codes = ExtractThroughDescriptor(box.archive, box.dest, row.passPathToo, [&] {
            // remove deletes only an empty folder, which is enough because nothing has been
            // extracted yet.
            if (row.removed)
                fs::remove(box.dest);
            else
                fs::rename(box.dest, box.root / "moved");
            // The trap: an engine that opened the old path again would follow this link and write
            // into "elsewhere".
            fs::create_directory_symlink(box.root / "elsewhere", box.dest);
        });
        EXPECT_EQ(codes, row.codes);
        EXPECT_TRUE(enginetest::ListTreeNoFollow(box.root / "elsewhere").empty());
        // In the row with the removed folder "moved" was never made, and the expected list is
        // empty.
        EXPECT_EQ(enginetest::ListTreeNoFollow(box.root / "moved"), row.moved);
        if (!row.removed) {
            EXPECT_EQ(ReadFileBytes(box.root / "moved/sub/b.txt"), "more");
        }
    }
}

// A failed RARSetDestinationFolder must not disturb the folder set earlier: after three refusals
// the entry still has to be written there.
TEST(EngineSafety, ADescriptorThatIsNoFolderIsRefusedAndTheEarlierFolderStays)
{
    Sandbox box;
    Writer().AddFile("a.txt", "payload").Write(box.archive);
    fs::create_directories(box.dest);
    WriteFileBytes(box.root / "plain.txt", "");
    void* handle = OpenForExtraction(box.archive);
    ASSERT_NE(handle, nullptr);
    const UniqueFd folder(::open(box.dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A valid descriptor, but of a regular file, so it has to be refused for what it is and not
    // for being closed.
    const UniqueFd file(::open((box.root / "plain.txt").c_str(), O_RDONLY | O_CLOEXEC));
    // A number above any the engine's own duplicates take.
    const int closed = ::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 900);
    ::close(closed);
    EXPECT_EQ(RARSetDestinationFolder(handle, folder.Get()), RAR_SUCCESS);
    // Three ways to be wrong: a negative number, an open file that is no folder, and a number that
    // was valid until it was closed.
    for (const int refused : {-1, file.Get(), closed})
        EXPECT_EQ(RARSetDestinationFolder(handle, refused), RAR_ECREATE) << refused;
    EXPECT_EQ(RARSetDestinationFolder(nullptr, folder.Get()), RAR_UNKNOWN);
    RarEntryHeader header{};
    ASSERT_EQ(RARReadHeaderEx(handle, &header), 0);
    // No path is passed, so the folder accepted first is the only place the entry can go.
    EXPECT_EQ(RARProcessFile(handle, RAR_EXTRACT, nullptr, nullptr), 0);
    RARCloseArchive(handle);
    EXPECT_EQ(ReadFileBytes(box.dest / "a.txt"), "payload");
    // The file this test put there itself is the only item allowed outside.
    EXPECT_EQ(box.Outside(), std::vector<std::string>{"plain.txt"});
    // F_GETFD returns -1 for a closed descriptor, so this shows that closing the archive did not
    // close the caller's.
    EXPECT_NE(::fcntl(folder.Get(), F_GETFD), -1) << "the caller's own descriptor stays open";
}

// A lifted folder, as the program asks for one when every entry lies in it:
// names and copy targets lose it, its own entry gives the destination its
// time and mode at the close, and what lies outside it, or leads out once it
// is gone, is refused.
TEST(EngineSafety, ALiftedFolderIsLeftOutOfNamesAndTargets)
{
    constexpr std::uint32_t kStamp = 981173106;
    Sandbox box;
    Writer::Entry top;
    top.name = "photos";
    top.folder = true;
    // 040750 is a folder with mode 0750.
    top.attributes = 040750;
    top.mtime = kStamp;
    // The order counts: "photos/a.txt" has to be on disk before the copy made from it. The 7 given
    // with each copy is the length of "payload", and "outside" is just as long.
    Writer()
        .Add(top)
        .AddFile("photos/a.txt", "payload")
        .AddFileCopy("photos/sub/c.txt", "photos/a.txt", 7)
        .AddSymlink("photos/in", "a.txt")
        .AddSymlink("photos/out", "../a.txt")
        .AddFile("other.txt", "outside")
        .AddFileCopy("photos/d.txt", "other.txt", 7)
        .Write(box.archive);
    fs::create_directories(box.dest);
    // The mode the folder had when it was made, before the engine touched it; the last check
    // measures the result against it.
    struct stat made {};
    ASSERT_EQ(::stat(box.dest.c_str(), &made), 0);
    void* handle = OpenForExtraction(box.archive);
    ASSERT_NE(handle, nullptr);
    const UniqueFd folder(::open(box.dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(RARSetDestinationFolder(handle, folder.Get()), RAR_SUCCESS);
    // Only a single plain name is accepted. The loop below shows that dots and names with either
    // kind of separator are refused.
    EXPECT_EQ(RARSetLiftedFolder(handle, "photos"), RAR_SUCCESS);
    // Refused, and the folder set before stays.
    for (const char* refused : {".", "..", "photos/sub", "photos\\sub"})
        EXPECT_EQ(RARSetLiftedFolder(handle, refused), RAR_ECREATE) << refused;
    EXPECT_EQ(RARSetLiftedFolder(nullptr, "photos"), RAR_UNKNOWN);
    std::vector<int> codes;
    RarEntryHeader header{};
    while (RARReadHeaderEx(handle, &header) == 0)
        codes.push_back(RARProcessFile(handle, RAR_EXTRACT, nullptr, nullptr));
    // The folder's time and mode are checked only after this call. Set any earlier, the time would
    // be changed again by the entries written into the folder.
    RARCloseArchive(handle);
    // The refusals are the last three entries. "photos/out" would sit at the top once the folder
    // is lifted, so its "../a.txt" leads out; "other.txt" is not in the folder; "photos/d.txt"
    // copies from that file.
    EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, 0, RAR_ECREATE, RAR_ECREATE, RAR_ECREATE}));
    // No "photos/" appears: "photos/sub/c.txt" has become "sub/c.txt", and the copy found its
    // source under the shortened name "a.txt".
    EXPECT_EQ(enginetest::ListTreeNoFollow(box.dest), (std::vector<std::string>{"a.txt", "in", "sub/", "sub/c.txt"}));
    EXPECT_EQ(ReadFileBytes(box.dest / "sub/c.txt"), "payload");
    EXPECT_EQ(fs::read_symlink(box.dest / "in"), "a.txt");
    EXPECT_TRUE(box.Outside().empty());
    struct stat st {};
    ASSERT_EQ(::stat(box.dest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, kStamp);
    // Never a permission the folder did not have.
    EXPECT_EQ(st.st_mode & 07777, made.st_mode & 0750);
}

// Tests the rule by itself, without an archive or a disk: the target is judged by its text and by
// how many folders lie above the link.
TEST(EngineSafety, LinkTargetsAreCheckedFromTheLinksFolder)
{
    struct Row {
        // The link's own path in components, its name last; the components before it are the
        // folders a target may climb.
        std::vector<std::string> link;
        const char* target;
        bool inside;
    };
    const Row rows[] = {
        {{"l"}, "x", true},
        {{"l"}, ".", true},
        {{"l"}, "..", false},
        {{"a", "l"}, "..", true},
        {{"a", "l"}, "../..", false},
        {{"a", "b", "l"}, "../../c/d", true},
        {{"l"}, "/etc/passwd", false},
        {{"l"}, "x/../../y", false},  // ".." after a name could climb out through a link
        {{"l"}, "s/../x", false},
        {{"l"}, "C:/Windows", false},
        {{"a", "l"}, "..\\..\\x", false},
        {{"l"}, "", false},
        {{"l"}, "./y/./z", true},
    };
    // The depth is the number of components less one. For {"a", "l"} it is 1, so ".." still lands
    // on the destination while "../.." goes one step too far.
    for (const Row& r : rows)
        EXPECT_EQ(entrynames::LinkTargetStaysInside(r.link.size() - 1, r.target), r.inside)
            << rarengine::JoinComponents(r.link) << " -> " << r.target;
}

// Combines links and files in one archive, where the danger lies in the order: a link is planted
// first and a later entry uses it as a folder. Both the codes and the tree left behind are
// checked.
TEST(EngineSafety, LinksLeavingTheDestinationAreRefusedAndNothingIsWrittenThroughLinks)
{
    struct Row {
        const char* description;
        std::function<void(Writer&)> build;
        // One code for each entry, in the order build adds them.
        std::vector<int> codes;
        // Listed without following links: a link appears without a trailing slash even when it
        // leads to a folder.
        std::vector<std::string> tree;  // what the destination holds afterwards
    };
    // In the first two rows the link is refused, so its name is free and the file gets a real
    // folder of that name. In the third the link is good and does exist, so the file that would
    // pass through it is refused instead.
    const std::vector<Row> rows = {
        {"a link to the parent, then a file through it",
            [](Writer& w) { w.AddSymlink("up", "..").AddFile("up/pwned.txt", "x"); }, {RAR_ECREATE, 0},
            {"up/", "up/pwned.txt"}},
        {"an absolute link, then a file through it",
            [](Writer& w) { w.AddSymlink("etc", "/etc").AddFile("etc/evil.conf", "x"); }, {RAR_ECREATE, 0},
            {"etc/", "etc/evil.conf"}},
        {"a link inside, then a file through it",
            [](Writer& w) { w.AddFolder("real").AddSymlink("alias", "real").AddFile("alias/f.txt", "x"); },
            {0, 0, RAR_ECREATE}, {"alias", "real/"}},
        {"a link that replaces an earlier file", [](Writer& w) { w.AddFile("name", "x").AddSymlink("name", "other"); },
            {0, 0}, {"name"}},
        {"a file that replaces an earlier link",
            [](Writer& w) { w.AddSymlink("name", "target").AddFile("name", "data"); }, {0, 0}, {"name"}},
        {"a link named through a parent step hidden behind a NUL",
            [](Writer& w) { w.AddSymlink(std::string("..\0/evil", 8), "x"); }, {RAR_ECREATE}, {}},
        {"a link deep inside that climbs back to the top", [](Writer& w) { w.AddSymlink("a/b/top", "../.."); }, {0},
            {"a/", "a/b/", "a/b/top"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        Sandbox box;
        Writer w;
        row.build(w);
        w.Write(box.archive);
        const enginetest::EngineRun run = enginetest::ExtractWithEngine(box.archive, box.dest);
        // Stops here on a different count, as the loop below indexes both lists with the same
        // number.
        ASSERT_EQ(run.entries.size(), row.codes.size());
        for (std::size_t i = 0; i < row.codes.size(); ++i)
            EXPECT_EQ(run.entries[i].code, row.codes[i]) << run.entries[i].name;
        EXPECT_EQ(enginetest::ListTreeNoFollow(box.dest), row.tree);
        EXPECT_TRUE(box.Outside().empty());
    }
}

// Here the links are on disk before the extraction starts, so checking the archive's own links
// would not be enough.
TEST(EngineSafety, ExistingLinksInTheDestinationAreNeverFollowed)
{
    Sandbox box;
    fs::create_directories(box.dest);
    fs::create_directory(box.root / "outside");
    WriteFileBytes(box.root / "outside" / "victim.txt", "original");
    // One link in each position that matters: this one as a folder on the way to the entry, the
    // next as the entry's own last component.
    fs::create_directory_symlink(box.root / "outside", box.dest / "dirlink");
    fs::create_symlink(box.root / "outside" / "victim.txt", box.dest / "filelink");
    Writer().AddFile("dirlink/new.txt", "x").AddFile("filelink", "replaced").Write(box.archive);

    const enginetest::EngineRun run = enginetest::ExtractWithEngine(box.archive, box.dest);
    ASSERT_EQ(run.entries.size(), 2u);
    // A link on the way is refused, whereas a link at the final name is replaced; in neither case
    // is anything written behind it.
    EXPECT_EQ(run.entries[0].code, RAR_ECREATE);
    EXPECT_EQ(run.entries[1].code, 0);
    EXPECT_FALSE(fs::exists(box.root / "outside" / "new.txt"));
    EXPECT_EQ(ReadFileBytes(box.root / "outside" / "victim.txt"), "original");
    EXPECT_FALSE(fs::is_symlink(box.dest / "filelink")) << "the link itself is replaced by the file";
    EXPECT_EQ(ReadFileBytes(box.dest / "filelink"), "replaced");
}

// A hard link or copy gives its entry the content of another file, so a source outside would bring
// foreign data into the destination. Links, folders and the entry itself are refused as sources
// too.
TEST(EngineSafety, HardLinksAndCopiesComeOnlyFromFilesInside)
{
    struct Row {
        const char* description;
        std::function<void(Writer&)> build;
        std::vector<int> codes;
    };
    // The number after each source is the size the entry declares: 5 for "hello", 6 for "secret",
    // so a size that does not fit cannot be the reason for a refusal.
    const std::vector<Row> rows = {
        {"hard link to an earlier file",
            [](Writer& w) { w.AddFile("a.txt", "hello").AddHardLink("b.txt", "a.txt", 5); }, {0, 0}},
        {"copy of an earlier file", [](Writer& w) { w.AddFile("a.txt", "hello").AddFileCopy("b.txt", "a.txt", 5); },
            {0, 0}},
        {"hard link to a file outside", [](Writer& w) { w.AddHardLink("b.txt", "../outside.txt", 5); }, {RAR_ECREATE}},
        {"copy of a file outside", [](Writer& w) { w.AddFileCopy("b.txt", "/etc/passwd", 5); }, {RAR_ECREATE}},
        {"hard link to a file outside behind a NUL",
            [](Writer& w) { w.AddHardLink("b.txt", std::string("..\0/outside.txt", 15), 6); }, {RAR_ECREATE}},
        {"copy of a file outside behind a NUL",
            [](Writer& w) { w.AddFileCopy("b.txt", std::string("..\0/outside.txt", 15), 6); }, {RAR_ECREATE}},
        {"hard link to a symbolic link",
            [](Writer& w) { w.AddSymlink("s", "a.txt").AddFile("a.txt", "hello").AddHardLink("b.txt", "s", 5); },
            {0, 0, RAR_ECREATE}},
        {"copy of a folder", [](Writer& w) { w.AddFolder("d").AddFileCopy("b.txt", "d", 0); }, {0, RAR_ECREATE}},
        {"copy of itself", [](Writer& w) { w.AddFile("b.txt", "hello").AddFileCopy("b.txt", "b.txt", 5); },
            {0, RAR_ECREATE}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        Sandbox box;
        // Placed exactly where "../outside.txt" leads from the destination, so a refusal is not
        // merely due to a missing file.
        WriteFileBytes(box.root / "outside.txt", "secret");
        Writer w;
        row.build(w);
        w.Write(box.archive);
        const enginetest::EngineRun run = enginetest::ExtractWithEngine(box.archive, box.dest);
        ASSERT_EQ(run.entries.size(), row.codes.size());
        for (std::size_t i = 0; i < row.codes.size(); ++i)
            EXPECT_EQ(run.entries[i].code, row.codes[i]) << run.entries[i].name;
        // The last entry is "b.txt" in each row, so the last code tells whether that file must
        // hold the copied text.
        if (row.codes.back() == 0) {
            EXPECT_EQ(ReadFileBytes(box.dest / "b.txt"), "hello");
        } else if (fs::exists(box.dest / "b.txt")) {
            // Reached when a file copies itself: the first entry wrote "b.txt", and the refused
            // second one must not have emptied or removed it.
            EXPECT_EQ(ReadFileBytes(box.dest / "b.txt"), "hello") << "a refused entry leaves the earlier file alone";
        }
        EXPECT_EQ(ReadFileBytes(box.root / "outside.txt"), "secret");
    }
}

// Of the stored Unix mode only the question of execute permission survives; the umask settles the
// rest. With 022, a file with execute bits gets 0777 less 022, which is 0755, and one without gets
// 0666 less 022, which is 0644.
TEST(EngineSafety, PermissionBitsKeepExecuteAndDropSpecialBits)
{
    Sandbox box;
    Writer w;
    w.AddFile("plain", "x", 0100644)
        .AddFile("script", "x", 0100755)
        .AddFile("setuid", "x", 0104755)
        .AddFile("sticky", "x", 0101777)
        .AddFile("private", "x", 0100600);
    Writer::Entry win;
    win.name = "windows.exe";
    win.data = "x";
    win.host = Writer::kWindows;
    // The read-only bit is not carried over either: the expected mode 0644 still lets the owner
    // write.
    win.attributes = 0x21;  // archive, read-only
    w.Add(win);
    w.Write(box.archive);
    // The umask belongs to the whole process. It is fixed so that the modes below can be
    // predicted, and put back right after the run, before a failed assertion could leave the test
    // early.
    const mode_t mask = ::umask(022);
    const enginetest::EngineRun run = enginetest::ExtractWithEngine(box.archive, box.dest);
    ::umask(mask);
    ASSERT_TRUE(run.AllOk());
    // Keeps twelve bits, not nine, so that a set-user-ID or sticky bit that slipped through would
    // show. If stat fails, the zeroed mode matches none of the expectations.
    auto modeOf = [&](const char* name) {
        struct stat st {};
        ::stat((box.dest / name).c_str(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(modeOf("plain"), 0644u);
    EXPECT_EQ(modeOf("script"), 0755u);
    EXPECT_EQ(modeOf("setuid"), 0755u);
    // 1777 loses the sticky bit, and the umask takes the write permission of group and others.
    EXPECT_EQ(modeOf("sticky"), 0755u);
    EXPECT_EQ(modeOf("private"), 0644u) << "the umask decides, as for any new file";
    EXPECT_EQ(modeOf("windows.exe"), 0644u);
}

// Three different times are used, so one set on the wrong item is noticed. The folder comes first
// in the archive, which makes it the hard case: writing its contents later changes its time.
TEST(EngineSafety, ModificationTimesAreSetOnFilesFoldersAndLinks)
{
    Sandbox box;
    Writer w;
    Writer::Entry folder;
    folder.name = "d";
    folder.folder = true;
    folder.attributes = 040755;
    folder.mtime = 1000000000;
    w.Add(folder);
    Writer::Entry file;
    file.name = "d/f.txt";
    file.data = "x";
    file.mtime = 1100000000;
    w.Add(file);
    Writer::Entry link;
    link.name = "d/l";
    link.attributes = 0120777;
    link.redirection = Writer::kUnixSymlink;
    link.target = "f.txt";
    // The length of the target text "f.txt".
    link.declaredSize = 5;
    link.mtime = 1200000000;
    w.Add(link);
    w.Write(box.archive);
    ASSERT_TRUE(enginetest::ExtractWithEngine(box.archive, box.dest).AllOk());
    // Uses lstat to read the time of the link itself; stat would follow "d/l" and return the time
    // of "d/f.txt".
    auto mtimeOf = [&](const char* name) {
        struct stat st {};
        ::lstat((box.dest / name).c_str(), &st);
        return st.st_mtime;
    };
    EXPECT_EQ(mtimeOf("d/f.txt"), 1100000000);
    EXPECT_EQ(mtimeOf("d/l"), 1200000000);
    EXPECT_EQ(mtimeOf("d"), 1000000000) << "set after the folder's contents were written";
}

}  // namespace
