// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

const char* kUsage = "Usage: stavemere [--] [ARCHIVE...]\n"
                     "       stavemere --zip [--] PATH...\n";

const char* kDescription = "Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file\n"
                           "compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.\n"
                           "With --zip, packs each file or folder into a new ZIP archive beside it instead.\n"
                           "Without paths, opens the main window.";

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{QStringList{"h", "help"}, "Show this help and exit."};
    QCommandLineOption version{QStringList{"v", "version"}, "Show the program's version and exit."};
    QCommandLineOption zip{QStringList{"zip"}, "Pack each PATH (a file or a folder) into a new ZIP archive beside it."};

    Parser()
    {
        parser.setApplicationDescription(kDescription);
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(zip);
        parser.addPositionalArgument("ARCHIVE",
            "An archive or compressed file to unpack (of a RAR volume set, any volume).", "[ARCHIVE...]");
        parser.addPositionalArgument("PATH", "With --zip: a file or folder to pack.", "");
        parser.addPositionalArgument("--",
            "Ends the options: every later argument is a path, even one that begins with \"-\".", "");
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
        info.error = p.parser.errorText().toStdString();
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
    std::string text = p.parser.helpText().toStdString();
    std::size_t firstLineEnd = text.find('\n');
    return kUsage + (firstLineEnd == std::string::npos ? text : text.substr(firstLineEnd + 1));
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
