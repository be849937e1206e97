// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnrarObject.h"

#include "ArchiveWorker.h"
#include "PathHelpers.h"
#include "Utf8.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {
// Runs the RAR engine, whose functions are looked up in the worker's module, over an archive in a
// listing pass or an extraction pass. Both go through RunPass, which opens the archive, hands over
// the password, then reads headers in turn and skips or extracts each entry. During these calls
// the engine calls back into OnCallback for volumes, data blocks and passwords. Lines, byte counts
// and password requests are left in the worker, which must stay alive throughout. The listing has
// to come first, because the extraction compares its entry count with the listing's.
template <typename Fn>
void LookUp(void* module, const char* name, Fn& slot)
{
    slot = module ? reinterpret_cast<Fn>(dlsym(module, name)) : nullptr;
}

constexpr std::size_t kCommentBufferSize = 16384;
}  // namespace

// A null module, or a name the module lacks, leaves that slot null. Construction goes on
// regardless, so callers find out through HasEngine.
CUnrarObject::CUnrarObject(CArchiveWorker* worker)
    : m_pWorker(worker)
{
    void* module = worker->m_hUnrar;
    LookUp(module, "RAROpenArchive", m_pOpenArchive);
    LookUp(module, "RAROpenArchiveEx", m_pOpenArchiveEx);
    LookUp(module, "RARCloseArchive", m_pCloseArchive);
    LookUp(module, "RARReadHeader", m_pReadHeader);
    LookUp(module, "RARReadHeaderEx", m_pReadHeaderEx);
    LookUp(module, "RARProcessFile", m_pProcessFile);
    LookUp(module, "RARProcessFileW", m_pProcessFileW);
    LookUp(module, "RARSetCallback", m_pSetCallback);
    LookUp(module, "RARSetChangeVolProc", m_pSetChangeVolProc);
    LookUp(module, "RARSetProcessDataProc", m_pSetProcessDataProc);
    LookUp(module, "RARSetPassword", m_pSetPassword);
    LookUp(module, "GetUnrarDllVersion", m_pGetDllVersion);
}

CUnrarObject::~CUnrarObject() = default;

void CUnrarObject::SetDestination(const std::string& folder)
{
    m_destFolder = folder;
}

bool CUnrarObject::HasEngine() const
{
    // These are the five functions called through RunPass and ArchiveFlags; the other slots may be
    // null without the engine counting as absent.
    return m_pOpenArchiveEx && m_pReadHeaderEx && m_pProcessFile && m_pSetPassword && m_pCloseArchive;
}

void CUnrarObject::AddLine(const std::string& line)
{
    m_pWorker->m_errors.push_back(line);
}

// Opens the archive just for its flags and closes it again. A missing engine, a null handle and a
// failed open all give 0, which a caller cannot tell from an archive with no flag set.
unsigned CUnrarObject::ArchiveFlags(const std::string& path)
{
    if (!HasEngine())
        return 0;
    RarOpenRequest request{};
    // The request takes a pointer to writable, zero-terminated text, so the name is copied into a
    // buffer that outlives the open.
    std::vector<char> archiveName(path.begin(), path.end());
    archiveName.push_back('\0');
    request.ArcName = archiveName.data();
    request.OpenMode = RAR_OM_LIST;
    void* archive = m_pOpenArchiveEx(&request);
    if (!archive)
        return 0;
    const unsigned flags = request.OpenResult == 0 ? request.Flags : 0;
    m_pCloseArchive(archive);
    return flags;
}

void CUnrarObject::ListArchive(const std::string& path)
{
    RunPass(path, Pass::List);
}

void CUnrarObject::ExtractArchive(const std::string& path)
{
    RunPass(path, Pass::Extract);
}

namespace {
// Closes an opened archive however its pass ends.
struct ArchiveCloser {
    decltype(&RARCloseArchive) close;
    void* archive;
    ~ArchiveCloser() { close(archive); }
};

// Stops at the first zero or after limit characters, so a full buffer without a terminator is not
// read past its end. Each wchar_t is taken as a whole code point, which fits the 32-bit wchar_t of
// Linux.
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

// Counted in wchar_t, not in bytes, as the header's RedirNameSize expects.
constexpr std::size_t kRedirNameChars = 2048;
}  // namespace

