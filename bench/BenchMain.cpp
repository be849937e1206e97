// SPDX-License-Identifier: GPL-3.0-or-later
// stavemere-bench: runs exactly the job the program runs for a path, in the
// same progress window with the same posted messages, and prints the boxes
// and the file-manager launch instead of showing them.
#include "BenchHeadless.h"
#include "BenchOptions.h"
#include "BenchReport.h"
#include "PasswordAnswerer.h"
#include "ProgressWindow.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {
constexpr int kUsageStatus = 64;

// Without any display the offscreen platform still runs the real window.
void ChooseHeadlessPlatformIfNeeded()
{
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}
}  // namespace

int main(int argc, char* argv[])
{
    BenchOptions options;
    std::string error;
    if (!ParseBenchOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "stavemere-bench: %s\n%s", error.c_str(), kBenchUsage);
        return kUsageStatus;
    }
    const bool sourceIsFile = options.job == BenchOptions::Job::Create && !IsFolder(options.path);

    ChooseHeadlessPlatformIfNeeded();
    // Qt sees only the program name: the paths are ours, whatever they look like.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName("Stavemere");

    BenchReport report;
    report.Install();
    if (options.noWindow)
        return RunWithoutWindow(options, sourceIsFile, report);

    PasswordAnswerer answerer(options.password);
    application.installEventFilter(&answerer);
    {
        ProgressWindow window(nullptr);
        // An unpack runs as a command-line start does: the name chooses the job.
        window.Run(options.job == BenchOptions::Job::Create
                ? JobRequest{sourceIsFile ? JobKind::PackFile : JobKind::PackFolder, options.path}
                : UnpackRequestFor(options.path));
    }
    application.removeEventFilter(&answerer);
    return report.ExitStatus();
}
