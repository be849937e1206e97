// SPDX-License-Identifier: GPL-3.0-or-later
// Builds RAR 5 compressed streams token by token for the decoder's tests, and
// keeps the bytes they must decode to (before any filter), so tests can reach
// corners the fixture archives do not: window wrap, filters at block edges,
// every distance and length range, damaged headers and tables.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Decoder.h"

namespace rar5test {

// Packs values most significant bit first.
class BitWriter {
public:
    void Put(std::uint64_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;) {
            if (m_used % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1)
                m_bytes.back() |= static_cast<std::uint8_t>(0x80 >> (m_used % 8));
            ++m_used;
        }
    }
    std::uint64_t Used() const { return m_used; }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    void Clear()
    {
        m_bytes.clear();
        m_used = 0;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_used = 0;
};

// Deliberate damage to a block header.
struct HeaderTweak {
    std::uint8_t checkXor = 0;  // spoils the check byte
    int bitsDelta = 0;  // declares more or fewer bits than the body holds
    unsigned sizeBytes = 0;  // forces the width of the size field (1..4)
};

// Code lengths of the four tables a block may carry.
struct TableLengths {
    std::vector<std::uint8_t> main;  // 306
    std::vector<std::uint8_t> distance;  // 64, or 80 for version 70
    std::vector<std::uint8_t> low;  // 16
    std::vector<std::uint8_t> repeat;  // 44
};

// Canonical codes from lengths, assigned independently of the decoder.
struct Code {
    std::uint32_t bits = 0;
    unsigned length = 0;
};
inline std::vector<Code> CanonicalCodes(const std::vector<std::uint8_t>& lengths)
{
    std::vector<Code> codes(lengths.size());
    std::uint32_t next = 0;
    for (unsigned len = 1; len <= 15; ++len) {
        for (std::size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == len)
                codes[s] = {next++, len};
        next <<= 1;
    }
    return codes;
}

class StreamWriter {
public:
    static constexpr unsigned kLevelBits = 5;  // the level code is flat: symbol s is s in 5 bits

    explicit StreamWriter(int version = 50) : m_distanceSlots(version >= 70 ? 80 : 64) {}

    unsigned DistanceSlots() const { return m_distanceSlots; }

    // The stream so far (all finished blocks) and what it decodes to.
    const std::vector<std::uint8_t>& Stream() const { return m_stream; }
    const std::string& History() const { return m_history; }

    // Starts the next entry of a solid stream: new packed data, same history.
    void NextEntry() { m_stream.clear(); }

    void BeginBlock()
    {
        m_body.Clear();
        m_blockTables = false;
    }
    BitWriter& Body() { return m_body; }

    // Flat codes: every main symbol mainBits long, the others of fixed lengths.
    void Tables(unsigned mainBits = 9)
    {
        TableLengths t;
        t.main.assign(306, static_cast<std::uint8_t>(mainBits));
        t.distance.assign(m_distanceSlots, 7);
        t.low.assign(16, 4);
        t.repeat.assign(44, 6);
        Tables(t);
    }

    // The table section for any lengths; tokens that follow use these codes.
    void Tables(const TableLengths& t)
    {
        m_blockTables = true;
        for (int i = 0; i < 20; ++i)
            m_body.Put(kLevelBits, 4);
        std::vector<std::uint8_t> all = t.main;
        all.insert(all.end(), t.distance.begin(), t.distance.end());
        all.insert(all.end(), t.low.begin(), t.low.end());
        all.insert(all.end(), t.repeat.begin(), t.repeat.end());
        WriteLengths(all);
        m_main = CanonicalCodes(t.main);
        m_distance = CanonicalCodes(t.distance);
        m_low = CanonicalCodes(t.low);
        m_repeat = CanonicalCodes(t.repeat);
    }

