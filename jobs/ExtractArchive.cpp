// SPDX-License-Identifier: GPL-3.0-or-later
#include "Jobs.h"

#include "ArchiveReader.h"
#include "ArchiveTexts.h"
#include "BufferedOutput.h"
#include "DestinationFolder.h"
#include "EntryNames.h"
#include "FileSystem.h"
#include "FreeSpaceCheck.h"
#include "JobTexts.h"
#include "PathHelpers.h"
#include "TopFolder.h"
#include "UnpackRuns.h"

#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// Read once per job: asking for the umask means setting it, twice.
mode_t CurrentUmask()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A name or link target in UTF-8 where libarchive can give it so (7z and pax
// names), otherwise as the archive stores it.
std::string EntryText(const char* utf8, const char* stored)
{
    if (utf8)
        return utf8;
    return stored ? stored : "";
}

std::optional<struct timespec> ModifiedTime(struct archive_entry* entry)
{
    if (!archive_entry_mtime_is_set(entry))
        return std::nullopt;
    struct timespec t {};
    t.tv_sec = static_cast<time_t>(archive_entry_mtime(entry));
    t.tv_nsec = archive_entry_mtime_nsec(entry);
    return t;
}

const char* OpenLine(ArchiveKind kind)
{
    return kind == ArchiveKind::SevenZip ? archivetext::kNot7z : archivetext::kNotTar;
}

ReaderFormat FormatOf(ArchiveKind kind)
{
    return kind == ArchiveKind::SevenZip ? ReaderFormat::SevenZip : ReaderFormat::Tar;
}

// The sum of the 7z archive's file sizes, which it lists before any data;
// none once the run's line is given (an encrypted archive, or one whose
// listing cannot even start). A listing damaged partway counts what it
// reached: the unpacking then keeps the entries before the damage, held to
// the running cap beyond that count.
std::optional<std::int64_t> ListedBytes(ArchiveReader& reader, JobRun& run)
{
    std::int64_t total = 0;
    for (bool first = true;; first = false) {
        if (run.Stopping())
            return std::nullopt;
        struct archive_entry* entry = nullptr;
        const int r = archive_read_next_header(reader.Get(), &entry);
        if (r == ARCHIVE_EOF)
            return total;
        if (r < ARCHIVE_WARN) {
            if (!first && !reader.HasEncryption())
                return total;
            run.Fail(reader.HasEncryption() ? archivetext::kEncrypted : archivetext::kNot7z);
            return std::nullopt;
        }
        if (archive_entry_is_encrypted(entry)) {
            run.Fail(archivetext::kEncrypted);
            return std::nullopt;
        }
        if (archive_entry_filetype(entry) == AE_IFREG && archive_entry_size_is_set(entry)) {
            const std::int64_t size = std::max<std::int64_t>(archive_entry_size(entry), 0);
            total = total > INT64_MAX - size ? INT64_MAX : total + size;
        }
    }
}

// A file this job wrote, as it was when written.
struct WrittenFile {
    dev_t device = 0;
    ino_t inode = 0;
};

// A folder entry's time and permission bits, set once everything is written.
struct FolderEntry {
    std::string name;
    std::optional<struct timespec> modified;
    mode_t mode = 0;
    std::size_t depth = 0;
};

// One run of the 7z or tar unpacking job over an opened reader, entry by entry.
class ArchiveUnpackRun {
public:
    // countCompressed: progress is the bytes read from the archive (a tar
    // stream), not the data written (7z, whose sizes are listed). folderName:
    // the new folder's name before any number, which a top folder may share.
    ArchiveUnpackRun(JobRun& run, ArchiveReader& reader, const FreeSpaceBudget& budget, bool countCompressed,
        std::string folderName)
        : m_run(run), m_reader(reader), m_budget(budget), m_countCompressed(countCompressed), m_umask(CurrentUmask()),
          m_top(std::move(folderName))
    {
    }

    void UnpackAll(UniqueFd folder)
    {
        m_output.Open(std::move(folder));
        bool whole = false;
        while (!m_run.Stopping()) {
            struct archive_entry* entry = nullptr;
            const int r = archive_read_next_header(m_reader.Get(), &entry);
            ReportRead();
            if (r == ARCHIVE_EOF) {
                whole = true;
                break;
            }
            if (r < ARCHIVE_WARN) {
                m_run.Fail(m_reader.HasEncryption() ? archivetext::kEncrypted : archivetext::kDamaged);
                break;
            }
            UnpackEntry(entry);
        }
        // Only an archive read to its end shows that nothing lies beside the top folder.
        if (whole && !m_run.Stopping() && m_top.Lifts())
            LiftTopFolder();
        FinishFolders();
    }

private:
    void UnpackEntry(struct archive_entry* entry)
    {
        const std::string name =
            entrynames::Sanitise(EntryText(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry)));
        if (archive_entry_is_encrypted(entry)) {
            m_run.Fail(archivetext::kEncrypted);
            return;
        }
        const char* hardLink = archive_entry_hardlink(entry);
        const bool linksOnly = hardLink && !(archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0);
        m_top.Add(name, !linksOnly && archive_entry_filetype(entry) == AE_IFDIR);
        // A hard link that carries data of its own is that data, written as a file.
        if (linksOnly) {
            UnpackHardLink(name, entrynames::Sanitise(EntryText(archive_entry_hardlink_utf8(entry), hardLink)));
            return;
        }
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            UnpackFolder(name, entry);
            return;
        case AE_IFLNK:
            UnpackLink(name, entry);
            return;
        case AE_IFCHR:
        case AE_IFBLK:
            m_run.AddLine(archivetext::Line(archivetext::kDeviceSkipped, name));
            return;
        case AE_IFIFO:
            m_run.AddLine(archivetext::Line(archivetext::kFifoSkipped, name));
            return;
        case AE_IFSOCK:
            m_run.AddLine(archivetext::Line(archivetext::kSocketSkipped, name));
            return;
        default:
            UnpackFile(name, entry);
            return;
        }
    }

    // A place for the entry: true, or the entry's line given. A name or link
    // that would lead out costs only itself; the file system's refusal ends the run.
    bool Placed(PlaceResult placed, const std::string& name)
    {
        switch (placed) {
        case PlaceResult::Ok:
            return true;
        case PlaceResult::Unsafe:
        case PlaceResult::TargetOutside:
            m_run.AddLine(archivetext::Line(archivetext::kUnsafePath, name));
            break;
        case PlaceResult::Failed:
            m_run.Fail(archivetext::Line(archivetext::kCreateFailed, name));
            break;
        }
        return false;
    }

    // Set-user-id, set-group-id and sticky bits are never given; the umask applies as for any new file.
    mode_t PermissionBits(struct archive_entry* entry) const
    {
        return static_cast<mode_t>(archive_entry_perm(entry)) & 0777 & ~m_umask;
    }

    void UnpackFolder(const std::string& name, struct archive_entry* entry)
    {
        m_written.erase(DestinationFolder::PlaceOf(name));
        if (!Placed(m_output.EnsureFolders(name + "/"), name))
            return;
        const std::string place = DestinationFolder::PlaceOf(name);
        if (place.empty())
            return;
        const auto depth = static_cast<std::size_t>(std::count(place.begin(), place.end(), '/'));
        m_folders.push_back({place + "/", ModifiedTime(entry), PermissionBits(entry), depth});
    }

    void UnpackLink(const std::string& name, struct archive_entry* entry)
    {
        m_written.erase(DestinationFolder::PlaceOf(name));
        const std::string target = EntryText(archive_entry_symlink_utf8(entry), archive_entry_symlink(entry));
        const auto time = ModifiedTime(entry);
        int error = 0;
        if (!Placed(m_output.CreateLink(name, target, time ? &*time : nullptr, error), name))
            return;
        // A folder less above it, the link might lead out: looked at again if that happens.
        const std::string place = DestinationFolder::PlaceOf(name);
        const auto depth = static_cast<std::size_t>(std::count(place.begin(), place.end(), '/'));
        if (depth > 0 && !entrynames::LinkTargetStaysInside(depth - 1, target))
            m_linksToRecheck.push_back(name);
    }

    // The contents of the one top folder, named as the new folder, go straight
    // into it: renames inside the new folder, once everything is written.
    void LiftTopFolder()
    {
        if (!m_output.LiftFolder(m_top.Name()))
            return;
        // A link whose target now leads out is refused, as any such link is.
        for (const std::string& name : m_linksToRecheck) {
            if (m_output.DropLinkLeadingOut(m_top.Below(name).value_or(name)))
                m_run.AddLine(archivetext::Line(archivetext::kUnsafePath, name));
        }
        // The top folder's own entry, if any, now stands for the new folder ("").
        for (FolderEntry& folder : m_folders)
            folder.name = m_top.Below(folder.name).value_or(folder.name);
    }

    // Only to a file this job wrote, still there as it was; anything else is
    // skipped with its line.
    void UnpackHardLink(const std::string& name, const std::string& target)
    {
        const std::string place = DestinationFolder::PlaceOf(name);
        if (place.empty()) {
            m_run.AddLine(archivetext::Line(archivetext::kUnsafePath, name));
            return;
        }
        const auto found = m_written.find(DestinationFolder::PlaceOf(target));
        if (found == m_written.end()) {
            m_written.erase(place);
            m_run.AddLine(archivetext::Line(archivetext::kHardLinkSkipped, name));
            return;
        }
        const WrittenFile file = found->second;
        int error = 0;
        const PlaceResult placed = m_output.CreateHardLink(name, target, file.device, file.inode, error);
        if (placed == PlaceResult::Ok) {
            m_written[place] = file;
            return;
        }
        m_written.erase(place);
        if (placed == PlaceResult::TargetOutside)
            m_run.AddLine(archivetext::Line(archivetext::kHardLinkSkipped, name));
        else if (placed == PlaceResult::Failed &&
            (error == EPERM || error == EMLINK || error == EXDEV || error == ENOTSUP))
            CopyWrittenFile(name, target);
        else
            Placed(placed, name);
    }

    // A hard link the file system would not make becomes a copy.
    void CopyWrittenFile(const std::string& name, const std::string& target)
    {
        UniqueFd source = m_output.OpenForReading(target);
        struct stat st {};
        if (!source || ::fstat(source.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            m_run.AddLine(archivetext::Line(archivetext::kHardLinkSkipped, name));
            return;
        }
        UniqueFd fd;
        int error = 0;
        if (!Placed(m_output.CreateFile(name, fd, error), name))
            return;
        ::fchmod(fd.Get(), st.st_mode & 0777);
        const WrittenFile written = Identify(fd.Get());
        m_file.Attach(std::move(fd));
        m_budget.StartEntry(-1);
        bool ok = true;
        for (;;) {
            if (m_run.Stopping()) {
                ok = false;
                break;
            }
            std::uint8_t* slot = m_file.Reserve(kCopyPiece);
            const ssize_t n = slot ? ::read(source.Get(), slot, kCopyPiece) : -1;
            if (n <= 0 || !m_budget.Take(n)) {
                ok = n == 0;
                if (n > 0)
                    m_run.Fail(FreeSpaceBudget::kLine);
                break;
            }
            m_file.Commit(static_cast<std::size_t>(n));
            if (!m_countCompressed)
                m_run.Context().AddDoneBytes(n);
        }
        if (ok && !m_file.Close(&st.st_mtim))
            ok = false;
        if (!ok && !m_run.Stopping())
            m_run.Fail(archivetext::Line(archivetext::kWriteFailed, name));
        EndFile(name, ok, written);
    }

    void UnpackFile(const std::string& name, struct archive_entry* entry)
    {
        UniqueFd fd;
        int error = 0;
        if (!Placed(m_output.CreateFile(name, fd, error), name)) {
            m_written.erase(DestinationFolder::PlaceOf(name));
            return;
        }
        ::fchmod(fd.Get(), PermissionBits(entry));
        const WrittenFile written = Identify(fd.Get());
        m_file.Attach(std::move(fd));
        const std::int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
        m_budget.StartEntry(m_countCompressed ? -1 : declared);
        const DataEnd end = WriteEntryData(
            m_reader, m_file, m_budget, declared, [this] { return m_run.Stopping(); },
            [this](std::int64_t bytes) {
                if (m_countCompressed)
                    ReportRead();
                else
                    m_run.Context().AddDoneBytes(bytes);
            });
        bool ok = end == DataEnd::Complete;
        const auto time = ModifiedTime(entry);
        if (ok && !m_file.Close(time ? &*time : nullptr))
            ok = false;
        if (!ok && !m_run.Stopping()) {
            if (end == DataEnd::Damaged)
                m_run.Fail(m_reader.HasEncryption() ? std::string(archivetext::kEncrypted)
                                                    : archivetext::Line(archivetext::kDamagedAt, name));
            else if (end == DataEnd::NoSpace)
                m_run.Fail(FreeSpaceBudget::kLine);
            else
                m_run.Fail(archivetext::Line(archivetext::kWriteFailed, name));
        }
        EndFile(name, ok, written);
    }

    // A file is complete, or it goes: no partial file stays after a Cancel or a failure.
    void EndFile(const std::string& name, bool complete, const WrittenFile& written)
    {
        const std::string place = DestinationFolder::PlaceOf(name);
        if (complete) {
            m_written[place] = written;
            return;
        }
        m_file.Abandon();
        m_output.RemoveFile(name);
        m_written.erase(place);
    }

    static WrittenFile Identify(int fd)
    {
        struct stat st {};
        ::fstat(fd, &st);
        return {st.st_dev, st.st_ino};
    }

    void ReportRead()
    {
        if (!m_countCompressed)
            return;
        const std::int64_t read = m_reader.BytesRead();
        if (read > m_reported) {
            m_run.Context().AddDoneBytes(read - m_reported);
            m_reported = read;
        }
    }

    // Writing into a folder changes its time, so folders get theirs last; the
    // deepest get their permission bits first, while the ones above can still be entered.
    void FinishFolders()
    {
        for (const FolderEntry& folder : m_folders) {
            if (!folder.modified)
                continue;
            if (folder.name.empty())
                m_output.SetOwnTime(*folder.modified);
            else
                m_output.SetFolderTime(folder.name, *folder.modified);
        }
        std::stable_sort(m_folders.begin(), m_folders.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.depth > b.depth; });
        for (const FolderEntry& folder : m_folders) {
            if (folder.name.empty())
                m_output.SetOwnMode(folder.mode);
            else
                m_output.SetFolderMode(folder.name, folder.mode);
        }
    }

    static constexpr std::size_t kCopyPiece = 64 * 1024;

    JobRun& m_run;
    ArchiveReader& m_reader;
    FreeSpaceBudget m_budget;
    bool m_countCompressed;
    mode_t m_umask;
    DestinationFolder m_output;
    BufferedOutput m_file;
    std::int64_t m_reported = 0;
    // Every place this job holds a file at, for the hard links that follow.
    std::map<std::string, WrittenFile> m_written;
    std::vector<FolderEntry> m_folders;
    entrynames::TopFolder m_top;
    // Links that might lead out once their top folder is lifted.
    std::vector<std::string> m_linksToRecheck;
};

