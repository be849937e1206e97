// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a real Wayland compositor: weston with its headless backend,
// started by this test program before its application. The command line's
// start with a protected archive (the main window, the progress window, the
// password prompt and the box, answered as a user would) and the remembered
// placement, whose position a Wayland client can neither read nor set.
#include "AppTestSupport.h"

#include "Application.h"
#include "FileManager.h"
#include "MainWindow.h"
#include "PasswordPrompt.h"
#include "Placement.h"
#include "Profile.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace apptest;
using testsupport::TempDir;

namespace {

// weston for the whole test program, in a runtime folder of its own (mode
// 0700, as Wayland wants it); stopped when the program ends, or dies with it.
class Compositor {
public:
    static constexpr const char* kSocket = "stavemere-test";

    Compositor()
    {
        ::setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        if (testsupport::Run("command -v weston >/dev/null") != 0) {
            m_problem = "weston is not installed";
            return;
        }
        const std::string socket = std::string("--socket=") + kSocket;
        const std::string log = "--log=" + (m_runtime / "weston.log").string();
        const std::string output = (m_runtime / "weston.out").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::execlp("weston", "weston", "--backend=headless-backend.so", socket.c_str(), "--idle-time=0", log.c_str(),
                static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (m_pid < 0) {
            m_problem = "weston could not be started";
            return;
        }
        // It takes clients once its socket is there.
        QElapsedTimer waited;
        waited.start();
        while (!fs::exists(m_runtime / kSocket)) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_problem = "weston ended at start:\n" + Logs();
                return;
            }
            if (waited.elapsed() > 20000) {
                m_problem = "weston made no socket in 20 s:\n" + Logs();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::setenv("WAYLAND_DISPLAY", kSocket, 1);
    }

    ~Compositor()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 250; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    bool Running() const { return m_problem.empty(); }
    const std::string& Problem() const { return m_problem; }

private:
    std::string Logs() const
    {
        std::string text;
        for (const char* name : {"weston.log", "weston.out"}) {
            if (fs::exists(m_runtime / name))
                text += testsupport::ReadFileBytes(m_runtime / name);
        }
        return text;
    }

    TempDir m_runtime;
    pid_t m_pid = -1;
    std::string m_problem;
};

Compositor* g_compositor = nullptr;

// Waits until the compositor has shown the window (its first configure).
bool WaitUntilExposed(QWidget* widget)
{
    QElapsedTimer waited;
    waited.start();
    while (!(widget->windowHandle() && widget->windowHandle()->isExposed()) && waited.elapsed() < 10000)
        Wait(20);
    return widget->windowHandle() && widget->windowHandle()->isExposed();
}

// Records file-manager launches instead of starting one; the boxes stay real.
class Launches {
public:
    Launches()
    {
        platform::SetFileManagerHook(
            [this](platform::FileManagerAction, const std::string& path) { paths.push_back(path); });
    }
    ~Launches() { platform::SetFileManagerHook(nullptr); }
    Launches(const Launches&) = delete;
    Launches& operator=(const Launches&) = delete;

