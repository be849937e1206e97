// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the engine's C interface the way the program's binding does, for
// end-to-end tests of the reader and the decoders: open in extract mode,
// walk every header, extract each entry into a folder, close.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "rar_engine_api.h"

namespace enginetest {

struct EntryResult {
    std::string name;  // FileName of the entry header (UTF-8, "/" separators)
    std::string volume;  // ArcName: the volume holding the header
    unsigned flags = 0;  // RHDF_* flags
    unsigned long long unpackedSize = 0;
    int code = 0;  // RARProcessFile's result
};

struct EngineRun {
    int openCode = -1;  // the open result (0 when opened)
    std::vector<EntryResult> entries;  // one per header read
    int endCode = -1;  // the RARReadHeaderEx code that ended the walk (10 at the normal end)
    std::vector<std::string> volumeChanges;  // volumes reported with RAR_VOL_NOTIFY
    std::vector<std::string> missingVolumes;  // volumes asked for with RAR_VOL_ASK (refused)
    int passwordRequests = 0;
    unsigned long long bytesReported = 0;  // sum of UCM_PROCESSDATA sizes

    // True when the archive opened, every entry succeeded and the walk reached the end.
    bool AllOk() const
    {
        if (openCode != 0 || endCode != RAR_END_ARCHIVE)
            return false;
        for (const EntryResult& e : entries)
            if (e.code != 0)
                return false;
        return true;
    }
};

struct RunOptions {
    int mode = RAR_OM_EXTRACT;
    int operation = RAR_EXTRACT;
    std::string password;  // handed over with RARSetPassword after the open when not empty
    std::string callbackPassword;  // given when the engine asks through UCM_NEEDPASSWORD
    long long stopAfterBytes = -1;  // answer -1 to UCM_PROCESSDATA once this many bytes were reported
    bool withCallback = true;  // false: open without a callback, as a caller with nobody to ask
};

namespace detail {

struct CallbackState {
    EngineRun* run;
    const RunOptions* options;
};

inline int Callback(unsigned int msg, ptrdiff_t userData, ptrdiff_t p1, ptrdiff_t p2)
{
    auto* state = reinterpret_cast<CallbackState*>(userData);
    switch (msg) {
    case UCM_CHANGEVOLUME:
        if (p2 == RAR_VOL_NOTIFY) {
            state->run->volumeChanges.emplace_back(reinterpret_cast<const char*>(p1));
            return 0;
        }
        state->run->missingVolumes.emplace_back(reinterpret_cast<const char*>(p1));
        return -1;
    case UCM_PROCESSDATA:
        state->run->bytesReported += static_cast<unsigned long long>(p2);
        if (state->options->stopAfterBytes >= 0 &&
            static_cast<long long>(state->run->bytesReported) >= state->options->stopAfterBytes)
            return -1;
        return 0;
    case UCM_NEEDPASSWORD: {
        ++state->run->passwordRequests;
        const std::string& pw = state->options->callbackPassword;
        if (!pw.empty() && static_cast<size_t>(p2) > pw.size())
            std::memcpy(reinterpret_cast<char*>(p1), pw.c_str(), pw.size() + 1);
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace detail

inline EngineRun RunEngine(const std::filesystem::path& archive, const std::filesystem::path& dest,
    const RunOptions& options)
{
    EngineRun run;
    detail::CallbackState state{&run, &options};
    std::string path = archive.string();
    std::vector<char> comment(16384);
    RarOpenRequest request{};
    request.ArcName = path.data();
    request.OpenMode = static_cast<unsigned>(options.mode);
    request.CmtBuf = comment.data();
    request.CmtBufSize = static_cast<unsigned>(comment.size());
    request.Callback = options.withCallback ? &detail::Callback : nullptr;
    request.UserData = reinterpret_cast<ptrdiff_t>(&state);
    void* handle = RAROpenArchiveEx(&request);
    run.openCode = static_cast<int>(request.OpenResult);
    if (!handle)
        return run;
    if (!options.password.empty()) {
        std::string pw = options.password;
        RARSetPassword(handle, pw.data());
    }
    // The engine writes into a folder its caller made; it never makes one.
    if (options.operation == RAR_EXTRACT)
        std::filesystem::create_directories(dest);
    std::string destText = dest.string();
    std::vector<char> destBuffer(destText.begin(), destText.end());
    destBuffer.resize(destText.size() + 1024, '\0');
    auto header = std::make_unique<RarEntryHeader>();
    header->CmtBuf = nullptr;
    while (true) {
        const int code = RARReadHeaderEx(handle, header.get());
        if (code != 0) {
            run.endCode = code;
            break;
        }
        EntryResult e;
        e.name = header->FileName;
        e.volume = header->ArcName;
        e.flags = header->Flags;
        e.unpackedSize = (static_cast<unsigned long long>(header->UnpSizeHigh) << 32) | header->UnpSize;
        e.code = RARProcessFile(handle, options.operation,
            options.operation == RAR_EXTRACT ? destBuffer.data() : nullptr, nullptr);
        run.entries.push_back(e);
        // The binding stops extracting when the engine lacks a password; so do we.
        if (e.code == RAR_MISSING_PASSWORD && options.mode == RAR_OM_EXTRACT)
            break;
    }
    RARCloseArchive(handle);
    return run;
}

// Every item below root as a relative path with "/" (folders end with "/"),
// sorted; links are listed as themselves and never followed.
inline std::vector<std::string> ListTreeNoFollow(const std::filesystem::path& root)
{
    std::vector<std::string> items;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = it->path().lexically_relative(root).generic_string();
        if (it->symlink_status(ec).type() == std::filesystem::file_type::directory)
            rel += '/';
        items.push_back(rel);
    }
    std::sort(items.begin(), items.end());
    return items;
}

// The common case: extract everything into dest, with an optional password.
inline EngineRun ExtractWithEngine(const std::filesystem::path& archive, const std::filesystem::path& dest,
    const std::string& password = "")
{
    RunOptions options;
    options.password = password;
    return RunEngine(archive, dest, options);
}

}  // namespace enginetest
