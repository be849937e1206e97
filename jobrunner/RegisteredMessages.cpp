// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegisteredMessages.h"

#include "RegisteredMessage.h"

// One translation unit, so static initialisation registers them in table order.
const QEvent::Type WM_START_CREATE_ZIP = platform::RegisterWindowMessage("{09F55B20-7E93-4d68-81FF-A6851FD67121}");
const QEvent::Type WM_START_UNPACK = platform::RegisterWindowMessage("{14D294B7-6745-4926-84D3-AD9C3C513901}");
const QEvent::Type WM_RETRY_PASSWORD = platform::RegisterWindowMessage("{31C65BB0-7DFB-4c61-800F-08EA7DB3C6CC}");
const QEvent::Type WM_START_COMMAND_LINE_JOB = platform::RegisterWindowMessage("{722F2200-F188-4ab6-8D14-2392C9C99A1E}");
const QEvent::Type WM_TASKBAR_BUTTON_CREATED = platform::RegisterWindowMessage("TaskbarButtonCreated");
