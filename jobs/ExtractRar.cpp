// SPDX-License-Identifier: GPL-3.0-or-later
#include "Jobs.h"

#include "FileSystem.h"
#include "FreeSpaceCheck.h"
#include "PathHelpers.h"
#include "RarMessages.h"
#include "JobTexts.h"
#include "UnpackRuns.h"
#include "RarBinding.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace {
ArchiveFile CheckArchiveFile(const std::string& path)
{
    UniqueFd fd;
    return OpenArchiveFile(path, fd);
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
// What the binding tells the job, and the running cap on what it writes.
class RarRunProgress final : public RarJobProgress {
public:
    explicit RarRunProgress(JobRun& run) : m_run(run) {}

    // The cap, once the listing has counted the sizes.
    void SetBudget(const FreeSpaceBudget& budget) { m_budget = budget; }

    bool RarCancelRequested() const override { return m_run.Stopping(); }
    const std::string& RarPassword() const override { return m_run.Password(); }
    int RarPasswordPrompts() const override { return m_run.Context().PasswordPrompts(); }
    void RarAddLine(const std::string& line) override { m_run.AddLine(line); }
    void RarNeedPassword() override { m_run.WantPassword(); }
    void RarBytesListed(std::int64_t bytes) override { m_run.Context().AddTotalBytes(bytes); }
    void RarEntryReached(const std::string& name, std::int64_t countedBytes) override
    {
        m_entry = name;
        m_budget.StartEntry(countedBytes);
    }
    void RarEntryFailed(FailedEntry entry) override { m_run.Context().AddFailedEntry(std::move(entry)); }
    void RarArchiveUnreadable() override { m_run.Context().SetArchiveUnreadable(); }
    bool RarBytesWritten(std::int64_t bytes) override
    {
        if (!m_budget.Take(bytes)) {
            m_run.FailEntry(FreeSpaceBudget::kLine, {m_entry, EntryProblem::NoDiskSpace, {}});
            return false;
        }
        m_run.Context().AddDoneBytes(bytes);
        return true;
    }
    void RarVolumeReached(const std::string& path) override { m_run.Context().SetItem(FileNamePart(path)); }

private:
    JobRun& m_run;
    std::string m_entry;  // the entry being extracted
    // What the extraction may still write: an entry of unknown size is held
    // to the free space the counted sizes leave.
    FreeSpaceBudget m_budget;
};

// The set's first volume, or "" after the run's line. Only the set's own names
// are looked for, and only when the chosen file is a later volume.
std::string FindFirstVolume(const std::string& archivePath, bool isLaterVolume, JobRun& run)
{
    const std::string name = FileNamePart(archivePath);
    const std::string folder = FolderPart(archivePath, true);
    std::vector<std::string> wanted;
    if (IsPartVolumeName(name))
        wanted.push_back(FirstPartVolumeName(name));
    else if (IsOldRarVolumeName(name))
        wanted.push_back(NameWithoutExtension(name) + ".rar");
    else if (isLaterVolume)
        wanted = OldSchemeNames(name);
    else
        return archivePath;  // a plain archive is always opened as itself

    // Only the set's own names count: "backup.2023.rar" is not a volume of "backup.rar".
    const std::vector<std::string> names = platform::ListFolderNames(folder.empty() ? "." : folder);
    for (const auto& w : wanted) {
        if (const std::string* found = FindListedName(names, w))
            return folder + *found;
    }
    if (isLaterVolume)
        return archivePath;  // the set's earlier names are gone; the engine says what is missing
    run.FailArchive(jobtext::CouldNotFindLine(folder + wanted.front()));
    return {};
}

// One run: the first volume found, the sizes listed and checked against the
// free space, then the entries extracted into the job's folder.
void UnpackRarOnce(const std::string& archivePath, JobRun& run, JobFolder& jobFolder, void* engineLibrary)
{
    RarRunProgress progress(run);
    RarBinding unrar(engineLibrary, progress);
    switch (CheckArchiveFile(archivePath)) {
    case ArchiveFile::Missing:
        run.FailArchive(jobtext::CouldNotFindLine(archivePath));
        return;
    case ArchiveFile::Unusable:
        unrar.ReportUnopenable(archivePath);
        return;
    case ArchiveFile::Regular:
        break;
    }
    // A ".rar" name is its own set's first name, and the volume names say
    // where their first is, so only other names need the engine's word.
    const std::string name = FileNamePart(archivePath);
    const bool isLaterVolume = !IsPartVolumeName(name) && !IsOldRarVolumeName(name) &&
        GetExtensionLower(name) != "rar" && unrar.IsLaterVolume(archivePath);
    const std::string first = FindFirstVolume(archivePath, isLaterVolume, run);
    if (first.empty())
        return;
    if (first != archivePath && CheckArchiveFile(first) != ArchiveFile::Regular) {
        unrar.ReportUnopenable(first);
        return;
    }
    run.Context().SetItem(FileNamePart(first));
    // Without the engine nothing can be read; say so instead of failing silently.
    if (!unrar.HasEngine()) {
        run.Fail(rartext::kNoEngine);
        return;
    }
    // Held open through both passes: the engine writes through it, never by the folder's path.
    UniqueFd folder = jobFolder.Open(run);
    if (!folder)
        return;
    unrar.SetDestinationFolder(folder.Get());
    // The listing decides, before anything is written, whether a top folder
    // named as the new one is lifted (solid archives and sets included).
    unrar.LiftTopFolderNamed(jobFolder.FirstName());
    unrar.ListArchive(first);
    // Refused up front, like a ZIP archive, so a bomb cannot fill the disk; an
    // entry whose size the archive does not declare is held to what is left
    // while it is written.
    if (run.HasLines() || run.Stopping())
        return;
    const FreeSpaceBudget budget(platform::FreeSpace(folder.Get()), run.Context().Progress().totalBytes);
    const std::string shortfall = budget.ShortfallLine();
    if (!shortfall.empty()) {
        run.Fail(shortfall);
        return;
    }
    progress.SetBudget(budget);
    unrar.ExtractArchive(first);
}
}  // namespace

JobOutcome UnpackRar(const std::string& archivePath, JobContext& context, const JobSettings& settings)
{
    JobFolder folder(archivePath);
    const JobOutcome outcome = RunAskingForPassword(context, [&](JobRun& run) {
        try {
            UnpackRarOnce(archivePath, run, folder, settings.engineLibrary);
        } catch (const std::bad_alloc&) {
            run.Fail(rartext::kNoMemory);
        } catch (const std::length_error&) {
            run.Fail(rartext::kNoMemory);
        }
        return run.Outcome(folder.Path());
    });
    folder.End(outcome);
    return outcome;
}
