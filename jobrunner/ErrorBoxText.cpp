// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBoxText.h"

#include "JobLines.h"
#include "Translations.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

ErrorBoxText ErrorBoxTextFor(const std::vector<std::string>& lines)
{
    ErrorBoxText box;
    for (std::size_t i = 0; i < lines.size() && i < kErrorBoxLines; ++i)
        box.shown += TranslatedJobLine(lines[i]).toStdString() + "\r\n";
    if (lines.size() > kErrorBoxLines) {
        const int more =
            static_cast<int>(std::min<std::size_t>(lines.size() - kErrorBoxLines, std::numeric_limits<int>::max()));
        box.shown +=
            platform::Translate("ErrorBox", QT_TRANSLATE_N_NOOP("ErrorBox", "… and %n more"), more).toStdString() +
            "\r\n";
        for (const auto& line : lines)
            box.details += TranslatedJobLine(line).toStdString() + "\r\n";
    }
    return box;
}
