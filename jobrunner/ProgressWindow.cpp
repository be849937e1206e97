// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressWindow.h"

#include "DialogLayout.h"
#include "ErrorBoxText.h"
#include "JobLines.h"
#include "FileManager.h"
#include "JobTexts.h"
#include "JobThread.h"
#include "LauncherEntry.h"
#include "MainWindowServices.h"
#include "MessageBox.h"
#include "PasswordPrompt.h"
#include "PathHelpers.h"
#include "ProgressText.h"
#include "Translations.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QPushButton>

namespace {
// The shortest time between two repaints of the bar and label (about 30 a second).
constexpr qint64 kShowInterval = 33;

QString FromLocal(const std::string& s)
{
    return QFile::decodeName(QByteArray::fromStdString(s));
}
}  // namespace

ProgressWindow::ProgressWindow(MainWindowServices* mainWindow)
    : QDialog(mainWindow ? mainWindow->MainWidget() : nullptr), m_mainWindow(mainWindow),
      m_settings(JobSettings::ForThisMachine())
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Dialog"));
    platform::SetDialogClientSize(this, 316, 58);
    // Numbers in the language of the texts, not only of the locale; looked up
    // once, not for each of the line's thirty showings a second.
    const std::string language = platform::LoadedLanguage();
    m_locale = language.empty() ? QLocale::system() : QLocale(QString::fromStdString(language));
    platform::DialogUnits du(this);

    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName("cancelButton");
    m_cancelButton->setGeometry(du.Rect(259, 37, 50, 14));
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancelJob(); });

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progressBar");
    m_progress->setGeometry(du.Rect(7, 9, 302, 14));
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(tr("Progress"));

    // How far, how much and how long: one line under the bar.
    m_progressText = new QLabel(this);
    m_progressText->setObjectName("progressText");
    m_progressText->setGeometry(du.Rect(7, 26, 302, 8));
    m_progressText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_itemLabel = new QLabel(tr("Static"), this);
    m_itemLabel->setObjectName("itemLabel");
    m_itemLabel->setGeometry(du.Rect(7, 40, 249, 8));
    m_itemLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Its text may be shortened; the whole name is its tool tip, which is also
    // its accessible description.
    m_itemLabel->setAccessibleName(tr("Current item"));
    m_itemText = tr("Static");
}

ProgressWindow::~ProgressWindow()
{
    // The job goes first (cancelled and waited for), then the prompt it may wait on.
    m_job.reset();
    m_passwordPrompt.reset();
}

JobOutcome ProgressWindow::Run(const JobRequest& request)
{
    m_request = request;
    m_outcome = JobOutcome();
    m_ended = false;
    m_reported = false;
    Initialise();
    if (m_ended)
        return m_outcome;
    exec();
    if (m_job) {
        // Closed by Cancel: the job stops at its next chunk. Lines it gave
        // before it saw the Cancel are still shown.
        m_outcome = m_job->Wait();
        if (!m_reported && m_outcome.kind == JobOutcome::Kind::Failed)
            ReportErrors(m_outcome);
        m_job.reset();
        ClearTaskbarProgress();
    }
    return m_outcome;
}

QWidget* ProgressWindow::MainWidget() const
{
    return m_mainWindow ? m_mainWindow->MainWidget() : nullptr;
}

void ProgressWindow::Initialise()
{
    setWindowIcon(QApplication::windowIcon());
    setWindowTitle(QStringLiteral("Stavemere " STAVEMERE_VERSION));
    m_itemText = FromLocal(FileNamePart(m_request.path));
    m_progress->setRange(0, 100);
    m_position = 0;
    Show();
    if (m_request.kind == JobKind::Unrecognised) {
        ForceForeground(MainWidget());
        platform::ShowMessageBox(this, TranslatedJobLine(jobtext::kWrongType).toStdString(),
            platform::MessageIcon::Error);
        m_outcome = JobOutcome{};
        m_outcome.kind = JobOutcome::Kind::Failed;
        m_outcome.lines = {jobtext::kWrongType};
        ClearTaskbarProgress();
        EndDialog();
    } else {
        // Started once the window runs, so that it shows before the job's first step.
        QTimer::singleShot(0, this, [this] { StartJob(); });
    }
}

void ProgressWindow::StartJob()
{
    if (m_ended || m_job)
        return;
    setWindowTitle(IsUnpackJob(m_request.kind) ? tr("Unpacking") : tr("Creating ZIP file"));
    m_job = std::make_unique<JobThread>();
    connect(
        m_job.get(), &JobThread::progressed, this, [this] { OnJobProgressed(); }, Qt::QueuedConnection);
    connect(
        m_job.get(), &JobThread::passwordWanted, this, [this] { OnPasswordWanted(); }, Qt::QueuedConnection);
    connect(
        m_job.get(), &JobThread::finished, this, [this] { OnJobFinished(); }, Qt::QueuedConnection);
    m_job->Start([request = m_request, settings = m_settings](
                     JobContext& context) { return RunJob(request, context, settings); });
}

void ProgressWindow::OnJobProgressed()
{
    TakeProgress();
    if (!m_rereadPending) {
        m_rereadPending = true;
        QTimer::singleShot(static_cast<int>(kShowInterval), this, [this] {
            m_rereadPending = false;
            TakeProgress();
        });
    }
}