    std::vector<std::string> paths;
};

}  // namespace

// On a developer's machine without weston the tests skip; where everything is
// required (CI), they fail.
#define REQUIRE_COMPOSITOR()                                                                                           \
    do {                                                                                                               \
        if (!g_compositor || !g_compositor->Running()) {                                                               \
            const std::string why = g_compositor ? g_compositor->Problem() : "no compositor";                          \
            if (testsupport::RequireEverything())                                                                      \
                FAIL() << why << ", but the Wayland tests are required";                                               \
            GTEST_SKIP() << why;                                                                                       \
        }                                                                                                              \
        ASSERT_EQ(QGuiApplication::platformName(), "wayland");                                                         \
    } while (0)

TEST(Wayland, TheCommandLineStartAsksForThePasswordUnpacksAndEnds)
{
    App();
    REQUIRE_COMPOSITOR();
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/a.txt", "alpha");
    ASSERT_EQ(testsupport::Run(
                  "cd " + testsupport::ShellQuote(tmp.path().string()) + " && zip -q -r -P secret locked.zip content"),
        0);

    Watchdog watchdog;
    Launches launches;
    bool mainWindowShown = false;
    ModalResponder<PasswordPrompt> prompt({[&](PasswordPrompt* shown) {
        EXPECT_TRUE(WaitUntilExposed(shown)) << "the compositor never showed the prompt";
        for (QWidget* window : QApplication::topLevelWidgets())
            mainWindowShown = mainWindowShown || (qobject_cast<MainWindow*>(window) && WaitUntilExposed(window));
        TypeText(shown->findChild<QLineEdit*>("passwordField"), "secret");
        shown->findChild<QPushButton*>("okButton")->click();
    }});
    std::vector<std::string> boxes;
    ModalResponder<QMessageBox> box({[&](QMessageBox* shown) {
        EXPECT_TRUE(WaitUntilExposed(shown)) << "the compositor never showed the box";
        boxes.push_back(Str(shown->text()));
        shown->accept();
    }});

    CommandLineOptions options;
    options.paths = {(tmp / "locked.zip").string()};
    const int status = RunApplication(options);

    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(mainWindowShown);
    EXPECT_EQ(prompt.Remaining(), 0u);
    EXPECT_EQ(boxes, std::vector<std::string>{"Completed successfully"});
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "locked/content/a.txt"), "alpha");
    EXPECT_EQ(launches.paths, std::vector<std::string>{(tmp / "locked").string() + "/"});
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className() << " is still shown";
}

// A Wayland client is never told where its windows are: the position stored
// by another session must survive a run here, and only the size is the window's.
TEST(Wayland, TheStoredPositionIsKeptAndOnlyTheSizeIsTaken)
{
    App();
    REQUIRE_COMPOSITOR();
    const QByteArray none;
    platform::WriteProfileBinary("Stavemere", "WP", none);
    {
        MainWindow dlg;
        RunMainWindow(dlg, [&] { EXPECT_TRUE(WaitUntilExposed(&dlg)); });
    }
    EXPECT_EQ(platform::GetProfileBinary("Stavemere", "WP"), none) << "with no position to keep, nothing is written";

    WindowPlacement before;
    before.normalPosition = QRect(321, 123, 17, 11);
    WritePlacement(before);
    QSize frame;
    {
        MainWindow dlg;
        RunMainWindow(dlg, [&] {
            EXPECT_TRUE(WaitUntilExposed(&dlg));
            frame = dlg.frameGeometry().size();
        });
    }
    WindowPlacement after;
    ASSERT_TRUE(ReadPlacement(after));
    EXPECT_EQ(after.normalPosition.topLeft(), QPoint(321, 123));
    EXPECT_EQ(after.normalPosition.size(), frame);
    EXPECT_NE(frame, QSize(17, 11));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does) needs no compositor.
    std::optional<Compositor> compositor;
    if (!GTEST_FLAG_GET(list_tests)) {
        compositor.emplace();
        g_compositor = &*compositor;
    }
    // Without a compositor the application still starts, offscreen, so that
    // each test can say why it did not run.
    ::setenv("QT_QPA_PLATFORM", compositor && compositor->Running() ? "wayland" : "offscreen", 1);
    // The headless compositor has no seat, and Qt's own Wayland text input
    // takes the seat's for granted (a focused line edit crashes in it): the
    // compose input method that X11 sessions use stands in.
    ::setenv("QT_IM_MODULE", "compose", 1);
    const int status = RUN_ALL_TESTS();
    g_compositor = nullptr;
    compositor.reset();
    // Qt 6.4's Wayland client can deadlock when the application goes: its
    // display joins its event thread while that thread waits for events. The
    // results are in, so the program ends here, before that.
    std::fflush(nullptr);
    std::_Exit(status);
}
