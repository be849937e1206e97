// SPDX-License-Identifier: GPL-3.0-or-later
// The job state one progress window owns, and the three jobs. The state
// changes only through the operations below; the window reads a job's end
// through Outcome().
#pragma once

#include "FreeSpaceCheck.h"
#include "RarJobProgress.h"
#include "UnpackFolder.h"
#include "ZipProgress.h"

#include <cstdint>
#include <string>
#include <vector>

class ProgressView;

// How a job ended, in the order the window asks: a password request first,
// then the lines, then a Cancel; otherwise success.
struct JobOutcome {
    enum class Kind { NeedsPassword, Failed, Cancelled, Succeeded };
    Kind kind = Kind::Succeeded;
    std::vector<std::string> lines;  // the error list, for Failed
    std::string result;              // what a successful job made: the folder unpacked into, or the new archive
};

class CArchiveWorker : public ZipWriterProgress, public RarJobProgress {
public:
    // Loads the RAR engine library from the program's own library folder.
    CArchiveWorker();
    // Uses the given engine library (null: none), for a job that must not load its own.
    explicit CArchiveWorker(void* engineLibrary);
    ~CArchiveWorker();
    CArchiveWorker(const CArchiveWorker&) = delete;
    CArchiveWorker& operator=(const CArchiveWorker&) = delete;

    // The jobs.
    void ExtractZip(const std::string& archivePath);
    void CreateZip(int sourceIsFile, const std::string& sourcePath);
    void ExtractRar(const std::string& archivePath);

    // What the window (or the benchmark driver standing in for it) does around a job.
    void SetWindow(ProgressView* window) { m_pWindow = window; }
    // Clears what one unpacking run leaves, before every run, a rerun after a
    // password prompt included; the password and the prompt count stay.
    void StartUnpackRun();
    // The user's Cancel: every job loop and callback stops at its next test.
    void RequestCancel() { m_bCancel = 1; }
    // Counted before each password prompt; the prompt and the RAR lines read it.
    void NotePasswordPrompt() { m_passwordPrompts += 1; }
    int PasswordPrompts() const { return m_passwordPrompts; }
    // The typed password, for the next run; ForgetPassword wipes it.
    void SetPassword(const std::string& password);
    void ForgetPassword();
    JobOutcome Outcome() const;

    // Read by tests and the benchmark as a job left them.
    const std::vector<std::string>& Errors() const { return m_errors; }
    const std::string& OutputFolder() const { return m_outputFolder; }
    const std::string& ZipPath() const { return m_zipPath; }
    bool NeedsPassword() const { return m_bNeedPassword != 0; }
    std::int64_t TotalBytes() const { return m_totalBytes; }
    std::int64_t DoneBytes() const { return m_doneBytes; }

    // Lets a window handle its waiting events (a Cancel among them); nothing without one.
    void LetWindowRun();
    // Progress: the percentage shown and waiting events dispatched.
    void UpdateProgress();
    // Pinned at INT64_MAX: archives declare sizes freely, and a sum that wrapped
    // would pass the free-space check.
    void AddTotalBytes(std::int64_t bytes)
    {
        if (bytes > 0)
            m_totalBytes = m_totalBytes > INT64_MAX - bytes ? INT64_MAX : m_totalBytes + bytes;
    }
    // Adds to the bytes done, then shows progress.
    void AddDoneBytes(std::int64_t bytes);
    void ShowVolumeName(const std::string& path);

    // Adds the ZIP unpacking job's line for a result (none for success or "more").
    void ReportZipError(std::uint32_t code);
    // A line of the error list.
    void AddLine(const std::string& line) { m_errors.push_back(line); }
    // A job that stops on its own (a failure, or for a password) stops like a Cancel.
    void StopJob() { m_bCancel = 1; }
    void AskForPassword() { m_bNeedPassword = 1; }
    bool Stopping() const { return m_bCancel != 0; }
    const std::string& Password() const { return m_password; }
    // Whether the ZIP unpacking job may inflate ahead on a second thread; tests
    // compare both ways.
    bool ZipReadAheadWanted() const { return m_zipReadAhead; }
    void SetZipReadAhead(bool wanted) { m_zipReadAhead = wanted; }

    // Makes the job's new folder (or, on the run after a password prompt,
    // reopens the one made for the same archive) and sets the output folder. When
    // no folder can be made, adds the job's line and returns no descriptor.
    UniqueFd OpenOutputFolder(const std::string& archivePath);
    // Ends an unpacking run: a failed or cancelled run leaves no empty folder
    // behind; a password request keeps the folder for the next run.
    void EndUnpackRun();

    // ZipWriterProgress
    bool ZipCancelRequested() const override { return m_bCancel != 0; }
    void ZipSourceBytesRead(std::uint64_t k) override;

    // RarJobProgress
    bool RarCancelRequested() const override { return m_bCancel != 0; }
    const std::string& RarPassword() const override { return m_password; }
    int RarPasswordPrompts() const override { return m_passwordPrompts; }
    void RarAddLine(const std::string& line) override { AddLine(line); }
    void RarNeedPassword() override { AskForPassword(); }
    void RarBytesListed(std::int64_t bytes) override { AddTotalBytes(bytes); }
    void RarEntryReached(std::int64_t countedBytes) override { m_rarBudget.StartEntry(countedBytes); }
    bool RarBytesWritten(std::int64_t bytes) override;
    void RarVolumeReached(const std::string& path) override { ShowVolumeName(path); }

private:
    ProgressView* m_pWindow = nullptr;
    void* m_hUnrar = nullptr;  // the engine library; never unloaded
    int m_bCancel = 0;
    int m_bNeedPassword = 0;
    std::vector<std::string> m_errors;
    std::string m_outputFolder;
    std::string m_password;
    std::string m_zipPath;
    std::int32_t m_passwordPrompts = 0;
    std::int64_t m_totalBytes = 0;
    std::int64_t m_doneBytes = 0;
    // A ZIP with many entries is inflated on a second thread ahead of the
    // writes; on by default where there is a second core.
    bool m_zipReadAhead = false;

    // What the RAR extraction may still write: an entry of unknown size is
    // held to the free space the counted sizes leave.
    FreeSpaceBudget m_rarBudget;

    // The folder this job made. The per-run reset leaves it alone, so the run
    // after a password prompt writes into the same folder.
    MadeFolder m_madeFolder;

    // Packs what the open folder holds; folderPath only names the entries.
    void UnpackRar(const std::string& archivePath);
    // The set's first volume, or "" after a line. Only the set's own names are
    // looked for, and only when the chosen file is a later volume.
    std::string FindFirstVolume(const std::string& archivePath, bool isLaterVolume);
};

// Dispatches every window message already waiting; never waits. Calls less
// than a millisecond after the last pass return at once.
void PumpWaitingMessages();
