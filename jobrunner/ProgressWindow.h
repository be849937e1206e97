// SPDX-License-Identifier: GPL-3.0-or-later
// The modal progress window that runs exactly one job and reports its outcome.
#pragma once

#include "JobContext.h"
#include "JobRequest.h"
#include "Jobs.h"
#include "ProgressText.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PasswordPrompt;
class JobThread;
class MainWindowServices;
class QLabel;
class QProgressBar;
class QPushButton;

class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    // The main window becomes the parent; it may be null (no main window, no taskbar).
    explicit ProgressWindow(MainWindowServices* mainWindow);
    ~ProgressWindow() override;

    // Runs the job in the window until it has ended, its box shown; an
    // unrecognised request is refused with its box. Says how the job ended.
    JobOutcome Run(const JobRequest& request);
    // The job the window runs, or ran last.
    const JobRequest& Request() const { return m_request; }

    // What the job runs with (by default this machine's).
    void SetJobSettings(const JobSettings& settings) { m_settings = settings; }
    // How often the user was asked for a password.
    int PasswordPrompts() const { return m_passwordPrompts; }

    // Position of the progress bar, 0..100, and the item label under it.
    int ProgressPosition() const;
    void SetProgressPosition(int percent);
    void SetItemLabel(const std::string& text);
    QString ItemLabelText() const { return m_itemText; }
    // The line under the bar: done, total and time left.
    QString ProgressText() const;
    // Test seam: the clock the time left is measured with.
    void SetClock(std::function<TimeLeftEstimate::Clock::time_point()> clock) { m_clock = std::move(clock); }

public slots:
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Initialise();
    void StartJob();
    // The job's signals.
    void OnJobProgressed();
    void OnPasswordWanted();
    void OnJobFinished();
    // The latest progress the job told, shown.
    void TakeProgress();
    void OnCancelJob();
    void EndDialog();
    void ReportErrors(const JobOutcome& outcome);
    // Errors, else silence after a Cancel, else success and the result shown.
    void ReportOutcome(const JobOutcome& outcome);
    void ClearTaskbarProgress();
    QWidget* MainWidget() const;
    void UpdateLabel();
    void ShowSoon(bool now);
    void Show();

    MainWindowServices* m_mainWindow = nullptr;
    JobRequest m_request;
    JobSettings m_settings;
    std::unique_ptr<JobThread> m_job;
    JobOutcome m_outcome;
    // The outcome was told (its box shown) by the window.
    bool m_reported = false;
    int m_passwordPrompts = 0;
    // Made at the first prompt: most jobs never need one, and it costs start-up time.
    std::unique_ptr<PasswordPrompt> m_passwordPrompt;
    // The job's progress is read once more a moment after each signal, so its
    // last state is shown even when no further signal comes.
    bool m_rereadPending = false;
    std::string m_jobItem;
    QProgressBar* m_progress = nullptr;
    QLabel* m_itemLabel = nullptr;
    QLabel* m_progressText = nullptr;
    JobProgress m_jobProgress;
    TimeLeftEstimate m_timeLeft;
    QLocale m_locale;
    std::function<TimeLeftEstimate::Clock::time_point()> m_clock = [] { return TimeLeftEstimate::Clock::now(); };
    // What the job has reached: its position and current item. Repainting the
    // bar and the label for every change costs more than a fast job's data
    // (a tree of small files changes the item thousands of times a second), so
    // they are shown at most about 30 times a second; the end is shown at once.
    int m_position = 0;
    QElapsedTimer m_sinceShown;
    bool m_showPending = false;
    QPushButton* m_cancelButton = nullptr;
    QString m_itemText;
    bool m_ended = false;
};
