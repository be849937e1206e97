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

    // The reader's state for a decoder's hot loop, held in the loop's locals so that
    // its stores into the window cannot make the compiler reload it. Taken with
    // BeginRun() while RunRoom() holds and handed back with EndRun() before the
    // reader is used again. In between, the loop calls TopUp() before reading up to
    // kRunBits bits and stops once HasRoom() is false; then every bit it reads is
    // a real input bit, so a run never overruns.
    class Run {
    public:
        static constexpr unsigned kRunBits = 56;

        // At least kRunBits valid bits afterwards. Without a branch: a test of the
        // count would follow the data. The count stays below 64 in a run, so the
        // shift is defined; with 56 or more bits it reloads the same bits.
        void TopUp()
        {
            m_bits |= LoadBigEndian(m_p) >> m_count;
            m_p += (63 - m_count) >> 3;
            m_count |= 56;
        }
        // n may be 0, as the formats' extra-bit tables have it.
        std::uint32_t PeekBits(unsigned n) const { return static_cast<std::uint32_t>((m_bits >> 1) >> (63 - n)); }
        void SkipBits(unsigned n)
        {
            m_bits <<= n;
            m_count -= n;
        }
        std::uint32_t ReadBits(unsigned n)
        {
            const std::uint32_t v = PeekBits(n);
            SkipBits(n);
            return v;
        }
        // Room for one more symbol of up to kRunSymbolBytes input bytes.
        bool HasRoom() const { return m_p < m_stop; }

    private:
        friend class BitInput;
        const std::uint8_t* m_p;
        const std::uint8_t* m_stop;
        std::uint64_t m_bits;
        unsigned m_count;
    };
    // A run's symbol may take this many bytes of input (the top-ups' eight-byte
    // loads included); a run starts only with that much left in the buffer.
    static constexpr std::size_t kRunSymbolBytes = 40;

    bool RunRoom() const { return m_end - m_pos >= kRunSymbolBytes; }
    Run BeginRun()
    {
        if (m_count == 64) {
            // A run keeps fewer than 64 bits: the last byte taken, which the buffer
            // still holds, goes back (its bits stay as the real next bits).
            m_count = 56;
            --m_pos;
            --m_bytesTaken;
        }
        Run run;
        run.m_p = m_buffer.data() + m_pos;
        run.m_stop = m_buffer.data() + m_end - kRunSymbolBytes;
        run.m_bits = m_bits;
        run.m_count = m_count;
        return run;
    }
    void EndRun(const Run& run)
    {
        const auto taken = static_cast<std::size_t>(run.m_p - (m_buffer.data() + m_pos));
        m_pos += taken;
        m_bytesTaken += taken;
        m_bits = run.m_bits;
        m_count = run.m_count;
    }

    // Lets code written for both the reader and a Run top up and ask for room
    // without asking which it has: the reader tops itself up on every read, and
    // has no run to continue.
    void TopUp() {}
    bool HasRoom() const { return false; }

private:
    static std::uint64_t LoadBigEndian(const std::uint8_t* p)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // Tops the accumulator up to at least 56 valid bits.
    void Fill()
    {
        // Fast path: one unaligned big-endian load. The bits below m_count that it
        // also sets are the stream's real next bits, so the next load ORs the same
        // values there again and nothing needs masking.
        if (m_end - m_pos >= 8) {
            m_bits |= LoadBigEndian(m_buffer.data() + m_pos) >> m_count;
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
    std::uint64_t m_bits = 0;  // valid bits left-aligned from bit 63
    unsigned m_count = 0;  // number of valid bits in m_bits
    std::uint64_t m_bytesTaken = 0;  // bytes moved into the accumulator, zero padding included
    std::uint64_t m_inputBytes = 0;
    bool m_inputEnded = false;
    bool m_inputFailed = false;
};

}  // namespace rarengine