// Rounds up, so the figure is not below the need: 300 MiB and one byte gives "301 MiB", and 0
// gives "0 MiB".
std::string MemoryFigure(std::uint64_t bytes)
{
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    if (bytes >= kGiB)
        return std::to_string(bytes / kGiB + (bytes % kGiB != 0 ? 1 : 0)) + " GiB";
    return std::to_string(bytes / kMiB + (bytes % kMiB != 0 ? 1 : 0)) + " MiB";
}

// Password flags and the extraction count start afresh on each run, but the listing's results are
// cleared by a listing alone, since the extraction that follows still needs them. Without an
// engine it returns and adds no line.
void CUnrarObject::RunPass(const std::string& path, Pass pass)
{
    if (!HasEngine())
        return;
    try {
        m_volumeName = path;
        auto request = std::make_unique<RarOpenRequest>();
        std::memset(request.get(), 0, sizeof(RarOpenRequest));
        m_stopForPassword = 0;
        m_passwordHandedOver = 0;
        if (pass == Pass::List) {
            m_listedSizes.clear();
            m_listedEntries = 0;
        }
        m_extractedEntries = 0;
        // Taken before the open, so the check at the end can tell whether this pass added a line,
        // whatever earlier passes left in the list.
        const std::size_t linesBefore = m_pWorker->m_errors.size();
        std::vector<char> archiveName(path.begin(), path.end());
        archiveName.push_back('\0');
        std::vector<char> comment(kCommentBufferSize);
        request->ArcName = archiveName.data();
        // In the listing, INCSPLIT makes the engine also report the continued parts of an entry in
        // later volumes, which is why ReadEntryHeader looks at the split flags.
        request->OpenMode = pass == Pass::List ? RAR_OM_LIST_INCSPLIT : RAR_OM_EXTRACT;
        request->CmtBuf = comment.data();
        request->CmtBufSize = kCommentBufferSize;
        request->Callback = pass == Pass::List ? &CUnrarObject::ListCallback : &CUnrarObject::ExtractCallback;
        // The engine passes this value back as the callbacks' user argument, where it is cast to
        // the object again.
        request->UserData = reinterpret_cast<ptrdiff_t>(this);

        void* archive = m_pOpenArchiveEx(request.get());
        if (request->OpenResult != 0) {
            ReportOpenError(request->OpenResult, path);
            return;
        }
        // From here on the archive is closed however the block is left: at the normal end, after a
        // break or by an exception.
        ArchiveCloser closer{m_pCloseArchive, archive};
        if (pass == Pass::Extract)
            m_volumeName = path;
        std::vector<char> password(m_pWorker->m_password.begin(), m_pWorker->m_password.end());
        password.push_back('\0');
        // An empty password is not set. If the engine needs one it then asks through the callback,
        // which turns the question into a request to the user.
        if (!m_pWorker->m_password.empty()) {
            m_pSetPassword(archive, password.data());
            // Keeps the callback from answering a later request with the same password again.
            m_passwordHandedOver = 1;
        }
        // Overwrites the local copy, which has no further use once the password is set.
        std::fill(password.begin(), password.end(), '\0');

        auto header = std::make_unique<RarEntryHeader>();
        std::memset(header.get(), 0, sizeof(RarEntryHeader));
        header->CmtBuf = nullptr;
        std::vector<wchar_t> redirName(kRedirNameChars);
        // The target name matters to the listing alone, which sizes file copies by it. The buffer
        // has to live as long as the header that points to it.
        if (pass == Pass::List) {
            header->RedirName = redirName.data();
            header->RedirNameSize = static_cast<unsigned>(redirName.size());
        }
        // The engine takes the folder as a writable text of at least 1024 bytes.
        std::vector<char> dest(m_destFolder.begin(), m_destFolder.end());
        // A folder of 20 bytes gives a buffer of 1024, one of 2000 bytes gives 2001; the added
        // bytes are zero and end the text.
        dest.resize(std::max<std::size_t>(dest.size() + 1, 1024), '\0');

        int code = 0;
        // Any nonzero code ends the walk, the regular end of the archive included, and is kept for
        // ReportEndOfWalk. A break inside the loop leaves the code at 0.
        while ((code = m_pReadHeaderEx(archive, header.get())) == 0) {
            ReadEntryHeader(*header, pass);
            // The engine expects a process call after each header, so the listing has to skip an
            // entry to get to the next one.
            int result = pass == Pass::List ? m_pProcessFile(archive, RAR_SKIP, nullptr, nullptr)
                                            : m_pProcessFile(archive, RAR_EXTRACT, dest.data(), nullptr);
            if (result != 0) {
                // After a cancel the callback's -1 makes the entry fail, and that failure is not
                // worth a line. Other failures are told, and unless a break below applies the walk
                // goes on with the next entry.
                if (m_pWorker->m_bCancel == 0)
                    ReportProcessError(result);
                if (pass == Pass::Extract && m_stopForPassword == 1)
                    break;
                // A full or failing disk fails every later entry the same way: one line says it.
                if (pass == Pass::Extract && result == RAR_EWRITE && m_pWorker->m_bCancel == 0)
                    break;
            }
        }
        // Has to run before the check below, because a line it adds already explains an early end.
        // With 5 entries listed, 3 reached and no new line, the check reports the file as broken.
        ReportEndOfWalk(code, pass);
        // An extraction that ended before the entries the listing found, without
        // a word about why, must not pass for success.
        if (pass == Pass::Extract && m_pWorker->m_bCancel == 0 && m_stopForPassword == 0 &&
            m_pWorker->m_bNeedPassword == 0 && m_pWorker->m_errors.size() == linesBefore &&
            m_extractedEntries < m_listedEntries)
            AddLine(FileNamePart(m_volumeName) + ": File is broken");
    } catch (const std::bad_alloc&) {
        AddLine("Failed to allocate memory");
    } catch (const std::length_error&) {
        AddLine("Failed to allocate memory");
    }
}

