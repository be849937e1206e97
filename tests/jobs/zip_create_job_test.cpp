// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip_job_support.h"

#include "ZipResult.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>

#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jobtest;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {
// Returns an empty string when unzip exits with 0 and the captured output otherwise, so a test
// that compares the result with "" prints the tool's own message when it fails. The -o flag
// overwrites without asking, which keeps a test from waiting at a prompt.
std::string Unzip(const fs::path& archive, const fs::path& into)
{
    std::string out;
    int rc = testsupport::Run("unzip -q -o " + ShellQuote(archive.string()) + " -d " + ShellQuote(into.string()), &out);
    return rc == 0 ? std::string() : out;
}

// Python prints one name per line in the order of the archive's directory, so callers that compare
// the whole vector check the order of entries as well as their presence.
std::vector<std::string> EntryNames(const fs::path& archive)
{
    std::string out;
    testsupport::Run("python3 -c \"import zipfile,sys\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)\" " +
            ShellQuote(archive.string()),
        &out);
    std::vector<std::string> names;
    std::string line;
    // A name is stored only when its newline arrives. That suits print, which ends each line with
    // one, and leaves no empty name after the last.
    for (char c : out) {
        if (c == '\n') {
            names.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return names;
}
}  // namespace

// Packs a small tree, lets several independent readers test the archive, then unpacks it and
// compares the trees. The two data files are exactly 16 KiB and one byte more, so both an even and
// an odd fit to that block size are covered.
TEST(CreateZip, FolderRoundTripsThroughUnzipAndOrdersEntriesDepthFirst)
{
    TempDir tmp;
    fs::path docs = tmp / "Docs";
    testsupport::WriteFileBytes(docs / "b.txt", testsupport::MakeData(16385, 1));
    testsupport::WriteFileBytes(docs / "A.txt", testsupport::MakeData(16384, 2));
    testsupport::WriteFileBytes(docs / "x/empty", "");
    testsupport::WriteFileBytes(docs / "x/naïve file.txt", "unicode");
    testsupport::WriteFileBytes(docs / ".hidden", "dot");
    fs::create_directories(docs / "x/empty folder");
    auto job = Create(docs, false);
    ASSERT_TRUE(job.Errors().empty()) << job.Errors()[0];
    EXPECT_EQ(job.Result(), (tmp / "Docs.zip").string());
    // Only file contents count: 16385 + 16384 + 7 for "unicode" + 3 for "dot" = 32779. The empty
    // file and the folders add nothing.
    EXPECT_EQ(job.TotalBytes(), 16385 + 16384 + 7 + 3);
    // Siblings are expected in byte order, so '.' (0x2E) comes before 'A' (0x41) and 'A' before
    // 'b' (0x62). A folder stands directly before its contents, and its name ends in a slash,
    // which is also how an empty folder stays in the archive.
    EXPECT_EQ(EntryNames(tmp / "Docs.zip"),
        (std::vector<std::string>{"Docs/", "Docs/.hidden", "Docs/A.txt", "Docs/b.txt", "Docs/x/", "Docs/x/empty",
            "Docs/x/empty folder/", "Docs/x/naïve file.txt"}));
    for (const char* check : {"unzip -tq", "python3 -m zipfile -t", "7z t -bd", "bsdtar -tf"}) {
        // The tool is the text before the first space: "python3 -m zipfile -t" gives "python3". A
        // tool that is not installed is skipped and does not fail the test.
        std::string tool(check, std::string(check).find(' '));
        if (!testsupport::HaveTool(tool))
            continue;
        std::string out;
        EXPECT_EQ(testsupport::Run(std::string(check) + " " + ShellQuote((tmp / "Docs.zip").string()), &out), 0)
            << check << out;
    }
    ASSERT_EQ(Unzip(tmp / "Docs.zip", tmp / "out"), "");
    ExpectSameTree(docs, tmp / "out/Docs");
}

// Checks how the archive's name comes from the source's: a file's last extension gives way to
// .zip, a folder's name gets .zip added, and the archive lands beside the source, not inside it.
TEST(CreateZip, ArchiveNamesAndPlaces)
{
    struct Case {
        const char* source;
        bool isFile;
        const char* archive;
        const char* entry;
    };
    // "archive.ZIP" keeps its extension and becomes "archive.ZIP.zip". In "old.files/notes" the
    // dot belongs to the parent folder and must not be taken for an extension. The slash after
    // "trailing" must not move the archive into that folder.
    const Case cases[] = {
        {"report.txt", true, "report.zip", "report.txt"},
        {"archive.ZIP", true, "archive.ZIP.zip", "archive.ZIP"},
        {"Makefile", true, "Makefile.zip", "Makefile"},
        {"old.files/notes", true, "old.files/notes.zip", "notes"},
        {"empty dir", false, "empty dir.zip", "empty dir/"},
        {"trailing/", false, "trailing.zip", "trailing/"},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        std::string source = (tmp / c.source).string();
        if (c.isFile)
            testsupport::WriteFileBytes(source, "content of " + std::string(c.source));
        else
            fs::create_directories(source);
        auto job = Create(source, c.isFile);
        EXPECT_TRUE(job.Errors().empty()) << c.source;
        EXPECT_EQ(job.Result(), (tmp / c.archive).string()) << c.source;
        // The vector has one element, so this also shows that nothing besides the source was
        // packed, and that a file's entry carries no parent folder: "old.files/notes" is stored as
        // "notes".
        EXPECT_EQ(EntryNames(tmp / c.archive), std::vector<std::string>{c.entry}) << c.source;
    }
}

// A source of "." has no usable name of its own, so the job has to find that it means "sub" and
// write sub.zip in the parent. Both results are expected as full paths although the sources were
// relative.
TEST(CreateZip, RelativeSourcesStayBesideThemselves)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "notes.txt", "fresh");
    testsupport::WriteFileBytes(tmp / "sub/keep.txt", "kept");
    // The working directory belongs to the whole process, so it is remembered here and set back
    // before the checks. Otherwise later tests would inherit a folder that is deleted with this
    // TempDir.
    fs::path old = fs::current_path();
    fs::current_path(tmp / "sub");
    auto file = Create("../notes.txt", true);
    auto folder = Create(".", false);
    fs::current_path(old);
    EXPECT_TRUE(file.Errors().empty());
    EXPECT_EQ(file.Result(), (tmp / "notes.zip").string());
    EXPECT_EQ(EntryNames(tmp / "notes.zip"), std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(folder.Errors().empty());
    EXPECT_EQ(folder.Result(), (tmp / "sub.zip").string());
    EXPECT_EQ(EntryNames(tmp / "sub.zip"), (std::vector<std::string>{"sub/", "sub/keep.txt"}));
}

