// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled-in pictures, and the desktop entry and file-manager menus installed with the program.
#include "AppTestSupport.h"

#include "Artwork.h"
#include "MainWindow.h"

#include <QFile>
#include <QImage>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace apptest;

namespace {

// Checks that the built-in pictures load with the expected default size and paint something at
// several heights, then compares the desktop entry and menu files in the source tree with the
// expected names, command lines and archive types. The picture tests call App() first because
// pixmaps need a QApplication, and judge a rendering by its share of pixels that are not fully
// transparent. The desktop file tests read one group of a file into a map with ReadGroup and
// compare type lists as sets through SplitList.
struct ArtRow {
    const char* resource;
    QSize size;
};

const ArtRow kArt[] = {
    {artwork::kApplicationIcon, {128, 128}},
    {artwork::kTipIcon, {128, 128}},
    {artwork::kUnpackButton, {229, 36}},
    {artwork::kZipFileButton, {229, 36}},
    {artwork::kZipFolderButton, {229, 36}},
};

// Any alpha above 0 counts as painted, however faint. A 229x36 picture has 8244 pixels, so passing
// the 0.1 limit takes at least 825 of them. An empty image gives 0/0, which is not a number and
// fails the comparison too.
double CoveredShare(const QImage& image)
{
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return static_cast<double>(painted) / (image.width() * image.height());
}

TEST(Artwork, EveryPictureIsCompiledInAndDrawsAtEverySize)
{
    App();
    for (const auto& row : kArt) {
        SCOPED_TRACE(row.resource);
        EXPECT_TRUE(QFile::exists(row.resource));
        EXPECT_EQ(artwork::SvgDefaultSize(row.resource), row.size);
        QIcon icon = artwork::SvgIcon(row.resource);
        ASSERT_FALSE(icon.isNull());
        for (int height : {16, 36, 64, 256}) {
            // The width limit is far too large to matter, so the height decides: 229x36 at height
            // 16 becomes 101x16, the fraction being cut off.
            QSize wanted = row.size.scaled(QSize(100000, height), Qt::KeepAspectRatio);
            QPixmap pixmap = icon.pixmap(wanted, 1.0);
            EXPECT_EQ(pixmap.size(), wanted);
            EXPECT_GT(CoveredShare(pixmap.toImage()), 0.1) << "height " << height;
        }
    }
}

TEST(Artwork, MissingOrBrokenPicturesGiveANullIcon)
{
    App();
    EXPECT_TRUE(artwork::SvgIcon(":/icons/no-such-picture.svg").isNull());
    // isEmpty() holds for an invalid QSize as well as for one with a zero side, so either answer
    // passes.
    EXPECT_TRUE(artwork::SvgDefaultSize(":/icons/no-such-picture.svg").isEmpty());
}

TEST(Artwork, TheApplicationIconIsTheWindowIcon)
{
    App();
    QIcon icon = MainWindow::ApplicationIcon();
    ASSERT_FALSE(icon.isNull());
    // Square at every size a desktop asks for.
    for (int size : {16, 24, 32, 48, 128})
        EXPECT_EQ(icon.pixmap(QSize(size, size), 1.0).size(), QSize(size, size));
}

// Key=value lines of one group of a desktop-entry style file.
std::map<std::string, std::string> ReadGroup(const std::string& path, const std::string& group)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    // A file that cannot be opened records a failure here and yields an empty map; the caller
    // carries on.
    EXPECT_TRUE(in.good()) << path;
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        // Every header line switches the group on or off, so the Name and Exec of another group
        // cannot overwrite the wanted ones. Lines are split at the first '=', nothing is trimmed,
        // and a repeated key keeps its last value.
        if (!line.empty() && line[0] == '[')
            inGroup = line == "[" + group + "]";
        else if (inGroup && line.find('=') != std::string::npos)
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return keys;
}

std::set<std::string> SplitList(const std::string& list)
{
    std::set<std::string> items;
    std::stringstream in(list);
    // A closing ';' adds no empty item: "a;b;" gives a and b. The set drops order and duplicates,
    // so neither affects a comparison.
    for (std::string item; std::getline(in, item, ';');)
        items.insert(item);
    return items;
}

