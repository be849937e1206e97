// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnpackRuns.h"

#include "PathHelpers.h"
#include "ShownNames.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

ArchiveFile OpenArchiveFile(const std::string& path, UniqueFd& fd)
{
    fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return errno == ENOENT ? ArchiveFile::Missing : ArchiveFile::Unusable;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        fd.Reset();
        return ArchiveFile::Unusable;
    }
    return ArchiveFile::Regular;
}

UniqueFd JobFolder::Open(JobRun& run)
{
    UniqueFd fd = ReopenMadeFolder(m_made);
    if (fd)
        return fd;
    const std::string firstName = DestinationFolderName(m_archivePath);
    MadeFolder made;
    int error = 0;
    if (!MakeNewFolder(firstName, made, fd, error)) {
        run.Fail("Unable to create the folder \"" + entrynames::ShownName(firstName) + "\"");
        return UniqueFd();
    }
    m_made = made;
    return fd;
}

std::string JobFolder::FirstName() const
{
    return FileNamePart(DestinationFolderName(m_archivePath));
}

void JobFolder::End(const JobOutcome& outcome)
{
    if (outcome.kind != JobOutcome::Kind::Succeeded)
        RemoveMadeFolderIfEmpty(m_made);
}

JobOutcome RunAskingForPassword(JobContext& context, const std::function<JobOutcome(JobRun& run)>& runOnce)
{
    std::string password;
    JobOutcome outcome;
    for (;;) {
        context.StartRun();
        JobRun run(context, password);
        outcome = runOnce(run);
        if (outcome.kind != JobOutcome::Kind::NeedsPassword)
            break;
        std::optional<std::string> answer = context.AskForPassword();
        if (!answer) {
            outcome = JobOutcome{};
            outcome.kind = JobOutcome::Kind::Cancelled;
            break;
        }
        // An OK with nothing typed keeps the password given before. Copied,
        // not moved: a short answer moved out would leave its bytes behind.
        if (!answer->empty()) {
            std::fill(password.begin(), password.end(), '\0');
            password.assign(*answer);
        }
        std::fill(answer->begin(), answer->end(), '\0');
    }
    std::fill(password.begin(), password.end(), '\0');
    return outcome;
}