// Runs before the entry is processed, so that error lines name this entry and its memory need.
void CUnrarObject::ReadEntryHeader(const RarEntryHeader& header, Pass pass)
{
    // strnlen keeps the read inside the fixed array should the name fill it without a terminator.
    std::string volume(header.ArcName, strnlen(header.ArcName, sizeof(header.ArcName)));
    m_entryName.assign(header.FileName, strnlen(header.FileName, sizeof(header.FileName)));
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
    const std::uint64_t size = (static_cast<std::uint64_t>(header.UnpSizeHigh) << 32) | header.UnpSize;
    // The header gives the dictionary in KiB; widening before the multiplication avoids a 32-bit
    // overflow.
    m_entryWindow = static_cast<std::uint64_t>(header.DictSize) * 1024;
    // A 10 MiB entry with a 1 GiB dictionary needs only 10 MiB, as it cannot refer back beyond its
    // own data. A solid entry can, so it keeps the full figure.
    if ((header.Flags & RHDF_SOLID) == 0 && size > 0)
        m_entryWindow = std::min(m_entryWindow, size);
    if (pass == Pass::List) {
        // An entry that spans volumes is counted once, by its last part.
        if ((header.Flags & RHDF_SPLITAFTER) == 0) {
            auto counted = static_cast<std::int64_t>(size);
            // A copy takes the size counted for its target if that was listed earlier; otherwise
            // its own header size stands.
            if (header.RedirType == RAR_REDIR_FILECOPY && header.RedirName) {
                auto target = m_listedSizes.find(NameKey(Utf8Of(header.RedirName, header.RedirNameSize)));
                if (target != m_listedSizes.end())
                    counted = target->second;
            }
            m_pWorker->m_totalBytes += counted;
            // Storing the counted size rather than the header's lets a copy of a copy find the
            // original's size too.
            m_listedSizes[NameKey(m_entryName)] = counted;
        }
        // Entries are counted at their first part, bytes at their last: one spread over three
        // volumes adds to this count in the first volume and to the total in the third.
        if ((header.Flags & RHDF_SPLITBEFORE) == 0)
            ++m_listedEntries;
    } else {
        ++m_extractedEntries;
    }
    m_volumeName = volume;
}