// Compared for equality with the desktop entry and both unpack menus, so a type added to or
// removed from one of them must change in all of them and here.
const std::set<std::string> kArchiveTypes = {"application/zip", "application/x-zip-compressed", "application/vnd.rar",
    "application/x-rar", "application/x-rar-compressed", "application/x-7z-compressed", "application/x-tar",
    "application/x-compressed-tar", "application/x-bzip-compressed-tar", "application/x-xz-compressed-tar",
    "application/x-zstd-compressed-tar", "application/x-lzip-compressed-tar", "application/gzip", "application/x-bzip",
    "application/x-xz", "application/zstd"};

TEST(DesktopEntry, OpensZipAndRarFilesWithTheProgram)
{
    const std::string path = std::string(STAVEMERE_SOURCE_DIR) + "/resources/stavemere.desktop";
    // Looking up a missing key with [] gives an empty string, so it shows up as a failed
    // comparison.
    auto keys = ReadGroup(path, "Desktop Entry");
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Stavemere");
    // The file manager passes every selected archive to one program.
    EXPECT_EQ(keys["Exec"], "stavemere %F");
    EXPECT_EQ(keys["Icon"], "stavemere");
    EXPECT_EQ(SplitList(keys["MimeType"]), kArchiveTypes);
    if (testsupport::HaveTool("desktop-file-validate")) {
        std::string out;
        EXPECT_EQ(testsupport::Run("desktop-file-validate " + testsupport::ShellQuote(path), &out), 0) << out;
    }
}

// Each menu entry, in the desktop entry's actions and in the file managers'
// menus, calls the command line on the selected items.
TEST(DesktopEntry, MenusCallTheCommandLine)
{
    struct Row {
        const char* file;
        const char* group;
        const char* name;
        const char* exec;
        const char* typesKey;  // in the file's main group; null where any item qualifies
        const char* mainGroup;
    };
    const Row rows[] = {
        {"stavemere.desktop", "Desktop Action unpack", "Unpack with Stavemere", "stavemere -- %F", nullptr, nullptr},
        {"stavemere.desktop", "Desktop Action compress", "Compress to ZIP with Stavemere", "stavemere --zip -- %F",
            nullptr, nullptr},
        {"menus/stavemere-unpack.desktop", "Desktop Action unpack", "Unpack with Stavemere", "stavemere -- %F",
            "MimeType", "Desktop Entry"},
        {"menus/stavemere-compress.desktop", "Desktop Action compress", "Compress to ZIP with Stavemere",
            "stavemere --zip -- %F", nullptr, nullptr},
        {"menus/stavemere-unpack.nemo_action", "Nemo Action", "Unpack with Stavemere", "stavemere -- %F", "Mimetypes",
            "Nemo Action"},
        {"menus/stavemere-compress.nemo_action", "Nemo Action", "Compress to ZIP with Stavemere",
            "stavemere --zip -- %F", nullptr, nullptr},
    };
    const std::string resources = std::string(STAVEMERE_SOURCE_DIR) + "/resources/";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " [" + row.group + "]");
        auto keys = ReadGroup(resources + row.file, row.group);
        EXPECT_EQ(keys["Name"], row.name);
        EXPECT_EQ(keys["Exec"], row.exec);
        if (row.typesKey) {
            // The types may stand in another group than Name and Exec, as in
            // stavemere-unpack.desktop, so the file is read a second time. A row with a typesKey
            // must also have a mainGroup, since a std::string cannot be built from null.
            EXPECT_EQ(SplitList(ReadGroup(resources + row.file, row.mainGroup)[row.typesKey]), kArchiveTypes);
        }
    }
    // Packing is offered on any file or folder.
    EXPECT_EQ(ReadGroup(resources + "menus/stavemere-compress.desktop", "Desktop Entry")["MimeType"], "all/all;");
    EXPECT_EQ(ReadGroup(resources + "menus/stavemere-compress.nemo_action", "Nemo Action")["Extensions"], "any;");
}

}  // namespace
