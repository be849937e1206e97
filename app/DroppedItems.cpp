// SPDX-License-Identifier: GPL-3.0-or-later
#include "DroppedItems.h"

#include <QMimeData>
#include <QUrl>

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
