// SPDX-License-Identifier: GPL-3.0-or-later
#include "EntrySink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "Crc32.h"

namespace rarengine {

EntrySink::EntrySink(Target target, int fd, std::uint64_t limit, bool wantBlake2, Progress progress,
    std::vector<std::uint8_t>& buffer)
    : m_target(target), m_fd(fd), m_limit(limit), m_progress(std::move(progress)), m_buffer(buffer)
{
    if (wantBlake2)
        m_blake2 = std::make_unique<Blake2spHasher>();
    if (m_target != Target::Memory && m_buffer.size() < kBlockSize)
        m_buffer.resize(kBlockSize);
}

bool EntrySink::Write(const std::uint8_t* data, std::size_t n)
{
    if (m_stopped || m_writeErrno || m_overflow)
        return false;
    if (n > m_limit - m_total) {
        m_overflow = true;
        return false;
    }
    m_total += n;
    if (!m_crcByInput)
        m_crc = Crc32(m_crc, data, n);
    if (m_blake2)
        m_blake2->Update(data, n);
    if (m_target == Target::Memory) {
        if (m_memory.size() + n > kMemoryLimit) {
            m_overflow = true;
            return false;
        }
        m_memory.append(reinterpret_cast<const char*>(data), n);
        return true;
    }
    // Whole blocks pass straight through; only the remainder is copied.
    if (m_used == 0 && n >= kBlockSize)
        return Emit(data, n);
    while (n > 0) {
        const std::size_t take = std::min(n, kBlockSize - m_used);
        std::memcpy(m_buffer.data() + m_used, data, take);
        m_used += take;
        data += take;
        n -= take;
        if (m_used == kBlockSize) {
            m_used = 0;
            if (!Emit(m_buffer.data(), kBlockSize))
                return false;
        }
    }
    return true;
}

bool EntrySink::Finish()
{
    if (m_stopped || m_writeErrno || m_overflow)
        return false;
    if (m_target == Target::Memory || m_used == 0)
        return true;
    const std::size_t n = m_used;
    m_used = 0;
    return Emit(m_buffer.data(), n);
}

bool EntrySink::Emit(const std::uint8_t* data, std::size_t n)
{
    // Told before the write, so a caller that caps what may land on its disk
    // refuses a block before it is there.
    if (m_progress && !m_progress(data, n)) {
        m_stopped = true;
        return false;
    }
    if (m_target == Target::File) {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t wrote = ::write(m_fd, data + done, n - done);
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                m_writeErrno = errno;
                return false;
            }
            if (wrote == 0) {
                m_writeErrno = ENOSPC;
                return false;
            }
            done += static_cast<std::size_t>(wrote);
        }
    }
    return true;
}

std::array<std::uint8_t, 32> EntrySink::Blake2()
{
    return m_blake2 ? m_blake2->Final() : std::array<std::uint8_t, 32>{};
}

}  // namespace rarengine
