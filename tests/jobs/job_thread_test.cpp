// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs on a thread of their own, as a window runs them: progress and the
// password prompt reach the window's thread as queued signals, the job waits
// for the prompt's answer, and a Cancel ends it wherever it is.
#include "JobThread.h"
#include "zip_job_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace jobtest;
using testsupport::TempDir;

namespace {
// Qt allows one application object at a time, so the tests share this one, made on the first call.
// It has to exist before a test runs an event loop or expects queued signals.
QCoreApplication& App()
{
    // QCoreApplication keeps a reference to argc and the argv pointer, so both are static and
    // outlive the call.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The window thread's loop, run until the job has finished (or 60 s pass).
// Connected before the job starts, as a window connects, so that no end is missed.
class FinishedLoop {
public:
    explicit FinishedLoop(JobThread& thread)
    {
        // Queued, so the quit waits as an event until Run enters the loop. Called directly by a
        // job that ends before exec, quit would have no effect and Run would sit until the timer.
        QObject::connect(&thread, &JobThread::finished, &m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    void Run()
    {
        // Keeps a hung job from holding the loop for ever. Run does not tell which of the two
        // ended it, so the tests check the outcome afterwards.
        QTimer::singleShot(60000, &m_loop, &QEventLoop::quit);
        m_loop.exec();
    }

private:
    QEventLoop m_loop;
};
}  // namespace

TEST(PercentDone, TruncatesAndPassesOnMoreThanPredicted)
{
    struct Row {
        std::int64_t done, total;
        std::optional<int> percent;
    };
    // Fractions are cut, not rounded: 999 of 1000 is 99.9 and gives 99. A total of zero or less
    // has no percentage at all.
    const Row rows[] = {
        {0, 1000, 0}, {999, 1000, 99}, {601, 1000, 60}, {1000, 1000, 100},
        {1500, 1000, 150},  // more than predicted is passed on
        {10, 0, std::nullopt}, {10, -5, std::nullopt}, {INT64_MAX, 1, INT_MAX},  // pinned, not wrapped
    };
    for (const Row& r : rows)
        EXPECT_EQ(PercentDone({r.done, r.total, {}}), r.percent) << r.done << "/" << r.total;
}

TEST(JobThread, APasswordRequestWaitsForTheAnswerFromTheWindowThread)
{
    App();
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/secret.txt", "under the oak");
    ASSERT_EQ(testsupport::Run(
                  "cd " + testsupport::ShellQuote(tmp.path().string()) + " && zip -q -r -P right locked.zip content"),
        0);

    JobThread thread;
    const auto windowThread = std::this_thread::get_id();
    std::vector<PasswordRequest> prompts;
    std::vector<std::string> answers{"wrong", "right"};
    // Written on the job's thread and read on this one, hence atomic.
    std::atomic<bool> jobRanElsewhere{false};
    // The receiver is the JobThread object, which lives on the test's thread, so the queued slot
    // runs here while the job's own thread is held at its prompt.
    QObject::connect(
        &thread, &JobThread::passwordWanted, &thread,
        [&] {
            EXPECT_EQ(std::this_thread::get_id(), windowThread);
            prompts.push_back(thread.WantedPrompt());
            // The first prompt gets "wrong" and the second "right"; at() throws should a third one
            // come.
            thread.AnswerPassword(answers.at(prompts.size() - 1));
        },
        Qt::QueuedConnection);
    // Built before Start, so the connection to finished is in place however quickly the job ends.
    FinishedLoop loop(thread);
    thread.Start([&](JobContext& context) {
        jobRanElsewhere = std::this_thread::get_id() != windowThread;
        return UnpackZip((tmp / "locked.zip").string(), context, Settings(true));
    });
    loop.Run();
    const JobOutcome outcome = thread.Wait();

    EXPECT_TRUE(jobRanElsewhere);
    // The second request has to say that the last answer failed, so that a window can word its
    // prompt differently.
    EXPECT_EQ(prompts, (std::vector<PasswordRequest>{PasswordRequest::First, PasswordRequest::AfterWrongPassword}));
    EXPECT_EQ(outcome.kind, JobOutcome::Kind::Succeeded);
    EXPECT_EQ(outcome.result, (tmp / "locked").string() + "/");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "locked/content/secret.txt"), "under the oak");
    const JobProgress last = thread.Progress();
    // The failed first try must not leave the byte count short of the total or past it.
    EXPECT_EQ(last.doneBytes, last.totalBytes);
}

TEST(JobThread, ACancelWhileThePromptIsUpEndsTheJobWithNothingWritten)
{
    App();
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/b.txt", "secret");
    const std::string t = testsupport::ShellQuote((tmp / "content").string());
    // Packed from inside the folder, so the entry is plain b.txt with no top folder.
    ASSERT_EQ(testsupport::Run("cd " + t + " && zip -q -P pw ../locked.zip b.txt"), 0);

    JobThread thread;
    // Cancel comes in place of an answer, so it has to wake a job that is blocked waiting for one.
    QObject::connect(
        &thread, &JobThread::passwordWanted, &thread, [&] { thread.Cancel(); }, Qt::QueuedConnection);
    FinishedLoop loop(thread);
    thread.Start([&](JobContext& context) { return UnpackZip((tmp / "locked.zip").string(), context, Settings()); });
    loop.Run();
    EXPECT_EQ(thread.Wait().kind, JobOutcome::Kind::Cancelled);
    EXPECT_FALSE(fs::exists(tmp / "locked")) << "the folder made for the job goes, empty";
}

TEST(JobThread, ProgressIsSignalledAtMostAboutThirtyTimesASecond)
{
    App();
    JobThread thread;
    int signalled = 0;
    // The slot runs on this thread, so a plain int will do for the count.
    QObject::connect(
        &thread, &JobThread::progressed, &thread, [&] { ++signalled; }, Qt::QueuedConnection);
    QElapsedTimer ran;
    std::atomic<qint64> jobMs{0};
    FinishedLoop loop(thread);
    thread.Start([&](JobContext& context) {
        ran.start();
        context.AddTotalBytes(1000000);
        // A million one-byte steps call for a signal far more often than the interval allows.
        for (int i = 0; i < 1000000; ++i)
            context.AddDoneBytes(1);
        // Set last of all, when a signal may well be held back; Progress() has to show it all the
        // same.
        context.SetItem("last.bin");
        jobMs = ran.elapsed();
        return JobOutcome{};
    });
    loop.Run();
    thread.Wait();
    // Delivers progress signals that are still queued after the loop has quit, so that they are
    // counted too.
    QCoreApplication::processEvents();
    // One signal an interval of 33 ms, and the first at once.
    EXPECT_GE(signalled, 1);
    // A job of 100 ms may signal 100 / 33 + 2 = 5 times: three whole intervals, the first signal,
    // and one to spare.
    EXPECT_LE(signalled, jobMs / 33 + 2) << "over " << jobMs << " ms";
    const JobProgress last = thread.Progress();
    EXPECT_EQ(last.doneBytes, 1000000);
    EXPECT_EQ(last.item, "last.bin");
}

TEST(JobThread, DestroyedWhileRunningCancelsAndWaitsForTheJob)
{
    App();
    // Both flags stand outside the inner block because they are read after the JobThread in it is
    // gone.
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> ended{false};
    {
        JobThread thread;
        std::atomic<bool> started{false};
        thread.Start([&](JobContext& context) {
            started = true;
            // The loop has no other way out, so a destructor that waited without cancelling would
            // hang here.
            while (!context.CancelRequested())
                std::this_thread::yield();
            sawCancel = true;
            ended = true;
            JobOutcome cancelled;
            cancelled.kind = JobOutcome::Kind::Cancelled;
            return cancelled;
        });
        // Makes sure the job is really running when the block ends; otherwise the destructor might
        // meet one that has not begun.
        while (!started)
            std::this_thread::yield();
    }
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(ended);
}
