// SPDX-License-Identifier: GPL-3.0-or-later
// The C interface of libunrar.so. No exception leaves these functions: each
// body runs inside Guarded, which turns one into a result code.
//
// Codes beyond the obvious ones:
//   - RARProcessFile returns RAR_UNKNOWN (21) when the UCM_PROCESSDATA callback
//     answered -1; each block is told before it is written, so the refused
//     block never reaches the disk, and the partly written file is removed.
//   - A password found wrong (a RAR 5 check value that does not match, an
//     encrypted header that decrypts to nonsense, an encrypted entry whose data
//     fails its checks) is forgotten and asked for again with UCM_NEEDPASSWORD;
//     a new one is tried at once, re-reading the header or the entry. Without
//     one the call ends with RAR_MISSING_PASSWORD (22) and nothing of the entry
//     stays on disk; with no callback set at all, with RAR_BAD_DATA (12).
//   - Once a check value or a sound header proved the password, a later
//     checksum failure is damage (12), not a question of the password.
//   - A link whose target would leave the destination, or an output name that
//     a link or file blocks, is RAR_ECREATE (16); nothing is written.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ArchiveSession.h"
#include "TextCoding.h"
#include "Utf8.h"
#include "rar_engine_api.h"

using rarengine::ArchiveSession;

namespace {

template <typename Fn>
auto Guarded(int failure, Fn&& fn) noexcept -> decltype(fn())
{
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return static_cast<decltype(fn())>(RAR_NO_MEMORY);
    } catch (...) {
        return static_cast<decltype(fn())>(failure);
    }
}

ArchiveSession* SessionOf(void* handle)
{
    return static_cast<ArchiveSession*>(handle);
}

std::string WideToUtf8(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        textcodes::AppendUtf8(out, static_cast<char32_t>(*text));
    return out;
}

void* OpenWith(RarOpenRequest* request)
{
    request->CmtSize = 0;
    request->CmtState = 0;  // comments are not read
    request->Flags = 0;
    std::string path = request->ArcName ? std::string(request->ArcName) : WideToUtf8(request->ArcNameW);
    int code = RAR_UNKNOWN;
    std::unique_ptr<ArchiveSession> session =
        ArchiveSession::Open(path, request->OpenMode, request->Callback, request->UserData, code);
    request->OpenResult = static_cast<unsigned>(code);
    if (!session)
        return nullptr;
    request->Flags = session->ArchiveFlags();
    return session.release();
}

}  // namespace

extern "C" {

void* RAROpenArchiveEx(RarOpenRequest* request)
{
    if (!request)
        return nullptr;
    void* handle = nullptr;
    const int failure = Guarded(RAR_UNKNOWN, [&]() -> int {
        handle = OpenWith(request);
        return 0;
    });
    if (failure != 0)
        request->OpenResult = static_cast<unsigned>(failure);
    return handle;
}

void* RAROpenArchive(RarOpenRequestLegacy* request)
{
    if (!request)
        return nullptr;
    RarOpenRequest full{};
    full.ArcName = request->ArcName;
    full.OpenMode = request->OpenMode;
    full.CmtBuf = request->CmtBuf;
    full.CmtBufSize = request->CmtBufSize;
    void* handle = RAROpenArchiveEx(&full);
    request->OpenResult = full.OpenResult;
    request->CmtSize = 0;
    request->CmtState = 0;
    return handle;
}

int RARCloseArchive(void* archive)
{
    if (!archive)
        return RAR_ECLOSE;
    return Guarded(RAR_ECLOSE, [&]() -> int {
        std::unique_ptr<ArchiveSession> owned(SessionOf(archive));
        owned.reset();
        return RAR_SUCCESS;
    });
}

int RARReadHeaderEx(void* archive, RarEntryHeader* header)
{
    if (!archive || !header)
        return RAR_UNKNOWN;
    return Guarded(RAR_UNKNOWN, [&] { return SessionOf(archive)->ReadHeader(*header); });
}

int RARReadHeader(void* archive, RarEntryHeaderLegacy* header)
{
    if (!archive || !header)
        return RAR_UNKNOWN;
    return Guarded(RAR_UNKNOWN, [&]() -> int {
        auto full = std::make_unique<RarEntryHeader>();
        full->CmtBuf = header->CmtBuf;
        full->CmtBufSize = header->CmtBufSize;
        const int code = SessionOf(archive)->ReadHeader(*full);
        if (code != RAR_SUCCESS)
            return code;
        rarengine::CopyTextField(full->ArcName, header->ArcName, sizeof header->ArcName);
        rarengine::CopyTextField(full->FileName, header->FileName, sizeof header->FileName);
        header->Flags = full->Flags;
        header->PackSize = full->PackSize;
        header->UnpSize = full->UnpSize;
        header->HostOS = full->HostOS;
        header->FileCRC = full->FileCRC;
        header->FileTime = full->FileTime;
        header->UnpVer = full->UnpVer;
        header->Method = full->Method;
        header->FileAttr = full->FileAttr;
        header->CmtSize = 0;
        header->CmtState = 0;
        return code;
    });
}

int RARProcessFile(void* archive, int operation, char* destPath, char* destName)
{
    if (!archive)
        return RAR_UNKNOWN;
    return Guarded(RAR_UNKNOWN, [&] { return SessionOf(archive)->ProcessFile(operation, destPath, destName); });
}

int RARProcessFileW(void* archive, int operation, wchar_t* destPath, wchar_t* destName)
{
    if (!archive)
        return RAR_UNKNOWN;
    return Guarded(RAR_UNKNOWN, [&]() -> int {
        const std::string path = WideToUtf8(destPath);
        const std::string name = WideToUtf8(destName);
        return SessionOf(archive)->ProcessFile(operation, destPath ? path.c_str() : nullptr,
            destName ? name.c_str() : nullptr);
    });
}

void RARSetCallback(void* archive, RarCallback callback, ptrdiff_t userData)
{
    if (archive)
        SessionOf(archive)->SetCallback(callback, userData);
}

void RARSetChangeVolProc(void* archive, RarChangeVolProc proc)
{
    if (archive)
        SessionOf(archive)->SetChangeVolProc(proc);
}

void RARSetProcessDataProc(void* archive, RarProcessDataProc proc)
{
    if (archive)
        SessionOf(archive)->SetProcessDataProc(proc);
}

void RARSetPassword(void* archive, char* password)
{
    if (!archive)
        return;
    Guarded(0, [&]() -> int {
        SessionOf(archive)->SetPassword(password);
        return 0;
    });
}

int RARSetDestinationFolder(void* archive, int folderFd)
{
    if (!archive)
        return RAR_UNKNOWN;
    return Guarded(RAR_UNKNOWN, [&] { return SessionOf(archive)->SetDestinationFolder(folderFd); });
}

int RARSetLiftedFolder(void* archive, const char* folder)
{
    if (!archive)
        return RAR_UNKNOWN;
    return Guarded(RAR_UNKNOWN, [&] { return SessionOf(archive)->SetLiftedFolder(folder ? folder : ""); });
}

int GetUnrarDllVersion(void)
{
    return 9;
}

}  // extern "C"
