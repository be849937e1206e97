// SPDX-License-Identifier: GPL-3.0-or-later
#include "Jobs.h"

#include "ArchiveReader.h"
#include "ArchiveTexts.h"
#include "BufferedOutput.h"
#include "FileSystem.h"
#include "FreeSpaceCheck.h"
#include "JobRun.h"
#include "JobTexts.h"
#include "NewFile.h"
#include "PathHelpers.h"
#include "UnpackRuns.h"

#include <archive_entry.h>
#include <sys/stat.h>

#include <new>
#include <stdexcept>

namespace {
// The new file's path once it is in place; "" after the run's line.
std::string DecompressOnce(const std::string& path, JobRun& run)
{
    UniqueFd in;
    switch (OpenArchiveFile(path, in)) {
    case ArchiveFile::Missing:
        run.Fail(jobtext::CouldNotFindLine(path));
        return {};
    case ArchiveFile::Unusable:
        run.Fail(archivetext::kNotCompressed);
        return {};
    case ArchiveFile::Regular:
        break;
    }
    // Taken from the open descriptor, so size, mode and time belong to the file being read even if
    // the path is replaced meanwhile.
    struct stat source {};
    ::fstat(in.Get(), &source);
    JobContext& context = run.Context();
    context.SetItem(FileNamePart(path));
    // Progress is measured in compressed bytes, matching what the callback below takes from
    // BytesRead.
    context.AddTotalBytes(source.st_size);
    ArchiveReader reader(in.Get());
    struct archive_entry* entry = nullptr;
    // A header that only draws a warning is accepted; ARCHIVE_FAILED and ARCHIVE_FATAL lie below
    // ARCHIVE_WARN and end the job here.
    if (!reader.Open(ReaderFormat::Compressed) || archive_read_next_header(reader.Get(), &entry) < ARCHIVE_WARN) {
        run.Fail(archivetext::kNotCompressed);
        return {};
    }

    // Written under a hidden name beside it and put in place only when
    // complete, so neither a failure nor a Cancel can touch a file that was there.
    const NumberedPath target = DecompressedPath(path);
    // Declared before the descriptor and the BufferedOutput, so on an early return or exception
    // the file is closed before temp is destroyed.
    TemporaryFile temp;
    UniqueFd out = CreateTemporaryFile(FolderPart(target.stem, true), temp);
    if (!out) {
        run.Fail(archivetext::Line(archivetext::kCreateFailed, FileNamePart(target.stem) + target.extension));
        return {};
    }
    // Kept as the compressed file has them, as the compressors' own tools do.
    ::fchmod(out.Get(), source.st_mode & 0777);
    FreeSpaceBudget budget(platform::FreeSpace(out.Get()), 0);
    budget.StartEntry(-1);
    BufferedOutput file;
    file.Attach(std::move(out));
    std::int64_t reported = 0;
    const DataEnd end = WriteEntryData(
        reader, file, budget, -1, [&run] { return run.Stopping(); },
        [&](std::int64_t) {
            // The count passed in is ignored; the step is the growth of BytesRead. Readings of
            // 65536 and then 98304 add 65536 and then 32768.
            const std::int64_t read = reader.BytesRead();
            context.AddDoneBytes(read - reported);
            reported = read;
        });
    // Closing comes before the move, so a failure in the last flush or in the close keeps the file
    // from getting its final name.
    if (end == DataEnd::Complete && file.Close(&source.st_mtim)) {
        const std::string placed = MoveToFreeName(temp, target.stem, target.extension);
        if (placed.empty())
            run.Fail(archivetext::Line(archivetext::kCreateFailed, FileNamePart(target.stem) + target.extension));
        return placed;
    }
    file.Abandon();
    // A stopped run gets no failure line from here.
    if (run.Stopping())
        return {};
    switch (end) {
    case DataEnd::Damaged:
        run.Fail(archivetext::kDamagedFile);
        break;
    case DataEnd::NoSpace:
        run.Fail(FreeSpaceBudget::kLine);
        break;
    // Also reached with DataEnd::Complete, when the data ended well but Close returned false.
    default:
        run.Fail(archivetext::Line(archivetext::kWriteFailed, FileNamePart(target.stem) + target.extension));
    }
    return {};
}
}  // namespace

JobOutcome DecompressFile(const std::string& path, JobContext& context)
{
    JobRun run(context);
    std::string made;
    // Running out of memory can surface as either exception; made then stays empty, and the locals
    // of DecompressOnce are already released when the line is given.
    try {
        made = DecompressOnce(path, run);
    } catch (const std::bad_alloc&) {
        run.Fail(archivetext::kNoMemory);
    } catch (const std::length_error&) {
        run.Fail(archivetext::kNoMemory);
    }
    return run.Outcome(made);
}
