// SPDX-License-Identifier: GPL-3.0-or-later
// What a running job sees of whoever runs it, and its only way out: the
// user's Cancel, its progress, its error lines and the password prompt. A
// window runs jobs through a context of its own (JobThread); the benchmark
// and the tests through an UnattendedContext.
#pragma once

#include "EntryProblems.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// How a job ended, in the order a window tells it: a password request first,
// then the lines, then a Cancel; otherwise success.
struct JobOutcome {
    enum class Kind { NeedsPassword, Failed, Cancelled, Succeeded };
    Kind kind = Kind::Succeeded;
    std::vector<std::string> lines;  // the error list, for Failed
    std::vector<FailedEntry> failedEntries;  // the entries that were not unpacked, in archive order
    bool archiveUnreadable = false;  // the failure lies with no one entry: the archive, or a volume of it
    std::string result;  // what a successful job made: the folder unpacked into, or the new archive
};

struct JobProgress {
    std::int64_t doneBytes = 0;
    std::int64_t totalBytes = 0;
    std::string item;  // what the job reads now, as a file name
};

// The whole percentage done, truncated; none while there is no total. More
// bytes than predicted give more than 100.
std::optional<int> PercentDone(const JobProgress& progress);

// Why the user is asked for a password: the first time, or after a wrong one.
enum class PasswordRequest { First, AfterWrongPassword };

class JobContext {
public:
    virtual ~JobContext() = default;
    JobContext(const JobContext&) = delete;
    JobContext& operator=(const JobContext&) = delete;

    // The user's Cancel, from any thread; the job sees it at its next chunk.
    void RequestCancel();
    bool CancelRequested() const { return m_cancel.load(std::memory_order_acquire); }

    // Progress, told on the job's thread. Totals are pinned at INT64_MAX:
    // archives declare sizes freely, and a sum that wrapped would pass the
    // free-space check.
    void AddTotalBytes(std::int64_t bytes);
    void AddDoneBytes(std::int64_t bytes);
    void SetItem(const std::string& item);
    const JobProgress& Progress() const { return m_progress; }

    // The error list, in the order the job met its failures.
    void AddLine(std::string line) { m_lines.push_back(std::move(line)); }
    const std::vector<std::string>& Lines() const { return m_lines; }
    // The entries that failed and why; and a failure of the whole archive.
    void AddFailedEntry(FailedEntry entry) { m_failedEntries.push_back(std::move(entry)); }
    const std::vector<FailedEntry>& FailedEntries() const { return m_failedEntries; }
    void SetArchiveUnreadable() { m_archiveUnreadable = true; }
    bool ArchiveUnreadable() const { return m_archiveUnreadable; }

    // Asks the user for the archive's password and waits for the answer; none
    // when the user declines or cancels. Only the job's one retry loop asks.
    std::optional<std::string> AskForPassword();
    // How often the user has been asked in this job.
    int PasswordPrompts() const { return m_passwordPrompts; }

    // A fresh run after a password prompt: no lines and no bytes yet.
    void StartRun();

protected:
    JobContext() = default;
    // After every change of the progress, on the job's thread.
    virtual void ProgressChanged(const JobProgress& progress) = 0;
    // The prompt itself; the job waits for it.
    virtual std::optional<std::string> PasswordWanted(PasswordRequest prompt) = 0;
    // A Cancel was asked for (on the asking thread).
    virtual void CancelRequestedNow() {}

private:
    std::atomic<bool> m_cancel{false};
    JobProgress m_progress;
    std::vector<std::string> m_lines;
    std::vector<FailedEntry> m_failedEntries;
    bool m_archiveUnreadable = false;
    int m_passwordPrompts = 0;
};

// A context without a window: progress is kept (and handed to an optional
// observer, which may cancel), and passwords are answered from a list given
// up front; once the list is used up, a request is declined.
class UnattendedContext final : public JobContext {
public:
    UnattendedContext() = default;
    explicit UnattendedContext(std::vector<std::string> answers) : m_answers(std::move(answers)) {}
    ~UnattendedContext() override;

    // Called on every change of the progress, on the job's thread; it may cancel.
    using Observer = std::function<void(UnattendedContext&, const JobProgress&)>;
    void ObserveProgress(Observer observer) { m_observer = std::move(observer); }
    // The prompts asked, in order.
    const std::vector<PasswordRequest>& PromptsAsked() const { return m_asked; }

protected:
    void ProgressChanged(const JobProgress& progress) override;
    std::optional<std::string> PasswordWanted(PasswordRequest prompt) override;

private:
    std::vector<std::string> m_answers;
    std::size_t m_nextAnswer = 0;
    std::vector<PasswordRequest> m_asked;
    Observer m_observer;
};
