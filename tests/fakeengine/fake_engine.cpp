// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted stand-in for the RAR engine library: it answers the binding with
// chosen open, header and processing codes and calls the callback with chosen
// values, so every code the real engine can return is reachable in tests.
//
// Script lines (set with FakeEngineScript before a pass):
//   open LIST EXTRACT             open results of the listing and extraction passes
//   entry VOLUME NAME FLAGS SIZE LISTCODE EXTRACTCODE [CALL or ATTRIBUTE...]
//   end LIST EXTRACT              header code that ends each pass (10 = end of archive)
//   askatopen                     the open asks for the password (as encrypted headers
//                                 need) and fails with code 22 when none is given
//   folder CODE                   what taking the destination folder answers
// CALLs run inside RARProcessFile before it returns, in the pass named by their
// prefix (l: listing, x: extraction, b: both):
//   data:N      processed-data message with N bytes
//   ask:NAME    volume-change message asking for NAME
//   move:NAME   volume-change message after moving to NAME
//   password    password message
// ATTRIBUTEs describe the entry:
//   dict=KIB     declared dictionary in KiB
//   copy=TARGET  a file copy of the entry named TARGET
//   listonly     seen by the listing pass only
//   throw        RARProcessFile throws std::bad_alloc, as an allocation failing
//                in the binding's own code would
#include "rar_engine_api.h"

#include <unistd.h>

#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {
struct Entry {
    std::string volume;
    std::string name;
    unsigned flags = 0;
    unsigned long long size = 0;
    int listCode = 0;
    int extractCode = 0;
    std::vector<std::string> calls;
    unsigned dictKiB = 0;
    std::string copyOf;
    bool listOnly = false;
    bool throws = false;
};

struct Script {
    unsigned openList = 0;
    unsigned openExtract = 0;
    int endList = RAR_END_ARCHIVE;
    int endExtract = RAR_END_ARCHIVE;
    bool askAtOpen = false;
    int folderCode = 0;
    std::vector<Entry> entries;
};

struct Archive {
    bool extract = false;
    std::size_t next = 0;
    RarCallback callback = nullptr;
    ptrdiff_t user = 0;
};

Script g_script;
std::string g_log;
Archive g_archive;

void Log(const std::string& line)
{
    g_log += line + "\n";
}
}  // namespace

extern "C" {

RAR_ENGINE_EXPORT void FakeEngineScript(const char* text)
{
    g_script = Script();
    g_log.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "open") {
            words >> g_script.openList >> g_script.openExtract;
        } else if (kind == "folder") {
            words >> g_script.folderCode;
        } else if (kind == "askatopen") {
            g_script.askAtOpen = true;
        } else if (kind == "end") {
            words >> g_script.endList >> g_script.endExtract;
        } else if (kind == "entry") {
            Entry e;
            words >> e.volume >> e.name >> e.flags >> e.size >> e.listCode >> e.extractCode;
            std::string call;
            while (words >> call) {
                if (call.rfind("dict=", 0) == 0)
                    e.dictKiB = static_cast<unsigned>(std::stoul(call.substr(5)));
                else if (call.rfind("copy=", 0) == 0)
                    e.copyOf = call.substr(5);
                else if (call == "listonly")
                    e.listOnly = true;
                else if (call == "throw")
                    e.throws = true;
                else
                    e.calls.push_back(call);
            }
            g_script.entries.push_back(e);
        }
    }
}

RAR_ENGINE_EXPORT const char* FakeEngineLog()
{
    return g_log.c_str();
}

void* RAROpenArchive(RarOpenRequestLegacy*)
{
    return nullptr;
}

void* RAROpenArchiveEx(RarOpenRequest* request)
{
    g_archive = Archive();
    g_archive.extract = request->OpenMode == RAR_OM_EXTRACT;
    g_archive.callback = request->Callback;
    g_archive.user = request->UserData;
    request->OpenResult = g_archive.extract ? g_script.openExtract : g_script.openList;
    if (g_script.askAtOpen && request->OpenResult == 0) {
        char buffer[128] = {};
        int result =
            request->Callback(UCM_NEEDPASSWORD, request->UserData, reinterpret_cast<ptrdiff_t>(buffer), sizeof(buffer));
        Log(std::string("open asked -> ") + std::to_string(result) + " given '" + buffer + "'");
        if (buffer[0] == '\0')
            request->OpenResult = RAR_MISSING_PASSWORD;
    }
    Log(std::string("open ") + (g_archive.extract ? "extract " : "list ") + request->ArcName + " mode " +
        std::to_string(request->OpenMode) + " comment " + std::to_string(request->CmtBufSize));
    return request->OpenResult == 0 ? &g_archive : nullptr;
}

