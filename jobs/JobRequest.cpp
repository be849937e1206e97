// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobRequest.h"

#include "PathHelpers.h"

#include <filesystem>
#include <iterator>
#include <system_error>

namespace {
bool HasExtension(const std::string& fileName, const char* extension)
{
    return GetExtensionLower(fileName) == extension;
}

// Every kind of archive the program unpacks, by its file name in any case.
struct ArchiveName {
    bool (*matches)(const std::string& fileName);
    JobKind job;
};
constexpr ArchiveName kArchiveNames[] = {
    {[](const std::string& name) { return HasExtension(name, "zip"); }, JobKind::UnpackZip},
    {IsSpannedZipPartName, JobKind::UnpackZip},  // NAME.z01 ... of a spanned set
    {IsZipPieceName, JobKind::UnpackZip},        // NAME.zip.001 ... of one archive cut apart
    {[](const std::string& name) { return HasExtension(name, "rar"); }, JobKind::UnpackRar},
};

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}
}  // namespace

JobRequest UnpackRequestFor(const std::string& path)
{
    const std::string fileName = FileNamePart(path);
    for (const ArchiveName& name : kArchiveNames) {
        if (name.matches(fileName))
            return {name.job, path};
    }
    return {JobKind::Unrecognised, path};
}

JobRequest PackRequestFor(const std::string& path)
{
    return {IsFolder(path) ? JobKind::PackFolder : JobKind::PackFile, path};
}

JobRequest DroppedRequestFor(const std::string& path)
{
    JobRequest pack = PackRequestFor(path);
    if (pack.kind == JobKind::PackFolder)
        return pack;
    JobRequest unpack = UnpackRequestFor(path);
    return unpack.kind == JobKind::Unrecognised ? pack : unpack;
}

bool IsUnpackJob(JobKind kind)
{
    return kind == JobKind::UnpackZip || kind == JobKind::UnpackRar;
}