// Turns the code that ended the header walk into one line or a password request. The lines name
// the volume last reached, which may differ from the file that was opened.
void CUnrarObject::ReportEndOfWalk(int code, Pass pass)
{
    // 0: the pass itself left the walk, having said why.
    if (code == RAR_SUCCESS || code == RAR_END_ARCHIVE || m_pWorker->m_bCancel != 0)
        return;
    const std::string volume = FileNamePart(m_volumeName);
    switch (code) {
    case RAR_BAD_DATA: AddLine(volume + (pass == Pass::List ? ": File header broken" : ": File is broken")); break;
    case RAR_EOPEN:
        // A missing volume was already named by the volume callback.
        if (m_pWorker->m_errors.empty() || m_pWorker->m_errors.back().rfind("File missing:", 0) != 0)
            AddLine(volume + ": Could not open the RAR file");
        break;
    case RAR_MISSING_PASSWORD:
    // The walk is over, so m_stopForPassword is not needed; the worker's flag also keeps RunPass
    // from adding its early-end line.
    case RAR_BAD_PASSWORD: m_pWorker->m_bNeedPassword = 1; break;
    case RAR_NO_MEMORY: AddLine(volume + ": out of memory"); break;
    case RAR_LARGE_DICT: AddLine(volume + ": needs " + MemoryFigure(m_entryWindow) + " of memory to unpack"); break;
    case RAR_BAD_ARCHIVE:
    case RAR_UNKNOWN_FORMAT: AddLine(volume + ": unsupported format or encryption"); break;
    case RAR_EREAD: AddLine(volume + ": read error"); break;
    default: AddLine(volume + ": damaged or unsupported data"); break;
    }
}

// Works from the path given to the pass, as no header has been read yet. Password codes have no
// case here and get the default line.
void CUnrarObject::ReportOpenError(unsigned int code, const std::string& path)
{
    std::string name = FileNamePart(path);
    switch (code) {
    case RAR_NO_MEMORY: AddLine("Not enough memory"); break;
    case RAR_BAD_DATA: AddLine(name + ": Archive header broken"); break;
    case RAR_BAD_ARCHIVE: AddLine(name + " Is not RAR archive"); break;
    case RAR_EOPEN: AddLine("Cannot open " + name); break;
    case RAR_UNKNOWN: AddLine(name + ": Unknown error"); break;
    default: AddLine(name + ": Error opening archive"); break;
    }
}

