// SPDX-License-Identifier: GPL-3.0-or-later
// What a progress window uses of the main window that created it.
#pragma once

class QWidget;

namespace platform {
class LauncherEntry;
}

class MainWindowServices {
public:
    virtual QWidget* MainWidget() = 0;
    // The launcher progress interface; null where there is none.
    virtual platform::LauncherEntry* Taskbar() = 0;
    virtual void SetTaskbarProgress(int percent) = 0;

protected:
    ~MainWindowServices() = default;
};

// Brings the window to the front before a box or prompt of a job.
void ForceForeground(QWidget* window);
