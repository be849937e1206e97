// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"

#include "MainWindow.h"
#include "Profile.h"
#include "ProgressWindow.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressBar>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>
#include <memory>

namespace apptest {

namespace {
// The one application and a profile folder of this test run (never the
// user's own), set up before any test. The application ends in TearDown,
// while main() still runs: left to the exit handlers it would go after parts
// of Qt it needs.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Application(); }
    void TearDown() override
    {
        m_app.reset();
        m_profile.reset();
    }

    // Returns the running QApplication or creates it, so SetUp and App() may call it in either
    // order. Isolate() runs first so that the settings paths already point at the temporary folder
    // when the application starts.
    QApplication& Application()
    {
        Isolate();
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return *existing;
        // QApplication reads this variable while it is constructed, so it is set beforehand; a
        // value already present, such as xcb, is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QApplication::setApplicationName("Stavemere");
        platform::SetProfileKey("Stavemere");
        return *m_app;
    }

private:
    void Isolate()
    {
        if (m_profile)
            return;
        m_profile = std::make_unique<testsupport::TempDir>();
        QByteArray configHome = QByteArray::fromStdString(m_profile->path().string());
        qputenv("XDG_CONFIG_HOME", configHome);
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromUtf8(configHome));
    }

    // Nine letters and the terminator fill the ten chars. QApplication keeps referring to argc and
    // argv, so they are members declared before m_app and outlive it.
    char m_name[10] = "stavemere";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
    std::unique_ptr<testsupport::TempDir> m_profile;
    std::unique_ptr<QApplication> m_app;
};

// gtest owns the environments registered with it.
AppEnvironment* const g_environment =
    static_cast<AppEnvironment*>(::testing::AddGlobalTestEnvironment(new AppEnvironment));
}  // namespace

QApplication& App()
{
    return g_environment->Application();
}

Observed::Observed()
{
    App();
    platform::SetMessageBoxHook([this](const std::string& text, platform::MessageIcon icon) {
        boxes.push_back({text, icon});
        // A box shown without a progress window adds to boxes only, so the indexes of boxes and
        // jobsAtBox match only while each box has exactly one.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* main = qobject_cast<MainWindow*>(w);
            auto* job = main ? main->findChild<ProgressWindow*>() : nullptr;
            if (!job)
                continue;
            jobsAtBox.push_back({job->Request().path, job->Request().kind, Str(job->windowTitle()),
                Str(job->ItemLabelText()), job->findChild<QProgressBar*>("progressBar")->value()});
        }
    });
    platform::SetFileManagerHook([this](platform::FileManagerAction action, const std::string& path) {
        launches.push_back((action == platform::FileManagerAction::OpenFolder ? "open: " : "select: ") + path);
    });
}

Observed::~Observed()
{
    // The hooks hold this object's address, so they are cleared before its vectors go. An earlier
    // hook is not put back, so two Observed objects must not overlap.
    platform::SetMessageBoxHook(nullptr);
    platform::SetFileManagerHook(nullptr);
}

ScriptedPicker::ScriptedPicker(std::vector<std::string> answers) : m_answers(answers.begin(), answers.end())
{
    platform::SetFilePickerHook([this](const platform::PickRequest& request) {
        requests.push_back(request);
        // Running out of answers records a failure without stopping the test; the request itself
        // is already in requests. Answers left over are not reported.
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected picker request \"" << request.title << "\"";
            return std::string();
        }
        std::string answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

ScriptedPicker::~ScriptedPicker()
{
    platform::SetFilePickerHook(nullptr);
}

Watchdog::Watchdog(int milliseconds)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_fired = true;
        ADD_FAILURE() << "the windows did not finish in time; closing them";
        // Keep closing until every modal window is gone.
        m_timer.setSingleShot(false);
        // From now on this handler runs every 50 ms for as long as the Watchdog lives. Each tick
        // closes one modal window, so nested ones go from the innermost outwards.
        m_timer.start(50);
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    m_timer.start(milliseconds);
}

void RunMainWindow(MainWindow& dlg, const std::function<void()>& user)
{
    QTimer::singleShot(0, &dlg, [&dlg, user] {
        // A failed ASSERT inside user() returns from user() alone, so the window is still closed
        // afterwards.
        user();
        if (dlg.isVisible())
            dlg.close();
    });
    dlg.Run();
}

void PressKey(QWidget* target, int key, const QString& text)
{
    QWidget* to = target ? target : QApplication::focusWidget();
    if (!to) {
        ADD_FAILURE() << "no widget has the keyboard focus";
        return;
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

void TypeText(QWidget* target, const QString& text)
{
    // For 'a' the key is 65, which is Qt::Key_A, while the text stays "a". With a null target the
    // focus is looked up again for each character, so it may move during typing.
    for (QChar c : text)
        PressKey(target, c.toUpper().unicode(), QString(c));
}

void Wait(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Wait(0) handles no events, as 0 < 0 is false. Time is checked only between rounds, so a
    // handler that runs its own modal loop can hold this past the limit.
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::string Str(const QString& s)
{
    return s.toStdString();
}

}  // namespace apptest
