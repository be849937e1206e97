// SPDX-License-Identifier: GPL-3.0-or-later
// One run of a job over its context: whether it is stopping, its lines, and
// how it ended. A job stops on its own at its first failure, or to ask for a
// password; the user's Cancel stops it too.
#pragma once

#include "JobContext.h"

#include <string>

class JobRun {
public:
    // password: what the user typed for this run ("" for none).
    JobRun(JobContext& context, const std::string& password) : m_context(context), m_password(password) {}
    // A job that never asks for a password (packing, and what libarchive reads).
    explicit JobRun(JobContext& context) : JobRun(context, NoPassword()) {}
    JobRun(const JobRun&) = delete;
    JobRun& operator=(const JobRun&) = delete;

    JobContext& Context() { return m_context; }
    const std::string& Password() const { return m_password; }

    bool Stopping() const { return m_stopped || m_context.CancelRequested(); }
    // A line of the error list; the run goes on (a link refused costs only itself).
    void AddLine(std::string line) { m_context.AddLine(std::move(line)); }
    // A line, and the run stops.
    void Fail(std::string line)
    {
        AddLine(std::move(line));
        Stop();
    }
    // An entry that failed, with the line that says so; the run stops.
    void FailEntry(std::string line, FailedEntry entry)
    {
        m_context.AddFailedEntry(std::move(entry));
        Fail(std::move(line));
    }
    // An entry refused, with its line; the run goes on.
    void RefuseEntry(std::string line, FailedEntry entry)
    {
        m_context.AddFailedEntry(std::move(entry));
        AddLine(std::move(line));
    }
    // The archive itself, or a volume or part of it, cannot be read: the run stops.
    void FailArchive(std::string line)
    {
        m_context.SetArchiveUnreadable();
        Fail(std::move(line));
    }
    // Stops without a line of its own (one was given, or none is due).
    void Stop() { m_stopped = true; }
    // The password is missing or wrong: the run stops and the user is asked.
    void WantPassword()
    {
        m_wantsPassword = true;
        Stop();
    }
    bool WantsPassword() const { return m_wantsPassword; }
    bool HasLines() const { return !m_context.Lines().empty(); }

    // How the run ended; result is what it made, for success.
    JobOutcome Outcome(const std::string& result) const
    {
        JobOutcome outcome;
        if (m_wantsPassword) {
            outcome.kind = JobOutcome::Kind::NeedsPassword;
        } else if (HasLines()) {
            outcome.kind = JobOutcome::Kind::Failed;
            outcome.lines = m_context.Lines();
            outcome.failedEntries = m_context.FailedEntries();
            outcome.archiveUnreadable = m_context.ArchiveUnreadable();
        } else if (Stopping()) {
            outcome.kind = JobOutcome::Kind::Cancelled;
        } else {
            outcome.result = result;
        }
        return outcome;
    }

private:
    static const std::string& NoPassword()
    {
        static const std::string none;
        return none;
    }

    JobContext& m_context;
    const std::string& m_password;
    bool m_stopped = false;
    bool m_wantsPassword = false;
};
