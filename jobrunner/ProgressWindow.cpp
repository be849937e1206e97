// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressWindow.h"

#include "ArchiveWorker.h"
#include "DialogLayout.h"
#include "ErrorBoxText.h"
#include "FileManager.h"
#include "JobTexts.h"
#include "LauncherEntry.h"
#include "MainWindowServices.h"
#include "MessageBox.h"
#include "PasswordDialog.h"
#include "PathHelpers.h"
#include "RegisteredMessage.h"
#include "RegisteredMessages.h"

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

CQuorvelCompact::CQuorvelCompact(MainWindowServices* mainDlg)
    : QDialog(mainDlg ? mainDlg->MainWidget() : nullptr)
    , m_pWorker(std::make_unique<CArchiveWorker>())
    , m_pMainDlg(mainDlg)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle("Dialog");
    platform::SetDialogClientSize(this, 316, 49);
    platform::DialogUnits du(this);

    m_cancelButton = new QPushButton("Cancel", this);
    m_cancelButton->setObjectName("control3");
    m_cancelButton->setGeometry(du.Rect(259, 28, 50, 14));
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancelJob(); });

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("control1000");
    m_progress->setGeometry(du.Rect(7, 9, 302, 14));
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName("Progress");

    m_itemLabel = new QLabel("Static", this);
    m_itemLabel->setObjectName("itemLabel");
    m_itemLabel->setGeometry(du.Rect(7, 31, 249, 8));
    m_itemLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Its text may be shortened; the whole name is its tool tip, which is also
    // its accessible description.
    m_itemLabel->setAccessibleName("Current item");
    m_itemText = "Static";
}

CQuorvelCompact::~CQuorvelCompact()
{
    // The worker goes first, then the prompt.
    m_pWorker.reset();
    m_pPasswordDlg.reset();
}

int CQuorvelCompact::DoModal()
{
    m_ended = false;
    OnInitDialog();
    if (m_ended)
        return QDialog::Rejected;
    exec();
    return QDialog::Rejected;
}

QWidget* CQuorvelCompact::MainWidget() const
{
    return m_pMainDlg ? m_pMainDlg->MainWidget() : nullptr;
}

bool CQuorvelCompact::OnInitDialog()
{
    setWindowIcon(QApplication::windowIcon());
    m_pWorker->SetWindow(this);
    setWindowTitle("Stavemere 1.0");
    m_itemText = FromLocal(FileNamePart(m_request.path));
    m_progress->setRange(0, 100);
    m_position = 0;
    Show();
    if (m_request.kind == JobKind::Unrecognised) {
        ForceForeground(MainWidget());
        platform::ShowMessageBox(this, jobtext::kWrongType, platform::MessageIcon::Error);
        ClearTaskbarProgress();
        EndDialog();
    } else {
        platform::PostRegisteredMessage(this, IsUnpackJob(m_request.kind) ? WM_START_UNPACK : WM_START_CREATE_ZIP);
    }
    return true;
}

void CQuorvelCompact::customEvent(QEvent* event)
{
    if (event->type() == WM_START_UNPACK)
        OnStartUnpack();
    else if (event->type() == WM_START_CREATE_ZIP)
        OnStartCreateZip();
    else if (event->type() == WM_RETRY_PASSWORD)
        OnRetryWithPassword();
    else
        QDialog::customEvent(event);
}

void CQuorvelCompact::EndDialog()
{
    m_ended = true;
    done(QDialog::Rejected);
}

void CQuorvelCompact::ReportErrors(const std::vector<std::string>& lines)
{
    const ErrorBoxText box = ErrorBoxTextFor(lines);
    ForceForeground(MainWidget());
    platform::ShowMessageBox(this, box.shown, platform::MessageIcon::Error, box.details);
}

