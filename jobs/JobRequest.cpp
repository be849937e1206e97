// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobRequest.h"

#include "PathHelpers.h"

#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>

namespace {
// Turns a path into the job to run on it, judging archives by file name alone and asking the file
// system only whether the path is a folder. One ordered table drives both the recognition and the
// file picker's patterns, so a new row reaches both. A dropped path is tried as a folder first,
// then as an archive, and is otherwise packed as a file.
bool EndsWithLower(const std::string& fileName, std::string_view suffix)
{
    return fileName.size() >= suffix.size() && AsciiLower(fileName.substr(fileName.size() - suffix.size())) == suffix;
}

// Every kind of archive the program unpacks, by its file name in any case;
// the first row that matches decides, so ".tar.gz" comes before ".gz".
struct ArchiveName {
    const char* suffix;  // the name's end, lower case; null: `matches` decides
    bool (*matches)(const std::string& fileName);
    JobKind job;
    const char* patterns;  // a file picker's patterns for a matcher's names
};
// A row needs either a suffix or both a matcher and patterns, since the code uses those two
// unchecked when the suffix is null.
constexpr ArchiveName kArchiveNames[] = {
    {".zip", nullptr, JobKind::UnpackZip, nullptr},
    {nullptr, IsSpannedZipPartName, JobKind::UnpackZip,
        "*.z[0-9][0-9];*.z[0-9][0-9][0-9]"},  // NAME.z01 ... of a spanned set
    {nullptr, IsZipPieceName, JobKind::UnpackZip,
        "*.zip.[0-9][0-9][0-9]"},  // NAME.zip.001 ... of one archive cut apart
    {".rar", nullptr, JobKind::UnpackRar, nullptr},
    {nullptr, IsOldRarVolumeName, JobKind::UnpackRar, "*.r[0-9][0-9]"},  // NAME.r00 ... of an old-style set
    {".7z", nullptr, JobKind::Unpack7z, nullptr},
    {".tar", nullptr, JobKind::UnpackTar, nullptr},
    {".tar.gz", nullptr, JobKind::UnpackTar, nullptr},
    {".tgz", nullptr, JobKind::UnpackTar, nullptr},
    {".tar.bz2", nullptr, JobKind::UnpackTar, nullptr},
    {".tbz2", nullptr, JobKind::UnpackTar, nullptr},
    {".tbz", nullptr, JobKind::UnpackTar, nullptr},
    {".tar.xz", nullptr, JobKind::UnpackTar, nullptr},
    {".txz", nullptr, JobKind::UnpackTar, nullptr},
    {".tar.zst", nullptr, JobKind::UnpackTar, nullptr},
    {".tzst", nullptr, JobKind::UnpackTar, nullptr},
    {".tar.lz", nullptr, JobKind::UnpackTar, nullptr},
    {".gz", nullptr, JobKind::Decompress, nullptr},
    {".bz2", nullptr, JobKind::Decompress, nullptr},
    {".xz", nullptr, JobKind::Decompress, nullptr},
    {".zst", nullptr, JobKind::Decompress, nullptr},
};

bool Matches(const ArchiveName& row, const std::string& fileName)
{
    return row.suffix ? EndsWithLower(fileName, row.suffix) : row.matches(fileName);
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    // With an error code passed in, a path that is missing or cannot be examined gives false
    // instead of throwing, and so counts as a file to pack.
    return std::filesystem::is_directory(path, ec);
}
}  // namespace

JobRequest UnpackRequestFor(const std::string& path)
{
    const std::string fileName = FileNamePart(path);
    for (const ArchiveName& name : kArchiveNames) {
        // For "backup.TAR.GZ" the ".tar" row fails, as the name does not end so, and ".tar.gz"
        // matches before ".gz" is reached.
        if (Matches(name, fileName))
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
    // A folder named "photos.zip" is packed, because its name is not looked at.
    if (pack.kind == JobKind::PackFolder)
        return pack;
    JobRequest unpack = UnpackRequestFor(path);
    return unpack.kind == JobKind::Unrecognised ? pack : unpack;
}

bool IsUnpackJob(JobKind kind)
{
    return MakesFolder(kind) || kind == JobKind::Decompress;
}

// Decompress is left out here and added by IsUnpackJob, so a new kind that unpacks into a folder
// belongs in this list to count as both.
bool MakesFolder(JobKind kind)
{
    return kind == JobKind::UnpackZip || kind == JobKind::UnpackRar || kind == JobKind::Unpack7z ||
        kind == JobKind::UnpackTar;
}

std::string UnpackPatterns()
{
    std::string patterns;
    // Each row ends in a semicolon, the last included, so the text starts "*.zip;" and closes with
    // one.
    for (const ArchiveName& name : kArchiveNames)
        patterns += (name.suffix ? "*" + std::string(name.suffix) : std::string(name.patterns)) + ";";
    return patterns;
}