TEST(CreateZip, VanishedSourceLeavesOneLineAndNoArchive)
{
    TempDir tmp;
    auto job = Create(tmp / "gone.txt", true);
    EXPECT_EQ(job.Errors(), std::vector<std::string>{"Couldn't create/open file"});
    EXPECT_FALSE(fs::exists(tmp / "gone.zip"));
    // An empty folder rules out a leftover temporary file under any name, which the check for
    // gone.zip alone would not.
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// The root has neither a name to derive an archive name from nor a parent folder to put it in.
// "/.zip" is what an empty name with the extension added would give.
TEST(CreateZip, TheRootCannotHoldAnArchive)
{
    auto root = Create("/", false);
    EXPECT_EQ(root.Errors(), std::vector<std::string>{"Failed to create ZIP file"});
    EXPECT_TRUE(root.Result().empty());
    EXPECT_FALSE(fs::exists("/.zip"));
}

namespace {
// Everything below a folder: kind, permission bits and content (a file's bytes,
// a link's target), so that a job can be shown to have changed nothing.
using Snapshot = std::map<std::string, std::string>;

// Uses lstat, so a link is described by its own mode and target and not by what it points to. Two
// snapshots are compared as whole maps, so an added, removed or altered file shows up as a
// difference.
Snapshot TakeSnapshot(const fs::path& root)
{
    Snapshot shot;
    std::error_code ec;
    // The error_code overloads keep the walk from throwing on a tree with locked folders. A folder
    // that may not be opened still gets its own entry, but nothing below it is recorded. An error
    // from increment ends the loop.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        // A name that disappears between the listing and this call is left out and does not stop
        // the walk.
        if (::lstat(it->path().c_str(), &st) != 0)
            continue;
        // The bits are written in decimal, so a file of mode 0644 holding "a" becomes "420 file
        // a". That is enough for comparing; nothing parses the value again.
        std::string value = std::to_string(st.st_mode & 07777) + " ";
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            if (in)
                bytes << in.rdbuf();
            // The state of the input stream decides, not that of the output stream: inserting an
            // empty file sets failbit on bytes only, so it still counts as readable. A locked file
            // is recorded by its size instead.
            value += in ? "file " + bytes.str() : "unreadable file of " + std::to_string(st.st_size);
        } else if (S_ISLNK(st.st_mode)) {
            value += "link " + fs::read_symlink(it->path(), ec).string();
        } else if (S_ISDIR(st.st_mode)) {
            value += "folder";
        } else {
            value += S_ISFIFO(st.st_mode) ? "fifo" : S_ISSOCK(st.st_mode) ? "socket" : "other";
        }
        shot[fs::relative(it->path(), root).string()] = value;
    }
    return shot;
}

// Each entry of an archive as Python's zipfile reads it: the stored name bytes,
// then whether the UTF-8 flag is set, the host that made it and the mode in octal.
struct StoredEntry {
    // Raw bytes as they stand in the archive, which need not be valid UTF-8.
    std::string name;
    bool utf8 = false;
    int host = -1;
    // The upper 16 bits of the external attributes, which hold a Unix mode including the file
    // type, such as 0100644 for a regular file.
    unsigned mode = 0;
};

