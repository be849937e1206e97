// SPDX-License-Identifier: GPL-3.0-or-later
#include "PathHelpers.h"

#include "Jobs.h"
#include "JobRequest.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

// Checks, with tables of paths and expected results, how names are split into folder, stem and
// extension, and which job or destination a path leads to. The first tests cover plain text
// splitting; the destination tests then apply such rules to archive names, with fallbacks where
// stripping leaves no usable name. The job tests go further and create files, folders and a link,
// because there the kind of item on disk matters as well as its name. The tables stream or trace
// the path under test, so a failure names its row. The tests share no variables, but the
// destination test changes the process's current folder and has to put it back.
struct Case {
    const char* input;
    const char* expected;
};

TEST(PathHelpers, GetExtensionLower)
{
    // The extension is whatever follows the last dot of the whole string, even when that dot
    // belongs to a folder: "/a.b/c" gives "b/c", not an empty text. A name with no dot and one
    // ending in a dot both give an empty extension, so the result cannot tell them apart.
    for (const Case& c : {Case{"/in/Holiday.ZIP", "zip"}, Case{"a.Rar", "rar"}, Case{"/a.b/c", "b/c"},
             Case{"noext", ""}, Case{"", ""}, Case{"trailing.", ""}, Case{"/x/y.tar.gz", "gz"}})
        EXPECT_EQ(GetExtensionLower(c.input), c.expected) << c.input;
}

TEST(PathHelpers, NameWithoutExtension)
{
    // Here, unlike in GetExtensionLower, a dot before the last slash does not count, so
    // "/a.b/Makefile" comes back whole. One suffix goes at a time: "x.tar.gz" keeps ".tar". A name
    // that is nothing but a suffix, such as ".hidden", leaves an empty text, which a caller that
    // builds a path from it has to expect.
    for (const Case& c : {Case{"/a.b/Makefile", "/a.b/Makefile"}, Case{"/a/doc.txt", "/a/doc"},
             Case{"x.tar.gz", "x.tar"}, Case{"/old.files/notes", "/old.files/notes"}, Case{".hidden", ""}})
        EXPECT_EQ(NameWithoutExtension(c.input), c.expected) << c.input;
}

TEST(PathHelpers, FileNamePartSeparatorAndFolderPart)
{
    EXPECT_EQ(FileNamePart("/in/Holiday.zip"), "Holiday.zip");
    EXPECT_EQ(FileNamePart("data.zip"), "data.zip");
    EXPECT_EQ(FileNamePart("/in/"), "");
    // The separator is what must stand between a folder and a name: "/in" needs a slash, "/in/"
    // already ends in one. An empty folder gets a slash too, so joining the empty folder of
    // "data.zip" this way would give "/data.zip", a file in the root. Relative paths therefore
    // need handling before such a join.
    EXPECT_EQ(SeparatorFor(""), "/");
    EXPECT_EQ(SeparatorFor("/in"), "/");
    EXPECT_EQ(SeparatorFor("/in/"), "");
    // The flag decides whether the closing slash is kept. With it, "/a.zip" gives "/" while
    // "a.zip" gives an empty text, so a file in the root stays distinct from one with no folder at
    // all.
    EXPECT_EQ(FolderPart("/in/a.zip", true), "/in/");
    EXPECT_EQ(FolderPart("/in/a.zip", false), "/in");
    EXPECT_EQ(FolderPart("a.zip", true), "");
    EXPECT_EQ(FolderPart("/a.zip", true), "/");
}

TEST(PathHelpers, RarBaseName)
{
    // A ".partN" before ".rar" is dropped in any letter case when N has one to four digits. With
    // five digits, or with a letter as in "x.partA.rar", it counts as part of the name and only
    // ".rar" goes. A name without ".rar" is returned unchanged.
    for (const Case& c : {Case{"set.part0001.rar", "set"}, Case{"set.part001.rar", "set"},
             Case{"set.part01.rar", "set"}, Case{"set.part1.rar", "set"}, Case{"set.part12345.rar", "set.part12345"},
             Case{"a.rar", "a"}, Case{"x.partA.rar", "x.partA"}, Case{"Backup.Part07.RAR", "Backup"},
             Case{"backup.part1.rar", "backup"}, Case{"my.backup.rar", "my.backup"}, Case{"norar", "norar"}})
        EXPECT_EQ(RarBaseName(c.input), c.expected) << c.input;
}