void CQuorvelCompact::ReportOutcome(const JobOutcome& outcome, void (*showResult)(const std::string&))
{
    // The box finds the window as the job left it.
    Show();
    // Lines recorded before a Cancel was noticed are still shown.
    if (outcome.kind == JobOutcome::Kind::Failed) {
        ReportErrors(outcome.lines);
    } else if (outcome.kind == JobOutcome::Kind::Succeeded) {
        m_position = 100;
        Show();
        ForceForeground(MainWidget());
        platform::ShowMessageBox(this, "Completed successfully", platform::MessageIcon::Information);
        showResult(outcome.result);
    }
    EndDialog();
}

void CQuorvelCompact::ClearTaskbarProgress()
{
    if (m_pMainDlg && m_pMainDlg->Taskbar())
        m_pMainDlg->Taskbar()->SetNoProgress();
}

void CQuorvelCompact::OnStartUnpack()
{
    CArchiveWorker& w = *m_pWorker;
    w.StartUnpackRun();
    setWindowTitle("Unpacking");
    if (m_request.kind == JobKind::UnpackZip)
        w.ExtractZip(m_request.path);
    else
        w.ExtractRar(m_request.path);

    const JobOutcome outcome = w.Outcome();
    if (outcome.kind == JobOutcome::Kind::NeedsPassword)
        platform::PostRegisteredMessage(this, WM_RETRY_PASSWORD);
    else
        ReportOutcome(outcome, platform::OpenFolderInFileManager);
    ClearTaskbarProgress();
}

void CQuorvelCompact::OnStartCreateZip()
{
    setWindowTitle("Creating ZIP file");
    m_pWorker->CreateZip(m_request.kind == JobKind::PackFile ? 1 : 0, m_request.path);
    ReportOutcome(m_pWorker->Outcome(), platform::ShowItemInFileManager);
    ClearTaskbarProgress();
}

void CQuorvelCompact::OnRetryWithPassword()
{
    // A window already closed by Cancel does not prompt.
    if (m_ended)
        return;
    m_pWorker->NotePasswordPrompt();
    // Made at the first prompt: most jobs never need one, and it costs start-up time.
    if (!m_pPasswordDlg) {
        m_pPasswordDlg = std::make_unique<CPWDialog>(this);
        m_pPasswordDlg->m_pOwner = this;
    }
    ForceForeground(MainWidget());
    if (m_pPasswordDlg->DoModal() == QDialog::Accepted)
        platform::PostRegisteredMessage(this, WM_START_UNPACK);
    else
        EndDialog();
}

void CQuorvelCompact::OnCancelJob()
{
    m_pWorker->RequestCancel();
    EndDialog();
}

void CQuorvelCompact::reject()
{
    // The close box and Escape cancel the job like the Cancel button.
    OnCancelJob();
}

int CQuorvelCompact::ProgressPosition() const
{
    return m_position;
}

void CQuorvelCompact::SetProgressPosition(int percent)
{
    // A bar clamps positions past its range, as progress controls do.
    m_position = percent > 100 ? 100 : (percent < 0 ? 0 : percent);
    ShowSoon(m_position == 100);
}

void CQuorvelCompact::ShowSoon(bool now)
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

void CQuorvelCompact::Show()
{
    m_showPending = false;
    if (m_progress->value() != m_position)
        m_progress->setValue(m_position);
    UpdateLabel();
    m_sinceShown.restart();
}

void CQuorvelCompact::SetOwnerTaskbarProgress(int percent)
{
    if (m_pMainDlg)
        m_pMainDlg->SetTaskbarProgress(percent);
}

void CQuorvelCompact::SetItemLabel(const std::string& text)
{
    m_itemText = FromLocal(text);
    ShowSoon(false);
}

void CQuorvelCompact::UpdateLabel()
{
    // Long names are shortened in the middle so the window keeps its size.
    QString shown = m_itemLabel->fontMetrics().elidedText(m_itemText, Qt::ElideMiddle, m_itemLabel->width());
    if (m_itemLabel->text() != shown)
        m_itemLabel->setText(shown);
    m_itemLabel->setToolTip(m_itemText);
}

void CQuorvelCompact::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    UpdateLabel();
}
