// SPDX-License-Identifier: GPL-3.0-or-later
// Ownership of the C handles the program holds, one line each, so that every
// release is automatic. The path that needs a close's result (finishing a
// written file) asks for it with Close(). Header-only: the ZIP library and
// the RAR engine both use it without depending on each other.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include <unistd.h>

// The release function of a C handle as a unique_ptr deleter.
template <auto Fn>
struct Deleter {
    void operator()(auto* p) const { Fn(p); }
};

// A file descriptor closed once, by its owner's destructor unless Close() or
// Release() came first. A destructor's failed close is ignored: who must know, asks.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Hands the descriptor over; this object owns nothing afterwards.
    int Release() { return std::exchange(m_fd, -1); }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now; false (errno set) when the system refused, which for a
    // written file means a lost write.
    bool Close()
    {
        const int fd = Release();
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

// An archive opened through the RAR engine's C interface. The engine is
// loaded at run time, so its close entry point travels with the handle.
struct EngineArchiveCloser {
    int (*close)(void* archive) = nullptr;
    void operator()(void* archive) const
    {
        if (close)
            close(archive);
    }
};
using EngineArchivePtr = std::unique_ptr<void, EngineArchiveCloser>;