TEST(PathHelpers, PartVolumeNamesAndTheirFirstVolume)
{
    EXPECT_TRUE(IsPartVolumeName("Movie.part3.rar"));
    EXPECT_TRUE(IsPartVolumeName("MOVIE.PART0002.RAR"));
    // The limit is on the number of digits, not on the value: "00001" is 1, but five digits are
    // too many, just as in RarBaseName.
    EXPECT_FALSE(IsPartVolumeName("Movie.part00001.rar"));
    EXPECT_FALSE(IsPartVolumeName("Movie.rar"));
    // The first volume keeps the digit count and letter case of the name given: "part03" becomes
    // "part01" and "part0100" becomes "part0001". Otherwise the result would name a file that is
    // not in the set. An empty result means the name is not a part volume.
    for (const Case& c : {Case{"Movie.part3.rar", "Movie.part1.rar"}, Case{"MOVIE.PART2.RAR", "MOVIE.PART1.RAR"},
             Case{"set.part03.rar", "set.part01.rar"}, Case{"set.part0100.rar", "set.part0001.rar"},
             Case{"a.b.part1.rar", "a.b.part1.rar"}, Case{"Movie.rar", ""}, Case{"Movie.part00001.rar", ""}})
        EXPECT_EQ(FirstPartVolumeName(c.input), c.expected) << c.input;
}

TEST(DestinationFolderName, NamedAfterTheArchiveBesideIt)
{
    // The fallback depends on what is left after the suffix goes. "/in/.zip" leaves nothing,
    // "/in/..zip" leaves "." and "/in/...zip" leaves "..", and so does "/in/...part1.rar" once
    // ".part1.rar" is gone. "..a" only begins with dots and is an ordinary name, so it stays.
    for (const Case& c : {Case{"/in/Holiday.ZIP", "/in/Holiday"}, Case{"/in/film.part02.rar", "/in/film"},
             Case{"/in/Photos.2010.zip", "/in/Photos.2010"}, Case{"/in/a.tar.rar", "/in/a.tar"},
             // Names that would be the archive's own folder or its parent.
             Case{"/in/.zip", "/in/Unpacked archive"}, Case{"/in/..zip", "/in/Unpacked archive"},
             Case{"/in/...zip", "/in/Unpacked archive"}, Case{"/in/...rar", "/in/Unpacked archive"},
             Case{"/in/...part1.rar", "/in/Unpacked archive"}, Case{"/in/.rar", "/in/Unpacked archive"},
             Case{"/in/..a.zip", "/in/..a"},
             // Any part of a split ZIP names the folder as its .zip would.
             Case{"/in/Set.z01", "/in/Set"}, Case{"/in/Set.Z123", "/in/Set"}, Case{"/in/set.zip.001", "/in/set"},
             Case{"/in/a.b.ZIP.042", "/in/a.b"}, Case{"/in/.z01", "/in/Unpacked archive"},
             Case{"/in/.zip.001", "/in/Unpacked archive"},
             // A compressed tar loses both suffixes; other double names only the last.
             Case{"/in/src.tar.gz", "/in/src"}, Case{"/in/SRC.TAR.ZST", "/in/SRC"}, Case{"/in/src.tar.lz", "/in/src"},
             Case{"/in/src.tgz", "/in/src"}, Case{"/in/src.tar", "/in/src"}, Case{"/in/v1.2.7z", "/in/v1.2"},
             Case{"/in/.tar.xz", "/in/Unpacked archive"}, Case{"/in/a.tar.7z", "/in/a.tar"}})
        EXPECT_EQ(DestinationFolderName(c.input), c.expected) << c.input;

    // A relative path means the current folder, never the root.
    testsupport::TempDir tmp;
    // The current folder belongs to the whole process, so it is saved here and restored once the
    // three results are held as strings. Left changed, it would alter relative paths in tests that
    // run later.
    fs::path old = fs::current_path();
    fs::current_path(tmp.path());
    std::string relative = DestinationFolderName("data.zip");
    std::string bare = DestinationFolderName(".zip");
    // No folder "sub" is created, so the destination has to be worked out without its parent
    // existing.
    std::string nested = DestinationFolderName("sub/x.rar");
    fs::current_path(old);
    EXPECT_EQ(relative, (tmp / "data").string());
    EXPECT_EQ(bare, (tmp / "Unpacked archive").string());
    EXPECT_EQ(nested, (tmp / "sub/x").string());
}

