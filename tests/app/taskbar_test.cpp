// SPDX-License-Identifier: GPL-3.0-or-later
// The job's progress on the program's launcher entry, as a dock or panel on
// the session bus receives it (watched here with dbus-monitor).
#include "AppTestSupport.h"

#include "LauncherEntry.h"
#include "MainWindow.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <filesystem>
#include <optional>

using namespace apptest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Watches the session bus while the main window zips a file, and checks that the job's progress
// appears on the launcher entry and is taken away at the end. The text printed by dbus-monitor is
// gathered into one string, which ParseUpdates turns into a list of LauncherUpdate values. WaitFor
// keeps the event loop turning until a condition holds. The monitor must be listening before the
// job starts, or early signals would be missed.
struct LauncherUpdate {
    std::optional<double> progress;
    std::optional<bool> visible;
};

// The Update signals for this program in dbus-monitor's output, in order.
std::vector<LauncherUpdate> ParseUpdates(const QString& output)
{
    std::vector<LauncherUpdate> updates;
    const QStringList blocks = output.split(QRegularExpression("^signal ", QRegularExpression::MultilineOption));
    for (const QString& block : blocks) {
        if (!block.contains("interface=com.canonical.Unity.LauncherEntry; member=Update") ||
            !block.contains(QString("string \"%1\"").arg(platform::kLauncherAppUri)))
            continue;
        // Both fields start empty, so a property the signal did not carry differs from one sent as
        // 0 or false.
        LauncherUpdate update;
        const QStringList lines = block.split('\n');
        // A key stands on one line and its value on the next, which is why the loop stops one line
        // early. With its spaces folded, a value line such as "variant double 0.25" splits into
        // three words.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QString key = lines[i].trimmed();
            const QStringList value = lines[i + 1].simplified().split(' ');
            if (key == "string \"progress\"" && value.size() == 3 && value[1] == "double")
                update.progress = value[2].toDouble();
            else if (key == "string \"progress-visible\"" && value.size() == 3 && value[1] == "boolean")
                update.visible = value[2] == "true";
        }
        updates.push_back(update);
    }
    return updates;
}

bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the time is up, so a condition met in the last round still counts. It
    // may therefore run again after it was true.
    return done();
}

TEST(Taskbar, AJobsProgressShowsOnTheLauncherEntryAndIsClearedAfterwards)
{
    App();
    if (!platform::LauncherEntry::Available())
        GTEST_SKIP() << "no session bus: the launcher entry is not used";
    SKIP_WITHOUT_TOOL("dbus-monitor");

    QProcess monitor;
    QString seen;
    monitor.start("dbus-monitor", {"--session", "type=signal,interface=com.canonical.Unity.LauncherEntry"});
    ASSERT_TRUE(monitor.waitForStarted());
    // It prints NameLost once it has become a monitor and hears everything.
    ASSERT_TRUE(WaitFor([&] {
        // Reading empties the process buffer, and a signal may arrive in pieces, so the text is
        // added up and searched as a whole.
        seen += QString::fromUtf8(monitor.readAllStandardOutput());
        return seen.contains("member=NameLost");
    }));

    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "big.bin", testsupport::MakeData(3 << 20, 11, false));
    Observed observed;
    ScriptedPicker picker({(tmp / "big.bin").string()});
    Watchdog watchdog;
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        // The entry exists once the window has been shown.
        EXPECT_TRUE(WaitFor([&] { return dlg.Taskbar() != nullptr; }));
        EXPECT_EQ(dlg.Pickers(), MainWindow::PickerStyle::Desktop);
        dlg.findChild<QPushButton*>("zipFileButton")->click();
    });
    std::vector<LauncherUpdate> updates;
    EXPECT_TRUE(WaitFor([&] {
        seen += QString::fromUtf8(monitor.readAllStandardOutput());
        updates = ParseUpdates(seen);
        // An empty optional does not equal false, so an update without the visibility property is
        // not taken for the clearing one.
        return !updates.empty() && updates.back().visible == false;
    })) << Str(seen.right(2000));
    // Stopped only after the wait for the clearing update; the process is then waited for so that
    // it has ended before its object goes.
    monitor.kill();
    monitor.waitForFinished();

    ASSERT_EQ(observed.boxes.size(), 1u);
    EXPECT_EQ(observed.boxes[0].text, "Completed successfully");
    ASSERT_GE(updates.size(), 2u);
    // Starting from 0 with a strict comparison, the first update must already show some progress,
    // and a repeated value fails. The loop leaves out the last update, which clears the entry.
    double last = 0;
    for (std::size_t i = 0; i + 1 < updates.size(); ++i) {
        ASSERT_TRUE(updates[i].progress.has_value());
        EXPECT_EQ(updates[i].visible, true);
        EXPECT_GT(*updates[i].progress, last) << "progress only moves forward";
        EXPECT_LE(*updates[i].progress, 1.0);
        last = *updates[i].progress;
    }
    EXPECT_EQ(updates.back().visible, false) << "cleared when the job ends";
}

}  // namespace
