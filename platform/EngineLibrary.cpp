// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineLibrary.h"

#include "FileSystem.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>

namespace platform {

std::string ProgramFolder()
{
    std::array<char, 4096> buf{};
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    return std::filesystem::path(std::string(buf.data(), static_cast<std::size_t>(n))).parent_path().string();
}

std::vector<std::string> EngineCandidates()
{
    std::string cwd = CurrentDirectory();
    std::string inCwd = cwd + (cwd.empty() || cwd.back() != '/' ? "/" : "") + kEngineFileName;
    std::vector<std::string> out{inCwd, kEngineFileName};
    std::string program = ProgramFolder();
    if (!program.empty())
        out.push_back(program + "/../" STAVEMERE_ENGINE_LIBDIR "/" + kEngineFileName);
    return out;
}

void* LoadEngineLibrary()
{
    for (const auto& candidate : EngineCandidates()) {
        // Deliberately never closed: entry points are kept by callers for the process's life.
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
    }
    return nullptr;
}

}  // namespace platform