TEST(DecompressedPath, BesideTheFileWithoutTheCompressionsExtension)
{
    struct Row {
        const char* input;
        const char* stem;
        const char* extension;
    };
    // Once the compression suffix is off, the next extension is split away with its dot:
    // "data.tar.part.XZ" gives "/in/data.tar" and ".part". Leading dots do not start an extension,
    // so ".bashrc" and "..x" stay whole in the stem. Where the rest is empty or "..", as for ".gz"
    // and "...gz", a fixed name takes its place.
    const Row rows[] = {
        {"/in/notes.txt.gz", "/in/notes", ".txt"},
        {"/in/notes.gz", "/in/notes", ""},
        {"/in/data.tar.part.XZ", "/in/data.tar", ".part"},
        {"/in/.bashrc.zst", "/in/.bashrc", ""},
        {"/in/..x.bz2", "/in/..x", ""},
        {"/in/.gz", "/in/Unpacked file", ""},
        {"/in/...gz", "/in/Unpacked file", ""},
    };
    for (const Row& row : rows) {
        const NumberedPath path = DecompressedPath(row.input);
        // The halves are compared separately because their joined text would hide a wrong split:
        // "/in/notes" with ".txt" reads the same as "/in/notes.txt" with nothing.
        EXPECT_EQ(path.stem, row.stem) << row.input;
        EXPECT_EQ(path.extension, row.extension) << row.input;
    }
}

