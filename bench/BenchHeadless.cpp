// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchHeadless.h"

#include "BenchReport.h"
#include "JobRequest.h"
#include "Jobs.h"

namespace {
// Turns the options into a pack or unpack request, runs it through RunJob with at most one
// prepared answer, and hands the outcome to the report, whose state gives the exit status unless
// too many prompts were asked.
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
        // ExitStatus gives 0 only because ShowBox recognises exactly this text; an outcome of
        // neither kind shows no box and leaves the status at 2.
        report.ShowBox("Completed successfully", false);
        report.Launch(outcome.result);
    }
    return report.ExitStatus();
}
}  // namespace

int RunWithoutWindow(const BenchOptions& options, bool sourceIsFile, BenchReport& report)
{
    const JobSettings settings = JobSettings::ForThisMachine();
    // The first prompt gets the given password; a second one is refused.
    std::vector<std::string> answers;
    if (options.password)
        answers.push_back(*options.password);
    UnattendedContext context(std::move(answers));
    JobRequest request;
    if (options.job == BenchOptions::Job::Create)
        request = {sourceIsFile ? JobKind::PackFile : JobKind::PackFolder, options.path};
    else
        request = UnpackRequestFor(options.path);
    const JobOutcome outcome = RunJob(request, context, settings);
    // One prompt is allowed with a password and none without, so a further one returns 2 before
    // anything is printed.
    if (context.PromptsAsked().size() > (options.password ? 1u : 0u))
        return 2;
    return Finish(outcome, report);
}
