// SPDX-License-Identifier: GPL-3.0-or-later
// What a path asks for: the one place that turns a path into a job, for the
// command line, the main window's buttons, drops and the progress window alike.
#pragma once

#include <string>

enum class JobKind {
    UnpackZip,
    UnpackRar,
    Unpack7z,
    UnpackTar,  // a tar archive, plain or compressed
    Decompress,  // one compressed file into a new file beside it
    PackFile,  // one file into a new ZIP beside it
    PackFolder,  // a folder tree into a new ZIP beside it
    Unrecognised,  // asked to unpack what no job reads: "Wrong type of file"
};

struct JobRequest {
    JobKind kind = JobKind::Unrecognised;
    std::string path;
};

// The unpacking job for an archive, decided by its name (in any case):
// Unrecognised when no job reads that kind of file.
JobRequest UnpackRequestFor(const std::string& path);

// A folder (or a link to one) is packed as a tree, anything else as one file.
JobRequest PackRequestFor(const std::string& path);

// A path given without saying what to do with it (dropped on the main
// window): an archive file is unpacked, anything else packed.
JobRequest DroppedRequestFor(const std::string& path);

bool IsUnpackJob(JobKind kind);
// The job's result is a new folder (shown opened), not a new file (shown selected).
bool MakesFolder(JobKind kind);

// Every name pattern the unpacking jobs take ("*.zip;*.rar;..."), for a file picker.
std::string UnpackPatterns();