    // Ends the block: header (flags, check byte, size) and body into the stream.
    void EndBlock(bool last = false, HeaderTweak tweak = {})
    {
        const auto declared = static_cast<std::uint64_t>(static_cast<std::int64_t>(m_body.Used()) + tweak.bitsDelta);
        const auto size = static_cast<std::uint32_t>((declared + 7) / 8);
        const unsigned lastBits = declared == 0 ? 1 : static_cast<unsigned>(declared - (size - 1) * 8ull);
        std::vector<std::uint8_t> body = m_body.Bytes();
        body.resize(size);
        unsigned sizeBytes = size < 0x100 ? 1 : size < 0x10000 ? 2 : 3;
        if (tweak.sizeBytes != 0)
            sizeBytes = tweak.sizeBytes;
        const auto flags = static_cast<std::uint8_t>(
            (lastBits - 1) | (sizeBytes - 1) << 3 | (last ? 0x40 : 0) | (m_blockTables ? 0x80 : 0));
        std::uint8_t check = 0x5A ^ flags;
        for (unsigned i = 0; i < sizeBytes; ++i)
            check ^= static_cast<std::uint8_t>(size >> (8 * i));
        m_stream.push_back(flags);
        m_stream.push_back(check ^ tweak.checkXor);
        for (unsigned i = 0; i < sizeBytes; ++i)
            m_stream.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        m_stream.insert(m_stream.end(), body.begin(), body.end());
    }

    void Literal(std::uint8_t b)
    {
        PutSymbol(m_main, b);
        m_history.push_back(static_cast<char>(b));
    }

    void Literals(const std::string& s)
    {
        for (char c : s)
            Literal(static_cast<std::uint8_t>(c));
    }

    // A match with a new distance (length as copied, bonus for long distances included).
    void Match(std::uint32_t length, std::uint64_t distance)
    {
        const std::uint32_t coded = length - Bonus(distance);
        WriteLength(m_main, 262, coded);
        unsigned slot = 0;
        std::uint64_t base = 1;
        for (unsigned s = 0; s < m_distanceSlots; ++s) {
            const std::uint64_t b = SlotDistance(s);
            if (b <= distance) {
                slot = s;
                base = b;
            }
        }
        PutSymbol(m_distance, slot);
        const unsigned extraBits = slot < 4 ? 0 : slot / 2 - 1;
        const std::uint64_t extra = distance - base;
        if (extraBits >= 4) {
            m_body.Put(extra >> 4, extraBits - 4);
            PutSymbol(m_low, static_cast<unsigned>(extra & 15));
        } else {
            m_body.Put(extra, extraBits);
        }
        m_recent = {distance, m_recent[0], m_recent[1], m_recent[2]};
        m_lastLength = length;
        Copy(distance, length);
    }

    // A match at recent distance index (0..3), moved to the front.
    void RepeatMatch(unsigned index, std::uint32_t length)
    {
        PutSymbol(m_main, 258 + index);
        WriteLength(m_repeat, 0, length);
        const std::uint64_t distance = m_recent[index];
        for (unsigned i = index; i > 0; --i)
            m_recent[i] = m_recent[i - 1];
        m_recent[0] = distance;
        m_lastLength = length;
        Copy(distance, length);
    }

    // The last length again at the last distance.
    void RepeatLast()
    {
        PutSymbol(m_main, 257);
        if (m_lastLength != 0)
            Copy(m_recent[0], m_lastLength);
    }

    // A filter record; offset counts from the current position.
    void FilterRecord(std::uint32_t offset, std::uint32_t length, unsigned type, unsigned channels = 1)
    {
        PutSymbol(m_main, 256);
        PutFilterNumber(offset);
        PutFilterNumber(length);
        m_body.Put(type, 3);
        if (type == 0)
            m_body.Put(channels - 1, 5);
    }

    static std::uint32_t Bonus(std::uint64_t distance)
    {
        return (distance > 0x100 ? 1u : 0u) + (distance > 0x2000 ? 1u : 0u) + (distance > 0x40000 ? 1u : 0u);
    }

    std::uint64_t RecentDistance(unsigned i) const { return m_recent[i]; }

private:
    static std::uint64_t SlotDistance(unsigned slot)
    {
        if (slot < 4)
            return slot + 1;
        return 1 + (std::uint64_t{2u | (slot & 1)} << (slot / 2 - 1));
    }

    static std::uint32_t SlotLength(unsigned slot)
    {
        if (slot < 8)
            return slot + 2;
        return 2 + ((4u | (slot & 3)) << (slot / 4 - 1));
    }

    void PutSymbol(const std::vector<Code>& codes, unsigned symbol)
    {
        if (symbol >= codes.size() || codes[symbol].length == 0)
            throw std::logic_error("symbol without a code in the current tables");
        m_body.Put(codes[symbol].bits, codes[symbol].length);
    }

