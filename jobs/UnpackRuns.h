// SPDX-License-Identifier: GPL-3.0-or-later
// What the unpacking jobs share across the runs a password prompt causes: the
// new folder, made once, and the one loop that asks for the password.
#pragma once

#include "Handles.h"
#include "JobRun.h"
#include "UnpackFolder.h"

#include <functional>
#include <string>

enum class ArchiveFile { Regular, Missing, Unusable };

// Opens the archive without blocking and checks it is a regular file, before
// anything else, so a FIFO or a device named like an archive can neither hang
// the job nor be read. fd holds it when it is Regular.
ArchiveFile OpenArchiveFile(const std::string& path, UniqueFd& fd);

// The new folder of one unpacking job. The run after a password prompt writes
// into the folder the first run made.
class JobFolder {
public:
    explicit JobFolder(std::string archivePath) : m_archivePath(std::move(archivePath)) {}

    // Makes the folder, or reopens the one made by an earlier run. When none
    // can be made, gives the run's line and returns no descriptor.
    UniqueFd Open(JobRun& run);
    // The folder with a trailing "/"; empty before it is made.
    std::string Path() const { return m_made.IsSet() ? m_made.path + "/" : std::string(); }
    // Its name before any number ("photos" for "photos (2)"): the name a
    // top folder in the archive must have for its contents to come straight in.
    std::string FirstName() const;
    // A job that failed or was cancelled leaves no empty folder behind; an
    // empty archive's successful job still opens its empty folder.
    void End(const JobOutcome& outcome);

private:
    std::string m_archivePath;
    MadeFolder m_made;
};

// Runs the job once without a password, and again with each answer for as
// long as a run ends wanting one. A declined prompt, or a Cancel before it,
// ends the job as cancelled; an OK with nothing typed keeps the password
// given before. The typed password is wiped at the end.
JobOutcome RunAskingForPassword(JobContext& context, const std::function<JobOutcome(JobRun& run)>& runOnce);