int RARCloseArchive(void*)
{
    Log("close");
    return 0;
}

int RARReadHeader(void*, RarEntryHeaderLegacy*)
{
    return RAR_END_ARCHIVE;
}

int RARReadHeaderEx(void* handle, RarEntryHeader* header)
{
    auto* archive = static_cast<Archive*>(handle);
    while (archive->extract && archive->next < g_script.entries.size() && g_script.entries[archive->next].listOnly)
        ++archive->next;
    if (archive->next >= g_script.entries.size())
        return archive->extract ? g_script.endExtract : g_script.endList;
    const Entry& e = g_script.entries[archive->next];
    std::memset(header->ArcName, 0, sizeof(header->ArcName));
    std::memset(header->FileName, 0, sizeof(header->FileName));
    std::strncpy(header->ArcName, e.volume.c_str(), sizeof(header->ArcName) - 1);
    std::strncpy(header->FileName, e.name.c_str(), sizeof(header->FileName) - 1);
    header->Flags = e.flags;
    header->UnpSize = static_cast<unsigned>(e.size & 0xFFFFFFFFu);
    header->UnpSizeHigh = static_cast<unsigned>(e.size >> 32);
    header->DictSize = e.dictKiB;
    header->RedirType = e.copyOf.empty() ? RAR_REDIR_NONE : RAR_REDIR_FILECOPY;
    if (header->RedirName && header->RedirNameSize > 0) {
        std::size_t i = 0;
        for (; i < e.copyOf.size() && i + 1 < header->RedirNameSize; ++i)
            header->RedirName[i] = static_cast<unsigned char>(e.copyOf[i]);
        header->RedirName[i] = 0;
    }
    return 0;
}

int RARProcessFile(void* handle, int operation, char* destPath, char*)
{
    auto* archive = static_cast<Archive*>(handle);
    const Entry& e = g_script.entries[archive->next++];
    Log("process " + e.name + " op " + std::to_string(operation) +
        (destPath ? std::string(" into ") + destPath : std::string()));
    if (e.throws)
        throw std::bad_alloc();
    char passwordBuffer[128] = {};
    for (const auto& call : e.calls) {
        char pass = call[0];
        if ((pass == 'l' && archive->extract) || (pass == 'x' && !archive->extract))
            continue;
        std::string what = call.substr(2);
        int result = 0;
        if (what.rfind("data:", 0) == 0) {
            result = archive->callback(UCM_PROCESSDATA, archive->user, 0, std::stoi(what.substr(5)));
        } else if (what.rfind("ask:", 0) == 0) {
            std::string name = what.substr(4);
            result = archive->callback(UCM_CHANGEVOLUME, archive->user, reinterpret_cast<ptrdiff_t>(name.c_str()),
                RAR_VOL_ASK);
        } else if (what.rfind("move:", 0) == 0) {
            std::string name = what.substr(5);
            result = archive->callback(UCM_CHANGEVOLUME, archive->user, reinterpret_cast<ptrdiff_t>(name.c_str()),
                RAR_VOL_NOTIFY);
        } else if (what == "password") {
            result = archive->callback(UCM_NEEDPASSWORD, archive->user, reinterpret_cast<ptrdiff_t>(passwordBuffer),
                sizeof(passwordBuffer));
        }
        Log("callback " + what + " -> " + std::to_string(result) +
            (what == "password" ? std::string(" given '") + passwordBuffer + "'" : std::string()));
    }
    return archive->extract ? e.extractCode : e.listCode;
}

int RARProcessFileW(void*, int, wchar_t*, wchar_t*)
{
    return RAR_UNKNOWN;
}

void RARSetCallback(void*, RarCallback, ptrdiff_t)
{
}
void RARSetChangeVolProc(void*, RarChangeVolProc)
{
}
void RARSetProcessDataProc(void*, RarProcessDataProc)
{
}

// Logs the name of the folder the descriptor holds, as the system knows it now.
int RARSetDestinationFolder(void*, int folderFd)
{
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(folderFd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
    const std::string path = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?");
    Log("destination folder " + path.substr(path.rfind('/') + 1) + " -> " + std::to_string(g_script.folderCode));
    return g_script.folderCode;
}

void RARSetPassword(void*, char* password)
{
    Log(std::string("password ") + password);
}

int GetUnrarDllVersion()
{
    return 9;
}
}
