// SPDX-License-Identifier: GPL-3.0-or-later
// The job state one progress window owns, and the three jobs.
#pragma once

#include "UnpackFolder.h"
#include "ZipProgress.h"

#include <cstdint>
#include <string>
#include <vector>

class ProgressView;
struct ZipHandle;

class CArchiveWorker : public ZipWriterProgress {
public:
    CArchiveWorker();
    ~CArchiveWorker();
    CArchiveWorker(const CArchiveWorker&) = delete;
    CArchiveWorker& operator=(const CArchiveWorker&) = delete;

    void UpdateProgress();
    void ExtractZip(const std::string& archivePath);
    void ReportZipError(std::uint32_t code);
    void CreateZip(int sourceIsFile, const std::string& sourcePath);
    void ExtractRar(const std::string& archivePath);
    void ShowVolumeName(const std::string& path);

    // Makes the job's new folder (or, on the run after a password prompt,
    // reopens the one made for the same archive) and sets m_outputFolder. When
    // no folder can be made, adds the job's line and returns no descriptor.
    UniqueFd OpenOutputFolder(const std::string& archivePath);
    // Ends an unpacking run: a failed or cancelled run leaves no empty folder
    // behind; a password request keeps the folder for the next run.
    void EndUnpackRun();

    // ZipWriterProgress
    bool ZipCancelRequested() const override { return m_bCancel != 0; }
    void ZipSourceBytesRead(std::uint64_t k) override;

    ProgressView* m_pWindow = nullptr;
    void* m_hUnrar = nullptr;  // the engine library; never unloaded
    int m_bCancel = 0;
    int m_bError = 0;
    int m_bNeedPassword = 0;
    std::vector<std::string> m_errors;
    std::string m_outputFolder;
    std::string m_password;
    std::string m_zipPath;
    std::int32_t m_passwordPrompts = 0;
    std::int32_t m_prefixLength = 0;
    std::int64_t m_totalBytes = 0;
    std::int64_t m_doneBytes = 0;
    // A ZIP with many entries is inflated on a second thread ahead of the
    // writes; on by default where there is a second core.
    bool m_zipReadAhead;

private:
    // The folder this job made. The per-run reset leaves it alone, so the run
    // after a password prompt writes into the same folder.
    MadeFolder m_madeFolder;

    void AddSizesToTotal(const std::string& path, int isFile);
    void AddFolderTree(ZipHandle* handle, const std::string& folderPath);
    // True for ZIPRESULT_OK; otherwise the walk's line is given and it stops.
    bool Added(std::uint32_t result);
    void SetPrefixLength(const std::string& folderPath);
    std::string RelativeName(const std::string& path) const;
    void UnpackRar(const std::string& archivePath);
    // The set's first volume, or "" after a line. Only the set's own names are
    // looked for, and only when the chosen file is a later volume.
    std::string FindFirstVolume(const std::string& archivePath, bool isLaterVolume);

    // The archive CreateZip is writing, which its folder walk must not read.
    std::uint64_t m_archiveDevice = 0;
    std::uint64_t m_archiveInode = 0;
};

// Dispatches every window message already waiting; never waits. Calls less
// than a millisecond after the last pass return at once.
void PumpWaitingMessages();

