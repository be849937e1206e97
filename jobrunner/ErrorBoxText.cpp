// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBoxText.h"

#include "JobLines.h"
#include "ShownNames.h"
#include "Translations.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {
QString Text(const char* context, const char* source, int n = -1)
{
    return platform::Translate(context, source, n);
}

// "… and N more", for what a list leaves out.
std::string MoreLine(std::size_t more)
{
    const int count = static_cast<int>(std::min<std::size_t>(more, std::numeric_limits<int>::max()));
    return Text("ErrorBox", QT_TRANSLATE_N_NOOP("ErrorBox", "… and %n more"), count).toStdString() + "\n";
}
}  // namespace

QString EntryProblemText(const FailedEntry& entry)
{
    switch (entry.problem) {
    case EntryProblem::WrongPassword:
        return Text("EntryProblem", QT_TRANSLATE_NOOP("EntryProblem", "wrong password"));
    case EntryProblem::DamagedData:
        return Text("EntryProblem", QT_TRANSLATE_NOOP("EntryProblem", "damaged data"));
    case EntryProblem::UnsupportedMethod:
        return Text("EntryProblem", QT_TRANSLATE_NOOP("EntryProblem", "unsupported method %1"))
            .arg(QString::fromStdString(entry.method));
    case EntryProblem::UnsupportedEncryption:
        return Text("EntryProblem", QT_TRANSLATE_NOOP("EntryProblem", "unsupported encryption"));
    case EntryProblem::NoDiskSpace:
        return Text("EntryProblem", QT_TRANSLATE_NOOP("EntryProblem", "not enough disk space"));
    case EntryProblem::NotWritten:
        return Text("EntryProblem", QT_TRANSLATE_NOOP("EntryProblem", "could not be written"));
    case EntryProblem::UnsafeName:
        return Text("EntryProblem", QT_TRANSLATE_NOOP("EntryProblem", "unsafe name refused"));
    case EntryProblem::LinkRefused:
        return Text("EntryProblem", QT_TRANSLATE_NOOP("EntryProblem", "link refused"));
    case EntryProblem::MissingVolume:
        return Text("EntryProblem", QT_TRANSLATE_NOOP("EntryProblem", "missing volume"));
    }
    return {};
}

ErrorBoxText ErrorBoxTextFor(const JobOutcome& outcome)
{
    const std::vector<std::string>& lines = outcome.lines;
    ErrorBoxText box;
    for (std::size_t i = 0; i < lines.size() && i < kErrorBoxLines; ++i)
        box.shown += TranslatedJobLine(lines[i]).toStdString() + "\n";
    if (lines.size() > kErrorBoxLines)
        box.shown += MoreLine(lines.size() - kErrorBoxLines);

    const std::vector<FailedEntry>& entries = outcome.failedEntries;
    if (!entries.empty()) {
        for (std::size_t i = 0; i < entries.size() && i < kErrorBoxDetails; ++i) {
            const QString line =
                Text("ErrorBox", QT_TRANSLATE_NOOP("ErrorBox", "%1: %2"))
                    .arg(QString::fromStdString(entrynames::ShownName(entries[i].name)), EntryProblemText(entries[i]));
            box.details += line.toStdString() + "\n";
        }
        if (entries.size() > kErrorBoxDetails)
            box.details += MoreLine(entries.size() - kErrorBoxDetails);
    } else if (outcome.archiveUnreadable) {
        box.details =
            Text("ErrorBox", QT_TRANSLATE_NOOP("ErrorBox", "The archive as a whole could not be read.")).toStdString() +
            "\n";
    } else if (lines.size() > kErrorBoxLines) {
        for (const auto& line : lines)
            box.details += TranslatedJobLine(line).toStdString() + "\n";
    }
    return box;
}
