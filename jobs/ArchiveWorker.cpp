// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveWorker.h"

#include "EngineLibrary.h"
#include "EventPump.h"
#include "PathHelpers.h"
#include "ProgressView.h"
#include "ShownNames.h"

#include <algorithm>
#include <chrono>
#include <thread>

CArchiveWorker::CArchiveWorker()
    : CArchiveWorker(platform::LoadEngineLibrary())
{
}

CArchiveWorker::CArchiveWorker(void* engineLibrary)
    : m_hUnrar(engineLibrary), m_zipReadAhead(std::thread::hardware_concurrency() > 1)
{
}

void CArchiveWorker::StartUnpackRun()
{
    m_bCancel = 0;
    m_bNeedPassword = 0;
    m_errors.clear();
    m_outputFolder.clear();
    m_totalBytes = 0;
    m_doneBytes = 0;
}

void CArchiveWorker::SetPassword(const std::string& password)
{
    ForgetPassword();
    m_password = password;
}

void CArchiveWorker::ForgetPassword()
{
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password.clear();
}

JobOutcome CArchiveWorker::Outcome() const
{
    JobOutcome outcome;
    if (m_bNeedPassword) {
        outcome.kind = JobOutcome::Kind::NeedsPassword;
    } else if (!m_errors.empty()) {
        outcome.kind = JobOutcome::Kind::Failed;
        outcome.lines = m_errors;
    } else if (m_bCancel) {
        outcome.kind = JobOutcome::Kind::Cancelled;
    } else {
        outcome.result = m_zipPath.empty() ? m_outputFolder : m_zipPath;
    }
    return outcome;
}

CArchiveWorker::~CArchiveWorker()
{
    // The password was asked for and never given: the folder kept for it goes if unused.
    if (m_bNeedPassword)
        RemoveMadeFolderIfEmpty(m_madeFolder);
}

UniqueFd CArchiveWorker::OpenOutputFolder(const std::string& archivePath)
{
    UniqueFd fd;
    if (m_madeFolder.archivePath == archivePath)
        fd = ReopenMadeFolder(m_madeFolder);
    if (!fd) {
        const std::string firstName = DestinationFolderName(archivePath);
        MadeFolder made;
        int error = 0;
        if (!MakeNewFolder(firstName, made, fd, error)) {
            m_errors.push_back("Unable to create the folder \"" + entrynames::ShownName(firstName) + "\"");
            return UniqueFd();
        }
        made.archivePath = archivePath;
        m_madeFolder = made;
    }
    m_outputFolder = m_madeFolder.path + "/";
    return fd;
}

void CArchiveWorker::EndUnpackRun()
{
    if (m_bNeedPassword)
        return;
    // Never after success: an empty archive still opens its empty folder.
    if (m_bCancel != 0 || !m_errors.empty())
        RemoveMadeFolderIfEmpty(m_madeFolder);
    m_madeFolder = MadeFolder();
}

void PumpWaitingMessages()
{
    // A pass of the event loop costs microseconds even when nothing waits,
    // longer than a chunk of stored data takes; one pass a millisecond keeps
    // painting and Cancel just as prompt. There is only the one thread.
    using Clock = std::chrono::steady_clock;
    constexpr auto kPassInterval = std::chrono::milliseconds(1);
    static Clock::time_point s_lastPass;
    const Clock::time_point now = Clock::now();
    if (now - s_lastPass < kPassInterval)
        return;
    s_lastPass = now;
    platform::ProcessWaitingEvents();
}

void CArchiveWorker::LetWindowRun()
{
    if (m_pWindow)
        PumpWaitingMessages();
}

void CArchiveWorker::UpdateProgress()
{
    if (m_totalBytes > 0 && m_pWindow) {
        double fraction = static_cast<double>(m_doneBytes) / static_cast<double>(m_totalBytes) * 100.0;
        // More bytes than predicted can push this past 100; it is passed on as is.
        int percent = fraction >= 2147483647.0 ? 2147483647 : static_cast<int>(fraction);
        if (percent > m_pWindow->ProgressPosition()) {
            m_pWindow->SetProgressPosition(percent);
            m_pWindow->SetOwnerTaskbarProgress(percent);
        }
    }
    PumpWaitingMessages();
}

void CArchiveWorker::AddDoneBytes(std::int64_t bytes)
{
    m_doneBytes += bytes;
    UpdateProgress();
}

void CArchiveWorker::ZipSourceBytesRead(std::uint64_t k)
{
    AddDoneBytes(static_cast<std::int64_t>(k));
}

void CArchiveWorker::ShowVolumeName(const std::string& path)
{
    if (m_pWindow)
        m_pWindow->SetItemLabel(FileNamePart(path));
}
