// SPDX-License-Identifier: GPL-3.0-or-later
// The modal progress window that runs exactly one job and reports its outcome.
#pragma once

#include "JobRequest.h"
#include "ProgressView.h"

#include <QDialog>
#include <QElapsedTimer>

#include <memory>
#include <string>
#include <vector>

class CArchiveWorker;
struct JobOutcome;
class CPWDialog;
class MainWindowServices;
class QLabel;
class QProgressBar;
class QPushButton;

class CQuorvelCompact : public QDialog, public ProgressView {
    Q_OBJECT

public:
    // mainDlg becomes the parent; it may be null (no main window, no taskbar).
    explicit CQuorvelCompact(MainWindowServices* mainDlg);
    ~CQuorvelCompact() override;

    // Initialises, then runs the window until it ends; always the cancel result.
    int DoModal();

    // The job the window runs; an unrecognised one is refused with its box.
    void SetRequest(JobRequest request) { m_request = std::move(request); }
    const JobRequest& Request() const { return m_request; }

    QProgressBar* m_progress = nullptr;
    std::unique_ptr<CArchiveWorker> m_pWorker;
    MainWindowServices* m_pMainDlg = nullptr;
    std::unique_ptr<CPWDialog> m_pPasswordDlg;

    // ProgressView
    int ProgressPosition() const override;
    void SetProgressPosition(int percent) override;
    void SetOwnerTaskbarProgress(int percent) override;
    void SetItemLabel(const std::string& text) override;

    QString ItemLabelText() const { return m_itemText; }

public slots:
    void reject() override;

protected:
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool OnInitDialog();
    void OnStartUnpack();
    void OnStartCreateZip();
    void OnRetryWithPassword();
    void OnCancelJob();
    void EndDialog();
    void ReportErrors(const std::vector<std::string>& lines);
    // Errors, else silence after a Cancel, else success and the result shown.
    void ReportOutcome(const JobOutcome& outcome, void (*showResult)(const std::string&));
    void ClearTaskbarProgress();
    QWidget* MainWidget() const;
    void UpdateLabel();
    void ShowSoon(bool now);
    void Show();

    JobRequest m_request;
    QLabel* m_itemLabel = nullptr;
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
