// SPDX-License-Identifier: GPL-3.0-or-later
#include "PathHelpers.h"

#include "ArchiveWorker.h"
#include "TestSupport.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

struct Case {
    const char* input;
    const char* expected;
};

TEST(PathHelpers, GetExtensionLower)
{
    for (const Case& c : {Case{"/in/Holiday.ZIP", "zip"}, Case{"a.Rar", "rar"}, Case{"/a.b/c", "b/c"}, Case{"noext", ""},
                          Case{"", ""}, Case{"trailing.", ""}, Case{"/x/y.tar.gz", "gz"}})
        EXPECT_EQ(GetExtensionLower(c.input), c.expected) << c.input;
}

TEST(PathHelpers, NameWithoutExtension)
{
    for (const Case& c : {Case{"/a.b/Makefile", "/a.b/Makefile"}, Case{"/a/doc.txt", "/a/doc"}, Case{"x.tar.gz", "x.tar"},
                          Case{"/old.files/notes", "/old.files/notes"}, Case{".hidden", ""}})
        EXPECT_EQ(NameWithoutExtension(c.input), c.expected) << c.input;
}

TEST(PathHelpers, FileNamePartSeparatorAndFolderPart)
{
    EXPECT_EQ(FileNamePart("/in/Holiday.zip"), "Holiday.zip");
    EXPECT_EQ(FileNamePart("data.zip"), "data.zip");
    EXPECT_EQ(FileNamePart("/in/"), "");
    EXPECT_EQ(SeparatorFor(""), "/");
    EXPECT_EQ(SeparatorFor("/in"), "/");
    EXPECT_EQ(SeparatorFor("/in/"), "");
    EXPECT_EQ(FolderPart("/in/a.zip", true), "/in/");
    EXPECT_EQ(FolderPart("/in/a.zip", false), "/in");
    EXPECT_EQ(FolderPart("a.zip", true), "");
    EXPECT_EQ(FolderPart("/a.zip", true), "/");
}

TEST(PathHelpers, RarBaseName)
{
    for (const Case& c : {Case{"set.part0001.rar", "set"}, Case{"set.part001.rar", "set"}, Case{"set.part01.rar", "set"},
                          Case{"set.part1.rar", "set"}, Case{"set.part12345.rar", "set.part12345"}, Case{"a.rar", "a"},
                          Case{"x.partA.rar", "x.partA"}, Case{"Backup.Part07.RAR", "Backup"}, Case{"backup.part1.rar", "backup"},
                          Case{"my.backup.rar", "my.backup"}, Case{"norar", "norar"}})
        EXPECT_EQ(RarBaseName(c.input), c.expected) << c.input;
}

TEST(PathHelpers, PartVolumeNamesAndSearchPatterns)
{
    EXPECT_TRUE(IsPartVolumeName("Movie.part3.rar"));
    EXPECT_TRUE(IsPartVolumeName("MOVIE.PART0002.RAR"));
    EXPECT_FALSE(IsPartVolumeName("Movie.part00001.rar"));
    EXPECT_FALSE(IsPartVolumeName("Movie.rar"));
    for (const Case& c : {Case{"Movie.part3.rar", "Movie.part*rar"}, Case{"MOVIE.PART2.RAR", "MOVIE.PART*rar"},
                          Case{"Movie.rar", "Movie.*"}, Case{"library.rar", "library.*"},
                          Case{"Movie.part00001.rar", "Movie.part00001.*"}})
        EXPECT_EQ(VolumeSearchPattern(c.input), c.expected) << c.input;
    EXPECT_TRUE(WildcardMatchNoCase("movie.PART1.rar", "Movie.part*rar"));
    EXPECT_TRUE(WildcardMatchNoCase("Movie.r00", "Movie.*"));
    EXPECT_FALSE(WildcardMatchNoCase("lib.rar", "library.*"));
    EXPECT_FALSE(WildcardMatchNoCase("Movie.part1.rar.txt", "Movie.part*rar"));
}

TEST(DestinationFolderFor, NamesAndCreatesTheFolder)
{
    testsupport::TempDir tmp;
    std::string in = (tmp / "in").string();
    fs::create_directories(in);
    EXPECT_EQ(DestinationFolderFor(in + "/Holiday.ZIP"), in + "/Holiday/");
    EXPECT_TRUE(fs::is_directory(in + "/Holiday"));
    EXPECT_EQ(DestinationFolderFor(in + "/film.part02.rar"), in + "/film/");
    EXPECT_EQ(DestinationFolderFor(in + "/Photos.2010.zip"), in + "/Photos.2010/");
    // An empty base name gives the archive's own folder.
    EXPECT_EQ(DestinationFolderFor(in + "/.zip"), in + "/");
}

TEST(DestinationFolderFor, FallsBackToTheArchiveFolderWhenAFileIsInTheWay)
{
    testsupport::TempDir tmp;
    testsupport::WriteFileBytes(tmp / "Holiday", "not a folder");
    EXPECT_EQ(DestinationFolderFor((tmp / "Holiday.zip").string()), tmp.path().string() + "/");
    EXPECT_TRUE(fs::is_regular_file(tmp / "Holiday"));
}

TEST(DestinationFolderFor, RelativeArchivePathsStayRelativeToTheCurrentFolder)
{
    testsupport::TempDir tmp;
    fs::path old = fs::current_path();
    fs::current_path(tmp.path());
    std::string dest = DestinationFolderFor("data.zip");
    std::string bare = DestinationFolderFor(".zip");
    fs::current_path(old);
    EXPECT_EQ(dest, "data/");
    EXPECT_TRUE(fs::is_directory(tmp / "data"));
    // Never the root: a bare ".zip" unpacks into the current folder.
    EXPECT_EQ(bare, "./");
}
