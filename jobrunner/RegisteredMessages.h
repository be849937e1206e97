// SPDX-License-Identifier: GPL-3.0-or-later
// The program's registered window messages, registered by name at start in this order.
#pragma once

#include <QEvent>

extern const QEvent::Type WM_START_COMMAND_LINE_JOB;
extern const QEvent::Type WM_TASKBAR_BUTTON_CREATED;
