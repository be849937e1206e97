// SPDX-License-Identifier: GPL-3.0-or-later
#include "Jobs.h"

#include "EngineLibrary.h"
#include "JobTexts.h"

#include <thread>

// Collects what jobs need from the machine and hands each request to the job for its kind. RunJob
// runs on the caller's thread and returns that job's outcome unchanged; only the ZIP and RAR
// unpackers receive the settings.
JobSettings JobSettings::ForThisMachine()
{
    JobSettings settings;
    settings.engineLibrary = platform::LoadEngineLibrary();
    // hardware_concurrency may return 0 when the count is unknown, which leaves read-ahead off.
    settings.zipReadAhead = std::thread::hardware_concurrency() > 1;
    return settings;
}

JobOutcome RunJob(const JobRequest& request, JobContext& context, const JobSettings& settings)
{
    switch (request.kind) {
    case JobKind::UnpackZip:
        return UnpackZip(request.path, context, settings);
    case JobKind::UnpackRar:
        return UnpackRar(request.path, context, settings);
    case JobKind::Unpack7z:
        return UnpackArchive(request.path, ArchiveKind::SevenZip, context);
    case JobKind::UnpackTar:
        return UnpackArchive(request.path, ArchiveKind::Tar, context);
    case JobKind::Decompress:
        return DecompressFile(request.path, context);
    case JobKind::PackFile:
        return PackZip(request.path, PackSource::File, context);
    case JobKind::PackFolder:
        return PackZip(request.path, PackSource::Folder, context);
    case JobKind::Unrecognised:
        break;
    }
    // Reached only when no case returned, so the context is never touched.
    JobOutcome refused;
    refused.kind = JobOutcome::Kind::Failed;
    refused.lines.emplace_back(jobtext::kWrongType);
    return refused;
}
