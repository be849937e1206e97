// SPDX-License-Identifier: GPL-3.0-or-later
#include "PackedStream.h"

#include "rar_engine_api.h"

namespace rarengine {

// The chain is held by reference and must outlive the stream, while the part header is copied and
// later overwritten by each NextPart.
PackedStream::PackedStream(PartChain& chain, const ArchiveEntry& first, std::uint64_t dataPos)
    : m_chain(chain), m_part(first), m_pos(dataPos), m_left(first.packSize)
{
}

bool PackedStream::PartCrcApplies() const
{
    // Since RAR 2.0 a part that continues stores the CRC of its own packed
    // bytes; encrypted RAR 5 entries may store it as a keyed MAC instead.
    return m_part.splitAfter && m_part.hasCrc && !m_part.encrypted && (m_part.unpVer >= 20);
}

int PackedStream::AdvancePart()
{
    // Compared before NextPart, which replaces m_part and with it the stored CRC.
    if (PartCrcApplies() && m_partCrc != m_part.crc)
        return RAR_BAD_DATA;
    const int code = m_chain.NextPart(m_part, m_pos);
    if (code != 0)
        return code;
    // Folds the finished part into the stream CRC, so it must run before m_partCrc and m_partRead
    // are cleared.
    m_streamCrc = StreamCrc();
    m_left = m_part.packSize;
    m_partCrc = 0;
    m_partRead = 0;
    return 0;
}

std::ptrdiff_t PackedStream::Read(std::uint8_t* buf, std::size_t n)
{
    if (m_failure)
        return -1;
    if (m_truncated || n == 0)
        return 0;
    // A loop, because a continuing part may hold no packed bytes at all; 0 is returned only once
    // the last part is used up.
    while (m_left == 0) {
        if (!m_part.splitAfter)
            return 0;
        // The code is kept, so later calls to Read or SkipRest fail the same way without touching
        // the chain again.
        m_failure = AdvancePart();
        if (m_failure)
            return -1;
    }
    const std::size_t want = m_left < n ? static_cast<std::size_t>(m_left) : n;
    const std::ptrdiff_t got = m_chain.CurrentVolume().ReadAt(m_pos, buf, want);
    if (got < 0) {
        m_failure = RAR_EREAD;
        return -1;
    }
    // No bytes although m_left is not 0: the volume ended early, and later reads also return 0.
    if (got == 0) {
        m_truncated = true;
        return 0;
    }
    if (m_crcEveryPart || PartCrcApplies()) {
        m_partCrc = Crc32(m_partCrc, buf, static_cast<std::size_t>(got));
        m_partRead += static_cast<std::uint64_t>(got);
    }
    m_pos += static_cast<std::uint64_t>(got);
    m_left -= static_cast<std::uint64_t>(got);
    return got;
}

int PackedStream::SkipRest()
{
    if (m_failure)
        return m_failure;
    while (m_part.splitAfter) {
        m_partCrc = m_part.crc;  // not read, so not checked
        m_failure = AdvancePart();
        if (m_failure)
            return m_failure;
    }
    m_left = 0;
    return 0;
}

}  // namespace rarengine
