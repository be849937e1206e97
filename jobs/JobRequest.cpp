// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobRequest.h"

#include "PathHelpers.h"

#include <filesystem>
#include <iterator>
#include <system_error>

namespace {
// Every kind of archive the program unpacks, by the extension of its name.
struct ArchiveName {
    const char* extension;  // lower case, without the dot
    JobKind job;
};
constexpr ArchiveName kArchiveNames[] = {
    {"zip", JobKind::UnpackZip},
    {"rar", JobKind::UnpackRar},
};

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}
}  // namespace

JobRequest UnpackRequestFor(const std::string& path)
{
    const std::string extension = GetExtensionLower(path);
    for (const ArchiveName& name : kArchiveNames) {
        if (extension == name.extension)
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