void ProgressWindow::TakeProgress()
{
    if (!m_job)
        return;
    const JobProgress progress = m_job->Progress();
    m_timeLeft.Observe(m_clock(), progress.doneBytes, progress.totalBytes);
    m_jobProgress = progress;
    if (const std::optional<int> percent = PercentDone(progress); percent && *percent > m_position) {
        SetProgressPosition(*percent);
        // More bytes than predicted can push this past 100; it is passed on as is.
        if (m_mainWindow)
            m_mainWindow->SetTaskbarProgress(*percent);
    }
    if (!progress.item.empty() && progress.item != m_jobItem) {
        m_jobItem = progress.item;
        SetItemLabel(m_jobItem);
    }
}

void ProgressWindow::OnPasswordWanted()
{
    // A window already closed by Cancel does not prompt; the job ends cancelled.
    if (m_ended || !m_job) {
        if (m_job)
            m_job->AnswerPassword(std::nullopt);
        return;
    }
    ++m_passwordPrompts;
    if (!m_passwordPrompt)
        m_passwordPrompt = std::make_unique<PasswordPrompt>(this);
    ForceForeground(MainWidget());
    m_job->AnswerPassword(m_passwordPrompt->Ask(m_job->WantedPrompt()));
}

void ProgressWindow::OnJobFinished()
{
    if (m_ended || !m_job)
        return;
    m_outcome = m_job->Wait();
    TakeProgress();
    m_job.reset();
    m_reported = true;
    ReportOutcome(m_outcome);
    ClearTaskbarProgress();
}

void ProgressWindow::EndDialog()
{
    m_ended = true;
    done(QDialog::Rejected);
}

void ProgressWindow::ReportErrors(const JobOutcome& outcome)
{
    const ErrorBoxText box = ErrorBoxTextFor(outcome);
    ForceForeground(MainWidget());
    platform::ShowMessageBox(this, box.shown, platform::MessageIcon::Error, box.details);
}

void ProgressWindow::ReportOutcome(const JobOutcome& outcome)
{
    // The box finds the window as the job left it.
    Show();
    // Lines recorded before a Cancel was noticed are still shown.
    if (outcome.kind == JobOutcome::Kind::Failed) {
        ReportErrors(outcome);
    } else if (outcome.kind == JobOutcome::Kind::Succeeded) {
        m_position = 100;
        Show();
        ForceForeground(MainWidget());
        platform::ShowMessageBox(this, tr("Completed successfully").toStdString(), platform::MessageIcon::Information);
        if (MakesFolder(m_request.kind))
            platform::OpenFolderInFileManager(outcome.result);
        else
            platform::ShowItemInFileManager(outcome.result);
    }
    EndDialog();
}

void ProgressWindow::ClearTaskbarProgress()
{
    if (m_mainWindow && m_mainWindow->Taskbar())
        m_mainWindow->Taskbar()->SetNoProgress();
}

void ProgressWindow::OnCancelJob()
{
    if (m_job)
        m_job->Cancel();
    else if (!m_ended)
        m_outcome.kind = JobOutcome::Kind::Cancelled;  // before the job started: it never ran
    EndDialog();
}

void ProgressWindow::reject()
{
    // The close box and Escape cancel the job like the Cancel button.
    OnCancelJob();
}

QString ProgressWindow::ProgressText() const
{
    return m_progressText->text();
}

int ProgressWindow::ProgressPosition() const
{
    return m_position;
}

void ProgressWindow::SetProgressPosition(int percent)
{
    // A bar clamps positions past its range, as progress controls do.
    m_position = percent > 100 ? 100 : (percent < 0 ? 0 : percent);
    ShowSoon(m_position == 100);
}

void ProgressWindow::ShowSoon(bool now)
{
    const qint64 waited = m_sinceShown.isValid() ? m_sinceShown.elapsed() : kShowInterval;
    if (now || waited >= kShowInterval) {
        Show();
    } else if (!m_showPending) {
        // The latest state is shown once the interval is over, even if the job moves no further.
        m_showPending = true;
        QTimer::singleShot(static_cast<int>(kShowInterval - waited), this, [this] {
            if (m_showPending)
                Show();
        });
    }
}

void ProgressWindow::Show()
{
    m_showPending = false;
    if (m_progress->value() != m_position)
        m_progress->setValue(m_position);
    UpdateLabel();
    if (m_job || m_jobProgress.doneBytes > 0 || m_jobProgress.totalBytes > 0) {
        const QString line = ProgressLine(m_jobProgress, m_timeLeft.Left(), m_locale);
        if (m_progressText->text() != line)
            m_progressText->setText(line);
    }
    m_sinceShown.restart();
}

void ProgressWindow::SetItemLabel(const std::string& text)
{
    m_itemText = FromLocal(text);
    ShowSoon(false);
}

void ProgressWindow::UpdateLabel()
{
    // Long names are shortened in the middle so the window keeps its size.
    QString shown = m_itemLabel->fontMetrics().elidedText(m_itemText, Qt::ElideMiddle, m_itemLabel->width());
    if (m_itemLabel->text() != shown)
        m_itemLabel->setText(shown);
    m_itemLabel->setToolTip(m_itemText);
}

void ProgressWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    UpdateLabel();
}