// Runs a short Python script that prints one line of four tab-separated fields per entry, then
// parses those lines. A failed run is reported as a test failure with the tool's output.
std::vector<StoredEntry> StoredEntries(const fs::path& archive)
{
    // zipfile decodes a name as UTF-8 when bit 11 (0x800) of the flags is set and as cp437
    // otherwise. Encoding it again with the same choice gives back the stored bytes, and writing
    // to stdout.buffer keeps Python from encoding them once more.
    const std::string script = "import sys, zipfile\n"
                               "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                               "    raw = i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
                               "    sys.stdout.buffer.write(raw + b'\\t%d\\t%d\\t%o\\n' % (i.flag_bits >> 11 & 1, "
                               "i.create_system, i.external_attr >> 16))\n";
    // The script gets a folder of its own, because a file written beside the archive would change
    // the tree under test.
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "list.py", script);
    std::string out;
    EXPECT_EQ(testsupport::Run("python3 " + ShellQuote((tmp / "list.py").string()) + " " + ShellQuote(archive.string()),
                  &out),
        0)
        << out;
    std::vector<StoredEntry> entries;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string v; std::getline(fields, v, '\t');)
            f.push_back(v);
        // A name that contains a tab or a newline would break the line format and end up here as a
        // failure, not as a wrongly split entry.
        if (f.size() != 4) {
            ADD_FAILURE() << "unexpected line from zipfile: " << line;
            continue;
        }
        // The mode was printed with %o, so it is read in base 8: "100755" becomes 0100755.
        entries.push_back({f[0], f[1] == "1", std::stoi(f[2]), static_cast<unsigned>(std::stoul(f[3], nullptr, 8))});
    }
    return entries;
}

