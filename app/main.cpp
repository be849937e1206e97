// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"
#include "CommandLine.h"
#include "Translations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before the command line is read: its answers are in the user's language too.
    platform::LoadUserTranslations();
    const CommandLineOptions options = ParseCommandLine(argc, argv);
    // Answered before the application object exists: it needs a display and
    // aborts without one, and these answers need none.
    if (auto status = AnswerWithoutWindow(options))
        return *status;

    // Qt sees only the program's name: it would take a path such as "-reverse"
    // after "--" for one of its own options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    return RunApplication(options);
}
