// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuorvelApp.h"

#include "MainWindow.h"
#include "Profile.h"

#include <QApplication>

// The application's name, version, icon and profile key are set before the dialog is constructed,
// and the paths and zip flag are filled in before DoModal, which holds this call until the dialog
// ends.
bool CQuorvelApp::InitInstance(const CCustomCommandLineInfo& cmdInfo)
{
    QApplication::setApplicationName("Stavemere");
    QApplication::setApplicationVersion(STAVEMERE_VERSION);
    QApplication::setDesktopFileName("stavemere");
    QApplication::setWindowIcon(CQuorvelDlg::ApplicationIcon());
    platform::SetProfileKey("Stavemere");

    CQuorvelDlg dlg;
    dlg.m_cmdLinePaths = cmdInfo.m_params;
    dlg.m_bCmdLineCreateZip = cmdInfo.m_bCreateZip;
    dlg.DoModal();
    return false;
}