// One run: the archive opened and checked before the folder is made, so that
// an archive that cannot be read leaves none behind; 7z sizes checked against
// the free space up front, a tar stream held to it as it goes.
void UnpackArchiveOnce(const std::string& archivePath, ArchiveKind kind, JobRun& run, JobFolder& folder)
{
    UniqueFd file;
    switch (OpenArchiveFile(archivePath, file)) {
    case ArchiveFile::Missing:
        run.Fail(jobtext::CouldNotFindLine(archivePath));
        return;
    case ArchiveFile::Unusable:
        run.Fail(OpenLine(kind));
        return;
    case ArchiveFile::Regular:
        break;
    }
    run.Context().SetItem(FileNamePart(archivePath));
    ArchiveReader reader(file.Get());
    if (!reader.Open(FormatOf(kind))) {
        run.Fail(OpenLine(kind));
        return;
    }
    std::int64_t listed = 0;
    if (kind == ArchiveKind::SevenZip) {
        const std::optional<std::int64_t> bytes = ListedBytes(reader, run);
        if (!bytes)
            return;
        listed = *bytes;
        // Read again from the start for the data.
        if (!reader.Open(FormatOf(kind))) {
            run.Fail(OpenLine(kind));
            return;
        }
        run.Context().AddTotalBytes(listed);
    } else {
        struct stat st {};
        if (::fstat(file.Get(), &st) == 0)
            run.Context().AddTotalBytes(st.st_size);
    }
    UniqueFd folderFd = folder.Open(run);
    if (!folderFd)
        return;
    const FreeSpaceBudget budget(platform::FreeSpace(folderFd.Get()), listed);
    if (const std::string shortfall = budget.ShortfallLine(); !shortfall.empty()) {
        run.Fail(shortfall);
        return;
    }
    ArchiveUnpackRun unpack(run, reader, budget, kind == ArchiveKind::Tar, folder.FirstName());
    unpack.UnpackAll(std::move(folderFd));
}
}  // namespace

JobOutcome UnpackArchive(const std::string& archivePath, ArchiveKind kind, JobContext& context)
{
    // Nothing to ask: libarchive decrypts nothing, so one run with no password.
    JobRun run(context);
    JobFolder folder(archivePath);
    try {
        UnpackArchiveOnce(archivePath, kind, run, folder);
    } catch (const std::bad_alloc&) {
        run.Fail(archivetext::kNoMemory);
    } catch (const std::length_error&) {
        run.Fail(archivetext::kNoMemory);
    }
    const JobOutcome outcome = run.Outcome(folder.Path());
    folder.End(outcome);
    return outcome;
}
