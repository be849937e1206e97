// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveWorker.h"

#include "BufferedOutput.h"
#include "DestinationFolder.h"
#include "FileSystem.h"
#include "PathHelpers.h"
#include "ZipEntryInfo.h"
#include "ZipHandle.h"
#include "ZipReader.h"
#include "ZipResult.h"

#include <sys/stat.h>

#include <new>
#include <stdexcept>
#include <vector>

namespace {
constexpr std::uint8_t kHostUnix = 3;
constexpr std::uint32_t kDirectoryAttribute = 0x10;

mode_t CurrentUmask()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Scripts and programs packed on Unix stay runnable; nothing else of the stored mode is applied.
void ApplyExecuteBits(int fd, const ZipEntryInfo& info)
{
    if (info.host != kHostUnix)
        return;
    mode_t execute = static_cast<mode_t>((info.externalAttributes >> 16) & 0111);
    if (execute)
        ::fchmod(fd, (0666 | execute) & ~CurrentUmask());
}

struct ReaderCloser {
    ZipHandle* handle;
    ~ReaderCloser() { CloseZipHandle(handle); }
};
}  // namespace

void CArchiveWorker::ReportZipError(std::uint32_t code)
{
    const char* line = nullptr;
    switch (code) {
    case ZIPRESULT_OK:
    case ZIPRESULT_LAST:
    case ZIPRESULT_MORE: return;
    case ZIPRESULT_OPEN_FAILED: line = "Couldn't create/open file"; break;
    case ZIPRESULT_NO_MEMORY: line = "Failed to allocate memory"; break;
    case ZIPRESULT_WRITE_FAILED: line = "Error writing to file"; break;
    case ZIPRESULT_CORRUPT: line = "Zipfile is corrupt or not a zipfile"; break;
    case ZIPRESULT_READ_FAILED: line = "Error reading file"; break;
    default: line = "Failed to unzip file"; break;
    }
    m_errors.emplace_back(line);
    m_bError = 1;
}

void CArchiveWorker::ExtractZip(const std::string& archivePath)
{
    try {
        std::string destination = DestinationFolderFor(archivePath);
        destination += SeparatorFor(destination);
        // Opened before anything else, relative to the folder current at the call.
        ZipHandle* handle = ZipReader::Open(archivePath, &m_password);
        ZipResult openResult = LastReaderResult;
        ReaderCloser closer{handle};
        m_outputFolder = destination;
        if (!handle) {
            ReportZipError(openResult);
            return;
        }
        DestinationFolder output;
        if (!output.Open(destination)) {
            ReportZipError(ZIPRESULT_OPEN_FAILED);
            return;
        }

        ZipEntryInfo info;
        info.Clear();
        ZipReader::GetEntry(handle, -1, &info);
        const std::int32_t count = info.index;
        std::int64_t total = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            info.Clear();
            ZipReader::GetEntry(handle, i, &info);
            total += info.uncompressedSize;
        }
        m_totalBytes = total;

        // Checked before the first file, so a bomb cannot fill the disk either.
        std::int64_t freeSpace = platform::FreeSpace(destination);
        if (freeSpace >= 0 && total > freeSpace) {
            m_errors.emplace_back("Not enough free disk space to unpack this archive");
            m_bError = 1;
            return;
        }

        std::vector<std::uint8_t> buffer(ZIP_CHUNK_SIZE);
        BufferedOutput file;
        for (std::int32_t i = 0; i < count && m_bCancel == 0; ++i) {
            info.Clear();
            ZipResult entryResult = ZipReader::GetEntry(handle, i, &info);
            const std::string& name = info.name;

            // Old archivers mark folders by attribute only, without the trailing separator.
            bool folderEntry = DestinationFolder::IsFolderEntry(name) || (info.attributes & kDirectoryAttribute) != 0;
            if (entryResult == ZIPRESULT_OK && folderEntry) {
                if (output.EnsureFolders(name + "/") == PlaceResult::Unsafe) {
                    m_errors.push_back("Unsafe path in archive: " + name);
                    m_bError = 1;
                    m_bCancel = 1;
                }
                continue;
            }

            bool created = false;
            if (entryResult == ZIPRESULT_OK) {
                UniqueFd fd;
                int error = 0;
                PlaceResult placed = output.CreateFile(name, fd, error);
                if (placed == PlaceResult::Unsafe) {
                    m_errors.push_back("Unsafe path in archive: " + name);
                    m_bError = 1;
                    m_bCancel = 1;
                    break;
                }
                if (placed == PlaceResult::Failed) {
                    ReportZipError(ZIPRESULT_OPEN_FAILED);
                    m_bCancel = 1;
                    break;
                }
                ApplyExecuteBits(fd.get(), info);
                file.Attach(std::move(fd));
                created = true;
            }

            std::uint32_t written = 0;
            ZipResult code = ZIPRESULT_MORE;
            while (code == ZIPRESULT_MORE && m_bCancel == 0) {
                // The data is produced straight into the output file's buffer.
                std::uint8_t* slot = created ? file.Reserve(ZIP_CHUNK_SIZE) : buffer.data();
                if (!slot) {
                    ReportZipError(ZIPRESULT_WRITE_FAILED);
                    m_bCancel = 1;
                    break;
                }
                code = ZipReader::Extract(handle, i, slot);
                std::size_t chunk = 0;
                if (code == ZIPRESULT_OK) {
                    chunk = info.uncompressedSize > written ? info.uncompressedSize - written : 0;
                } else if (code == ZIPRESULT_MORE) {
                    chunk = ZIP_CHUNK_SIZE;
                } else if (code == ZIPRESULT_BAD_PASSWORD) {
                    m_bNeedPassword = 1;
                    m_bCancel = 1;
                    break;
                } else {
                    ReportZipError(code);
                    m_bCancel = 1;
                    break;
                }
                if (!created) {
                    // The entry could not be described, so there is nowhere to put its data.
                    ReportZipError(entryResult);
                    m_bCancel = 1;
                    break;
                }
                file.Commit(chunk);
                written += static_cast<std::uint32_t>(chunk);
                m_doneBytes += static_cast<std::int64_t>(chunk);
                UpdateProgress();
            }
            if (!created)
                continue;
            if (m_bCancel == 0 && !file.Close()) {
                ReportZipError(ZIPRESULT_WRITE_FAILED);
                m_bCancel = 1;
            }
            if (m_bCancel != 0) {
                // Cancel, a failure or a password request: no partial file stays.
                file.Abandon();
                output.RemoveFile(name);
            }
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}
