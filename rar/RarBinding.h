// SPDX-License-Identifier: GPL-3.0-or-later
// The binding to the RAR engine library: two passes over an archive set, the
// engine's callbacks, and its codes turned into the lines the user sees
// (RarMessages.h). It reports to the job through RarJobProgress only.
#pragma once

#include "RarJobProgress.h"
#include "RarMessages.h"
#include "TopFolder.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The engine's C interface stays behind the binding: its header is included
// by the binding's source only.
struct RarOpenRequest;
struct RarEntryHeader;

class RarBinding {
public:
    // engineLibrary: the loaded engine (null: none); job: where lines, bytes and volumes go.
    RarBinding(void* engineLibrary, RarJobProgress& job);
    virtual ~RarBinding();
    RarBinding(const RarBinding&) = delete;
    RarBinding& operator=(const RarBinding&) = delete;

    // The folder the extraction writes into, as a descriptor the job holds open
    // through both passes; the engine is never given its path.
    void SetDestinationFolder(int folderFd);
    // The new folder's name before any number. The listing then finds out
    // whether the archive's entries all lie in one top folder of that name,
    // and the extraction puts that folder's contents straight into the
    // destination; without a name, or with an engine that cannot, it never does.
    void LiftTopFolderNamed(const std::string& folderName);
    // After the listing: whether the extraction lifts the top folder.
    bool LiftsTopFolder() const;
    // True when the six entry points the passes call were all found: an engine
    // that cannot take its folder by descriptor counts as none.
    bool HasEngine() const;
    // True when a plain open says the file is a volume of a set, but not its first.
    bool IsLaterVolume(const std::string& path);
    void ListArchive(const std::string& path);
    void ExtractArchive(const std::string& path);
    // The open line for a file that is missing its read permission or is no regular file.
    void ReportUnopenable(const std::string& path);

private:
    enum class Pass { List, Extract };
    void ReportOpenError(unsigned int code, const std::string& path);
    void ReportProcessError(int code, Pass pass);
    void RunPass(const std::string& path, Pass pass);
    void ReadEntryHeader(const RarEntryHeader& header, Pass pass);
    // What an entry counts for the free space: its size, or a copy's the size of what it copies.
    std::int64_t CountedSize(const RarEntryHeader& header) const;
    void ReportEndOfWalk(int code, Pass pass);
    // The line for a code met at a place, or the password request it stands for.
    void ReportCode(int code, RarCodeAt at);
    // Why the current entry failed with this code of the extraction.
    FailedEntry EntryFailure(int code) const;
    static int ListCallback(unsigned int msg, ptrdiff_t user, ptrdiff_t p1, ptrdiff_t p2);
    static int ExtractCallback(unsigned int msg, ptrdiff_t user, ptrdiff_t p1, ptrdiff_t p2);
    int OnCallback(unsigned int msg, ptrdiff_t p1, ptrdiff_t p2, Pass pass);
    void AddLine(const std::string& line);
    void AskForPassword();

    RarJobProgress& m_job;

    // The six entry points the passes call.
    void* (*m_openArchiveEx)(RarOpenRequest* request) = nullptr;
    int (*m_closeArchive)(void* archive) = nullptr;
    int (*m_readHeaderEx)(void* archive, RarEntryHeader* header) = nullptr;
    int (*m_processFile)(void* archive, int operation, char* destPath, char* destName) = nullptr;
    void (*m_setPassword)(void* archive, char* password) = nullptr;
    int (*m_setDestinationFolder)(void* archive, int folderFd) = nullptr;
    // Optional: an engine without it unpacks every archive with its own top folder.
    int (*m_setLiftedFolder)(void* archive, const char* folder) = nullptr;

    int m_destFolderFd = -1;  // borrowed from the job
    std::string m_folderName;  // the new folder's name, which a top folder may share
    entrynames::TopFolder m_topFolder{""};  // what the last listing found
    // The job refused bytes of this pass and gave its own line.
    bool m_stoppedByJob = false;
    std::string m_volumeName;
    std::string m_entryName;
    // What the current entry's failure is told with: encrypted, a link or
    // copy, the engine version that packed it.
    bool m_entryEncrypted = false;
    bool m_entryRedirected = false;
    unsigned int m_entryVersion = 0;
    // The password was given to the engine in this pass (set after the open, or
    // answered to a request); a further request means the engine found it wrong.
    bool m_passwordHandedOver = false;
    // Bytes of memory the current entry's window takes: its declared dictionary,
    // capped by its size unless it continues a solid stream.
    std::uint64_t m_entryWindow = 0;

    // What the listing pass counted of each entry by name, so that a file copy
    // counts at the size of what it copies.
    std::map<std::string, std::int64_t> m_listedSizes;
    // Entries the listing pass found (each once, however many volumes it spans),
    // and headers the extraction pass reached.
    std::int64_t m_listedEntries = 0;
    std::int64_t m_extractedEntries = 0;
    // What this run has told the job: its lines and the last of them.
    std::size_t m_linesAdded = 0;
    std::string m_lastLine;
    // The one notion of "the engine wants a password": set when the engine
    // asks for one (or another one), or a code says it needs one. The job is
    // told at once and stops; the extraction walk ends there.
    bool m_passwordWanted = false;
};
