// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry for the libarchive jobs: the input is written as a 7z, a tar
// and a single compressed file into a folder of its own, and each job unpacks
// it there through the real destination writer, as a user's double-click would.
#include "JobContext.h"
#include "Jobs.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Files are capped at 64 MiB, so an input that inflates a thousandfold costs
// a refused write instead of the fuzzer's disk; the signal would end the run.
void LimitFileSize()
{
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = 64u << 20;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Folders this target left behind when a run ended without its exit
// handlers (libFuzzer's own end, a crash): any whose process is gone.
void RemoveStaleFolders(const fs::path& parent)
{
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(parent, ec)) {
        const std::string name = item.path().filename().string();
        if (name.rfind("archive_fuzz-", 0) != 0)
            continue;
        const long pid = std::strtol(name.c_str() + 13, nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            fs::remove_all(item.path(), ec);
    }
}

// A folder in memory where there is one, named after this process.
const fs::path& WorkFolder()
{
    static const fs::path folder = [] {
        std::error_code ec;
        const fs::path parent = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        RemoveStaleFolders(parent);
        const fs::path made = parent / ("archive_fuzz-" + std::to_string(::getpid()));
        LimitFileSize();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(WorkFolder(), ignored);
        });
        return fs::create_directory(made, ec) ? made : fs::path();
    }();
    return folder;
}

// Everything in the folder goes; links are removed, never followed.
void Clear(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec))
        fs::remove_all(item.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& folder = WorkFolder();
    if (folder.empty())
        return 0;
    for (const char* name : {"in.7z", "in.tar", "in.gz"}) {
        Clear(folder);
        const fs::path input = folder / name;
        {
            std::ofstream out(input, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        UnattendedContext context;
        const std::string path = input.string();
        if (name[3] == '7')
            UnpackArchive(path, ArchiveKind::SevenZip, context);
        else if (name[3] == 't')
            UnpackArchive(path, ArchiveKind::Tar, context);
        else
            DecompressFile(path, context);
    }
    Clear(folder);
    return 0;
}
