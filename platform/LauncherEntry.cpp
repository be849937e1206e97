// SPDX-License-Identifier: GPL-3.0-or-later
#include "LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace platform {

namespace {
// Turns progress calls into D-Bus signals on the session bus, each carrying the entry's URI
// followed by a map of only the properties to change.
void Emit(const QVariantMap& properties)
{
    QDBusMessage signal =
        QDBusMessage::createSignal("/com/stavemere/LauncherEntry", "com.canonical.Unity.LauncherEntry", "Update");
    signal << QString(kLauncherAppUri) << properties;
    QDBusConnection::sessionBus().send(signal);
}
}  // namespace

bool LauncherEntry::Available()
{
    return QDBusConnection::sessionBus().isConnected();
}

void LauncherEntry::SetProgressValue(int percent)
{
    // Dividing by 100.0 keeps the fraction: 45 goes out as 0.45.
    Emit({{"progress", percent / 100.0}, {"progress-visible", true}});
}

void LauncherEntry::SetNoProgress()
{
    Emit({{"progress-visible", false}});
}

}  // namespace platform
