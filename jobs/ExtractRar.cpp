// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveWorker.h"

#include "EventPump.h"
#include "FileSystem.h"
#include "FreeSpaceCheck.h"
#include "PathHelpers.h"
#include "RarMessages.h"
#include "JobTexts.h"
#include "UnrarObject.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace {
enum class ArchiveFile { Regular, Missing, Unusable };

// Opened without blocking and checked before anything else, so a FIFO or a
// device named like an archive can neither hang the job nor be read.
ArchiveFile CheckArchiveFile(const std::string& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return errno == ENOENT ? ArchiveFile::Missing : ArchiveFile::Unusable;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ArchiveFile::Unusable;
    return ArchiveFile::Regular;
}

// The old scheme's names of a set, first volume first: STEM.rar, STEM.r00, ... STEM.r99.
std::vector<std::string> OldSchemeNames(const std::string& fileName)
{
    const std::string stem = NameWithoutExtension(fileName);
    std::vector<std::string> names{stem + ".rar"};
    for (int i = 0; i < 100; ++i) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".r%02d", i);
        names.push_back(stem + ext);
    }
    return names;
}
}  // namespace

std::string CArchiveWorker::FindFirstVolume(const std::string& archivePath, bool isLaterVolume)
{
    const std::string name = FileNamePart(archivePath);
    const std::string folder = FolderPart(archivePath, true);
    std::vector<std::string> wanted;
    if (IsPartVolumeName(name))
        wanted.push_back(FirstPartVolumeName(name));
    else if (isLaterVolume)
        wanted = OldSchemeNames(name);
    else
        return archivePath;  // a plain archive is always opened as itself

    // Only the set's own names count: "backup.2023.rar" is not a volume of "backup.rar".
    const std::vector<std::string> names = platform::ListFolderNames(folder.empty() ? "." : folder);
    PumpWaitingMessages();
    for (const auto& w : wanted) {
        if (const std::string* found = FindListedName(names, w))
            return folder + *found;
    }
    if (isLaterVolume)
        return archivePath;  // the set's earlier names are gone; the engine says what is missing
    m_errors.push_back(jobtext::CouldNotFindLine(folder + wanted.front()));
    return {};
}

void CArchiveWorker::UnpackRar(const std::string& archivePath)
{
    CUnrarObject unrar(m_hUnrar, *this);
    switch (CheckArchiveFile(archivePath)) {
    case ArchiveFile::Missing: m_errors.push_back(jobtext::CouldNotFindLine(archivePath)); return;
    case ArchiveFile::Unusable: unrar.ReportUnopenable(archivePath); return;
    case ArchiveFile::Regular: break;
    }
    // A ".rar" name is its own set's first name, so only other names need the engine's word.
    const std::string name = FileNamePart(archivePath);
    const bool isLaterVolume = !IsPartVolumeName(name) && GetExtensionLower(name) != "rar" &&
                               unrar.IsLaterVolume(archivePath);
    const std::string first = FindFirstVolume(archivePath, isLaterVolume);
    if (!m_errors.empty())
        return;
    if (first != archivePath && CheckArchiveFile(first) != ArchiveFile::Regular) {
        unrar.ReportUnopenable(first);
        return;
    }
    ShowVolumeName(first);
    // Without the engine nothing can be read; say so instead of failing silently.
    if (!unrar.HasEngine()) {
        m_errors.emplace_back(rartext::kNoEngine);
        return;
    }
    // Held open through both passes: the engine writes through it, never by the folder's path.
    UniqueFd folder = OpenOutputFolder(archivePath);
    if (!folder)
        return;
    unrar.SetDestinationFolder(folder.Get());
    unrar.ListArchive(first);
    // Refused up front, like a ZIP archive, so a bomb cannot fill the disk; an
    // entry whose size the archive does not declare is held to what is left
    // while it is written.
    m_rarBudget = FreeSpaceBudget();
    if (m_errors.empty()) {
        m_rarBudget = FreeSpaceBudget(platform::FreeSpace(folder.Get()), m_totalBytes);
        std::string shortfall = m_rarBudget.ShortfallLine();
        if (!shortfall.empty())
            m_errors.push_back(shortfall);
    }
    if (m_errors.empty())
        unrar.ExtractArchive(first);
}

bool CArchiveWorker::RarBytesWritten(std::int64_t bytes)
{
    if (!m_rarBudget.Take(bytes)) {
        m_errors.emplace_back(FreeSpaceBudget::kLine);
        StopJob();
        return false;
    }
    AddDoneBytes(bytes);
    return true;
}

void CArchiveWorker::ExtractRar(const std::string& archivePath)
{
    try {
        UnpackRar(archivePath);
    } catch (const std::bad_alloc&) {
        m_errors.emplace_back(rartext::kNoMemory);
    } catch (const std::length_error&) {
        m_errors.emplace_back(rartext::kNoMemory);
    }
    EndUnpackRun();
}
