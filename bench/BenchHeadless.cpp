// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchHeadless.h"

#include "ArchiveWorker.h"
#include "BenchReport.h"
#include "PathHelpers.h"

namespace {
std::string JoinedErrors(const CArchiveWorker& worker)
{
    std::string text;
    for (const auto& line : worker.m_errors)
        text += line + "\r\n";
    return text;
}

int Finish(const CArchiveWorker& worker, BenchReport& report, bool cancelled, const std::string& launchPath)
{
    if (!worker.m_errors.empty())
        report.ShowBox(JoinedErrors(worker), true);
    else if (!cancelled) {
        report.ShowBox("Completed successfully", false);
        report.Launch(launchPath);
    }
    return report.ExitStatus();
}
}  // namespace

int RunWithoutWindow(const BenchOptions& options, bool sourceIsFile, BenchReport& report)
{
    CArchiveWorker worker;
    if (options.job == BenchOptions::Job::Create) {
        worker.CreateZip(sourceIsFile ? 1 : 0, options.path);
        return Finish(worker, report, worker.m_bCancel != 0, worker.m_zipPath);
    }

    const std::string ext = GetExtensionLower(options.path);
    if (ext != "zip" && ext != "rar") {
        report.ShowBox("Wrong type of file\r\n", true);
        return report.ExitStatus();
    }
    for (;;) {
        // The reset the window makes before every run, a rerun after a password included.
        worker.m_bCancel = 0;
        worker.m_bNeedPassword = 0;
        worker.m_bError = 0;
        worker.m_errors.clear();
        worker.m_outputFolder.clear();
        worker.m_totalBytes = 0;
        worker.m_doneBytes = 0;
        if (ext == "zip")
            worker.ExtractZip(options.path);
        else
            worker.ExtractRar(options.path);
        if (!worker.m_bNeedPassword)
            break;
        worker.m_passwordPrompts += 1;
        // The first prompt gets the given password; a second one is refused.
        if (worker.m_passwordPrompts > 1 || !options.password)
            return 2;
        worker.m_password = *options.password;
    }
    return Finish(worker, report, false, worker.m_outputFolder);
}
