// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobContext.h"

#include <algorithm>
#include <climits>

// Keeps a job's progress, cancel flag, error lists and password prompts, and passes changes on to
// whoever runs it through virtual hooks. Only the cancel flag is atomic, so the rest belongs to
// the job's thread. The unattended variant answers prompts from its list, one answer per request.
std::optional<int> PercentDone(const JobProgress& progress)
{
    if (progress.totalBytes <= 0)
        return std::nullopt;
    const double percent = static_cast<double>(progress.doneBytes) / static_cast<double>(progress.totalBytes) * 100.0;
    // Converting a double beyond int's range is undefined, so the value is compared before the
    // cast.
    return percent >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(percent);
}

void JobContext::RequestCancel()
{
    m_cancel.store(true, std::memory_order_release);
    CancelRequestedNow();
}

void JobContext::AddTotalBytes(std::int64_t bytes)
{
    if (bytes <= 0)
        return;
    std::int64_t& total = m_progress.totalBytes;
    // The test subtracts instead of adding, because the sum itself could overflow.
    total = total > INT64_MAX - bytes ? INT64_MAX : total + bytes;
    ProgressChanged(m_progress);
}

void JobContext::AddDoneBytes(std::int64_t bytes)
{
    m_progress.doneBytes += bytes;
    ProgressChanged(m_progress);
}

void JobContext::SetItem(const std::string& item)
{
    m_progress.item = item;
    ProgressChanged(m_progress);
}

std::optional<std::string> JobContext::AskForPassword()
{
    if (CancelRequested())
        return std::nullopt;
    ++m_passwordPrompts;
    return PasswordWanted(m_passwordPrompts > 1 ? PasswordRequest::AfterWrongPassword : PasswordRequest::First);
}

// The prompt count and a Cancel survive the reset: the next request reports a wrong password, and
// a cancelled job stays cancelled.
void JobContext::StartRun()
{
    m_lines.clear();
    m_failedEntries.clear();
    m_archiveUnreadable = false;
    m_progress.doneBytes = 0;
    m_progress.totalBytes = 0;
}

UnattendedContext::~UnattendedContext()
{
    for (auto& answer : m_answers)
        std::fill(answer.begin(), answer.end(), '\0');
}

void UnattendedContext::ProgressChanged(const JobProgress& progress)
{
    if (m_observer)
        m_observer(*this, progress);
}

std::optional<std::string> UnattendedContext::PasswordWanted(PasswordRequest prompt)
{
    m_asked.push_back(prompt);
    if (m_nextAnswer >= m_answers.size())
        return std::nullopt;
    return m_answers[m_nextAnswer++];
}
