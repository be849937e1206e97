// SPDX-License-Identifier: GPL-3.0-or-later
// The line under the progress bar: its wording at each stage, the time left
// as an injected clock drives it, and the window showing the job's end.
#include "MessageBox.h"
#include "ProgressText.h"
#include "ProgressWindow.h"
#include "TestApp.h"
#include "TestSupport.h"
#include "Translations.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using jobrunnertest::Observed;
using testsupport::TempDir;

namespace {

constexpr std::int64_t kMB = 1000 * 1000;

struct LineRow {
    const char* name;
    std::int64_t done;
    std::int64_t total;
    std::optional<std::chrono::seconds> left;
    const char* locale;
    const char* line;
};

TEST(ProgressText, LineSaysHowFarHowMuchAndHowLong)
{
    // English too has its plural forms from a catalogue.
    jobrunnertest::App();
    ASSERT_TRUE(platform::LoadTranslations({}, platform::TranslationsFolder()));
    const LineRow rows[] = {
        {"no estimate yet", 118 * kMB, 280 * kMB, std::nullopt, "C", "42% — 118 MB of 280 MB"},
        {"seconds", 118 * kMB, 280 * kMB, 30s, "C", "42% — 118 MB of 280 MB — 30 seconds left"},
        {"one second", 279 * kMB, 280 * kMB, 1s, "C", "99% — 279 MB of 280 MB — 1 second left"},
        {"minutes rounded up", 118 * kMB, 280 * kMB, 61s, "C", "42% — 118 MB of 280 MB — 2 minutes left"},
        {"hours", 1 * kMB, 280 * kMB, 7000s, "C", "0% — 1.0 MB of 280 MB — 2 hours left"},
        {"small amounts keep a decimal", 2500 * 1000, 10 * kMB, std::nullopt, "C", "25% — 2.5 MB of 10 MB"},
        {"bytes", 512, 2048, std::nullopt, "C", "25% — 512 bytes of 2.0 kB"},
        {"no total: bytes done only", 118 * kMB, 0, 30s, "C", "118 MB"},
        {"done: no time left", 280 * kMB, 280 * kMB, 5s, "C", "100% — 280 MB of 280 MB"},
        {"more than predicted", 12 * kMB, 10 * kMB, std::nullopt, "C", "100% — 12 MB of 10 MB"},
        {"the locale's numbers", 2500 * 1000, 10 * kMB, std::nullopt, "de_DE", "25% — 2,5 MB of 10 MB"},
    };
    for (const LineRow& row : rows) {
        SCOPED_TRACE(row.name);
        const JobProgress progress{row.done, row.total, "item"};
        EXPECT_EQ(ProgressLine(progress, row.left, QLocale(row.locale)).toStdString(), row.line);
    }
}

struct Reading {
    std::chrono::milliseconds at;
    std::int64_t done;
    std::int64_t total;
    std::optional<std::chrono::seconds> left;  // what the estimate says after it
};

TEST(ProgressText, TimeLeftWaitsASecondChangesOnceASecondAndDoesNotJump)
{
    const Reading readings[] = {
        {0ms, 0, 100 * kMB, std::nullopt},
        {500ms, 5 * kMB, 100 * kMB, std::nullopt},  // not a second in yet
        {1000ms, 10 * kMB, 100 * kMB, 9s},  // 10 MB/s so far, 90 MB to go
        {1500ms, 50 * kMB, 100 * kMB, 9s},  // within the second: unchanged
        {2000ms, 20 * kMB, 100 * kMB, 8s},  // 10 MB/s again
        {3000ms, 20 * kMB, 100 * kMB, 12s},  // a stalled second slows it, not to never
        {4000ms, 90 * kMB, 100 * kMB, 1s},  // a fast one speeds it up
        {5000ms, 100 * kMB, 100 * kMB, 0s},
    };
    TimeLeftEstimate estimate;
    const TimeLeftEstimate::Clock::time_point start{};
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.at.count());
        estimate.Observe(start + reading.at, reading.done, reading.total);
        EXPECT_EQ(estimate.Left(), reading.left);
    }
}

TEST(ProgressText, NoTotalNoTimeLeft)
{
    TimeLeftEstimate estimate;
    const TimeLeftEstimate::Clock::time_point start{};
    estimate.Observe(start, 0, 0);
    estimate.Observe(start + 2s, 10 * kMB, 0);
    EXPECT_EQ(estimate.Left(), std::nullopt);
}

// The window measures with the clock it is given and shows the job's end at once.
TEST(ProgressText, WindowShowsTheLineForTheJob)
{
    Observed observed;
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/a.bin", testsupport::MakeData(2500 * 1000, 3, false));
    std::string out;
    ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(tmp.path().string()) + " && zip -q -r -0 a.zip content",
                  &out),
        0)
        << out;
    ProgressWindow window(nullptr);
    int clockReads = 0;
    window.SetClock([&] {
        ++clockReads;
        return TimeLeftEstimate::Clock::time_point{} + clockReads * 2s;
    });
    std::string lineAtBox;
    platform::SetMessageBoxHook(
        [&](const std::string&, platform::MessageIcon) { lineAtBox = window.ProgressText().toStdString(); });
    window.Run(UnpackRequestFor((tmp / "a.zip").string()));
    EXPECT_GE(clockReads, 1);
    EXPECT_EQ(lineAtBox, "100% — 2.5 MB of 2.5 MB");
}

}  // namespace
