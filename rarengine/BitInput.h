// SPDX-License-Identifier: GPL-3.0-or-later
// A most-significant-bit-first reader over an entry's packed bytes, as every RAR
// compression format stores its bit stream.
//
// The input is pulled through a 64 KiB buffer into a 64-bit accumulator, so a
// peek or skip of up to kMaxPeekBits costs a shift in the common case. Reading
// past the end of the input does not fail on the spot: missing bits read as
// zero and Overrun() turns true, so a decoder checks once per symbol or block
// instead of on every read. A read error of the input counts as its end and
// also sets InputFailed().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Decoder.h"

namespace rarengine {

class BitInput {
public:
    static constexpr std::size_t kBufferSize = 64 * 1024;
    static constexpr unsigned kMaxPeekBits = 32;

    // Allocates the buffer (may throw std::bad_alloc; decoders catch it at their
    // Decode boundary). Nothing is read until the first peek.
    explicit BitInput(PackedInput& in) : m_in(in), m_buffer(kBufferSize) {}

    BitInput(const BitInput&) = delete;
    BitInput& operator=(const BitInput&) = delete;

    // The next n bits (0..kMaxPeekBits) as an unsigned number, without consuming them.
    std::uint32_t PeekBits(unsigned n)
    {
        if (n == 0)
            return 0;
        if (m_count < n)
            Fill();
        return static_cast<std::uint32_t>(m_bits >> (64 - n));
    }

    // Consumes n bits (0..kMaxPeekBits).
    void SkipBits(unsigned n)
    {
        if (n == 0)
            return;
        if (m_count < n)
            Fill();
        m_bits <<= n;
        m_count -= n;
    }

    std::uint32_t ReadBits(unsigned n)
    {
        const std::uint32_t v = PeekBits(n);
        SkipBits(n);
        return v;
    }

    bool ReadBit() { return ReadBits(1) != 0; }

    // Drops the bits up to the next byte boundary of the stream.
    void AlignToByte() { SkipBits(static_cast<unsigned>((8 - BitPosition() % 8) % 8)); }

    // Bits consumed since the start of the input.
    std::uint64_t BitPosition() const { return m_bytesTaken * 8 - m_count; }

    // True once more bits were consumed than the input held.
    bool Overrun() const { return m_inputEnded && BitPosition() > m_inputBytes * 8; }

    // True when the input reported a read error (its data then ended there).
    bool InputFailed() const { return m_inputFailed; }

    // Bytes the input has delivered so far (read ahead of BitPosition()).
    std::uint64_t BytesRead() const { return m_inputBytes; }

private:
    // Tops the accumulator up to at least 56 valid bits.
    void Fill()
    {
        // Fast path: one unaligned big-endian load. The bits below m_count that it
        // also sets are the stream's real next bits, so the next load ORs the same
        // values there again and nothing needs masking.
        if (m_end - m_pos >= 8) {
            const std::uint8_t* p = m_buffer.data() + m_pos;
            std::uint64_t v = 0;
            for (int i = 0; i < 8; ++i)
                v = (v << 8) | p[i];
            m_bits |= v >> m_count;
            const unsigned taken = (63 - m_count) >> 3;
            m_pos += taken;
            m_bytesTaken += taken;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            if (m_pos == m_end && !Refill()) {
                // Past the end: zero bits, noticed through Overrun().
                m_bytesTaken += (64 - m_count) / 8;
                m_count += (64 - m_count) / 8 * 8;
                return;
            }
            if (m_end - m_pos >= 8)
                return Fill();
            m_bits |= static_cast<std::uint64_t>(m_buffer[m_pos++]) << (56 - m_count);
            m_count += 8;
            ++m_bytesTaken;
        }
    }

    bool Refill()
    {
        if (m_inputEnded)
            return false;
        const std::ptrdiff_t got = m_in.Read(m_buffer.data(), m_buffer.size());
        if (got <= 0) {
            m_inputEnded = true;
            m_inputFailed = got < 0;
            return false;
        }
        m_pos = 0;
        m_end = static_cast<std::size_t>(got);
        m_inputBytes += m_end;
        return true;
    }

    PackedInput& m_in;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::uint64_t m_bits = 0;      // valid bits left-aligned from bit 63
    unsigned m_count = 0;          // number of valid bits in m_bits
    std::uint64_t m_bytesTaken = 0;  // bytes moved into the accumulator, zero padding included
    std::uint64_t m_inputBytes = 0;
    bool m_inputEnded = false;
    bool m_inputFailed = false;
};

}  // namespace rarengine
