// SPDX-License-Identifier: GPL-3.0-or-later
// Program-wide message numbers registered by name, and the event that carries
// one to a window (the window handles it in customEvent()).
#pragma once

#include <QEvent>

class QObject;

namespace platform {

// Registers a name once; the same name always yields the same event type.
QEvent::Type RegisterWindowMessage(const char* name);

// The name a type was registered under (empty for unknown types).
const char* RegisteredMessageName(QEvent::Type type);

// Queues the message for the receiver; it is handled once the event loop
// (or a message pump) gets to it.
void PostRegisteredMessage(QObject* receiver, QEvent::Type type);

}  // namespace platform
