// SPDX-License-Identifier: GPL-3.0-or-later
// Ownership of the C resources the library holds: file descriptors and
// zlib streams. Each is released exactly once, by its owner's destructor.
#pragma once

#include <utility>

#include <unistd.h>
#include <zlib.h>

namespace zipdetail {

// A descriptor closed on destruction; Close() is for the caller that needs the result.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes now and reports whether the system accepted the close.
    bool Close()
    {
        if (m_fd < 0)
            return true;
        return ::close(std::exchange(m_fd, -1)) == 0;
    }

private:
    void Reset()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }
    int m_fd = -1;
};

// A zlib stream whose codec is ended with its owner. zlib keeps a pointer back
// to the z_stream, so the object never moves: hold it through a unique_ptr.
template <int (*End)(z_stream*)>
class ZlibCodec {
public:
    ZlibCodec() = default;
    ZlibCodec(const ZlibCodec&) = delete;
    ZlibCodec& operator=(const ZlibCodec&) = delete;
    ~ZlibCodec()
    {
        if (m_ready)
            End(&m_stream);
    }
    z_stream* Stream() { return &m_stream; }
    // Called once the init function has returned Z_OK.
    void MarkReady() { m_ready = true; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

using InflateCodec = ZlibCodec<inflateEnd>;
using DeflateCodec = ZlibCodec<deflateEnd>;

}  // namespace zipdetail
