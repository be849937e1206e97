// SPDX-License-Identifier: GPL-3.0-or-later
// Files and folders dropped onto the main window, with the drag data a file
// manager sends: archives are unpacked, anything else is packed, one after
// another in the order dropped.
#include "AppTestSupport.h"

#include "DroppedItems.h"
#include "MainWindow.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <filesystem>

using namespace apptest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

QUrl LocalUrl(const fs::path& p)
{
    return QUrl::fromLocalFile(QString::fromStdString(p.string()));
}

// Sends the drag over the window and drops it, proposing a move as a file
// manager does within one disk. Returns whether the window took the drop.
bool DragAndDrop(MainWindow& dlg, const QMimeData& data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction)
{
    const QPointF middle = QRectF(dlg.rect()).center();
    QDragEnterEvent enter(middle.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(&dlg, &enter);
    QDragMoveEvent move(middle.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    move.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(&dlg, &move);
    if (!enter.isAccepted() || !move.isAccepted())
        return false;
    // Never a move: the items must stay where they are.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(middle, offered, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(&dlg, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    return drop.isAccepted();
}

}  // namespace

TEST(Drop, ArchivesAreUnpackedAndOtherItemsPackedInTheOrderDropped)
{
    SKIP_WITHOUT_FIXTURES();
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/a.txt", "alpha");
    ASSERT_EQ(testsupport::Run(
                  "cd " + testsupport::ShellQuote(tmp.path().string()) + " && zip -q -r Photos.ZIP content"),
        0);
    fs::copy_file(testsupport::FixturesDir() / "rar/rar5-compressed.rar", tmp / "set.rar");
    testsupport::WriteFileBytes(tmp / "notes.txt", "remember the milk");
    fs::create_directories(tmp / "album.zip/inner");
    testsupport::WriteFileBytes(tmp / "album.zip/inner/b.txt", "beta");
    testsupport::WriteFileBytes(tmp / "memo.txt", "call back");
    ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(tmp.path().string()) +
                  " && tar -czf src.tar.gz content && gzip memo.txt"),
        0);

    QMimeData data;
    data.setUrls({LocalUrl(tmp / "Photos.ZIP"), QUrl("https://example.org/page.zip"), LocalUrl(tmp / "notes.txt"),
        LocalUrl(tmp / "album.zip"), LocalUrl(tmp / "set.rar"), LocalUrl(tmp / "src.tar.gz"),
        LocalUrl(tmp / "memo.txt.gz")});
    Observed observed;
    Watchdog watchdog;
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        EXPECT_TRUE(dlg.acceptDrops());
        ASSERT_TRUE(DragAndDrop(dlg, data));
        // The jobs wait until the drop has returned to the program it came from.
        EXPECT_TRUE(observed.boxes.empty());
        while (observed.boxes.size() < 6 && !watchdog.Fired())
            Wait(20);
    });

    struct Expected {
        fs::path path;
        JobKind kind;
    };
    const Expected expected[] = {
        {tmp / "Photos.ZIP", JobKind::UnpackZip},
        {tmp / "notes.txt", JobKind::PackFile},
        {tmp / "album.zip", JobKind::PackFolder},
        {tmp / "set.rar", JobKind::UnpackRar},
        {tmp / "src.tar.gz", JobKind::UnpackTar},
        {tmp / "memo.txt.gz", JobKind::Decompress},
    };
    ASSERT_EQ(observed.jobsAtBox.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].path.string());
        EXPECT_EQ(observed.boxes[i].text, "Completed successfully");
        EXPECT_EQ(observed.jobsAtBox[i].path, expected[i].path.string());
        EXPECT_EQ(observed.jobsAtBox[i].kind, expected[i].kind);
    }
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "Photos/content/a.txt"), "alpha");
    EXPECT_TRUE(fs::exists(tmp / "notes.zip"));
    EXPECT_TRUE(fs::exists(tmp / "set"));
    EXPECT_TRUE(fs::exists(tmp / "notes.txt")) << "a dropped item stays where it was";
    // A new folder is opened, a new file shown selected.
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "src/content/a.txt"), "alpha");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "memo.txt"), "call back");
    ASSERT_EQ(observed.launches.size(), std::size(expected));
    EXPECT_EQ(observed.launches[4], "open: " + (tmp / "src").string() + "/");
    EXPECT_EQ(observed.launches[5], "select: " + (tmp / "memo.txt").string());
}

TEST(Drop, DragsWithoutLocalFilesAreRefused)
{
    QMimeData text;
    text.setText("/home/me/archive.zip");
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/archive.zip"), QUrl("sftp://host/home/me/archive.zip")});
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "a.zip", "x");
    QMimeData linkOnly;
    linkOnly.setUrls({LocalUrl(tmp / "a.zip")});

    Observed observed;
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        EXPECT_FALSE(DragAndDrop(dlg, text));
        EXPECT_FALSE(DragAndDrop(dlg, remote));
        // A source that only offers to link the file is not copied from.
        EXPECT_FALSE(DragAndDrop(dlg, linkOnly, Qt::LinkAction));
        Wait(50);
    });
    EXPECT_TRUE(observed.boxes.empty());
}

TEST(Drop, DraggedPathsKeepTheirBytes)
{
    struct Row {
        const char* url;
        std::vector<std::string> paths;
    };
    const Row rows[] = {
        {"file:///home/me/My%20Files/a.zip", {"/home/me/My Files/a.zip"}},
        {"file:///home/me/caf%C3%A9.rar", {"/home/me/caf\xc3\xa9.rar"}},
        // A name that is not valid text, as a file manager encodes it.
        {"file:///tmp/%FF%FE.zip", {"/tmp/\xff\xfe.zip"}},
        {"https://example.org/a.zip", {}},
    };
    for (const Row& row : rows) {
        QMimeData data;
        data.setUrls({QUrl(QString::fromLatin1(row.url))});
        EXPECT_EQ(LocalPathsOf(&data), row.paths) << row.url;
    }
}

// Only the command line's jobs decide the exit status: what the window ran
// for its buttons and drops, failed or not, leaves it at 0.
TEST(Drop, FailedJobsOfTheWindowItselfLeaveTheExitStatusAtZero)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "broken.zip", "not an archive at all");
    QMimeData data;
    data.setUrls({LocalUrl(tmp / "broken.zip")});
    Observed observed;
    ScriptedPicker picker({(tmp / "broken.zip").string()});
    Watchdog watchdog;
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        dlg.findChild<QPushButton*>("unpackButton")->click();
        ASSERT_TRUE(DragAndDrop(dlg, data));
        while (observed.boxes.size() < 2 && !watchdog.Fired())
            Wait(20);
    });
    ASSERT_EQ(observed.boxes.size(), 2u);
    EXPECT_NE(observed.boxes[0].text, "Completed successfully");
    EXPECT_NE(observed.boxes[1].text, "Completed successfully");
    EXPECT_EQ(dlg.ExitStatus(), 0);
}
