// SPDX-License-Identifier: GPL-3.0-or-later
// dbus-monitor on the session bus, watching one match rule. It hears
// everything only once it has become a monitor, which it tells by printing
// NameLost: tests wait for that instead of sleeping.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <functional>

namespace testsupport {

class BusMonitor {
public:
    explicit BusMonitor(const QString& match) { m_process.start("dbus-monitor", {"--session", match}); }
    ~BusMonitor()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    BusMonitor(const BusMonitor&) = delete;
    BusMonitor& operator=(const BusMonitor&) = delete;

    // True once the monitor listens; false when it did not start or never subscribed.
    bool WaitUntilListening(int milliseconds = 5000)
    {
        return m_process.waitForStarted() &&
            WaitFor([this] { return Seen().contains("member=NameLost"); }, milliseconds);
    }

    // Everything the monitor has printed so far.
    const QString& Seen()
    {
        m_seen += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_seen;
    }

    // Runs the event loop (the program's messages go out through it) until done or the time is up.
    static bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

private:
    QProcess m_process;
    QString m_seen;
};

}  // namespace testsupport
