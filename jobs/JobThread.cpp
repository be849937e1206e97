// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobThread.h"

#include <algorithm>

namespace {
// The shortest time between two progress signals (about 30 a second).
constexpr auto kSignalInterval = std::chrono::milliseconds(33);

void Wipe(std::optional<std::string>& secret)
{
    if (secret)
        std::fill(secret->begin(), secret->end(), '\0');
    secret.reset();
}
}  // namespace

// The job's side: runs on the job's thread, except for the Cancel.
class JobThread::Context final : public JobContext {
public:
    explicit Context(JobThread& owner) : m_owner(owner) {}

protected:
    // Stores each update but signals only when at least 33 ms have passed since the last signal:
    // after one at 0 ms, an update at 20 ms is only stored and one at 40 ms signals. The signal
    // goes out after the lock is released, so a slot run directly can call Progress() without
    // locking the mutex twice.
    void ProgressChanged(const JobProgress& progress) override
    {
        const auto now = std::chrono::steady_clock::now();
        bool signal = false;
        {
            const std::lock_guard lock(m_owner.m_mutex);
            JobProgress& shown = m_owner.m_progress;
            shown.doneBytes = progress.doneBytes;
            shown.totalBytes = progress.totalBytes;
            if (shown.item != progress.item)
                shown.item = progress.item;
            if (now - m_owner.m_lastSignal >= kSignalInterval) {
                m_owner.m_lastSignal = now;
                signal = true;
            }
        }
        if (signal)
            emit m_owner.progressed();
    }

    // Blocks the job's thread until AnswerPassword or a Cancel. The waiting flag is set before the
    // signal, so an answer that comes before the wait starts is accepted and the wait returns at
    // once.
    std::optional<std::string> PasswordWanted(PasswordRequest prompt) override
    {
        {
            const std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_wantedPrompt = prompt;
            m_owner.m_waitingForAnswer = true;
            Wipe(m_owner.m_answer);
        }
        emit m_owner.passwordWanted();
        std::unique_lock lock(m_owner.m_mutex);
        m_owner.m_answered.wait(lock, [this] { return !m_owner.m_waitingForAnswer || CancelRequested(); });
        m_owner.m_waitingForAnswer = false;
        std::optional<std::string> answer = std::move(m_owner.m_answer);
        // A moved-from optional still holds a string, so it is emptied here as well.
        Wipe(m_owner.m_answer);
        // A Cancel wins over an answer that arrived at the same time.
        if (CancelRequested())
            Wipe(answer);
        return answer;
    }

    void CancelRequestedNow() override
    {
        // Taken and released so that a job about to wait sees the Cancel first.
        {
            const std::lock_guard lock(m_owner.m_mutex);
        }
        m_owner.m_answered.notify_all();
    }

private:
    JobThread& m_owner;
};

JobThread::JobThread(QObject* parent) : QObject(parent), m_context(std::make_unique<Context>(*this))
{
}

JobThread::~JobThread()
{
    // Cancel comes before the join: a job blocked on a password prompt would otherwise never end.
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
    Wipe(m_answer);
}

void JobThread::Start(Job job)
{
    // A thread stays joinable after its job has ended, until it is joined, and assigning over a
    // joinable std::thread ends the program.
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this, job = std::move(job)] { Run(job); });
}

void JobThread::Run(const Job& job)
{
    JobOutcome outcome = job(*m_context);
    {
        // Progress and outcome are in place before finished is emitted, so its receiver reads
        // final values.
        const std::lock_guard lock(m_mutex);
        m_progress = m_context->Progress();
        m_outcome = std::move(outcome);
    }
    emit finished();
}

void JobThread::Cancel()
{
    m_context->RequestCancel();
}

JobProgress JobThread::Progress() const
{
    const std::lock_guard lock(m_mutex);
    return m_progress;
}

PasswordRequest JobThread::WantedPrompt() const
{
    const std::lock_guard lock(m_mutex);
    return m_wantedPrompt;
}

void JobThread::AnswerPassword(std::optional<std::string> password)
{
    {
        const std::lock_guard lock(m_mutex);
        // An answer nobody waits for, such as one given after a Cancel, is wiped so that it cannot
        // serve a later prompt.
        if (!m_waitingForAnswer) {
            Wipe(password);
            return;
        }
        Wipe(m_answer);
        m_answer = std::move(password);
        m_waitingForAnswer = false;
    }
    m_answered.notify_all();
}

JobOutcome JobThread::Wait()
{
    // Blocks for as long as the job waits on an unanswered prompt. A second call skips the join
    // and returns the same outcome.
    if (m_thread.joinable())
        m_thread.join();
    const std::lock_guard lock(m_mutex);
    return m_outcome;
}
