// SPDX-License-Identifier: GPL-3.0-or-later
// The real pickers, answered in their own windows: the title, the file types
// and the folder they open at, and what they hand back.
#include "AppTestSupport.h"

#include "FilePicker.h"
#include "MainWindow.h"

#include <QFileDialog>
#include <QPushButton>

#include <filesystem>

using namespace apptest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Answers the file and folder pickers inside live QFileDialog windows and checks both what they
// showed and what PickPath returned. PickPath comes back only once its dialog is answered, so each
// test first sets up a ModalResponder with the actions to take. An action made by PickIn copies
// the dialog's state into a DialogSeen, then accepts a path or cancels. The last test goes through
// the main window's button instead, where the folder of one browse must carry over to the next.
struct DialogSeen {
    std::string title;
    QStringList nameFilters;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool builtIn = false;
    std::string directory;
};

// Notes what the picker showed, then picks path (or cancels for an empty one).
ModalResponder<QFileDialog>::Action PickIn(DialogSeen& seen, const fs::path& path)
{
    // The path is captured by copy because callers pass temporaries, but seen is captured by
    // reference and has to outlive the responder.
    return [&seen, path](QFileDialog* dialog) {
        seen.title = Str(dialog->windowTitle());
        seen.nameFilters = dialog->nameFilters();
        seen.fileMode = dialog->fileMode();
        seen.builtIn = dialog->testOption(QFileDialog::DontUseNativeDialog);
        // Read before anything is chosen below, so this is the folder the picker opened at and not
        // the one picked.
        seen.directory = Str(dialog->directory().absolutePath());
        if (path.empty()) {
            dialog->reject();
            return;
        }
        // As a user would: go into the folder to choose it, or name the file.
        if (dialog->fileMode() == QFileDialog::Directory)
            dialog->setDirectory(QString::fromStdString(path.string()));
        else
            dialog->selectFile(QString::fromStdString(path.string()));
        // The call is virtual, so going through QDialog still runs the file dialog's own handling
        // of the chosen name.
        static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept is not public
    };
}

