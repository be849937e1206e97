// SPDX-License-Identifier: GPL-3.0-or-later
#include "NewFile.h"

#include "FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>

// Creates a file under a hidden temporary name and later moves it to the first free final name.
// CreateTemporaryFile hands the path to a TemporaryFile, whose destructor unlinks it unless
// MoveToFreeName has released it after a successful move. The time, process id and attempt number
// are mixed into each temporary name.
std::string TemporaryName(const std::string& folder, unsigned attempt)
{
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t x = now ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ attempt;
    // splitmix64's finaliser, so that names made a moment apart differ everywhere.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    char tail[32];
    // The tail takes 24 characters and its terminator, which fits the 32 bytes; only the low 32
    // bits of x are used.
    std::snprintf(tail, sizeof tail, ".stavemere-%08x.part", static_cast<unsigned>(x));
    return folder + tail;
}

TemporaryFile::~TemporaryFile()
{
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

UniqueFd CreateTemporaryFile(const std::string& folder, TemporaryFile& temp)
{
    constexpr unsigned kAttempts = 100;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        std::string path = TemporaryName(folder, attempt);
        // O_EXCL makes the open itself the test for a free name, so two processes cannot both take
        // one.
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd) {
            temp.Hold(std::move(path));
            return fd;
        }
        // Only a taken name is worth another attempt; other errors would most likely repeat, and
        // errno is left for the caller.
        if (errno != EEXIST)
            break;
    }
    return UniqueFd();
}

std::string NumberedName(const std::string& stem, unsigned number, const std::string& extension)
{
    if (number == 1)
        return stem + extension;
    return stem + " (" + std::to_string(number) + ")" + extension;
}

std::string MoveToFreeName(TemporaryFile& temp, const std::string& stem, const std::string& extension)
{
    for (unsigned number = 1;; ++number) {
        const std::string target = NumberedName(stem, number, extension);
        const platform::MoveOutcome moved = platform::MoveWithoutReplacing(temp.Path(), target);
        if (moved == platform::MoveOutcome::Moved) {
            temp.Release();
            return target;
        }
        // Any other outcome means the name is taken: with "notes.txt" present, "notes (2).txt"
        // comes next. Stopping at the largest number keeps it from wrapping to 0. The path stays
        // held, so the temporary file is still removed.
        if (moved == platform::MoveOutcome::Failed || number == std::numeric_limits<unsigned>::max())
            return {};
    }
}
