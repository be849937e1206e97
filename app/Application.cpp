// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"

#include "MainWindow.h"
#include "Profile.h"
#include "Translations.h"

#include <QApplication>

// Sets up process-wide state before building the window, because its constructor already looks up
// translated captions.
int RunApplication(const CommandLineOptions& options)
{
    platform::InstallTranslations();
    QApplication::setApplicationName("Stavemere");
    QApplication::setApplicationVersion(STAVEMERE_VERSION);
    QApplication::setDesktopFileName("stavemere");
    QApplication::setWindowIcon(MainWindow::ApplicationIcon());
    platform::SetProfileKey("Stavemere");

    MainWindow window(options.paths, options.action);
    window.Run();
    // Read only after Run() returns, since failing command-line jobs set the flag behind it during
    // the run.
    return window.ExitStatus();
}
