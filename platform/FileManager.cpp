// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace platform {

namespace {
FileManagerHook& Hook()
{
    static FileManagerHook hook;
    return hook;
}

const char* kService = "org.freedesktop.FileManager1";

// Calls the file-manager service when one is on the session bus.
bool CallFileManager(const char* method, const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Activatable services count too: the bus starts them on the call.
    QStringList activatable = bus.interface()->activatableServiceNames().value();
    if (!bus.interface()->isServiceRegistered(kService).value() && !activatable.contains(kService))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, "/org/freedesktop/FileManager1", kService, method);
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    return bus.send(call);
}

// Absolute, since a job may have been given a path relative to the current folder.
QString FromLocal(const std::string& s)
{
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(s))).absoluteFilePath();
}
}  // namespace

void SetFileManagerHook(FileManagerHook hook)
{
    Hook() = std::move(hook);
}

void OpenFolderInFileManager(const std::string& folder)
{
    if (Hook()) {
        Hook()(FileManagerAction::OpenFolder, folder);
        return;
    }
    QString path = FromLocal(folder);
    if (!CallFileManager("ShowFolders", path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ShowItemInFileManager(const std::string& itemPath)
{
    if (Hook()) {
        Hook()(FileManagerAction::SelectItem, itemPath);
        return;
    }
    QString path = FromLocal(itemPath);
    if (!CallFileManager("ShowItems", path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace platform