// If stat fails, the expectation reports it and the zeroed struct makes the result 0, so callers
// never compare an indeterminate value.
mode_t ModeOf(const fs::path& p)
{
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Finds the job's hidden file: the one name in the folder that was not there before.
fs::path NewNameIn(const fs::path& folder, const Snapshot& before, const fs::path& root)
{
    // Relies on the job having exactly one new name in the folder at this moment, since the order
    // of a directory listing is unspecified and the first unknown name is taken.
    for (const auto& e : fs::directory_iterator(folder))
        if (!before.count(fs::relative(e.path(), root).string()))
            return e.path();
    return {};
}

// Makes renameat2 fail with EINVAL, as it does on NFS and many FUSE mounts.
bool RefuseExclusiveRename()
{
    // The program loads the system call number and compares it. For renameat2 it goes on to the
    // next instruction, which returns EINVAL; for other numbers it jumps over that one to the
    // instruction that allows the call.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // An unprivileged process may install a filter only after PR_SET_NO_NEW_PRIVS. Neither setting
    // can be taken back, so this must run in a child process, never in the test process itself.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// What the table compares after a job, kept as plain strings so that it can also be rebuilt from
// the lines a child process reports.
struct Outcome {
    std::vector<std::string> errors;
    std::string zipPath;
};

// One row of the packing table. The loop runs setup, takes a snapshot, runs the job with
// onProgress, calls afterJob and takes a second snapshot, which must equal the first apart from
// the archive. With check, a row can then look into the archive itself.
struct PackCase {
    const char* what;
    std::function<void(const fs::path& dir)> setup;  // makes the source and its neighbours in dir
    const char* source;
    bool isFile;
    // The exact error lines in order. An empty list together with a null archive describes a
    // cancelled job, which reports no error.
    std::vector<std::string> errors;
    const char* archive;  // expected name in dir; null when none may remain
    std::vector<std::string> entries;  // stored name bytes, in order
    bool asNobody = false;  // run as uid 65534, so that modes shut root out too
    // Runs the job in a child process where renameat2 fails, so the job needs another way to avoid
    // replacing an existing file.
    bool noExclusiveRename = false;
    // May be called many times during one job, so a callback that changes files has to tolerate
    // repetition or guard against it.
    std::function<void(JobContext&, const fs::path& dir, const Snapshot& before)> onProgress = {};
    std::function<void(const fs::path& dir)> afterJob = {};  // undoes what onProgress changed
    // Called only when an archive was expected and exists, after its entries have been compared.
    std::function<void(const fs::path& archive, const std::vector<StoredEntry>&)> check = {};  // more on the archive
};

// Runs the job in this process where possible and in a child when the row needs another user or
// the system call filter. Both ways fill the same Outcome, so the caller need not know which was
// taken.
Outcome RunPackJob(const PackCase& c, const fs::path& dir, const Snapshot& before)
{
    auto runJob = [&](Outcome& out) {
        ProgressObserver observer;
        // Called back from inside the job each time it has read source bytes.
        if (c.onProgress) {
            observer = [&](UnattendedContext& context, const JobProgress& progress) {
                if (progress.doneBytes > 0)
                    c.onProgress(context, dir, before);
            };
        }
        const auto job = Create(dir / c.source, c.isFile, std::move(observer));
        out.errors = job.Errors();
        out.zipPath = job.Result();
    };
    Outcome out;
    // The filter would stay on the whole test process and affect every later test, so only the
    // rows that need such a restriction pay for a child.
    if (!c.asNobody && !c.noExclusiveRename) {
        runJob(out);
        return out;
    }
    const auto lines = LinesFromChild(
        [&] {
            Outcome result;
            runJob(result);
            // The path always takes the first line, even when it is empty, so the parent can tell
            // it from the errors. A failed job reports "" and then, for example, "Couldn't
            // create/open file".
            std::vector<std::string> report{result.zipPath};
            report.insert(report.end(), result.errors.begin(), result.errors.end());
            return report;
        },
        c.asNobody, [&] { return !c.noExclusiveRename || RefuseExclusiveRename(); });
    // If the child reports nothing, the Outcome stays blank. That cannot pass unnoticed: each row
    // run in a child expects either an error or an archive path.
    if (!lines.empty()) {
        out.zipPath = lines.front();
        out.errors.assign(lines.begin() + 1, lines.end());
    }
    return out;
}

// Gives the tree to the user and to the group of the same number. lchown changes a link itself and
// leaves its target alone. The function returns void because the ASSERT macros need that.
void ChownTree(const fs::path& root, uid_t uid)
{
    ASSERT_EQ(::lchown(root.c_str(), uid, uid), 0);
    for (const auto& e : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(e.path().c_str(), uid, uid), 0) << e.path();
}

void MakeFifo(const fs::path& p)
{
    ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
}

// Binding creates the socket's name in the file system, and closing the descriptor leaves that
// name there, which is all the test needs.
void MakeSocket(const fs::path& p)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must be strictly shorter than the array, because strcpy also writes the terminating
    // zero.
    ASSERT_LT(p.string().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, p.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

// 3 MiB, or 3145728 bytes. The rows rely on a progress call arriving while part of it is still
// unread. It is shared so that afterJob can write the same bytes back.
const std::string kBig = testsupport::MakeData(3 << 20, 21);
}  // namespace

// Packing leaves everything that was there as it was, whatever happens: only
// the new archive appears, under a free name, and no temporary file remains.
TEST(CreateZip, PackingTable)
{
    using testsupport::WriteFileBytes;
    // The rows that use this all expect no archive, so the snapshot comparison shows that a failed
    // or cancelled job left the existing pack.zip alone.
    const auto existingPackZip = [](const fs::path& dir) {
        WriteFileBytes(dir / "pack.zip", "the user's own pack.zip");
    };
    const std::string growing = testsupport::MakeData(2 << 20, 22);
    const std::string secret = "the neighbour's secret";
    // A tree and, beside it, a folder the job must never read.
    const auto treeWithOutside = [&](const fs::path& dir) {
        existingPackZip(dir);
        // a.bin comes before b.txt and sub in the packing order, so both can be swapped while it
        // is being read and before the job reaches them.
        WriteFileBytes(dir / "pack/a.bin", kBig);
        WriteFileBytes(dir / "pack/b.txt", "own b");
        WriteFileBytes(dir / "pack/sub/own.txt", "own");
        WriteFileBytes(dir / "outside/secret.txt", secret);
    };
    // Once bytes are read (after the walk listed pack/NAME), moves pack/NAME out
    // of the tree and puts what `replace` makes (nothing if null) in its place.
    using Replace = std::function<void(const fs::path& at, const fs::path& dir)>;
    // The returned callback captures by value because it outlives this call. The name is captured
    // as a pointer, so it has to be a string literal.
    const auto swapAway = [](const char* name, Replace replace) {
        return [=](JobContext&, const fs::path& dir, const Snapshot&) {
            // Progress is reported repeatedly, so the presence of "away" marks the swap as done.
            // Without this check a second call would try to move the replacement as well.
            if (fs::exists(dir / "away"))
                return;
            fs::rename(dir / "pack" / name, dir / "away");
            if (replace)
                replace(dir / "pack" / name, dir);
        };
    };
    // Undoes swapAway so that the second snapshot can match the first. The assertion also proves
    // that the callback ran; otherwise a row could pass without testing a swap.
    const auto putBack = [](const char* name) {
        return [=](const fs::path& dir) {
            ASSERT_TRUE(fs::exists(dir / "away")) << "nothing was swapped";
            // Removes the link itself and not its target. When nothing was put in place,
            // fs::remove simply returns false, so the rows with a null replacement work too.
            fs::remove(dir / "pack" / name);
            fs::rename(dir / "away", dir / "pack" / name);
        };
    };
    const Replace linkToOutside = [](const fs::path& at, const fs::path& dir) {
        fs::create_directory_symlink(dir / "outside", at);
    };
    // The fields are positional. After the expected entries come asNobody, noExclusiveRename,
    // onProgress, afterJob and check, and a row may stop early and leave the rest at their
    // defaults.
    const PackCase cases[] = {
        {"the archive's name is taken by a file, a link and a folder",
            [](const fs::path& dir) {
                WriteFileBytes(dir / "report.txt", "fresh report");
                WriteFileBytes(dir / "report.zip", "an unrelated report.zip");
                // The target does not exist, so a test that follows links would call this name
                // free. It is taken all the same, and so is the folder's name below, which makes
                // "report (4).zip" the first free one.
                fs::create_symlink("nowhere", dir / "report (2).zip");
                fs::create_directory(dir / "report (3).zip");
            },
            "report.txt", true, {}, "report (4).zip", {"report.txt"}},
        {"a file system without exclusive rename",
            [](const fs::path& dir) {
                WriteFileBytes(dir / "report.txt", "fresh report");
                WriteFileBytes(dir / "report.zip", "an unrelated report.zip");
            },
            "report.txt", true, {}, "report (2).zip", {"report.txt"}, false, true},
        {"an unreadable file deep in the tree",
            [&](const fs::path& dir) {
                existingPackZip(dir);
                WriteFileBytes(dir / "pack/a.txt", "a");
                WriteFileBytes(dir / "pack/deep/er/locked.txt", "locked");
                WriteFileBytes(dir / "pack/deep/zz.txt", "z");
                // The file can still be listed but not opened. Root would read it regardless of
                // its mode, which is why this row runs as another user.
                fs::permissions(dir / "pack/deep/er/locked.txt", fs::perms::none);
            },
            "pack", false, {"Couldn't create/open file"}, nullptr, {}, true},
        {"a folder that cannot be listed",
            [&](const fs::path& dir) {
                existingPackZip(dir);
                WriteFileBytes(dir / "pack/a.txt", "a");
                WriteFileBytes(dir / "pack/shut/inside.txt", "inside");
                WriteFileBytes(dir / "pack/zz.txt", "z");
                fs::permissions(dir / "pack/shut", fs::perms::none);
            },
            "pack", false, {"Couldn't create/open file"}, nullptr, {}, true},
        {"a folder that can be listed but not entered",
            [&](const fs::path& dir) {
                existingPackZip(dir);
                WriteFileBytes(dir / "pack/shut/inside.txt", "inside");
                // Mode 0444 on a folder allows reading its names but not reaching them, so
                // inside.txt is listed and then cannot be opened. The row before this one fails
                // earlier, at the listing.
                fs::permissions(dir / "pack/shut", fs::perms(0444));
            },
            "pack", false, {"Couldn't create/open file"}, nullptr, {}, true},
        {"a folder that cannot hold the archive",
            [](const fs::path& dir) {
                WriteFileBytes(dir / "locked/x.txt", "x");
                // The source itself is readable, but its folder accepts no new file and the
                // archive would have to go there. Hence the message about the ZIP file and not the
                // one about opening a file.
                fs::permissions(dir / "locked", fs::perms(0555));
            },
            "locked/x.txt", true, {"Failed to create ZIP file"}, nullptr, {}, true},
        {"Cancel while a large file is read",
            [&](const fs::path& dir) {
                existingPackZip(dir);
                WriteFileBytes(dir / "pack/big.bin", kBig);
            },
            "pack", false, {}, nullptr, {}, false, false,
            [](JobContext& w, const fs::path&, const Snapshot&) { w.RequestCancel(); }},
        {"a link to the archive being written",
            [](const fs::path& dir) {
                WriteFileBytes(dir / "pack/big.bin", kBig);
                // The folder is expected in the archive but the link made in it is not: following
                // that link would pack the unfinished archive into itself.
                fs::create_directory(dir / "pack/later");
            },
            "pack", false, {}, "pack.zip", {"pack/", "pack/big.bin", "pack/later/"}, false, false,
            [](JobContext&, const fs::path& dir, const Snapshot& before) {
                // Made while big.bin is read, in a folder the walk lists after it.
                if (!fs::is_symlink(dir / "pack/later/link"))
                    fs::create_symlink(NewNameIn(dir, before, dir), dir / "pack/later/link");
            },
            [](const fs::path& dir) { fs::remove(dir / "pack/later/link"); }},
        {"a listed folder swapped for a link to a folder outside while packing", treeWithOutside, "pack", false,
            {"Couldn't create/open file"}, nullptr, {}, false, false, swapAway("sub", linkToOutside), putBack("sub")},
        {"a listed folder replaced by a file while packing", treeWithOutside, "pack", false,
            {"Couldn't create/open file"}, nullptr, {}, false, false,
            swapAway("sub", [](const fs::path& at, const fs::path&) { WriteFileBytes(at, "a file now"); }),
            putBack("sub")},
        {"a listed folder removed while packing", treeWithOutside, "pack", false, {"Couldn't create/open file"},
            nullptr, {}, false, false, swapAway("sub", nullptr), putBack("sub")},
        {"a listed file swapped for a link to a file outside while packing", treeWithOutside, "pack", false,
            {"Couldn't create/open file"}, nullptr, {}, false, false,
            swapAway("b.txt",
                [](const fs::path& at, const fs::path& dir) { fs::create_symlink(dir / "outside/secret.txt", at); }),
            putBack("b.txt")},
        {"a listed file removed while packing", treeWithOutside, "pack", false, {"Couldn't create/open file"}, nullptr,
            {}, false, false, swapAway("b.txt", nullptr), putBack("b.txt")},
        {"the folder being packed swapped for a link while its files are read",
            [&](const fs::path& dir) {
                // Here the swapped folder is the one whose file is being read, unlike the rows
                // above, where it was only listed. The job is therefore expected to succeed with
                // the original contents.
                WriteFileBytes(dir / "pack/sub/a.bin", kBig);
                WriteFileBytes(dir / "pack/sub/later/own.txt", "own");
                // Has the same "later" folder as the packed tree, so a job that went by path again
                // would find a folder there and pack secret.txt in place of own.txt.
                WriteFileBytes(dir / "outside/later/secret.txt", secret);
            },
            "pack", false, {}, "pack.zip",
            {"pack/", "pack/sub/", "pack/sub/a.bin", "pack/sub/later/", "pack/sub/later/own.txt"}, false, false,
            swapAway("sub", linkToOutside), putBack("sub"),
            [](const fs::path& archive, const std::vector<StoredEntry>&) {
                // What was listed is read from the folder that was listed, wherever it went.
                TempDir out;
                ASSERT_EQ(Unzip(archive, out.path()), "");
                EXPECT_EQ(testsupport::ReadFileBytes(out / "pack/sub/later/own.txt"), "own");
            }},
        {"a file that keeps growing", [&](const fs::path& dir) { WriteFileBytes(dir / "pack/growing.log", growing); },
            "pack", false, {}, "pack.zip", {"pack/", "pack/growing.log"}, false, false,
            [](JobContext&, const fs::path& dir, const Snapshot&) {
                // Bounded, so that a job that follows the growth still ends.
                if (fs::file_size(dir / "pack/growing.log") < (64u << 20)) {
                    // Adds 256 KiB per call. Starting from 2 MiB, the limit of 64 MiB is reached
                    // after at most 248 calls.
                    std::ofstream(dir / "pack/growing.log", std::ios::app | std::ios::binary)
                        << std::string(256 * 1024, 'g');
                }
            },
            [&](const fs::path& dir) {
                const std::string now = testsupport::ReadFileBytes(dir / "pack/growing.log");
                // Proves that the file really grew during the job. The next check shows that its
                // first 2 MiB were left alone, so cutting it back restores the state of the first
                // snapshot.
                EXPECT_GT(now.size(), growing.size());
                EXPECT_TRUE(now.compare(0, growing.size(), growing) == 0);
                fs::resize_file(dir / "pack/growing.log", growing.size());
            },
            [&](const fs::path& archive, const std::vector<StoredEntry>&) {
                TempDir out;
                ASSERT_EQ(Unzip(archive, out.path()), "");
                EXPECT_TRUE(testsupport::ReadFileBytes(out / "pack/growing.log") == growing)
                    << "exactly the size it had when opened";
            }},
        {"a file that shrinks while it is read",
            [&](const fs::path& dir) {
                // The callback cuts this file from 3 MiB to 1000 bytes, so the size found at the
                // start can no longer be read in full. The job must report that and not keep a
                // shorter entry.
                WriteFileBytes(dir / "pack/big.bin", kBig);
                existingPackZip(dir);
            },
            "pack", false, {"Error reading file"}, nullptr, {}, false, false,
            [](JobContext&, const fs::path& dir, const Snapshot&) { fs::resize_file(dir / "pack/big.bin", 1000); },
            [](const fs::path& dir) { WriteFileBytes(dir / "pack/big.bin", kBig); }},
        {"pipes, sockets and devices inside the folder",
            [](const fs::path& dir) {
                WriteFileBytes(dir / "pack/a.txt", "a");
                // Opening a pipe for reading normally blocks until a writer appears, so a job that
                // treated it as a file would hang. The link beside it checks that the type of a
                // link's target counts too.
                MakeFifo(dir / "pack/fifo");
                fs::create_symlink("fifo", dir / "pack/link-to-fifo");
                MakeSocket(dir / "pack/socket");
                // Reading /dev/zero never reaches an end, so it must be left out by its type and
                // not by its content.
                fs::create_symlink("/dev/zero", dir / "pack/zero");
            },
            "pack", false, {}, "pack.zip", {"pack/", "pack/a.txt"}},
        {"a pipe chosen as the file", [](const fs::path& dir) { MakeFifo(dir / "fifo"); }, "fifo", true,
            {"Couldn't create/open file"}, nullptr, {}},
        {"backslashes and names that are not UTF-8",
            [](const fs::path& dir) {
                // On Linux this is a single file name, but an unpacker that takes backslashes for
                // separators would climb two folders up. Each backslash is expected to be stored
                // as an underscore.
                WriteFileBytes(dir / "src/..\\..\\x.txt", "escape");
                // A lone 0xE9 byte is not valid UTF-8. The name is expected to keep its bytes,
                // with the UTF-8 flag left clear.
                WriteFileBytes(dir / "src/caf\xe9.txt", "latin-1");
                WriteFileBytes(dir / "src/na\xc3\xafve.txt", "utf-8");
                WriteFileBytes(dir / "src/sub\\dir/in.txt", "in");
            },
            "src", false, {}, "src.zip",
            {"src/", "src/.._.._x.txt", "src/caf\xe9.txt", "src/na\xc3\xafve.txt", "src/sub_dir/",
                "src/sub_dir/in.txt"},
            false, false, nullptr, nullptr,
            [](const fs::path& archive, const std::vector<StoredEntry>& entries) {
                // Only the name that is valid UTF-8 beyond plain ASCII may carry the flag; the
                // ASCII names and the Latin-1 one must not.
                for (const auto& e : entries)
                    EXPECT_EQ(e.utf8, e.name == "src/na\xc3\xafve.txt") << e.name;
                TempDir out;
                std::string said;
                EXPECT_EQ(testsupport::Run("bsdtar -xf " + ShellQuote(archive.string()) + " -C " +
                                  ShellQuote(out.path().string()),
                              &said),
                    0)
                    << said;
                EXPECT_EQ(testsupport::ReadFileBytes(out / "src/.._.._x.txt"), "escape");
                EXPECT_EQ(testsupport::ReadFileBytes(out / "src/sub_dir/in.txt"), "in");
            }},
        {"execute bits and folder modes",
            [](const fs::path& dir) {
                WriteFileBytes(dir / "tools/run.sh", "#!/bin/sh\necho hi\n");
                WriteFileBytes(dir / "tools/notes.txt", "notes");
                WriteFileBytes(dir / "tools/bin/helper", "helper");
                fs::permissions(dir / "tools/run.sh", fs::perms(0755));
                fs::permissions(dir / "tools/notes.txt", fs::perms(0640));
                fs::permissions(dir / "tools/bin/helper", fs::perms(0700));
                fs::permissions(dir / "tools/bin", fs::perms(0750));
            },
            "tools", false, {}, "tools.zip",
            {"tools/", "tools/bin/", "tools/bin/helper", "tools/notes.txt", "tools/run.sh"}, false, false, nullptr,
            nullptr,
            [](const fs::path& archive, const std::vector<StoredEntry>& entries) {
                // Each value joins the file type and the permissions: 040000 with 0750 for the
                // folder, 0100000 with 0755 for the script. "tools/" is left out because setup
                // never sets its mode.
                const std::map<std::string, unsigned> modes = {{"tools/bin/", 040750}, {"tools/bin/helper", 0100700},
                    {"tools/notes.txt", 0100640}, {"tools/run.sh", 0100755}};
                for (const auto& e : entries) {
                    if (modes.count(e.name)) {
                        EXPECT_EQ(e.mode, modes.at(e.name)) << e.name;
                    }
                }
                // The umask applies to the whole process and removes bits from new files. Fixing
                // it at 022 keeps the owner's bits and the execute bits, whatever the environment
                // had set; it is put back after both extractions.
                const mode_t oldMask = ::umask(022);
                TempDir byUnzip;
                EXPECT_EQ(Unzip(archive, byUnzip.path()), "");
                TempDir byUs;
                fs::copy_file(archive, byUs / "tools.zip");
                const auto job = jobtest::Extract(byUs / "tools.zip");
                ::umask(oldMask);
                EXPECT_TRUE(job.Errors().empty());
                // Packed from a folder of the archive's name, the folder comes back once, not twice.
                for (const fs::path& root : {byUnzip / "tools", byUs / "tools"}) {
                    SCOPED_TRACE(root.string());
                    // run.sh was 0755, so all three execute bits must return. The helper was 0700,
                    // so only the owner's bit is checked, and notes.txt was 0640, so it must have
                    // none.
                    EXPECT_EQ(ModeOf(root / "run.sh") & 0111, 0111u);
                    EXPECT_EQ(ModeOf(root / "bin/helper") & 0100, 0100u);
                    EXPECT_EQ(ModeOf(root / "notes.txt") & 0111, 0u);
                }
            }},
        {"memory runs out while a file is read",
            [&](const fs::path& dir) {
                // The callback throws from inside the job, as a failed allocation would. The
                // exception must become an error line, and the unfinished archive must be gone
                // afterwards.
                existingPackZip(dir);
                WriteFileBytes(dir / "pack/big.bin", kBig);
            },
            "pack", false, {"Failed to allocate memory"}, nullptr, {}, false, false,
            [](JobContext&, const fs::path&, const Snapshot&) { throw std::bad_alloc(); }},
        {"a string grows past its limit while a file is read",
            [&](const fs::path& dir) {
                existingPackZip(dir);
                WriteFileBytes(dir / "pack/big.bin", kBig);
            },
            "pack", false, {"Failed to allocate memory"}, nullptr, {}, false, false,
            [](JobContext&, const fs::path&, const Snapshot&) {
                // std::length_error is not derived from std::bad_alloc, so a handler for the
                // latter alone would miss it. The same message is expected for both.
                throw std::length_error("stands in for the job's own strings");
            }},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path dir = tmp.path();
        c.setup(dir);
        // Only root can give files away. Without root the files already belong to the user running
        // the test, whom their modes restrict anyway.
        if (c.asNobody && ::geteuid() == 0)
            ChownTree(dir, 65534);
        // Taken after setup and the change of owner, so that it describes exactly what the job
        // finds.
        const Snapshot before = TakeSnapshot(dir);

        const Outcome outcome = RunPackJob(c, dir, before);
        // Has to run before the second snapshot; otherwise the changes made by the row's own
        // callback would be counted against the job.
        if (c.afterJob)
            c.afterJob(dir);

        EXPECT_EQ(outcome.errors, c.errors);
        Snapshot after = TakeSnapshot(dir);
        if (c.archive) {
            EXPECT_EQ(outcome.zipPath, (dir / c.archive).string());
            EXPECT_EQ(after.count(c.archive), 1u) << "no archive " << c.archive;
            // The new archive is the only permitted difference, so it is taken out before the maps
            // are compared.
            after.erase(c.archive);
        }
        // Byte for byte what was there, and nothing more: no temporary file either.
        EXPECT_EQ(after, before);
        // If an expected archive does not exist, the count above has already failed, and opening
        // it would only add misleading errors.
        if (!c.archive || !fs::exists(dir / c.archive))
            continue;

        const fs::path archive = dir / c.archive;
        const std::vector<StoredEntry> entries = StoredEntries(archive);
        std::vector<std::string> names;
        for (const auto& e : entries) {
            names.push_back(e.name);
            // Host 3 stands for Unix in the ZIP format and tells a reader to take the upper
            // attribute bits as a Unix mode.
            EXPECT_EQ(e.host, 3) << e.name;
            // The mask keeps only the file type, which must agree with the name: a folder where it
            // ends in a slash, a regular file elsewhere.
            EXPECT_EQ(e.mode & 0170000, e.name.ends_with('/') ? 0040000u : 0100000u) << e.name;
        }
        EXPECT_EQ(names, c.entries);
        std::string listed;
        EXPECT_EQ(testsupport::Run("bsdtar -tf " + ShellQuote(archive.string()), &listed), 0) << listed;
        // A second reader has to find the same number of entries. Only the count is compared here,
        // as the names were checked byte by byte above.
        EXPECT_EQ(static_cast<std::size_t>(std::count(listed.begin(), listed.end(), '\n')), c.entries.size()) << listed;
        if (c.check)
            c.check(archive, entries);
    }
}

// A link to a file is packed as a regular entry with the target's content, while links to folders
// and links without a target are left out.
TEST(CreateZip, LinksInsideTheFolder)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "outside/data.txt", "linked data");
    testsupport::WriteFileBytes(tmp / "pack/real.txt", "real");
    fs::create_symlink(tmp / "outside/data.txt", tmp / "pack/file-link");
    fs::create_directory_symlink(tmp / "outside", tmp / "pack/folder-link");
    // Points back at the folder being packed, so a walk that followed folder links would go round
    // in circles.
    fs::create_directory_symlink(tmp / "pack", tmp / "pack/loop");
    fs::create_symlink(tmp / "nowhere", tmp / "pack/dangling");
    auto job = Create(tmp / "pack", false);
    EXPECT_TRUE(job.Errors().empty());
    EXPECT_EQ(EntryNames(tmp / "pack.zip"), (std::vector<std::string>{"pack/", "pack/file-link", "pack/real.txt"}));
    ASSERT_EQ(Unzip(tmp / "pack.zip", tmp / "out"), "");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "out/pack/file-link"), "linked data");
}

TEST(CancelDuringALargeFile, NeitherJobLeavesAPartialResult)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "large.bin", testsupport::MakeData(4 << 20, 3));

    const auto creator = Create(tmp / "large.bin", true, CancelAtFirstBytes());
    EXPECT_TRUE(creator.Cancelled());
    EXPECT_TRUE(creator.Errors().empty());
    // Fewer than the full 4194304 bytes shows that the job stopped in the middle of the file and
    // did not notice the request only at its end.
    EXPECT_LT(creator.DoneBytes(), 4 << 20);
    EXPECT_FALSE(fs::exists(tmp / "large.zip"));

    // The cancelled job left no large.zip, so zip starts a new one here. Changing into the folder
    // first keeps the entry name to "large.bin", and -0 stores the data uncompressed, so the
    // extractor has the full 4 MiB to read.
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(tmp.path().string()) + " && zip -q -0 large.zip large.bin"), 0);
    const auto extractor = Extract(tmp / "large.zip", "", CancelAtFirstBytes());
    EXPECT_TRUE(extractor.Cancelled());
    EXPECT_TRUE(extractor.Errors().empty());
    // The folder the cancelled job made is empty, so it goes too.
    EXPECT_FALSE(fs::exists(tmp / "large"));
}