    void WriteLength(const std::vector<Code>& codes, unsigned firstSymbol, std::uint32_t length)
    {
        unsigned slot = 0;
        for (unsigned s = 0; s < 44; ++s)
            if (SlotLength(s) <= length)
                slot = s;
        const unsigned extraBits = slot >= 8 ? slot / 4 - 1 : 0;
        if (length < 2 || length - SlotLength(slot) >= (1u << extraBits))
            throw std::logic_error("match length out of the codable range");
        PutSymbol(codes, firstSymbol + slot);
        m_body.Put(length - SlotLength(slot), extraBits);
    }

    void PutFilterNumber(std::uint32_t v)
    {
        unsigned bytes = 1;
        while (bytes < 4 && (v >> (8 * bytes)) != 0)
            ++bytes;
        m_body.Put(bytes - 1, 2);
        for (unsigned i = 0; i < bytes; ++i)
            m_body.Put((v >> (8 * i)) & 0xFF, 8);
    }

    // All table lengths with the level code: runs of zeros as 18 (3..10) and
    // 19 (11..138), other runs as the value then 16 (3..10) and 17 (11..138) repeats.
    void WriteLengths(const std::vector<std::uint8_t>& all)
    {
        for (std::size_t i = 0; i < all.size();) {
            std::size_t run = 1;
            while (i + run < all.size() && all[i + run] == all[i])
                ++run;
            std::size_t left = run;
            if (all[i] != 0 || run < 3) {
                m_body.Put(all[i], kLevelBits);
                --left;
            }
            while (left >= 3) {
                const std::size_t n = std::min<std::size_t>(left, 138);
                const bool zeros = all[i] == 0;
                if (n >= 11) {
                    m_body.Put(zeros ? 19 : 17, kLevelBits);
                    m_body.Put(n - 11, 7);
                } else {
                    m_body.Put(zeros ? 18 : 16, kLevelBits);
                    m_body.Put(n - 3, 3);
                }
                left -= n;
            }
            for (; left > 0; --left)
                m_body.Put(all[i], kLevelBits);
            i += run;
        }
    }

    void Copy(std::uint64_t distance, std::uint32_t length)
    {
        // Only valid references are mirrored; tests of bad ones ignore the history.
        if (distance == 0 || distance > m_history.size())
            return;
        for (std::uint32_t i = 0; i < length; ++i)
            m_history.push_back(m_history[m_history.size() - distance]);
    }

    unsigned m_distanceSlots;
    std::vector<Code> m_main, m_distance, m_low, m_repeat;
    bool m_blockTables = false;
    BitWriter m_body;
    std::vector<std::uint8_t> m_stream;
    std::string m_history;
    std::array<std::uint64_t, 4> m_recent{};
    std::uint32_t m_lastLength = 0;
};

// Packed input from memory, handed out in slices; can fail instead of ending.
class MemoryInput : public rarengine::PackedInput {
public:
    explicit MemoryInput(std::vector<std::uint8_t> data, std::size_t slice = SIZE_MAX, bool failAtEnd = false)
        : m_data(std::move(data)), m_slice(slice), m_failAtEnd(failAtEnd)
    {
    }
    std::ptrdiff_t Read(std::uint8_t* buf, std::size_t n) override
    {
        if (m_pos == m_data.size())
            return m_failAtEnd ? -1 : 0;
        const std::size_t k = std::min({n, m_slice, m_data.size() - m_pos});
        std::memcpy(buf, m_data.data() + m_pos, k);
        m_pos += k;
        return static_cast<std::ptrdiff_t>(k);
    }

private:
    std::vector<std::uint8_t> m_data;
    std::size_t m_slice;
    bool m_failAtEnd;
    std::size_t m_pos = 0;
};

// Collects the output and the size of every write; can refuse after a limit.
class CollectingOutput : public rarengine::UnpackedOutput {
public:
    explicit CollectingOutput(std::size_t refuseAfter = SIZE_MAX) : m_refuseAfter(refuseAfter) {}
    bool Write(const std::uint8_t* data, std::size_t n) override
    {
        writes.push_back(n);
        if (bytes.size() + n > m_refuseAfter)
            return false;
        bytes.append(reinterpret_cast<const char*>(data), n);
        return true;
    }
    std::string bytes;
    std::vector<std::size_t> writes;

private:
    std::size_t m_refuseAfter;
};

}  // namespace rar5test
