// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "QuorvelApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    CCustomCommandLineInfo cmdInfo;
    ParseCommandLine(argc, argv, cmdInfo);
    // Answered before the application object exists: it needs a display and
    // aborts without one, and these answers need none.
    if (auto status = AnswerWithoutWindow(cmdInfo))
        return *status;

    // Qt sees only the program's name: it would take a path such as "-reverse"
    // after "--" for one of its own options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    CQuorvelApp app;
    app.InitInstance(cmdInfo);
    return 0;
}
