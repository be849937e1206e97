// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveWorker.h"

#include "FileSystem.h"
#include "PathHelpers.h"
#include "ZipHandle.h"
#include "ZipResult.h"
#include "ZipWriter.h"

#include <unistd.h>

#include <new>
#include <stdexcept>

namespace {
// Absolute, so that entry names and the archive's place never depend on a
// folder the path happens to lack.
std::string AbsoluteSource(std::string path)
{
    if (!path.empty() && path.front() != '/') {
        std::string cwd = platform::CurrentDirectory();
        path = cwd + SeparatorFor(cwd) + path;
    }
    // A folder given with a trailing separator is taken without it.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
}  // namespace

void CArchiveWorker::AddSizesToTotal(const std::string& path, int isFile)
{
    if (isFile) {
        platform::DirItem item;
        if (m_pWindow)
            PumpWaitingMessages();
        if (m_bCancel == 0 && platform::DescribePath(path, item) && item.kind == platform::ItemKind::File)
            m_totalBytes += static_cast<std::int64_t>(item.size);
        return;
    }
    for (const auto& item : platform::ListFolderSorted(path)) {
        if (m_pWindow)
            PumpWaitingMessages();
        if (m_bCancel)
            return;
        if (item.kind == platform::ItemKind::Folder)
            AddSizesToTotal(item.fullPath, 0);
        else if (item.kind == platform::ItemKind::File)
            m_totalBytes += static_cast<std::int64_t>(item.size);
    }
}

void CArchiveWorker::SetPrefixLength(const std::string& folderPath)
{
    std::string path = folderPath;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    auto slash = path.rfind('/');
    m_prefixLength = slash == std::string::npos ? 0 : static_cast<std::int32_t>(slash);
}

std::string CArchiveWorker::RelativeName(const std::string& path) const
{
    std::int64_t keep = static_cast<std::int64_t>(path.size()) - m_prefixLength - 1;
    if (keep <= 0)
        return {};
    return path.substr(path.size() - static_cast<std::size_t>(keep));
}

void CArchiveWorker::AddFolderTree(ZipHandle* handle, const std::string& folderPath)
{
    for (const auto& item : platform::ListFolderSorted(folderPath)) {
        if (m_pWindow)
            PumpWaitingMessages();
        if (m_bCancel)
            return;
        if (item.kind == platform::ItemKind::Folder) {
            ZipWriter::Add(handle, RelativeName(item.fullPath), nullptr, ZIPSOURCE_FOLDER);
            AddFolderTree(handle, item.fullPath);
        } else if (item.kind == platform::ItemKind::File) {
            ZipResult result = ZipWriter::Add(handle, RelativeName(item.fullPath), item.fullPath.c_str(), ZIPSOURCE_FILE);
            if (result != ZIPRESULT_OK) {
                m_errors.push_back(DescribeZipResult(result));
                m_bCancel = 1;
                return;
            }
        }
        // Links to folders are not entered, dangling links and devices are left out.
    }
}

void CArchiveWorker::CreateZip(int sourceIsFile, const std::string& sourcePath)
{
    try {
        std::string source = AbsoluteSource(sourcePath);
        // The root has no folder beside it to hold its archive.
        if (source == "/") {
            m_errors.emplace_back("Failed to create ZIP file");
            return;
        }
        AddSizesToTotal(source, sourceIsFile);

        std::string zipPath;
        if (!sourceIsFile || GetExtensionLower(source) == "zip")
            zipPath = source + ".zip";
        else
            zipPath = NameWithoutExtension(source) + ".zip";

        ZipHandle* handle = ZipWriter::Create(zipPath, this);
        if (!handle) {
            m_errors.emplace_back("Failed to create ZIP file");
            return;
        }
        m_zipPath = zipPath;

        if (!sourceIsFile) {
            SetPrefixLength(source);
            ZipWriter::Add(handle, RelativeName(source), nullptr, ZIPSOURCE_FOLDER);
            AddFolderTree(handle, source);
        } else {
            ZipResult result = ZipWriter::Add(handle, FileNamePart(source), source.c_str(), ZIPSOURCE_FILE);
            if (result != ZIPRESULT_OK)
                m_errors.push_back(DescribeZipResult(result));
        }
        ZipResult closed = CloseZipHandle(handle);
        // An archive whose directory could not be written is no archive.
        if (closed != ZIPRESULT_OK && m_errors.empty() && m_bCancel == 0)
            m_errors.push_back(DescribeZipResult(closed));
        if (!m_errors.empty() || m_bCancel != 0)
            ::unlink(m_zipPath.c_str());
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}
