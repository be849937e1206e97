// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventPump.h"

#include <QCoreApplication>

namespace platform {

void ProcessWaitingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace platform
