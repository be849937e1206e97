// SPDX-License-Identifier: GPL-3.0-or-later
// Why one entry of an archive was not unpacked, as the ZIP job and the RAR
// binding tell it; the error box's details list these by name. Shared because
// the binding, which knows the RAR causes, is below the jobs.
#pragma once

#include <cerrno>
#include <string>

enum class EntryProblem {
    WrongPassword,
    DamagedData,
    UnsupportedMethod,
    UnsupportedEncryption,
    NoDiskSpace,
    NotWritten,
    UnsafeName,
    LinkRefused,
    MissingVolume,
};

struct FailedEntry {
    std::string name;  // as the archive names it
    EntryProblem problem = EntryProblem::DamagedData;
    std::string method;  // for UnsupportedMethod: the method's name

    bool operator==(const FailedEntry&) const = default;
};

// A write that failed for want of room, or for another reason.
inline EntryProblem WriteProblem(int error)
{
    return error == ENOSPC || error == EDQUOT ? EntryProblem::NoDiskSpace : EntryProblem::NotWritten;
}
