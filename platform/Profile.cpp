// SPDX-License-Identifier: GPL-3.0-or-later
#include "Profile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace platform {

namespace {
// Stores byte arrays in a per-user INI file through a QSettings object opened afresh for each
// call. The organisation, kept in a function-local static, helps decide which file that is, so
// changing it redirects later calls.
QString& Organisation()
{
    static QString organisation;
    return organisation;
}

QSettings OpenProfile()
{
    // Only the last suffix is dropped: "tool.v2.bin" gives "tool.v2".
    QString app = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (app.isEmpty())
        app = QCoreApplication::applicationName();
    return QSettings(QSettings::IniFormat, QSettings::UserScope, Organisation(), app);
}
}  // namespace

void SetProfileKey(const QString& organisation)
{
    Organisation() = organisation;
}

QByteArray GetProfileBinary(const QString& section, const QString& entry)
{
    QSettings settings = OpenProfile();
    return settings.value(section + "/" + entry).toByteArray();
}

void WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value)
{
    QSettings settings = OpenProfile();
    settings.setValue(section + "/" + entry, value);
    settings.sync();
}

}  // namespace platform
