// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "Translations.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

// Answered before the application object exists, so every text goes through
// platform::Translate rather than tr().
QString Text(const char* source)
{
    return platform::Translate("CommandLine", source);
}

// The parser's own headings and errors come from Qt's catalogue.
QString QtText(const char* source)
{
    return platform::Translate("QCommandLineParser", source);
}

const char* kUsage = QT_TRANSLATE_NOOP("CommandLine",
    "Usage: stavemere [--] [ARCHIVE...]\n"
    "       stavemere --zip [--] PATH...\n");

const char* kDescription = QT_TRANSLATE_NOOP("CommandLine",
    "Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file\n"
    "compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.\n"
    "With --zip, packs each file or folder into a new ZIP archive beside it instead.\n"
    "Without paths, opens the main window.\n"
    "Exit status: 0 when every job completed successfully, 1 when any job failed,\n"
    "was refused or was cancelled, 2 for a usage error.");

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{QStringList{"h", "help"},
        Text(QT_TRANSLATE_NOOP("CommandLine", "Show this help and exit."))};
    QCommandLineOption version{QStringList{"v", "version"},
        Text(QT_TRANSLATE_NOOP("CommandLine", "Show the program's version and exit."))};
    QCommandLineOption zip{QStringList{"zip"},
        Text(
            QT_TRANSLATE_NOOP("CommandLine", "Pack each PATH (a file or a folder) into a new ZIP archive beside it."))};

    Parser()
    {
        parser.setApplicationDescription(Text(kDescription));
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(zip);
        parser.addPositionalArgument("ARCHIVE",
            Text(QT_TRANSLATE_NOOP("CommandLine",
                "An archive or compressed file to unpack (of a RAR volume set, any volume).")),
            "[ARCHIVE...]");
        parser.addPositionalArgument("PATH",
            Text(QT_TRANSLATE_NOOP("CommandLine", "With --zip: a file or folder to pack.")), "");
        parser.addPositionalArgument("--",
            Text(QT_TRANSLATE_NOOP("CommandLine",
                "Ends the options: every later argument is a path, even one that begins with \"-\".")),
            "");
    }

    // Qt's parser words its errors through its own catalogue, which it can
    // read only once an application object exists.
    QString ErrorText() const
    {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.size() == 1)
            return QtText("Unknown option '%1'.").arg(unknown.front());
        if (unknown.size() > 1)
            return QtText("Unknown options: %1.").arg(unknown.join(QStringLiteral(", ")));
        return parser.errorText();
    }
};

}  // namespace

CommandLineOptions ParseCommandLine(int argc, char* argv[])
{
    CommandLineOptions info;
    Parser p;
    QStringList arguments{"stavemere"};
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!p.parser.parse(arguments)) {
        info.request = CommandLineRequest::Mistake;
        info.error = p.ErrorText().toStdString();
        return info;
    }
    if (p.parser.isSet(p.help)) {
        info.request = CommandLineRequest::Help;
        return info;
    }
    if (p.parser.isSet(p.version)) {
        info.request = CommandLineRequest::Version;
        return info;
    }
    info.action = p.parser.isSet(p.zip) ? PathAction::Pack : PathAction::Unpack;
    // The paths are taken from the arguments themselves: a file name need not be
    // valid text, and a round trip through QString would change its bytes. With
    // every option known, the parser's own rule picks them: before "--", what
    // does not begin with "-" (or is "-" alone); after it, everything.
    bool onlyPaths = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (onlyPaths || arg[0] != '-' || std::strcmp(arg, "-") == 0)
            info.paths.emplace_back(arg);
        else if (std::strcmp(arg, "--") == 0)
            onlyPaths = true;
    }
    return info;
}

std::string HelpText()
{
    Parser p;
    // Qt's own first line names the program only once an application object
    // exists, which --help must not need.
    QString text = p.parser.helpText();
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    text = firstLineEnd < 0 ? text : text.mid(firstLineEnd + 1);
    // Qt's headings, which its parser leaves English before the application exists.
    for (const char* heading : {"Options:", "Arguments:"}) {
        const QString english = QLatin1Char('\n') + QLatin1String(heading) + QLatin1Char('\n');
        text.replace(english, QLatin1Char('\n') + QtText(heading) + QLatin1Char('\n'));
    }
    return (Text(kUsage) + text).toStdString();
}

std::string VersionText()
{
    return std::string("Stavemere ") + STAVEMERE_VERSION + "\n";
}

std::optional<int> AnswerWithoutWindow(const CommandLineOptions& info)
{
    switch (info.request) {
    case CommandLineRequest::Run:
        return std::nullopt;
    case CommandLineRequest::Help:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    case CommandLineRequest::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case CommandLineRequest::Mistake:
        std::fprintf(stderr, "stavemere: %s\n\n%s", info.error.c_str(), HelpText().c_str());
        return 2;
    }
    return 2;
}
