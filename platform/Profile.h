// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user profile: one INI file per user, organisation "Stavemere",
// application = the program file's name.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Must be called once at start, before any read or write.
void SetProfileKey(const QString& organisation);

QByteArray GetProfileBinary(const QString& section, const QString& entry);
void WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value);

}  // namespace platform
