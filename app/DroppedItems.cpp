// SPDX-License-Identifier: GPL-3.0-or-later
#include "DroppedItems.h"

#include "PathHelpers.h"

#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <system_error>

JobChoice PackJobFor(const std::string& path)
{
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(path, ec);
    return {1, folder ? 0 : 1};
}

JobChoice ChooseJobFor(const std::string& path)
{
    JobChoice pack = PackJobFor(path);
    if (pack.sourceIsFile) {
        std::string ext = GetExtensionLower(path);
        if (ext == "zip" || ext == "rar")
            return {0, 0};
    }
    return pack;
}

std::vector<std::string> LocalPathsOf(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // Taken from the percent-encoded form: a file name need not be valid
        // text, and decoding it to a QString would change its bytes.
        QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!path.isEmpty())
            paths.push_back(path.toStdString());
    }
    return paths;
}