// Every way a path becomes a job goes through these, so one table says what each path gets.
TEST(JobRequest, APathBecomesItsJobOrIsRefused)
{
    testsupport::TempDir tmp;
    fs::create_directories(tmp / "album.zip");
    fs::create_directories(tmp / "folder");
    fs::create_directory_symlink(tmp / "folder", tmp / "link to folder");
    // The file is empty, yet its row expects a ZIP job: the kind comes from the name, not from the
    // contents.
    testsupport::WriteFileBytes(tmp / "Photos.ZIP", "");
    testsupport::WriteFileBytes(tmp / "notes.txt", "");
    // The three answers are linked. Unpacking goes by name alone, so even the folder "album.zip"
    // gets a ZIP job; packing goes by whether the path is a folder. A drop packs a folder first of
    // all, otherwise takes the unpack answer, and packs the file when that is Unrecognised. A new
    // row should keep to this.
    struct Row {
        // An owning string, since the rows below "tmp" are built from temporaries that a plain
        // pointer would outlive.
        std::string path;
        JobKind unpack;  // asked to unpack it (command line, unpack button)
        JobKind pack;  // asked to pack it (--zip)
        JobKind dropped;  // dropped on the main window
    };
    const Row rows[] = {
        {(tmp / "Photos.ZIP").string(), JobKind::UnpackZip, JobKind::PackFile, JobKind::UnpackZip},
        {"/x/set.part1.RaR", JobKind::UnpackRar, JobKind::PackFile, JobKind::UnpackRar},
        {(tmp / "notes.txt").string(), JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/noextension", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/archive.zip.txt", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/a.7z", JobKind::Unpack7z, JobKind::PackFile, JobKind::Unpack7z},
        {"/x/a.7Z", JobKind::Unpack7z, JobKind::PackFile, JobKind::Unpack7z},
        // The tar family before the single compressed files whose suffixes end their names.
        {"/x/src.tar", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/src.tar.gz", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/src.TGZ", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/src.tar.bz2", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/src.tbz2", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/src.tbz", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/src.Tar.Xz", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/src.txz", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/src.tar.zst", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/src.tzst", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/src.tar.lz", JobKind::UnpackTar, JobKind::PackFile, JobKind::UnpackTar},
        {"/x/notes.txt.gz", JobKind::Decompress, JobKind::PackFile, JobKind::Decompress},
        {"/x/notes.bz2", JobKind::Decompress, JobKind::PackFile, JobKind::Decompress},
        {"/x/notes.XZ", JobKind::Decompress, JobKind::PackFile, JobKind::Decompress},
        {"/x/notes.zst", JobKind::Decompress, JobKind::PackFile, JobKind::Decompress},
        // lzip is read only around a tar; ".tar.gz" must end the name.
        {"/x/notes.lz", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/src.tar.gz.txt", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/gz", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        // Later volumes of an old-style RAR set: ".rNN" with exactly two digits.
        {"/x/Movie.r00", JobKind::UnpackRar, JobKind::PackFile, JobKind::UnpackRar},
        {"/x/MOVIE.R42", JobKind::UnpackRar, JobKind::PackFile, JobKind::UnpackRar},
        {"/x/movie.r99", JobKind::UnpackRar, JobKind::PackFile, JobKind::UnpackRar},
        {"/x/movie.r1", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/movie.r100", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/movie.r0a", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/movie.rr00", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        // Parts of split ZIP archives: ".zNN" with two or more digits, ".zip.NNN" with three.
        {"/x/set.z01", JobKind::UnpackZip, JobKind::PackFile, JobKind::UnpackZip},
        {"/x/Set.Z07", JobKind::UnpackZip, JobKind::PackFile, JobKind::UnpackZip},
        {"/x/set.z123", JobKind::UnpackZip, JobKind::PackFile, JobKind::UnpackZip},
        {"/x/set.zip.001", JobKind::UnpackZip, JobKind::PackFile, JobKind::UnpackZip},
        {"/x/SET.ZIP.012", JobKind::UnpackZip, JobKind::PackFile, JobKind::UnpackZip},
        {"/x/set.z1", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/set.z0a", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/set.zip.01", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/set.zip.0001", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/set.7z.001", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x/set.001", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        {"/x.z01/notes", JobKind::Unrecognised, JobKind::PackFile, JobKind::PackFile},
        // A folder named like an archive is still a folder.
        {(tmp / "album.zip").string(), JobKind::UnpackZip, JobKind::PackFolder, JobKind::PackFolder},
        {(tmp / "folder").string(), JobKind::Unrecognised, JobKind::PackFolder, JobKind::PackFolder},
        {(tmp / "link to folder").string(), JobKind::Unrecognised, JobKind::PackFolder, JobKind::PackFolder},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(UnpackRequestFor(row.path).kind, row.unpack);
        EXPECT_EQ(PackRequestFor(row.path).kind, row.pack);
        EXPECT_EQ(DroppedRequestFor(row.path).kind, row.dropped);
        // The path must come back exactly as given, with its letter case kept and the link to a
        // folder not resolved.
        EXPECT_EQ(DroppedRequestFor(row.path).path, row.path);
    }
}

// The picker's patterns come from the same table: each recognised name matches one.
TEST(JobRequest, ThePickersPatternsCoverEveryRecognisedName)
{
    const std::string patterns = UnpackPatterns();
    std::vector<QRegularExpression> wildcards;
    // Empty parts are skipped so that a closing semicolon adds no pattern. The converted wildcards
    // are anchored at both ends, so "*.zip" does not match "a.zip.txt", and ignoring case lets
    // "A.R57" match a lower-case pattern.
    for (const QString& p : QString::fromStdString(patterns).split(';', Qt::SkipEmptyParts))
        wildcards.push_back(QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
            QRegularExpression::CaseInsensitiveOption));
    // This list is kept by hand. A newly recognised suffix has to be added here, or its missing
    // pattern goes unnoticed.
    const char* names[] = {"a.zip", "a.z01", "a.z123", "a.zip.001", "a.rar", "a.part2.rar", "a.r00", "A.R57", "a.7z",
        "a.tar", "a.tar.gz", "a.tgz", "a.tar.bz2", "a.tbz2", "a.tbz", "a.tar.xz", "a.txz", "a.tar.zst", "a.tzst",
        "a.tar.lz", "a.txt.gz", "a.bz2", "a.xz", "a.zst", "A.TAR.GZ"};
    for (const char* name : names) {
        // Checked first, so that a name the unpacker does not know cannot count as covered. The
        // test runs one way only: a pattern that also matches unrecognised names would still pass.
        ASSERT_NE(UnpackRequestFor(name).kind, JobKind::Unrecognised) << name;
        EXPECT_TRUE(std::any_of(wildcards.begin(), wildcards.end(),
            [&](const QRegularExpression& w) { return w.match(name).hasMatch(); }))
            << name << " in " << patterns;
    }
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // list begins with "*.zip;". The semicolon is part of it, so "*.zip" alone would fail.
    EXPECT_EQ(patterns.rfind("*.zip;", 0), 0u) << patterns;
}
