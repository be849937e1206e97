// SPDX-License-Identifier: GPL-3.0-or-later
#include "Jobs.h"

#include "BufferedOutput.h"
#include "DestinationFolder.h"
#include "FileSystem.h"
#include "FreeSpaceCheck.h"
#include "JobTexts.h"
#include "UnpackRuns.h"
#include "PathHelpers.h"
#include "ShownNames.h"
#include "TopFolder.h"
#include "ZipEntryInfo.h"
#include "ZipHandle.h"
#include "ZipListing.h"
#include "ZipReadAhead.h"
#include "ZipReader.h"
#include "ZipResult.h"
#include "ZipSetParts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <stdexcept>
#include <vector>

namespace {
constexpr std::uint8_t kHostUnix = 3;
constexpr std::uint8_t kHostMacOs = 19;
// The longest target the system keeps for a link: a path less its NUL.
constexpr std::size_t kMaxLinkTarget = 4095;

// Read once per job: asking for the umask means setting it, twice.
mode_t CurrentUmask()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool HasData(const ZipEntryInfo& info)
{
    return !IsZipFolderEntry(info);
}

// Packed on Unix or macOS with the stored mode of a symbolic link: the data is the target.
bool IsLinkEntry(const ZipEntryInfo& info)
{
    return (info.host == kHostUnix || info.host == kHostMacOs) && ((info.externalAttributes >> 16) & S_IFMT) == S_IFLNK;
}

// A FILETIME as the file system takes it; none for 0, which no archive time gives.
std::optional<struct timespec> ModifiedTime(std::uint64_t fileTime)
{
    constexpr std::uint64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kUnixEpochSeconds = 11644473600;
    if (fileTime == 0)
        return std::nullopt;
    struct timespec t {};
    t.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kUnixEpochSeconds);
    t.tv_nsec = static_cast<long>(fileTime % kTicksPerSecond * 100);
    return t;
}

// The line for a result of the archive as a whole ends the run (a result
// without one ends it silently); short of memory, the archive is not to blame.
void FailZipRun(JobRun& run, std::uint32_t code)
{
    if (code != ZIPRESULT_NO_MEMORY)
        run.Context().SetArchiveUnreadable();
    if (const char* line = ZipUnpackLine(static_cast<ZipResult>(code)))
        run.Fail(line);
    else
        run.Stop();
}

// The usual names of the methods this reader does not decode.
std::string ZipMethodName(std::uint16_t method)
{
    switch (method) {
    case 1:
        return "Shrink";
    case 2:
    case 3:
    case 4:
    case 5:
        return "Reduce";
    case 6:
        return "Implode";
    case 10:
        return "DCL Implode";
    case 18:
        return "TERSE";
    case 19:
        return "LZ77";
    case 96:
        return "JPEG";
    case 97:
        return "WavPack";
    case 99:
        return "AES";
    default:
        return std::to_string(method);
    }
}

// Why an entry failed, from the reader's result or the system's error.
FailedEntry ZipEntryFailure(const ZipEntryInfo& info, ZipResult code, int error)
{
    FailedEntry failed{info.name, EntryProblem::DamagedData, {}};
    if (code == ZIPRESULT_WRITE_FAILED || code == ZIPRESULT_OPEN_FAILED)
        failed.problem = WriteProblem(error);
    else if (code == ZIPRESULT_BAD_PASSWORD)
        failed.problem = EntryProblem::WrongPassword;
    else if (!info.decodable && info.encrypted && info.method == 99)
        failed.problem = EntryProblem::UnsupportedEncryption;
    else if (!info.decodable) {
        failed.problem = EntryProblem::UnsupportedMethod;
        failed.method = ZipMethodName(info.method);
    }
    return failed;
}

// One run of the ZIP unpacking job, step by step.
class ZipUnpackRun {
public:
    // folderName: the new folder's name before any number, which a top folder may share.
    ZipUnpackRun(JobRun& run, ZipHandle* handle, std::string folderPath, std::string folderName)
        : m_run(run), m_handle(handle), m_folderPath(std::move(folderPath)), m_scratch(ZIP_CHUNK_SIZE),
          m_umask(CurrentUmask()), m_top(std::move(folderName))
    {
    }

