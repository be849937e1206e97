// SPDX-License-Identifier: GPL-3.0-or-later
// What the binding needs of the job it runs for: the stop request and the
// password to read, and a place for its lines, the byte counts (which the job
// may refuse) and the name of the volume it reads. The RAR unpacking job
// implements it; the binding knows nothing else of the job.
#pragma once

#include "EntryProblems.h"

#include <cstdint>
#include <string>

class RarJobProgress {
public:
    // True once the user asked to stop; from then on no failure is told.
    virtual bool RarCancelRequested() const = 0;
    // The password to hand the engine ("" for none), and how often the user has been asked for one.
    virtual const std::string& RarPassword() const = 0;
    virtual int RarPasswordPrompts() const = 0;
    // One line of the job's error list.
    virtual void RarAddLine(const std::string& line) = 0;
    // The archive needs a password, or another one: the user is asked and the job runs again.
    virtual void RarNeedPassword() = 0;
    // Bytes the listing pass counted.
    virtual void RarBytesListed(std::int64_t bytes) = 0;
    // An entry the extraction reached, with the bytes the listing counted for it.
    virtual void RarEntryReached(const std::string& name, std::int64_t countedBytes) = 0;
    // An entry that was not extracted, and why; its line was given.
    virtual void RarEntryFailed(FailedEntry entry) = 0;
    // The archive itself, or a volume of it, could not be read; its line was given.
    virtual void RarArchiveUnreadable() = 0;
    // Bytes of the current entry about to be written (the engine tells each
    // block before writing it; this also shows progress). False stops the
    // extraction before they are written: the job has given its line, and the
    // binding adds none.
    virtual bool RarBytesWritten(std::int64_t bytes) = 0;
    // The volume the extraction reads now.
    virtual void RarVolumeReached(const std::string& path) = 0;

protected:
    ~RarJobProgress() = default;
};
