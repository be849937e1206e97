// SPDX-License-Identifier: GPL-3.0-or-later
#include "RarBinding.h"

#include "EntryNames.h"
#include "Handles.h"
#include "ShownNames.h"
#include "Utf8.h"
#include "rar_engine_api.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

// The header's function types, spelled out where the binding is declared.
static_assert(std::is_same_v<decltype(&RAROpenArchiveEx), void* (*)(RarOpenRequest*)>);
static_assert(std::is_same_v<decltype(&RARReadHeaderEx), int (*)(void*, RarEntryHeader*)>);
static_assert(std::is_same_v<decltype(&RARProcessFile), int (*)(void*, int, char*, char*)>);
static_assert(std::is_same_v<decltype(&RARSetPassword), void (*)(void*, char*)>);
static_assert(std::is_same_v<decltype(&RARSetDestinationFolder), int (*)(void*, int)>);
static_assert(std::is_same_v<decltype(&RARSetLiftedFolder), int (*)(void*, const char*)>);

namespace {
template <typename Fn>
void LookUp(void* module, const char* name, Fn& slot)
{
    slot = module ? reinterpret_cast<Fn>(dlsym(module, name)) : nullptr;
}

constexpr std::size_t kCommentBufferSize = 16384;

// Text after the last "/"; the whole text when there is none.
std::string FileNamePart(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}
}  // namespace

RarBinding::RarBinding(void* engineLibrary, RarJobProgress& job) : m_job(job)
{
    LookUp(engineLibrary, "RAROpenArchiveEx", m_openArchiveEx);
    LookUp(engineLibrary, "RARCloseArchive", m_closeArchive);
    LookUp(engineLibrary, "RARReadHeaderEx", m_readHeaderEx);
    LookUp(engineLibrary, "RARProcessFile", m_processFile);
    LookUp(engineLibrary, "RARSetPassword", m_setPassword);
    LookUp(engineLibrary, "RARSetDestinationFolder", m_setDestinationFolder);
    LookUp(engineLibrary, "RARSetLiftedFolder", m_setLiftedFolder);
}

RarBinding::~RarBinding() = default;

void RarBinding::SetDestinationFolder(int folderFd)
{
    m_destFolderFd = folderFd;
}

void RarBinding::LiftTopFolderNamed(const std::string& folderName)
{
    m_folderName = folderName;
}

bool RarBinding::LiftsTopFolder() const
{
    return m_setLiftedFolder && m_topFolder.Lifts();
}

bool RarBinding::HasEngine() const
{
    return m_openArchiveEx && m_readHeaderEx && m_processFile && m_setPassword && m_closeArchive &&
        m_setDestinationFolder;
}

void RarBinding::AddLine(const std::string& line)
{
    m_job.RarAddLine(line);
    m_lastLine = line;
    ++m_linesAdded;
}

void RarBinding::AskForPassword()
{
    m_job.RarNeedPassword();
    m_passwordWanted = true;
}

bool RarBinding::IsLaterVolume(const std::string& path)
{
    if (!HasEngine())
        return false;
    RarOpenRequest request{};
    std::vector<char> archiveName(path.begin(), path.end());
    archiveName.push_back('\0');
    request.ArcName = archiveName.data();
    request.OpenMode = RAR_OM_LIST;
    const EngineArchivePtr archive(m_openArchiveEx(&request), {m_closeArchive});
    const unsigned flags = archive && request.OpenResult == 0 ? request.Flags : 0;
    return (flags & (ROADF_VOLUME | ROADF_FIRSTVOLUME)) == ROADF_VOLUME;
}

void RarBinding::ListArchive(const std::string& path)
{
    RunPass(path, Pass::List);
}

void RarBinding::ExtractArchive(const std::string& path)
{
    RunPass(path, Pass::Extract);
}

