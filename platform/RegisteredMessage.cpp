// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegisteredMessage.h"

#include <QCoreApplication>

#include <map>
#include <string>

namespace platform {

namespace {
// Hands out Qt event types by name, so that code sharing only a name agrees on a number. One table
// serves both registration and the reverse lookup.
std::map<std::string, QEvent::Type>& ByName()
{
    static std::map<std::string, QEvent::Type> table;
    return table;
}
}  // namespace

QEvent::Type RegisterWindowMessage(const char* name)
{
    auto& table = ByName();
    auto it = table.find(name);
    if (it != table.end())
        return it->second;
    auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    table.emplace(name, type);
    return type;
}

const char* RegisteredMessageName(QEvent::Type type)
{
    // The returned pointer stays valid: map nodes do not move and nothing here erases them.
    for (const auto& [name, t] : ByName())
        if (t == type)
            return name.c_str();
    return "";
}

void PostRegisteredMessage(QObject* receiver, QEvent::Type type)
{
    // The application takes ownership of posted events.
    QCoreApplication::postEvent(receiver, new QEvent(type));
}

}  // namespace platform
