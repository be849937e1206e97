// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one job on a thread of its own for a window. The window hears of it
// through queued signals, which carry nothing: it reads the latest progress,
// the prompt wanted and the outcome from here, under a lock. Progress is
// signalled at most about 30 times a second; a password request blocks the
// job until the window answers it.
#pragma once

#include "JobContext.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class JobThread : public QObject {
    Q_OBJECT

public:
    using Job = std::function<JobOutcome(JobContext& context)>;

    explicit JobThread(QObject* parent = nullptr);
    // Cancels a job still running and waits for it to end.
    ~JobThread() override;

    // Starts the job; one job a thread.
    void Start(Job job);
    // The user's Cancel: the job stops at its next chunk, and a password
    // request it waits on is declined.
    void Cancel();

    // The latest progress the job told.
    JobProgress Progress() const;
    // The prompt the job waits for, after passwordWanted.
    PasswordRequest WantedPrompt() const;
    // The window's answer to passwordWanted; none declines the prompt.
    void AnswerPassword(std::optional<std::string> password);

    // Waits for the job to end (at once after finished) and says how it ended.
    JobOutcome Wait();

signals:
    void progressed();
    void passwordWanted();
    void finished();

private:
    class Context;

    void Run(const Job& job);

    std::unique_ptr<Context> m_context;
    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    // Shared with the job's thread, under m_mutex.
    JobProgress m_progress;
    std::chrono::steady_clock::time_point m_lastSignal;
    PasswordRequest m_wantedPrompt = PasswordRequest::First;
    bool m_waitingForAnswer = false;
    std::optional<std::string> m_answer;
    JobOutcome m_outcome;
    std::thread m_thread;
};