    // The entry count and the sum of their sizes, which must fit on the disk,
    // and whether the entries all lie in one top folder named as the new one.
    // The central directory has them all; local headers wait for their entry.
    bool SizeUp()
    {
        ZipListing listing;
        const auto goOn = [this] { return !m_run.Stopping(); };
        switch (ListZipEntries(m_handle, listing, goOn, &m_top)) {
        case ZipListingEnd::Stopped:
            return false;
        case ZipListingEnd::Unreadable:
            FailWith(listing.failure);
            return false;
        case ZipListingEnd::Complete:
            break;
        }
        m_count = listing.count;
        m_dataEntries = listing.dataEntries;
        m_run.Context().AddTotalBytes(listing.totalBytes);
        // Checked before the first file, so a bomb cannot fill the disk either.
        std::string shortfall = FreeSpaceShortfallLine(listing.totalBytes, m_folderPath);
        if (!shortfall.empty()) {
            Fail(shortfall);
            return false;
        }
        return true;
    }

    // With many entries a second thread inflates the next ones while this one
    // creates and writes the files; it reads through a reader of its own, over the
    // file already open rather than its name, which may lead elsewhere by now.
    void StartReadAhead()
    {
        if (m_dataEntries < 2)
            return;
        ZipHandlePtr reader;
        ZipReader::OpenAgain(m_handle, &m_run.Password(), reader);
        if (reader)
            m_ahead = ZipReadAhead::Start(std::move(reader), m_count, &HasData);
    }

    void UnpackAll(UniqueFd folder)
    {
        m_output.Open(std::move(folder));
        for (std::int32_t i = 0; i < m_count && !m_run.Stopping(); ++i)
            UnpackEntry(i);
        // After a Cancel or a failure nothing more is inflated.
        m_ahead.reset();
        // Writing into a folder changes its time, so folders get theirs last.
        for (const auto& [name, time] : m_folderTimes)
            m_output.SetFolderTime(name, time);
        if (m_ownTime)
            m_output.SetOwnTime(*m_ownTime);
    }

private:
    void Fail(const std::string& line) { m_run.Fail(line); }

    // The archive's own structure failed, not one entry.
    void FailWith(std::uint32_t code) { FailZipRun(m_run, code); }

    // The entry failed: its line, and the entry with its cause for the details.
    void FailEntry(const ZipEntryInfo& info, std::uint32_t code, int error = 0)
    {
        if (const char* line = ZipUnpackLine(static_cast<ZipResult>(code)))
            m_run.FailEntry(line, ZipEntryFailure(info, static_cast<ZipResult>(code), error));
        else
            m_run.Stop();
    }

    // The password is missing or wrong: the run stops and the user is asked.
    void AskForPassword() { m_run.WantPassword(); }

    // The reader's calls, answered by the second thread when it runs.
    ZipResult Describe(std::int32_t index, ZipEntryInfo* info)
    {
        return m_ahead ? m_ahead->GetEntry(index, info) : ZipReader::GetEntry(m_handle, index, info);
    }

    ZipResult ExtractChunk(std::int32_t index, std::uint8_t* buffer)
    {
        return m_ahead ? m_ahead->Extract(index, buffer) : ZipReader::Extract(m_handle, index, buffer);
    }

    // A place for the entry: Ok, or the job's line already given.
    bool Placed(PlaceResult placed, const ZipEntryInfo& info, int error)
    {
        const std::string& name = info.name;
        if (placed == PlaceResult::Unsafe)
            m_run.FailEntry(ziptext::kUnsafePath + entrynames::ShownName(name), {name, EntryProblem::UnsafeName, {}});
        else if (placed == PlaceResult::TargetOutside)
            // A refused link costs only itself: the entries after it are still
            // unpacked, and the job ends failed with this line.
            m_run.RefuseEntry(ziptext::kUnsafePath + entrynames::ShownName(name),
                {name, EntryProblem::LinkRefused, {}});
        else if (placed == PlaceResult::Failed)
            FailEntry(info, ZIPRESULT_OPEN_FAILED, error);
        return placed == PlaceResult::Ok;
    }

