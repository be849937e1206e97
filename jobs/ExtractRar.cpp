// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveWorker.h"

#include "FileSystem.h"
#include "PathHelpers.h"
#include "UnrarObject.h"

#include <new>

std::string VolumeSearchPattern(const std::string& fileName)
{
    std::string ext = GetExtensionLower(fileName);
    if (ext == "rar" && VolumeTail(fileName).find(".part") != std::string::npos) {
        auto part = AsciiLower(fileName).find(".part");
        return fileName.substr(0, part + 5) + "*" + "rar";
    }
    auto dot = fileName.rfind('.');
    std::string stem = dot == std::string::npos ? fileName + "." : fileName.substr(0, dot + 1);
    return stem + "*";
}

bool WildcardMatchNoCase(const std::string& name, const std::string& pattern)
{
    std::string n = AsciiLower(name);
    std::string p = AsciiLower(pattern);
    std::size_t ni = 0, pi = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

std::string CArchiveWorker::FindFirstVolume(const std::string& archivePath)
{
    try {
        std::string pattern = VolumeSearchPattern(FileNamePart(archivePath));
        std::string folder = FolderPart(archivePath, true);
        std::vector<std::string> matches;
        for (const auto& item : platform::ListFolderSorted(folder.empty() ? "." : folder)) {
            PumpWaitingMessages();
            if (WildcardMatchNoCase(item.name, pattern))
                matches.push_back(folder + item.name);
        }
        if (matches.empty()) {
            m_errors.push_back("Could not find file: \"" + archivePath + "\"");
            return {};
        }
        if (matches.size() == 1 || IsPartVolumeName(FileNamePart(matches.front())))
            return matches.front();
        for (const auto& m : matches)
            if (GetExtensionLower(FileNamePart(m)) == "rar")
                return m;
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

void CArchiveWorker::ExtractRar(const std::string& archivePath)
{
    std::string first = FindFirstVolume(archivePath);
    if (!m_errors.empty())
        return;
    ShowVolumeName(first);
    m_outputFolder = DestinationFolderFor(archivePath);
    CUnrarObject unrar(this);
    // Without the engine nothing can be read; say so instead of failing silently.
    if (!unrar.HasEngine()) {
        m_errors.push_back("RAR support is not available: the RAR engine library could not be loaded");
        return;
    }
    unrar.SetDestination(m_outputFolder);
    unrar.ListArchive(first);
    if (m_errors.empty())
        unrar.ExtractArchive(first);
}
