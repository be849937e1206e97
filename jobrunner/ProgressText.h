// SPDX-License-Identifier: GPL-3.0-or-later
// The line under the progress bar: how far the job is, how much it has done
// of how much, and, once it has run for a second, about how long is left.
#pragma once

#include "JobContext.h"

#include <QLocale>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

// The time left, from the job's rate smoothed over its readings so that one
// slow or fast moment does not make it jump; changed at most once a second.
class TimeLeftEstimate {
public:
    using Clock = std::chrono::steady_clock;

    void Observe(Clock::time_point now, std::int64_t doneBytes, std::int64_t totalBytes);
    // None before the job has run for a second, or while there is no total.
    std::optional<std::chrono::seconds> Left() const { return m_left; }

private:
    std::optional<Clock::time_point> m_start;
    Clock::time_point m_lastUpdate;
    std::int64_t m_lastDone = 0;
    double m_bytesPerSecond = 0;
    std::optional<std::chrono::seconds> m_left;
};

// For example "42% — 118 MB of 280 MB — 2 minutes left"; bytes done only
// while there is no total.
QString ProgressLine(const JobProgress& progress, std::optional<std::chrono::seconds> left, const QLocale& locale);