namespace {
std::string Utf8Of(const wchar_t* text, std::size_t limit)
{
    std::string out;
    for (std::size_t i = 0; i < limit && text[i] != 0; ++i)
        textcodes::AppendUtf8(out, static_cast<char32_t>(text[i]));
    return out;
}

// Entry names and copy targets compared the same way whatever separator they use.
std::string NameKey(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

constexpr std::size_t kRedirNameChars = 2048;
}  // namespace

void RarBinding::RunPass(const std::string& path, Pass pass)
{
    if (!HasEngine())
        return;
    try {
        m_volumeName = path;
        m_entryName.clear();
        auto request = std::make_unique<RarOpenRequest>();
        std::memset(request.get(), 0, sizeof(RarOpenRequest));
        m_stoppedByJob = false;
        m_passwordHandedOver = false;
        if (pass == Pass::List) {
            m_listedSizes.clear();
            m_listedEntries = 0;
            m_topFolder = entrynames::TopFolder(m_folderName);
        }
        m_extractedEntries = 0;
        const std::size_t linesBefore = m_linesAdded;
        std::vector<char> archiveName(path.begin(), path.end());
        archiveName.push_back('\0');
        std::vector<char> comment(kCommentBufferSize);
        request->ArcName = archiveName.data();
        request->OpenMode = pass == Pass::List ? RAR_OM_LIST_INCSPLIT : RAR_OM_EXTRACT;
        request->CmtBuf = comment.data();
        request->CmtBufSize = kCommentBufferSize;
        request->Callback = pass == Pass::List ? &RarBinding::ListCallback : &RarBinding::ExtractCallback;
        request->UserData = reinterpret_cast<ptrdiff_t>(this);

        // Closed however the pass ends, a failed open's handle included.
        const EngineArchivePtr owned(m_openArchiveEx(request.get()), {m_closeArchive});
        void* archive = owned.get();
        if (request->OpenResult != 0) {
            ReportOpenError(request->OpenResult, path);
            return;
        }
        if (pass == Pass::Extract) {
            m_volumeName = path;
            // Through the job's own descriptor: what the folder's path names
            // by now is never written into. Without it nothing is extracted.
            if (const int code = m_setDestinationFolder(archive, m_destFolderFd); code != 0) {
                ReportOpenError(static_cast<unsigned>(code), path);
                return;
            }
            if (LiftsTopFolder()) {
                if (const int code = m_setLiftedFolder(archive, m_topFolder.Name().c_str()); code != 0) {
                    ReportOpenError(static_cast<unsigned>(code), path);
                    return;
                }
            }
        }
        const std::string& typed = m_job.RarPassword();
        std::vector<char> password(typed.begin(), typed.end());
        password.push_back('\0');
        if (!typed.empty()) {
            m_setPassword(archive, password.data());
            m_passwordHandedOver = true;
        }
        std::fill(password.begin(), password.end(), '\0');

        auto header = std::make_unique<RarEntryHeader>();
        std::memset(header.get(), 0, sizeof(RarEntryHeader));
        header->CmtBuf = nullptr;
        std::vector<wchar_t> redirName(kRedirNameChars);
        header->RedirName = redirName.data();
        header->RedirNameSize = static_cast<unsigned>(redirName.size());

        int code = 0;
        // A Cancel ends the walk: entries without data (folders, links, empty
        // files) would otherwise still be made after it.
        while (!m_job.RarCancelRequested() && (code = m_readHeaderEx(archive, header.get())) == 0) {
            ReadEntryHeader(*header, pass);
            int result = m_processFile(archive, pass == Pass::List ? RAR_SKIP : RAR_EXTRACT, nullptr, nullptr);
            if (result != 0) {
                if (m_stoppedByJob)
                    break;
                if (!m_job.RarCancelRequested())
                    ReportProcessError(result, pass);
                if (pass == Pass::Extract && m_passwordWanted)
                    break;
                // A full or failing disk fails every later entry the same way: one line says it.
                if (pass == Pass::Extract && result == RAR_EWRITE && !m_job.RarCancelRequested())
                    break;
            }
        }
        ReportEndOfWalk(code, pass);
        // An extraction that ended before the entries the listing found, without
        // a word about why, must not pass for success.
        if (pass == Pass::Extract && !m_job.RarCancelRequested() && !m_stoppedByJob && !m_passwordWanted &&
            m_linesAdded == linesBefore && m_extractedEntries < m_listedEntries) {
            m_job.RarArchiveUnreadable();
            AddLine(RarLine(rartext::kEndedEarly, FileNamePart(m_volumeName)));
        }
    } catch (const std::bad_alloc&) {
        AddLine(rartext::kNoMemory);
    } catch (const std::length_error&) {
        AddLine(rartext::kNoMemory);
    }
}

void RarBinding::ReadEntryHeader(const RarEntryHeader& header, Pass pass)
{
    std::string volume(header.ArcName, strnlen(header.ArcName, sizeof(header.ArcName)));
    m_entryName.assign(header.FileName, strnlen(header.FileName, sizeof(header.FileName)));
    m_entryEncrypted = (header.Flags & RHDF_ENCRYPTED) != 0;
    m_entryRedirected = header.RedirType != RAR_REDIR_NONE;
    m_entryVersion = header.UnpVer;
    const std::uint64_t size = (static_cast<std::uint64_t>(header.UnpSizeHigh) << 32) | header.UnpSize;
    m_entryWindow = static_cast<std::uint64_t>(header.DictSize) * 1024;
    if ((header.Flags & RHDF_SOLID) == 0 && size > 0)
        m_entryWindow = std::min(m_entryWindow, size);
    if (pass == Pass::List) {
        // An entry that spans volumes is counted once, by its last part.
        if ((header.Flags & RHDF_SPLITAFTER) == 0) {
            const std::int64_t counted = CountedSize(header);
            m_job.RarBytesListed(counted);
            m_listedSizes[NameKey(m_entryName)] = counted;
        }
        if ((header.Flags & RHDF_SPLITBEFORE) == 0)
            ++m_listedEntries;
        // Read as the engine places it: its name rules first, the name ending at a NUL.
        m_topFolder.Add(entrynames::Sanitise(m_entryName), (header.Flags & RHDF_DIRECTORY) != 0);
    } else {
        ++m_extractedEntries;
        m_job.RarEntryReached(m_entryName, CountedSize(header));
    }
    m_volumeName = volume;
}

std::int64_t RarBinding::CountedSize(const RarEntryHeader& header) const
{
    const std::uint64_t size = (static_cast<std::uint64_t>(header.UnpSizeHigh) << 32) | header.UnpSize;
    if (header.RedirType == RAR_REDIR_FILECOPY && header.RedirName) {
        auto target = m_listedSizes.find(NameKey(Utf8Of(header.RedirName, header.RedirNameSize)));
        if (target != m_listedSizes.end())
            return target->second;
    }
    // A declared size past the signed range would count as negative.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX));
}

void RarBinding::ReportEndOfWalk(int code, Pass pass)
{
    // 0: the pass itself left the walk, having said why.
    if (code == RAR_SUCCESS || code == RAR_END_ARCHIVE || m_job.RarCancelRequested())
        return;
    const std::size_t linesBefore = m_linesAdded;
    ReportCode(code, pass == Pass::List ? RarCodeAt::ListWalk : RarCodeAt::ExtractWalk);
    if (m_linesAdded != linesBefore)
        m_job.RarArchiveUnreadable();
}

void RarBinding::ReportUnopenable(const std::string& path)
{
    ReportOpenError(RAR_EOPEN, path);
}

void RarBinding::ReportOpenError(unsigned int code, const std::string& path)
{
    m_job.RarArchiveUnreadable();
    AddLine(RarLine(RarLineTemplate(static_cast<int>(code), RarCodeAt::Open), FileNamePart(path)));
}

void RarBinding::ReportProcessError(int code, Pass pass)
{
    const std::size_t linesBefore = m_linesAdded;
    ReportCode(code, RarCodeAt::Entry);
    if (m_linesAdded == linesBefore)
        return;
    // The listing reads headers only: what fails there is the archive's.
    if (pass == Pass::Extract)
        m_job.RarEntryFailed(EntryFailure(code));
    else
        m_job.RarArchiveUnreadable();
}

FailedEntry RarBinding::EntryFailure(int code) const
{
    const int error = errno;
    FailedEntry failed{m_entryName, EntryProblem::DamagedData, {}};
    // The engine gives 29 for 2.9 and 50 for 5.0; a RAR 5 entry of a later,
    // unknown version keeps its own small number.
    const std::string version = m_entryVersion >= 10
        ? "RAR " + std::to_string(m_entryVersion / 10) + "." + std::to_string(m_entryVersion % 10)
        : "RAR v" + std::to_string(m_entryVersion);
    switch (code) {
    case RAR_BAD_DATA:
        // Data that fails its checks after the user typed a password is most likely that password's fault.
        if (m_entryEncrypted && m_job.RarPasswordPrompts() > 0)
            failed.problem = EntryProblem::WrongPassword;
        break;
    case RAR_UNKNOWN_FORMAT:
    case RAR_BAD_ARCHIVE:
        if (m_entryEncrypted) {
            failed.problem = EntryProblem::UnsupportedEncryption;
        } else {
            failed.problem = EntryProblem::UnsupportedMethod;
            failed.method = version;
        }
        break;
    case RAR_LARGE_DICT:
        failed.problem = EntryProblem::UnsupportedMethod;
        failed.method = version + " (" + MemoryFigure(m_entryWindow) + ")";
        break;
    case RAR_ECREATE: {
        // The engine refuses unsafe names and links that leave the folder with this code too.
        std::string name = m_entryName;
        std::replace(name.begin(), name.end(), '\\', '/');
        if (m_entryRedirected)
            failed.problem = EntryProblem::LinkRefused;
        else if (entrynames::ClimbsOut(entrynames::Sanitise(name)))
            failed.problem = EntryProblem::UnsafeName;
        else
            failed.problem = WriteProblem(error);
        break;
    }
    case RAR_EWRITE:
        failed.problem = WriteProblem(error);
        break;
    case RAR_ECLOSE:
    case RAR_EREFERENCE:
        failed.problem = EntryProblem::NotWritten;
        break;
    case RAR_EOPEN:
        failed.problem = EntryProblem::MissingVolume;
        break;
    default:
        break;
    }
    return failed;
}

void RarBinding::ReportCode(int code, RarCodeAt at)
{
    const char* line = RarLineTemplate(code, at);
    if (!line) {
        AskForPassword();
        return;
    }
    // A missing volume was already named by the volume callback.
    if (code == RAR_EOPEN && m_lastLine.starts_with(rartext::kFileMissing))
        return;
    std::string text = RarLine(line, FileNamePart(m_volumeName), m_entryName, MemoryFigure(m_entryWindow));
    if (code == RAR_BAD_DATA && at == RarCodeAt::Entry && m_job.RarPasswordPrompts() > 0)
        text += rartext::kWrongPasswordHint;
    AddLine(text);
}

int RarBinding::ListCallback(unsigned int msg, ptrdiff_t user, ptrdiff_t p1, ptrdiff_t p2)
{
    return reinterpret_cast<RarBinding*>(user)->OnCallback(msg, p1, p2, Pass::List);
}

int RarBinding::ExtractCallback(unsigned int msg, ptrdiff_t user, ptrdiff_t p1, ptrdiff_t p2)
{
    return reinterpret_cast<RarBinding*>(user)->OnCallback(msg, p1, p2, Pass::Extract);
}

int RarBinding::OnCallback(unsigned int msg, ptrdiff_t p1, ptrdiff_t p2, Pass pass)
{
    switch (msg) {
    case UCM_CHANGEVOLUME: {
        const char* volume = reinterpret_cast<const char*>(p1);
        if (p2 == RAR_VOL_ASK) {
            // Mid-entry in the extraction, that entry lacks its rest; in the listing, the set does.
            if (pass == Pass::Extract && !m_entryName.empty())
                m_job.RarEntryFailed({m_entryName, EntryProblem::MissingVolume, {}});
            else
                m_job.RarArchiveUnreadable();
            AddLine(rartext::kFileMissing + entrynames::ShownName(FileNamePart(volume ? volume : "")));
            return -1;
        }
        if (p2 == RAR_VOL_NOTIFY) {
            m_volumeName = volume ? volume : "";
            if (pass == Pass::Extract)
                m_job.RarVolumeReached(m_volumeName);
        }
        return 0;
    }
    case UCM_PROCESSDATA:
        if (m_job.RarCancelRequested())
            return -1;
        if (pass == Pass::Extract && !m_job.RarBytesWritten(static_cast<std::int32_t>(p2))) {
            m_stoppedByJob = true;
            return -1;
        }
        // Told the bytes, the window may have taken a Cancel; the block is not written then.
        return m_job.RarCancelRequested() ? -1 : 0;
    case UCM_NEEDPASSWORD: {
        // Encrypted headers are read during the open, before the password can be
        // set, so the engine asks for it: the typed password is the answer, once.
        char* buffer = reinterpret_cast<char*>(p1);
        const std::string& password = m_job.RarPassword();
        if (!m_passwordHandedOver && !password.empty() && buffer && p2 > static_cast<ptrdiff_t>(password.size())) {
            std::memcpy(buffer, password.c_str(), password.size() + 1);
            m_passwordHandedOver = true;
            return 0;
        }
        AskForPassword();
        return 0;
    }
    default:
        return 0;
    }
}
