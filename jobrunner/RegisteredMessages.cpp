// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegisteredMessages.h"

#include "RegisteredMessage.h"

// One translation unit, so static initialisation registers them in table order.
const QEvent::Type WM_START_COMMAND_LINE_JOB =
    platform::RegisterWindowMessage("{722F2200-F188-4ab6-8D14-2392C9C99A1E}");
const QEvent::Type WM_TASKBAR_BUTTON_CREATED = platform::RegisterWindowMessage("TaskbarButtonCreated");
