// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileManager.h"
#include "LauncherEntry.h"
#include "MainWindowServices.h"
#include "MessageBox.h"
#include "ProgressWindow.h"
#include "TestApp.h"
#include "BusMonitor.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QWidget>

#include <thread>

using testsupport::ShellQuote;
using testsupport::TempDir;

using jobrunnertest::App;

namespace {
// A main window stand-in with a real launcher entry.
class Owner : public MainWindowServices {
public:
    // Parent for the progress windows, handed out by MainWidget as a plain pointer; it stays owned
    // by this object.
    QWidget widget;
    platform::LauncherEntry entry;
    std::vector<int> progress;
    QWidget* MainWidget() override { return &widget; }
    platform::LauncherEntry* Taskbar() override { return &entry; }
    // Records each percentage before passing it on, so the test can check both the calls made and
    // the signals sent on the bus.
    void SetTaskbarProgress(int percent) override
    {
        progress.push_back(percent);
        entry.SetProgressValue(percent);
    }
};
}  // namespace

TEST(TaskbarProgress, FollowsTheJobAndIsClearedAtTheEndOfEveryPath)
{
    App();
    if (!QDBusConnection::sessionBus().isConnected() || !testsupport::HaveTool("dbus-monitor"))
        GTEST_SKIP() << "no session bus";
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/data.bin", testsupport::MakeData(2 << 20, 3));
    // Stored without compression (-0), so the job has the full 2 MiB to read as well as to write.
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(tmp.path().string()) + " && zip -q -r -0 a.zip content"), 0);
    testsupport::WriteFileBytes(tmp / "broken.zip", "not an archive");

    // Has to be listening before the first job starts, since signals sent earlier are not
    // replayed.
    testsupport::BusMonitor monitor("type='signal',interface='com.canonical.Unity.LauncherEntry'");
    ASSERT_TRUE(monitor.WaitUntilListening());

    // Empty hooks keep boxes and file manager windows from opening. They are global, so both are
    // reset after the jobs.
    platform::SetMessageBoxHook([](const std::string&, platform::MessageIcon) {});
    platform::SetFileManagerHook([](platform::FileManagerAction, const std::string&) {});
    Owner owner;
    for (const char* archive : {"a.zip", "broken.zip"}) {
        ProgressWindow dlg(&owner);
        dlg.Run(UnpackRequestFor((tmp / archive).string()));
    }
    platform::SetMessageBoxHook(nullptr);
    platform::SetFileManagerHook(nullptr);

    // Percentages only grow within a job.
    ASSERT_FALSE(owner.progress.empty());
    // The list spans both jobs, so this also requires that the broken archive reports nothing
    // below the 100 left by the first.
    EXPECT_TRUE(std::is_sorted(owner.progress.begin(), owner.progress.end()));
    EXPECT_EQ(owner.progress.back(), 100);

    std::string text;
    // Counts matches in the text as last fetched; moving one past each match keeps the search from
    // finding it again.
    auto clears = [&] {
        std::size_t n = 0, at = 0;
        while ((at = text.find("boolean false", at)) != std::string::npos) {
            ++n;
            ++at;
        }
        return n;
    };
    // Signals reach the monitor through another process, so the text is fetched again until both
    // clears have arrived or the wait ends.
    testsupport::BusMonitor::WaitFor([&] {
        text = monitor.Seen().toStdString();
        return clears() >= 2;
    });
    // One clear for the successful job and one for the failed one; other tests
    // sharing the session bus may add theirs.
    EXPECT_GE(clears(), 2u) << text;
    EXPECT_NE(text.find("double 1"), std::string::npos) << text;
}
