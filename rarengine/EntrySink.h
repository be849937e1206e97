// SPDX-License-Identifier: GPL-3.0-or-later
// Where an entry's unpacked bytes go: a new file, nowhere (testing, or a
// solid entry decoded only to carry the decoder state on), or memory (a link
// target). Checksums are computed on the way; writes go out in large blocks,
// each reported to the progress callback before it is written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CryptoBlake2.h"
#include "Decoder.h"

namespace rarengine {

class EntrySink final : public UnpackedOutput {
public:
    // Called with each block before it is written; false stops the entry
    // and the block is not written.
    using Progress = std::function<bool(const std::uint8_t* data, std::size_t size)>;

    enum class Target { File, Discard, Memory };

    // fd: the new file (Target::File, not owned). limit: bytes the entry may
    // have; more is damage (a decoder must not write past the declared size).
    // buffer: the block buffer, kept by the caller across entries so a small
    // entry costs no large allocation.
    EntrySink(Target target, int fd, std::uint64_t limit, bool wantBlake2, Progress progress,
        std::vector<std::uint8_t>& buffer);

    bool Write(const std::uint8_t* data, std::size_t n) override;
    // Writes what is buffered; false as Write.
    bool Finish();

    // For data whose CRC its reader already takes: Write skips it and the
    // reader's result is handed over with SetCrc.
    void CrcTakenByInput() { m_crcByInput = true; }
    void SetCrc(std::uint32_t crc) { m_crc = crc; }

    std::uint64_t Total() const { return m_total; }
    std::uint32_t Crc() const { return m_crc; }
    std::array<std::uint8_t, 32> Blake2();
    const std::string& Memory() const { return m_memory; }

    bool Overflowed() const { return m_overflow; }
    bool Stopped() const { return m_stopped; }  // the progress callback refused
    int WriteErrno() const { return m_writeErrno; }

    // Large enough for few system calls, small enough to stay in cache.
    static constexpr std::size_t kBlockSize = 1024 * 1024;
    // A link target longer than this is not a link target.
    static constexpr std::size_t kMemoryLimit = 64 * 1024;

private:
    bool Emit(const std::uint8_t* data, std::size_t n);

    Target m_target;
    int m_fd;
    std::uint64_t m_limit;
    Progress m_progress;
    std::vector<std::uint8_t>& m_buffer;
    std::size_t m_used = 0;
    std::uint64_t m_total = 0;
    std::uint32_t m_crc = 0;
    std::unique_ptr<Blake2spHasher> m_blake2;
    std::string m_memory;
    bool m_crcByInput = false;
    bool m_overflow = false;
    bool m_stopped = false;
    int m_writeErrno = 0;
};

}  // namespace rarengine