// Failures of the archive's data name the volume, while those of writing or memory name the entry,
// which ReadEntryHeader stored just before.
void CUnrarObject::ReportProcessError(int code)
{
    std::string volume = FileNamePart(m_volumeName);
    switch (code) {
    case RAR_BAD_DATA:
        // A wrong password can show up as nothing more than a checksum error, so the hint is added
        // once the user has been prompted.
        AddLine(volume + ": CRC error" + (m_pWorker->m_passwordPrompts > 0 ? " (wrong password?)" : ""));
        break;
    case RAR_BAD_ARCHIVE: AddLine(volume + ": Bad volume"); break;
    case RAR_UNKNOWN_FORMAT: AddLine(volume + ": Unknown archive format"); break;
    case RAR_EOPEN:
        // A missing volume was already named by the volume callback.
        if (m_pWorker->m_errors.empty() || m_pWorker->m_errors.back().rfind("File missing:", 0) != 0)
            AddLine(volume + ": Could not open the RAR file");
        break;
    case RAR_ECREATE: AddLine("Unable to create \"" + m_entryName + "\" on the hard disk drive."); break;
    case RAR_ECLOSE: AddLine(volume + ": File close error"); break;
    case RAR_EREAD: AddLine("Unable to extract \"" + m_entryName + "\" because of a read error."); break;
    case RAR_EWRITE: AddLine("Unable to write " + m_entryName + " to the hard disk drive."); break;
    case RAR_UNKNOWN: AddLine(volume + ": Unknown error"); break;
    case RAR_MISSING_PASSWORD:
    case RAR_BAD_PASSWORD:
        // The user is asked, however the engine came to give up on the password.
        m_stopForPassword = 1;
        // The flag above ends the extraction loop in RunPass, while this one leaves the request
        // with the worker. A listing goes on to the next header.
        m_pWorker->m_bNeedPassword = 1;
        break;
    case RAR_NO_MEMORY: AddLine(m_entryName + ": out of memory"); break;
    case RAR_LARGE_DICT: AddLine(m_entryName + ": needs " + MemoryFigure(m_entryWindow) + " of memory to unpack"); break;
    default: AddLine(m_entryName + ": damaged or unsupported data"); break;
    }
}

// The engine takes a plain function pointer, so the choice of function carries the pass and user
// carries the object.
int CUnrarObject::ListCallback(unsigned int msg, ptrdiff_t user, ptrdiff_t p1, ptrdiff_t p2)
{
    return reinterpret_cast<CUnrarObject*>(user)->OnCallback(msg, p1, p2, Pass::List);
}

int CUnrarObject::ExtractCallback(unsigned int msg, ptrdiff_t user, ptrdiff_t p1, ptrdiff_t p2)
{
    return reinterpret_cast<CUnrarObject*>(user)->OnCallback(msg, p1, p2, Pass::Extract);
}

// Called from inside the engine's open, read and process calls. Returning -1 makes the engine give
// up the operation, 0 lets it go on.
int CUnrarObject::OnCallback(unsigned int msg, ptrdiff_t p1, ptrdiff_t p2, Pass pass)
{
    switch (msg) {
    case UCM_CHANGEVOLUME: {
        const char* volume = reinterpret_cast<const char*>(p1);
        if (p2 == RAR_VOL_ASK) {
            // The RAR_EOPEN cases look for this prefix in the last line to avoid telling the same
            // cause twice, so the texts must change together.
            AddLine("File missing: " + FileNamePart(volume ? volume : ""));
            return -1;
        }
        if (p2 == RAR_VOL_NOTIFY) {
            m_volumeName = volume ? volume : "";
            if (pass == Pass::Extract)
                m_pWorker->ShowVolumeName(m_volumeName);
        }
        return 0;
    }
    case UCM_PROCESSDATA:
        // Asked at each data block, so a cancel takes effect in the middle of a large entry.
        if (m_pWorker->m_bCancel)
            return -1;
        if (pass == Pass::Extract) {
            m_pWorker->m_doneBytes += static_cast<std::int32_t>(p2);
            m_pWorker->UpdateProgress();
        }
        return 0;
    case UCM_NEEDPASSWORD: {
        // Encrypted headers are read during the open, before the password can be
        // set, so the engine asks for it: the typed password is the answer, once.
        char* buffer = reinterpret_cast<char*>(p1);
        const std::string& password = m_pWorker->m_password;
        // The comparison is strict to leave room for the terminator: a password of 10 bytes needs
        // a buffer of at least 11, matching the size + 1 copied.
        if (!m_passwordHandedOver && !password.empty() && buffer && p2 > static_cast<ptrdiff_t>(password.size())) {
            std::memcpy(buffer, password.c_str(), password.size() + 1);
            m_passwordHandedOver = 1;
            return 0;
        }
        // Reached when no password was typed, it does not fit, or it was already handed over and
        // so did not open the archive.
        m_pWorker->m_bNeedPassword = 1;
        return 0;
    }
    // Messages without a case, such as the wide-character variants, get 0 and the engine carries
    // on.
    default:
        return 0;
    }
}
