// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressText.h"

#include "Translations.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
constexpr auto kUpdateInterval = std::chrono::seconds(1);
// The weight of the latest second against what came before.
constexpr double kRecentWeight = 0.3;

QString Text(const char* source, int n = -1)
{
    return platform::Translate("ProgressWindow", source, n);
}

// Whole units from ten up ("118 MB"), one decimal below ("2.5 MB").
QString Size(std::int64_t bytes, const QLocale& locale)
{
    double units = static_cast<double>(std::max<std::int64_t>(bytes, 0));
    while (units >= 1000)
        units /= 1000;
    return locale.formattedDataSize(bytes, units >= 10 || bytes < 1000 ? 0 : 1, QLocale::DataSizeSIFormat);
}

QString TimeLeft(std::chrono::seconds left)
{
    const auto seconds = static_cast<int>(std::min<std::chrono::seconds::rep>(left.count(), 1000 * 3600));
    if (seconds < 60)
        return Text(QT_TRANSLATE_N_NOOP("ProgressWindow", "%n seconds left"), std::max(seconds, 1));
    if (seconds < 3600)
        return Text(QT_TRANSLATE_N_NOOP("ProgressWindow", "%n minutes left"), (seconds + 59) / 60);
    return Text(QT_TRANSLATE_N_NOOP("ProgressWindow", "%n hours left"), (seconds + 1800) / 3600);
}
}  // namespace

void TimeLeftEstimate::Observe(Clock::time_point now, std::int64_t doneBytes, std::int64_t totalBytes)
{
    if (!m_start) {
        m_start = now;
        m_lastUpdate = now;
        m_lastDone = doneBytes;
        return;
    }
    if (totalBytes <= 0) {
        m_left.reset();
        return;
    }
    if (now - m_lastUpdate < kUpdateInterval)
        return;
    const double interval = std::chrono::duration<double>(now - m_lastUpdate).count();
    const double recent = static_cast<double>(doneBytes - m_lastDone) / interval;
    // The first estimate is the rate so far; later ones lean on it.
    m_bytesPerSecond = m_bytesPerSecond > 0
        ? kRecentWeight * recent + (1 - kRecentWeight) * m_bytesPerSecond
        : static_cast<double>(doneBytes) / std::chrono::duration<double>(now - *m_start).count();
    m_lastUpdate = now;
    m_lastDone = doneBytes;
    if (m_bytesPerSecond <= 0)
        return;
    const double remaining = static_cast<double>(std::max<std::int64_t>(totalBytes - doneBytes, 0));
    m_left = std::chrono::seconds(static_cast<std::chrono::seconds::rep>(std::ceil(remaining / m_bytesPerSecond)));
}

QString ProgressLine(const JobProgress& progress, std::optional<std::chrono::seconds> left, const QLocale& locale)
{
    const QString done = Size(progress.doneBytes, locale);
    const std::optional<int> percent = PercentDone(progress);
    if (!percent)
        return done;
    QStringList parts{Text(QT_TRANSLATE_NOOP("ProgressWindow", "%1%")).arg(locale.toString(std::min(*percent, 100))),
        Text(QT_TRANSLATE_NOOP("ProgressWindow", "%1 of %2")).arg(done, Size(progress.totalBytes, locale))};
    if (left && progress.doneBytes < progress.totalBytes)
        parts << TimeLeft(*left);
    return parts.join(QStringLiteral(" — "));
}
