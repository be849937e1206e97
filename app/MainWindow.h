// SPDX-License-Identifier: GPL-3.0-or-later
// The program's main window: three picture buttons that start the jobs, and
// the host of a job started from the command line.
//
// A minimised window is drawn by the desktop from the window icon, and
// nothing is dragged from this window, so there is no minimised painting or
// drag icon to provide here. Files and folders dropped onto it are unpacked
// or packed one after another.
#pragma once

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

class CQuorvelDlg : public QDialog, public MainWindowServices {
    Q_OBJECT

public:
    CQuorvelDlg();
    ~CQuorvelDlg() override;

    // Initialises, shows and runs the window until it ends.
    int DoModal();

    static QIcon ApplicationIcon();

    // MainWindowServices
    QWidget* MainWidget() override { return this; }
    platform::LauncherEntry* Taskbar() override { return m_pTaskbar.get(); }
    void SetTaskbarProgress(int percent) override;

    IconLabel* m_tipIcon = nullptr;
    QGroupBox* m_groupUnpack = nullptr;
    QGroupBox* m_groupCreate = nullptr;
    QPushButton* m_btnUnpack = nullptr;
    QPushButton* m_btnZipFile = nullptr;
    QPushButton* m_btnZipFolder = nullptr;
    int m_bWindows7 = 0;
    std::string m_strLastFolder;
    // Paths from the command line, each a job of its own once the window is
    // shown; none means the window waits for the user.
    std::vector<std::string> m_cmdLinePaths;
    // 1 = pack each command-line path (--zip); 0 = unpack each.
    int m_bCmdLineCreateZip = 0;
    QIcon m_hIcon;
    std::unique_ptr<platform::LauncherEntry> m_pTaskbar;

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
    bool OnInitDialog();
    void OnUnpackButton();
    void OnZipFileButton();
    void OnZipFolderButton();
    void OnStartCommandLineJob();
    void OnTaskbarButtonCreated();
    void OnDestroy();
    void RestorePlacement();
    void SetButtonFaces();
    // A file through the session's picker; `more` adds a second type entry to either kind.
    std::string PickFile(const char* modernName, const char* modernPattern, const char* modernTitle,
                         const char* olderName, const char* olderPattern, const char* moreName = "",
                         const std::string& morePattern = {});
    std::string PickFolder(const char* title);
    void RunJob(const JobRequest& request);
    void RunDroppedJobs();

    bool m_initialised = false;
    bool m_taskbarButtonCreated = false;
    bool m_placementSaved = false;
    std::deque<std::string> m_droppedPaths;
    bool m_runningDroppedJobs = false;
};
