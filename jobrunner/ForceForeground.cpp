// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindowServices.h"

#include <QWidget>

void ForceForeground(QWidget* window)
{
    // No system setting is touched: raising and activating is all a desktop allows.
    if (!window)
        return;
    window->raise();
    window->activateWindow();
}