    void UnpackEntry(std::int32_t index)
    {
        ZipEntryInfo info;
        ZipResult described = Describe(index, &info);
        if (described != ZIPRESULT_OK) {
            // An entry that cannot be described has nowhere to go; the reader's
            // own complaint about its data, if any, says more.
            ZipResult code = ExtractChunk(index, m_scratch.data());
            if (code == ZIPRESULT_BAD_PASSWORD) {
                AskForPassword();
                return;
            }
            const ZipResult failure = code != ZIPRESULT_OK && code != ZIPRESULT_MORE ? code : described;
            // Its directory record still names it, and says whether its method is one this reader knows.
            // The library is one thread's at a time: the read-ahead, which would stop now anyway, goes first.
            m_ahead.reset();
            ZipEntryInfo listed;
            if (ZipReader::GetDirectoryEntry(m_handle, index, &listed) == ZIPRESULT_OK)
                FailEntry(listed, failure);
            else
                FailWith(failure);
            return;
        }
        if (IsZipFolderEntry(info) && info.uncompressedSize != 0) {
            // Named as a folder, yet it holds data: damaged, and its data must not vanish.
            FailEntry(info, ZIPRESULT_CORRUPT);
            return;
        }
        const std::string place = PlaceOf(info);
        if (IsZipFolderEntry(info)) {
            if (m_top.Lifts() && place.empty()) {
                // The top folder's own entry: the new folder stands in for it.
                m_ownTime = ModifiedTime(info.writeTime);
                return;
            }
            // A file this job just wrote under that name cannot become a folder: a failure like any other.
            if (Placed(m_output.EnsureFolders(place + "/"), info, errno)) {
                if (const auto time = ModifiedTime(info.writeTime))
                    m_folderTimes.emplace_back(place + "/", *time);
            }
            return;
        }
        if (IsLinkEntry(info)) {
            UnpackLink(index, info, place);
            return;
        }
        UniqueFd fd;
        int error = 0;
        if (!Placed(m_output.CreateFile(place, fd, error), info, error))
            return;
        ApplyExecuteBits(fd.Get(), info);
        m_file.Attach(std::move(fd));
        WriteData(index, info);
        const auto time = ModifiedTime(info.writeTime);
        if (!m_run.Stopping() && !m_file.Close(time ? &*time : nullptr))
            FailEntry(info, ZIPRESULT_WRITE_FAILED, errno);
        if (m_run.Stopping()) {
            // Cancel, a failure or a password request: no partial file stays.
            m_file.Abandon();
            m_output.RemoveFile(place);
        }
    }

    void WriteData(std::int32_t index, const ZipEntryInfo& info)
    {
        std::uint64_t written = 0;
        ZipResult code = ZIPRESULT_MORE;
        while (code == ZIPRESULT_MORE && !m_run.Stopping()) {
            // The data is produced straight into the output file's buffer.
            std::uint8_t* slot = m_file.Reserve(ZIP_CHUNK_SIZE);
            if (!slot) {
                FailEntry(info, ZIPRESULT_WRITE_FAILED, errno);
                return;
            }
            const std::optional<std::size_t> chunk = NextChunk(index, info, written, slot, code);
            if (!chunk)
                return;
            m_file.Commit(*chunk);
            written += *chunk;
            m_run.Context().AddDoneBytes(static_cast<std::int64_t>(*chunk));
        }
    }

    // The entry's next chunk into buffer, and its length; none once the job's
    // line (or the password request) is given. code tells whether more follows.
    std::optional<std::size_t> NextChunk(std::int32_t index, const ZipEntryInfo& info, std::uint64_t done,
        std::uint8_t* buffer, ZipResult& code)
    {
        code = ExtractChunk(index, buffer);
        if (code == ZIPRESULT_OK)
            return info.uncompressedSize > done ? static_cast<std::size_t>(info.uncompressedSize - done) : 0;
        if (code == ZIPRESULT_MORE)
            return ZIP_CHUNK_SIZE;
        if (code == ZIPRESULT_BAD_PASSWORD)
            AskForPassword();
        else
            FailEntry(info, code);
        return std::nullopt;
    }

    // Where the entry goes below the new folder: its name, less the top folder
    // when that is lifted. Lines still name the entry as the archive does.
    std::string PlaceOf(const ZipEntryInfo& info) const
    {
        if (!m_top.Lifts())
            return info.name;
        return m_top.Below(info.name).value_or(info.name);
    }

    // The target stays as stored: one that a lifted top folder now lets out is refused like any other.
    void UnpackLink(std::int32_t index, const ZipEntryInfo& info, const std::string& place)
    {
        std::string target;
        if (!ReadLinkTarget(index, info, target))
            return;
        int error = 0;
        const auto time = ModifiedTime(info.writeTime);
        Placed(m_output.CreateLink(place, target, time ? &*time : nullptr, error), info, error);
    }

