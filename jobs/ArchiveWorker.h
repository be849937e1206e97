// SPDX-License-Identifier: GPL-3.0-or-later
// The job state one progress window owns, and the three jobs.
#pragma once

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

private:
    void AddSizesToTotal(const std::string& path, int isFile);
    void AddFolderTree(ZipHandle* handle, const std::string& folderPath);
    void SetPrefixLength(const std::string& folderPath);
    std::string RelativeName(const std::string& path) const;
    std::string FindFirstVolume(const std::string& archivePath);
};

// Dispatches every window message already waiting; never waits. Calls less
// than a millisecond after the last pass return at once.
void PumpWaitingMessages();

// The wildcard pattern (one '*') that finds every volume of a RAR set in its folder.
std::string VolumeSearchPattern(const std::string& fileName);
// Case-insensitive match of a name against a pattern with '*' wildcards.
bool WildcardMatchNoCase(const std::string& name, const std::string& pattern);
