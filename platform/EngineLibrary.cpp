// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>

namespace platform {

std::string ProgramFolder()
{
    // /proc/self/exe is the real path, so a link to the program does not move its library folder.
    std::array<char, 4096> buf{};
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    return std::filesystem::path(std::string(buf.data(), static_cast<std::size_t>(n))).parent_path().string();
}

std::string EngineLibraryPath()
{
    std::string program = ProgramFolder();
    if (program.empty())
        return {};
    return std::filesystem::path(program).parent_path().string() + "/" STAVEMERE_ENGINE_LIBDIR "/" + kEngineFileName;
}

void* LoadEngineLibrary()
{
    std::string path = EngineLibraryPath();
    // Always a path with a slash: dlopen then never searches.
    if (path.empty() || path.front() != '/')
        return nullptr;
    // Deliberately never closed: entry points are kept by callers for the process's life.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace platform
