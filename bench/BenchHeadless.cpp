// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchHeadless.h"

#include "ArchiveWorker.h"
#include "BenchReport.h"
#include "PathHelpers.h"

namespace {
std::string JoinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// As the window reports a job's end.
int Finish(const JobOutcome& outcome, BenchReport& report)
{
    if (outcome.kind == JobOutcome::Kind::Failed)
        report.ShowBox(JoinedLines(outcome.lines), true);
    else if (outcome.kind == JobOutcome::Kind::Succeeded) {
        report.ShowBox("Completed successfully", false);
        report.Launch(outcome.result);
    }
    return report.ExitStatus();
}
}  // namespace

int RunWithoutWindow(const BenchOptions& options, bool sourceIsFile, BenchReport& report)
{
    CArchiveWorker worker;
    if (options.job == BenchOptions::Job::Create) {
        worker.CreateZip(sourceIsFile ? 1 : 0, options.path);
        return Finish(worker.Outcome(), report);
    }

    const std::string ext = GetExtensionLower(options.path);
    if (ext != "zip" && ext != "rar") {
        report.ShowBox("Wrong type of file\r\n", true);
        return report.ExitStatus();
    }
    for (;;) {
        // The reset the window makes before every run, a rerun after a password included.
        worker.StartUnpackRun();
        if (ext == "zip")
            worker.ExtractZip(options.path);
        else
            worker.ExtractRar(options.path);
        if (worker.Outcome().kind != JobOutcome::Kind::NeedsPassword)
            break;
        worker.NotePasswordPrompt();
        // The first prompt gets the given password; a second one is refused.
        if (worker.PasswordPrompts() > 1 || !options.password)
            return 2;
        worker.SetPassword(*options.password);
    }
    return Finish(worker.Outcome(), report);
}
