// SPDX-License-Identifier: GPL-3.0-or-later
// The jobs. Each has one entry point that runs it to its end on the
// calling thread, telling its context what it does, and returns how it ended.
// An unpacking job asks its context for a password when the archive needs one
// and runs again with the answer, in one loop; a declined prompt ends it as
// cancelled.
#pragma once

#include "JobContext.h"
#include "JobRequest.h"

#include <string>

// What jobs take from the machine they run on.
struct JobSettings {
    // The loaded RAR engine library (null: none, and RAR archives fail with the engine's line).
    void* engineLibrary = nullptr;
    // A ZIP with many entries is inflated on a second thread ahead of the writes.
    bool zipReadAhead = false;

    // The program's own engine library, and read-ahead where there is a second core.
    static JobSettings ForThisMachine();
};

// Unpacks the archive into a new folder beside it; result: that folder, with a trailing "/".
JobOutcome UnpackZip(const std::string& archivePath, JobContext& context, const JobSettings& settings);
JobOutcome UnpackRar(const std::string& archivePath, JobContext& context, const JobSettings& settings);

enum class ArchiveKind { SevenZip, Tar };
// Unpacks a 7z or tar archive (plain or compressed) into a new folder beside
// it; result: that folder, with a trailing "/". Encrypted 7z archives are refused.
JobOutcome UnpackArchive(const std::string& archivePath, ArchiveKind kind, JobContext& context);
// Unpacks one gzip, bzip2, xz or zstd file into a new file beside it; result: that file.
JobOutcome DecompressFile(const std::string& path, JobContext& context);

enum class PackSource { File, Folder };
// Packs the file or the folder tree into a new ZIP beside it; result: the new archive.
JobOutcome PackZip(const std::string& sourcePath, PackSource source, JobContext& context);

// The job a request names; an unrecognised one fails with "Wrong type of file".
JobOutcome RunJob(const JobRequest& request, JobContext& context, const JobSettings& settings);
