// SPDX-License-Identifier: GPL-3.0-or-later
// The program's main window: three picture buttons that start the jobs, and
// the host of a job started from the command line.
//
// A minimised window is drawn by the desktop from the window icon, and
// nothing is dragged from this window, so there is no minimised painting or
// drag icon to provide here. Files and folders dropped onto it are unpacked
// or packed one after another.
#pragma once

#include "CommandLine.h"
#include "JobContext.h"
#include "JobRequest.h"
#include "MainWindowServices.h"

#include <QDialog>
#include <QIcon>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class LauncherEntry;
}
class IconLabel;
class QGroupBox;
class QPushButton;

class MainWindow : public QDialog, public MainWindowServices {
    Q_OBJECT

public:
    // The command line's paths, each a job of its own once the window is shown,
    // done as the action says; none means the window waits for the user.
    explicit MainWindow(std::vector<std::string> commandLinePaths = {}, PathAction action = PathAction::Unpack);
    ~MainWindow() override;

    // Initialises, shows and runs the window until it ends.
    void Run();
    // The program's exit status once the window has ended: 0, or 1 when a job
    // of the command line did not complete successfully. Jobs the window
    // started itself (buttons, drops) never change it.
    int ExitStatus() const { return m_commandLineJobFailed ? 1 : 0; }

    static QIcon ApplicationIcon();

    // Which pickers the buttons open: the desktop's own dialogs, or the toolkit's built-in ones.
    enum class PickerStyle { Desktop, Toolkit };
    PickerStyle Pickers() const { return m_pickers; }
    void SetPickers(PickerStyle pickers) { m_pickers = pickers; }
    // The folder the built-in folder picker preselects: the one picked last ("" for none).
    const std::string& LastPickedFolder() const { return m_lastFolder; }

    // MainWindowServices
    QWidget* MainWidget() override { return this; }
    platform::LauncherEntry* Taskbar() override { return m_launcherEntry.get(); }
    void SetTaskbarProgress(int percent) override;

protected:
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Builds the window's controls in reading order: top to bottom, left to right.
    void CreateControls();
    void Initialise();
    void OnUnpackButton();
    void OnZipFileButton();
    void OnZipFolderButton();
    void OnStartCommandLineJob();
    void OnTaskbarButtonCreated();
    void OnDestroy();
    void RestorePlacement();
    void SetButtonFaces();
    // A file through the session's picker; `more` adds a second type entry to either kind.
    std::string PickFile(const QString& desktopName, const char* desktopPattern, const QString& desktopTitle,
        const QString& toolkitName, const char* toolkitPattern, const QString& moreName = {},
        const std::string& morePattern = {});
    std::string PickFolder(const QString& title);
    JobOutcome RunJob(const JobRequest& request);
    void RunDroppedJobs();

    IconLabel* m_tipIcon = nullptr;
    QGroupBox* m_unpackGroup = nullptr;
    QGroupBox* m_createGroup = nullptr;
    QPushButton* m_unpackButton = nullptr;
    QPushButton* m_zipFileButton = nullptr;
    QPushButton* m_zipFolderButton = nullptr;
    QIcon m_icon;
    std::vector<std::string> m_commandLinePaths;
    PathAction m_commandLineAction = PathAction::Unpack;
    bool m_commandLineJobFailed = false;
    // A session whose desktop answers for its launcher on the bus is a full
    // desktop, with file dialogs of its own; a bare one gets the toolkit's.
    bool m_desktopSession = false;
    PickerStyle m_pickers = PickerStyle::Toolkit;
    std::string m_lastFolder;
    std::unique_ptr<platform::LauncherEntry> m_launcherEntry;
    bool m_initialised = false;
    bool m_taskbarButtonCreated = false;
    bool m_placementSaved = false;
    std::deque<std::string> m_droppedPaths;
    bool m_runningDroppedJobs = false;
};
