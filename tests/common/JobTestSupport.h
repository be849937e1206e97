// SPDX-License-Identifier: GPL-3.0-or-later
// Running jobs to their end without a window, as the benchmark does: an
// unattended context answers the password prompts from a list, and what the
// job left is kept for the test to check.
#pragma once

#include "JobContext.h"
#include "Jobs.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace jobtest {

struct FinishedJob {
    JobOutcome outcome;
    // The last run's error lines, whatever the outcome (a Cancel keeps them).
    std::vector<std::string> lines;
    JobProgress progress;
    std::vector<PasswordRequest> prompts;
    std::size_t answers = 0;

    const std::vector<std::string>& Errors() const { return lines; }
    // The job still wanted a password when the answers ran out.
    bool NeedsPassword() const { return prompts.size() > answers; }
    bool Cancelled() const { return outcome.kind == JobOutcome::Kind::Cancelled; }
    // What the job made, for success.
    const std::string& Result() const { return outcome.result; }
    std::int64_t TotalBytes() const { return progress.totalBytes; }
    std::int64_t DoneBytes() const { return progress.doneBytes; }
};

// Called on every change of the progress; it may cancel the job.
using ProgressObserver = UnattendedContext::Observer;

// A Cancel at the first bytes done, as a click during the first chunk would be.
inline ProgressObserver CancelAtFirstBytes()
{
    return [](UnattendedContext& context, const JobProgress& progress) {
        if (progress.doneBytes > 0)
            context.RequestCancel();
    };
}

// Settings with the read-ahead as asked and the given engine (null: none).
inline JobSettings Settings(bool readAhead = false, void* engine = nullptr)
{
    JobSettings settings;
    settings.zipReadAhead = readAhead;
    settings.engineLibrary = engine;
    return settings;
}

inline FinishedJob Finish(const std::function<JobOutcome(JobContext&)>& job, std::vector<std::string> answers = {},
    ProgressObserver observer = {})
{
    FinishedJob finished;
    finished.answers = answers.size();
    UnattendedContext context(std::move(answers));
    if (observer)
        context.ObserveProgress(std::move(observer));
    finished.outcome = job(context);
    finished.lines = context.Lines();
    finished.progress = context.Progress();
    finished.prompts = context.PromptsAsked();
    return finished;
}

// A context whose prompts are answered by a function, which may first look
// at what the job has done so far (or cancel it).
class PromptingContext final : public JobContext {
public:
    using Answer = std::function<std::optional<std::string>(const JobContext& context)>;
    explicit PromptingContext(Answer answer) : m_answer(std::move(answer)) {}

    // Called on every change of the progress; it may cancel.
    using Observer = std::function<void(PromptingContext&, const JobProgress&)>;
    void ObserveProgress(Observer observer) { m_observer = std::move(observer); }

protected:
    void ProgressChanged(const JobProgress& progress) override
    {
        if (m_observer)
            m_observer(*this, progress);
    }
    std::optional<std::string> PasswordWanted(PasswordRequest) override { return m_answer(*this); }

private:
    Answer m_answer;
    Observer m_observer;
};

// One password, or none for "".
inline std::vector<std::string> Answers(const std::string& password)
{
    return password.empty() ? std::vector<std::string>{} : std::vector<std::string>{password};
}

}  // namespace jobtest