TEST(RealPickers, FilePickersShowTheirTypesAndReturnThePickedFile)
{
    TempDir tmp;
    // The file has to exist, as a dialog in ExistingFile mode does not accept a missing name.
    testsupport::WriteFileBytes(tmp / "photo.jpg", "not really");
    // The defaults let a row with one file type stop at builtIn; a null expectedMore then means
    // that exactly one filter is expected.
    struct Row {
        platform::PickerKind kind;
        const char* name;
        const char* pattern;
        const char* expectedFilter;
        QFileDialog::FileMode mode;
        bool builtIn;
        const char* moreName = "";
        const char* morePattern = "";
        const char* expectedMore = nullptr;  // the second entry's filter, for a request with one
    };
    // A pattern list is split at semicolons and joined with spaces, and a trailing semicolon adds
    // no empty entry: "*.zip;*.rar;" becomes "(*.zip *.rar)". The modern picker asks for an
    // existing file and leaves the native dialog allowed; the older one takes any name and uses
    // Qt's own dialog.
    const Row rows[] = {
        {platform::PickerKind::ModernFile, "ZIP and RAR files", "*.zip;*.rar;", "ZIP and RAR files (*.zip *.rar)",
            QFileDialog::ExistingFile, false},
        {platform::PickerKind::OlderFile, "Zip and rar files", "*.zip;*.rar", "Zip and rar files (*.zip *.rar)",
            QFileDialog::AnyFile, true},
        // "*.*" would hide names without a dot here.
        {platform::PickerKind::ModernFile, "All files", "*.*", "All files (*)", QFileDialog::ExistingFile, false},
        {platform::PickerKind::OlderFile, "All files", "*.*", "All files (*)", QFileDialog::AnyFile, true},
        // The first entry stays first and chosen; the second follows it.
        {platform::PickerKind::ModernFile, "ZIP and RAR files", "*.zip;*.rar;", "ZIP and RAR files (*.zip *.rar)",
            QFileDialog::ExistingFile, false, "All supported archives", "*.zip;*.7z;*.tar.gz;",
            "All supported archives (*.zip *.7z *.tar.gz)"},
        {platform::PickerKind::OlderFile, "Zip and rar files", "*.zip;*.rar", "Zip and rar files (*.zip *.rar)",
            QFileDialog::AnyFile, true, "All supported archives", "*.zip;*.7z", "All supported archives (*.zip *.7z)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expectedFilter);
        DialogSeen seen;
        // One action for the one dialog of this row, in place before PickPath opens it.
        ModalResponder<QFileDialog> responder({PickIn(seen, tmp / "photo.jpg")});
        Watchdog watchdog;
        platform::PickRequest request;
        request.kind = row.kind;
        request.title = row.kind == platform::PickerKind::ModernFile ? "Select it" : "";
        request.filterName = row.name;
        request.filterPattern = row.pattern;
        request.moreName = row.moreName;
        request.morePattern = row.morePattern;
        std::string picked = platform::PickPath(request);
        EXPECT_EQ(picked, (tmp / "photo.jpg").string());
        QStringList filters{row.expectedFilter};
        if (row.expectedMore)
            filters << row.expectedMore;
        // Compares whole lists, so an extra filter or a changed order fails as well.
        EXPECT_EQ(seen.nameFilters, filters);
        EXPECT_EQ(seen.fileMode, row.mode);
        EXPECT_EQ(seen.builtIn, row.builtIn);
        // The older picker was given no title, so what it shows in the title bar is left open.
        if (row.kind == platform::PickerKind::ModernFile) {
            EXPECT_EQ(seen.title, "Select it");
        }
    }
}

TEST(RealPickers, OlderFilePickerReturnsATypedNameThatDoesNotExist)
{
    TempDir tmp;
    DialogSeen seen;
    // The name is never created on disk; AnyFile mode is what lets the dialog hand it back.
    ModalResponder<QFileDialog> responder({PickIn(seen, tmp / "typed-name.zip")});
    platform::PickRequest request;
    request.kind = platform::PickerKind::OlderFile;
    request.filterName = "Zip and rar files";
    request.filterPattern = "*.zip;*.rar";
    EXPECT_EQ(platform::PickPath(request), (tmp / "typed-name.zip").string());
}

TEST(RealPickers, CancelledPickersReturnNothing)
{
    for (auto kind : {platform::PickerKind::ModernFile, platform::PickerKind::OlderFile,
             platform::PickerKind::ModernFolder, platform::PickerKind::OlderFolder}) {
        DialogSeen seen;
        // An empty path makes the action reject the dialog.
        ModalResponder<QFileDialog> responder({PickIn(seen, fs::path())});
        platform::PickRequest request;
        request.kind = kind;
        EXPECT_EQ(platform::PickPath(request), "");
        // An empty result alone could also mean that no dialog opened; a used-up responder shows
        // that one did.
        EXPECT_EQ(responder.Remaining(), 0u);
    }
}

TEST(RealPickers, OlderFolderBrowserOpensAtTheLastFolderAndChoosesIt)
{
    TempDir tmp;
    // The subfolder must not be returned in place of the folder the browser stands in.
    fs::create_directories(tmp / "last" / "inside");
    DialogSeen seen;
    ModalResponder<QFileDialog> responder({PickIn(seen, tmp / "last")});
    platform::PickRequest request;
    request.kind = platform::PickerKind::OlderFolder;
    request.title = "Select a folder to compress into a zip file";
    request.initialFolder = (tmp / "last").string();
    EXPECT_EQ(platform::PickPath(request), (tmp / "last").string());
    EXPECT_EQ(seen.title, request.title);
    // Opening folder and choice are the same here, but this one was noted before the action set
    // the directory, so it proves that initialFolder was used.
    EXPECT_EQ(seen.directory, (tmp / "last").string());
    EXPECT_EQ(seen.fileMode, QFileDialog::Directory);
    EXPECT_TRUE(seen.builtIn);
}

TEST(RealPickers, MainWindowFolderButtonThroughTheRealBrowser)
{
    TempDir tmp;
    fs::create_directories(tmp / "album");
    testsupport::WriteFileBytes(tmp / "album" / "song.txt", "la la la\n");
    Observed observed;
    DialogSeen first, second;
    // The actions are used in order: the first browse picks the album, the second is cancelled.
    ModalResponder<QFileDialog> responder({PickIn(first, tmp / "album"), PickIn(second, fs::path())});
    Watchdog watchdog;
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        dlg.SetPickers(MainWindow::PickerStyle::Toolkit);
        dlg.findChild<QPushButton*>("zipFolderButton")->click();
        dlg.findChild<QPushButton*>("zipFolderButton")->click();
    });
    EXPECT_EQ(second.directory, (tmp / "album").string()) << "the second browse starts at the folder chosen first";
    EXPECT_TRUE(fs::exists(tmp / "album.zip"));
    // The boxes are indexed below, so a wrong count has to stop the test here. One comes from the
    // finished job and one from the cancelled browse.
    ASSERT_EQ(observed.boxes.size(), 2u);
    EXPECT_EQ(observed.boxes[0].text, "Completed successfully");
    EXPECT_EQ(observed.boxes[1].text, "No folder selected");
}

}  // namespace
