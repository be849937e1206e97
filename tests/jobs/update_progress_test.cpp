// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveWorker.h"
#include "ProgressView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <vector>

namespace {
class RecordingView : public ProgressView {
public:
    int position = 0;
    int reads = 0;
    std::vector<int> sets;
    std::vector<int> taskbar;
    int ProgressPosition() const override
    {
        ++const_cast<RecordingView*>(this)->reads;
        return position;
    }
    void SetProgressPosition(int percent) override
    {
        sets.push_back(percent);
        position = percent > 100 ? 100 : percent;
    }
    void SetOwnerTaskbarProgress(int percent) override { taskbar.push_back(percent); }
    void SetItemLabel(const std::string&) override {}
};

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}
}  // namespace

struct ProgressCase {
    std::int64_t done;
    std::int64_t total;
    int startPosition;
    std::vector<int> expectedSets;
};

TEST(UpdateProgress, TruncatesMovesOnlyForwardAndOnlyOnGrowth)
{
    const ProgressCase cases[] = {
        {0, 1000, 0, {}},          // 0 % does not touch a bar at 0
        {999, 1000, 0, {99}},      // truncated, not rounded
        {500, 1000, 60, {}},       // never backwards
        {600, 1000, 60, {}},       // no growth, no update
        {601, 1000, 60, {}},       // 60.1 % is still 60
        {1000, 1000, 99, {100}},
        {1500, 1000, 99, {150}},   // more than predicted is passed on
        {10, 0, 0, {}},            // no total
        {10, -5, 0, {}},
    };
    for (const auto& c : cases) {
        CArchiveWorker worker;
        RecordingView view;
        view.position = c.startPosition;
        worker.SetWindow(&view);
        worker.AddTotalBytes(c.total);
        worker.AddDoneBytes(c.done);  // which updates the progress
        EXPECT_EQ(view.sets, c.expectedSets) << c.done << "/" << c.total << " from " << c.startPosition;
        EXPECT_EQ(view.taskbar, c.expectedSets);
    }
}

TEST(UpdateProgress, SecondCallWithSameCountersOnlyReads)
{
    CArchiveWorker worker;
    RecordingView view;
    worker.SetWindow(&view);
    worker.AddTotalBytes(200);
    worker.AddDoneBytes(100);
    worker.UpdateProgress();
    EXPECT_EQ(view.sets, std::vector<int>{50});
    EXPECT_EQ(view.reads, 2);
}

TEST(UpdateProgress, PumpsWaitingEventsEvenWithoutWindowOrTotal)
{
    App();
    CArchiveWorker worker;
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    // A zero timer needs one pass of the loop; the pump must give it within a
    // moment, though not on every call.
    QElapsedTimer waited;
    waited.start();
    while (!ran && waited.elapsed() < 1000)
        worker.UpdateProgress();
    EXPECT_TRUE(ran);
}