    // The whole target, read through the same calls as a file's data and checked
    // (CRC included) before anything is made; false once the job's line is given.
    bool ReadLinkTarget(std::int32_t index, const ZipEntryInfo& info, std::string& target)
    {
        // No link the system could have made holds more (the decoder checks the data against this size).
        if (info.uncompressedSize > kMaxLinkTarget) {
            FailEntry(info, ZIPRESULT_CORRUPT);
            return false;
        }
        ZipResult code = ZIPRESULT_MORE;
        while (code == ZIPRESULT_MORE && !m_run.Stopping()) {
            const std::optional<std::size_t> chunk = NextChunk(index, info, target.size(), m_scratch.data(), code);
            if (!chunk)
                return false;
            if (target.size() + *chunk > kMaxLinkTarget) {
                FailEntry(info, ZIPRESULT_CORRUPT);
                return false;
            }
            target.append(reinterpret_cast<const char*>(m_scratch.data()), *chunk);
            m_run.Context().AddDoneBytes(static_cast<std::int64_t>(*chunk));
        }
        if (m_run.Stopping())
            return false;
        // The system would end the target at a NUL, and link somewhere else.
        if (target.find('\0') != std::string::npos) {
            FailEntry(info, ZIPRESULT_CORRUPT);
            return false;
        }
        return true;
    }

    // Scripts and programs packed on Unix stay runnable; nothing else of the stored mode is applied.
    void ApplyExecuteBits(int fd, const ZipEntryInfo& info) const
    {
        if (info.host != kHostUnix)
            return;
        mode_t execute = static_cast<mode_t>((info.externalAttributes >> 16) & 0111);
        if (execute)
            ::fchmod(fd, (0666 | execute) & ~m_umask);
    }

    JobRun& m_run;
    ZipHandle* m_handle;
    std::string m_folderPath;
    DestinationFolder m_output;
    BufferedOutput m_file;
    std::vector<std::uint8_t> m_scratch;
    mode_t m_umask;
    std::int32_t m_count = 0;
    std::int32_t m_dataEntries = 0;
    std::unique_ptr<ZipReadAhead> m_ahead;
    std::vector<std::pair<std::string, struct timespec>> m_folderTimes;
    entrynames::TopFolder m_top;
    // The lifted top folder's time, which the new folder takes at the end.
    std::optional<struct timespec> m_ownTime;
};

// One run: the archive opened (a split set found from any of its parts), its
// folder made or reopened, its entries written.
void UnpackZipOnce(const std::string& archivePath, JobRun& run, JobFolder& folder, const JobSettings& settings)
{
    try {
        // Opened (not blocking, and only regular files) before the folder is
        // made, so an archive that is incomplete or cannot be read leaves none
        // behind. A whole archive opens as itself; only a part's name, or a
        // NAME.zip that does not open alone, is looked for as a split set.
        const std::string name = FileNamePart(archivePath);
        ZipHandlePtr handle;
        ZipResult opened = ZIPRESULT_OPEN_FAILED;
        if (!IsSpannedZipPartName(name) && !IsZipPieceName(name))
            opened = ZipReader::Open(archivePath, &run.Password(), handle);
        std::string missing;
        if (!handle) {
            const std::string archiveFolder = FolderPart(archivePath, true);
            const ZipSetParts set =
                FindZipSetParts(archivePath, platform::ListFolderNames(archiveFolder.empty() ? "." : archiveFolder));
            missing = set.missing;
            if (missing.empty() && set.isSet) {
                opened = ZipReader::OpenParts(set.parts, set.layout, &run.Password(), handle);
                // A set without its last numbered disk looks damaged; its end says which disk is gone.
                if (!handle && opened == ZIPRESULT_CORRUPT)
                    missing = MissingLastDisk(set);
            }
        }
        if (!missing.empty()) {
            run.FailArchive(jobtext::CouldNotFindLine(missing));
        } else if (!handle) {
            FailZipRun(run, opened);
        } else if (UniqueFd folderFd = folder.Open(run)) {
            ZipUnpackRun unpack(run, handle.get(), folder.Path(), folder.FirstName());
            if (unpack.SizeUp()) {
                if (settings.zipReadAhead)
                    unpack.StartReadAhead();
                unpack.UnpackAll(std::move(folderFd));
            }
        }
    } catch (const std::bad_alloc&) {
        FailZipRun(run, ZIPRESULT_NO_MEMORY);
    } catch (const std::length_error&) {
        FailZipRun(run, ZIPRESULT_NO_MEMORY);
    }
}
}  // namespace

JobOutcome UnpackZip(const std::string& archivePath, JobContext& context, const JobSettings& settings)
{
    JobFolder folder(archivePath);
    const JobOutcome outcome = RunAskingForPassword(context, [&](JobRun& run) {
        UnpackZipOnce(archivePath, run, folder, settings);
        return run.Outcome(folder.Path());
    });
    folder.End(outcome);
    return outcome;
}
