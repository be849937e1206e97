// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop and assistive tools learn of a job's windows: the password
// prompt and the message boxes belong to the progress window (shown for real
// here, not recorded), and the bar and the item label carry names.
#include "FileManager.h"
#include "PasswordPrompt.h"
#include "ProgressWindow.h"
#include "TestApp.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <filesystem>

namespace fs = std::filesystem;
using jobrunnertest::App;
using testsupport::TempDir;

namespace {

// What a modal window showed of its owner when it opened.
struct Owned {
    std::string kind;
    std::string text;
    bool parentIsJob = false;
    bool transientForJob = false;
    bool minimiseOrMaximise = true;
};

// Answers the real prompt with a password and the real boxes with OK,
// noting for each who owns it.
class Answerer {
public:
    Answerer(ProgressWindow& job, const char* password) : m_job(job), m_password(password)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(5);
    }
    std::vector<Owned> seen;

private:
    Owned Note(QWidget* window, const std::string& kind, const std::string& text)
    {
        Owned o{kind, text};
        o.parentIsJob = window->parentWidget() == &m_job;
        o.transientForJob = window->windowHandle() && m_job.windowHandle() &&
            window->windowHandle()->transientParent() == m_job.windowHandle();
        o.minimiseOrMaximise =
            (window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) != 0;
        return o;
    }

    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        m_last = modal;
        if (auto* prompt = qobject_cast<PasswordPrompt*>(modal)) {
            seen.push_back(Note(prompt, "prompt", prompt->windowTitle().toStdString()));
            prompt->findChild<QLineEdit*>("passwordField")->setText(m_password);
            prompt->findChild<QPushButton*>("okButton")->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.push_back(Note(box, "box", box->text().toStdString()));
            box->button(QMessageBox::Ok)->click();
        }
    }

    ProgressWindow& m_job;
    const char* m_password;
    QWidget* m_last = nullptr;
    QTimer m_timer;
};

void MakeZip(const fs::path& folder, const std::string& archive, const std::string& options)
{
    ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(folder.string()) + " && zip -q -r " + options + " " +
                  testsupport::ShellQuote(archive) + " content"),
        0);
}

}  // namespace

TEST(WindowOwnership, PromptAndBoxesBelongToTheProgressWindow)
{
    App();
    platform::SetFileManagerHook([](platform::FileManagerAction, const std::string&) {});
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/secret.txt", "hidden");
    MakeZip(tmp.path(), "locked.zip", "-P right");
    testsupport::WriteFileBytes(tmp / "broken.zip", "not an archive at all");

    // The prompt, answered with the right password, then the success box.
    std::vector<Owned> seen;
    {
        ProgressWindow job(nullptr);
        Answerer answerer(job, "right");
        job.Run(UnpackRequestFor((tmp / "locked.zip").string()));
        seen = answerer.seen;
    }
    // The error box of a broken archive.
    {
        ProgressWindow job(nullptr);
        Answerer answerer(job, "");
        job.Run(UnpackRequestFor((tmp / "broken.zip").string()));
        seen.insert(seen.end(), answerer.seen.begin(), answerer.seen.end());
    }
    // A command-line path of another type, refused before the job starts.
    {
        ProgressWindow job(nullptr);
        Answerer answerer(job, "");
        job.Run(UnpackRequestFor((tmp / "notes.txt").string()));
        seen.insert(seen.end(), answerer.seen.begin(), answerer.seen.end());
    }
    platform::SetFileManagerHook(nullptr);

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].kind, "prompt");
    EXPECT_EQ(seen[1].text, "Completed successfully");
    EXPECT_EQ(seen[2].kind, "box");
    for (const Owned& o : seen) {
        SCOPED_TRACE(o.kind + " " + o.text);
        EXPECT_TRUE(o.parentIsJob);
        EXPECT_TRUE(o.transientForJob);
        EXPECT_FALSE(o.minimiseOrMaximise);
    }
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "locked/content/secret.txt"), "hidden");
}

TEST(WindowOwnership, BarAndItemLabelHaveAccessibleNames)
{
    App();
    ProgressWindow job(nullptr);
    job.SetItemLabel("a rather long folder name/with a file whose name goes on and on and on and on.txt");
    job.SetProgressPosition(100);
    job.show();

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(job.findChild<QProgressBar*>("progressBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), "Progress");
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 100);

    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(job.findChild<QLabel*>("itemLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(QAccessible::Name), "Current item");
    // The label may show the name shortened; a screen reader gets all of it.
    EXPECT_EQ(label->text(QAccessible::Description),
        "a rather long folder name/with a file whose name goes on and on and on and on.txt");
    job.hide();
}
