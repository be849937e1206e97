// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the RAR 2.9/3.x decoder tests: in-memory packed input and output,
// a minimal walk over RAR 1.5-4.x archive blocks to reach the fixtures' packed
// data, and a bit writer to build streams by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Crc32.h"
#include "Decoder.h"

namespace rar29test {

class MemoryInput : public rarengine::PackedInput {
public:
    explicit MemoryInput(std::vector<std::uint8_t> data, std::size_t chunk = 1 << 20)
        : m_data(std::move(data)), m_chunk(chunk)
    {
    }
    std::ptrdiff_t Read(std::uint8_t* buf, std::size_t n) override
    {
        n = std::min({n, m_chunk, m_data.size() - m_pos});
        if (n == 0)
            return 0;
        std::memcpy(buf, m_data.data() + m_pos, n);
        m_pos += n;
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    std::vector<std::uint8_t> m_data;
    std::size_t m_chunk;
    std::size_t m_pos = 0;
};

class MemoryOutput : public rarengine::UnpackedOutput {
public:
    bool Write(const std::uint8_t* data, std::size_t n) override
    {
        bytes.insert(bytes.end(), data, data + n);
        ++writes;
        return true;
    }
    std::vector<std::uint8_t> bytes;
    std::size_t writes = 0;
};

// One file block of a RAR 1.5-4.x archive.
struct Rar4File {
    std::string name;  // as stored, backslashes turned into slashes
    std::uint16_t flags = 0;
    std::uint8_t unpackVersion = 0;
    std::uint8_t method = 0;
    std::uint8_t dictionaryBits = 0;
    std::uint64_t unpackedSize = 0;
    std::uint32_t crc = 0;
    std::vector<std::uint8_t> packed;
    bool Solid() const { return (flags & 0x10) != 0; }
    bool Directory() const { return (flags & 0xE0) == 0xE0; }
    bool Encrypted() const { return (flags & 0x04) != 0; }
    std::uint64_t DictionarySize() const { return std::uint64_t{0x10000} << dictionaryBits; }
};

inline std::uint32_t Le(const std::vector<std::uint8_t>& d, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | d.at(at + static_cast<std::size_t>(i));
    return v;
}

// The file blocks in archive order; packed data is cut where the archive ends.
inline std::vector<Rar4File> ReadRar4Files(const std::vector<std::uint8_t>& d)
{
    static const std::uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    std::vector<Rar4File> files;
    std::size_t p = 0;
    for (; p + 7 <= d.size(); ++p)
        if (std::memcmp(d.data() + p, kMarker, 7) == 0)
            break;
    p += 7;
    while (p + 7 <= d.size()) {
        const auto type = d[p + 2];
        const auto flags = static_cast<std::uint16_t>(Le(d, p + 3, 2));
        const std::uint32_t headSize = Le(d, p + 5, 2);
        if (headSize < 7)
            break;
        std::uint64_t addSize = 0;
        if (type == 0x74 || type == 0x7A) {
            if (p + 32 > d.size())
                break;
            Rar4File f;
            f.flags = flags;
            std::uint64_t packSize = Le(d, p + 7, 4);
            f.unpackedSize = Le(d, p + 11, 4);
            f.crc = Le(d, p + 16, 4);
            f.unpackVersion = d[p + 24];
            f.method = d[p + 25];
            f.dictionaryBits = static_cast<std::uint8_t>((flags >> 5) & 7);
            const std::uint32_t nameSize = Le(d, p + 26, 2);
            std::size_t at = p + 32;
            if (flags & 0x100) {
                packSize |= std::uint64_t{Le(d, at, 4)} << 32;
                f.unpackedSize |= std::uint64_t{Le(d, at + 4, 4)} << 32;
                at += 8;
            }
            const std::size_t nameEnd = std::min(at + nameSize, d.size());
            for (std::size_t i = at; i < nameEnd && d[i] != 0; ++i)
                f.name.push_back(d[i] == '\\' ? '/' : static_cast<char>(d[i]));
            const std::size_t dataStart = p + headSize;
            const std::size_t dataEnd =
                static_cast<std::size_t>(std::min<std::uint64_t>(dataStart + packSize, d.size()));
            if (dataStart <= dataEnd)
                f.packed.assign(d.begin() + static_cast<std::ptrdiff_t>(dataStart),
                    d.begin() + static_cast<std::ptrdiff_t>(dataEnd));
            addSize = packSize;
            if (type == 0x74)
                files.push_back(std::move(f));
        } else if (flags & 0x8000) {
            addSize = Le(d, p + 7, 4);
        }
        if (type == 0x7B)
            break;
        p += headSize + addSize;
    }
    return files;
}

// Most-significant-bit-first writer, the order RAR bit streams use.
class BitWriter {
public:
    void Put(std::uint32_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;) {
            m_acc = static_cast<std::uint8_t>((std::uint32_t{m_acc} << 1) | ((value >> i) & 1u));
            if (++m_count == 8) {
                m_bytes.push_back(m_acc);
                m_acc = 0;
                m_count = 0;
            }
        }
    }
    void AlignToByte()
    {
        if (m_count != 0)
            Put(0, 8 - m_count);
    }
    void PutByte(std::uint8_t b) { Put(b, 8); }
    std::vector<std::uint8_t> Finish()
    {
        AlignToByte();
        return m_bytes;
    }
    std::size_t BitCount() const { return m_bytes.size() * 8 + m_count; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint8_t m_acc = 0;
    unsigned m_count = 0;
};

// Canonical codes for a table of lengths, as the RAR formats assign them: by
// length, then by symbol. codes[i] is meaningful where lengths[i] != 0.
inline std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths)
{
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    std::uint32_t code = 0;
    for (unsigned len = 1; len <= 15; ++len) {
        for (std::size_t i = 0; i < lengths.size(); ++i)
            if (lengths[i] == len)
                codes[i] = code++;
        code <<= 1;
    }
    return codes;
}

// Filter definitions as the stream carries them (the bytes after symbol 257).
inline void PutNumber(BitWriter& w, std::uint32_t v)
{
    if (v < 16) {
        w.Put(0, 2);
        w.Put(v, 4);
    } else if (v < 256) {
        w.Put(1, 2);
        w.Put(v, 8);
    } else if (v < 65536) {
        w.Put(2, 2);
        w.Put(v, 16);
    } else {
        w.Put(3, 2);
        w.Put(v, 32);
    }
}

struct FilterDefinition {
    bool numbered = true;  // writes `number` (0 = clear all, n = program n - 1)
    std::uint32_t number = 0;
    std::uint32_t blockStart = 0;  // relative to the current position
    bool withLength = true;
    std::uint32_t blockLength = 0;
    std::vector<std::pair<unsigned, std::uint32_t>> registers;
    std::vector<std::uint8_t> program;  // only for a program not defined before
    std::vector<std::uint8_t> globalData;

    // Flags byte (without the length bits) and body.
    std::pair<std::uint8_t, std::vector<std::uint8_t>> Encode() const
    {
        BitWriter w;
        std::uint8_t flags = 0;
        if (numbered) {
            flags |= 0x80;
            PutNumber(w, number);
        }
        PutNumber(w, blockStart);
        if (withLength) {
            flags |= 0x20;
            PutNumber(w, blockLength);
        }
        if (!registers.empty()) {
            flags |= 0x10;
            std::uint32_t mask = 0;
            for (auto& r : registers)
                mask |= 1u << r.first;
            w.Put(mask, 7);
            for (unsigned i = 0; i < 7; ++i)
                for (auto& r : registers)
                    if (r.first == i)
                        PutNumber(w, r.second);
        }
        if (!program.empty()) {
            PutNumber(w, static_cast<std::uint32_t>(program.size()));
            for (auto b : program)
                w.PutByte(b);
        }
        if (!globalData.empty()) {
            flags |= 0x08;
            PutNumber(w, static_cast<std::uint32_t>(globalData.size()));
            for (auto b : globalData)
                w.PutByte(b);
        }
        return {flags, w.Finish()};
    }
};

// A filter program of the given length whose CRC-32 is `crc` and whose first
// byte is the XOR of the others, as archivers' programs are. The real programs'
// bytes are not needed: the decoder knows them by exactly these two properties.
inline std::vector<std::uint8_t> MakeProgram(std::size_t length, std::uint32_t crc)
{
    std::uint32_t table[256];
    std::uint8_t topIndex[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
        topIndex[c >> 24] = static_cast<std::uint8_t>(i);
    }
    std::vector<std::uint8_t> p(length, 0);
    for (std::uint32_t attempt = 0;; ++attempt) {
        for (std::size_t i = 1; i + 4 < length; ++i)
            p[i] = static_cast<std::uint8_t>((attempt * 131 + i * 7) >> (i % 3));
        p[0] = static_cast<std::uint8_t>(attempt);
        // Choose the last four bytes so the register ends at ~crc.
        std::uint32_t reg = 0xFFFFFFFFu;
        for (std::size_t i = 0; i + 4 < length; ++i)
            reg = (reg >> 8) ^ table[(reg ^ p[i]) & 0xFF];
        std::uint8_t idx[4];
        std::uint32_t want = ~crc;
        for (int k = 3; k >= 0; --k) {
            idx[k] = topIndex[want >> 24];
            want = (want ^ table[idx[k]]) << 8;
        }
        for (int k = 0; k < 4; ++k) {
            p[length - 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((reg ^ idx[k]) & 0xFF);
            reg = (reg >> 8) ^ table[idx[k]];
        }
        std::uint8_t x = 0;
        for (std::size_t i = 1; i < length; ++i)
            x = static_cast<std::uint8_t>(x ^ p[i]);
        if (x == p[0])
            return p;
    }
}

enum class Program { E8, E8E9, Itanium, Delta, Rgb, Audio };
inline std::vector<std::uint8_t> StandardProgram(Program which)
{
    switch (which) {
    case Program::E8:
        return MakeProgram(53, 0xAD576887u);
    case Program::E8E9:
        return MakeProgram(57, 0x3CD7E57Eu);
    case Program::Itanium:
        return MakeProgram(120, 0x3769893Fu);
    case Program::Delta:
        return MakeProgram(29, 0x0E06077Du);
    case Program::Rgb:
        return MakeProgram(149, 0x1C2C5DC8u);
    case Program::Audio:
        return MakeProgram(216, 0xBC85E701u);
    }
    return {};
}

// Writes RAR 3.x LZ streams with flat codes (every symbol of a table equally
// long) and tracks the bytes a correct decoder must produce.
class Rar3Writer {
public:
    static constexpr std::size_t kTableSize = 404;
    static constexpr std::size_t kParts[4][2] = {{0, 299}, {299, 60}, {359, 17}, {376, 28}};

    // Block header with LZ tables. The bit-length code is complete (twelve 4-bit
    // and eight 5-bit codes); runs (16..19) are written only when asked, as zero
    // runs at the end.
    void Tables(std::vector<std::uint8_t> lengths, bool keepOld = false, bool zeroRunAtEnd = false)
    {
        w.AlignToByte();
        w.Put(0, 1);
        w.Put(keepOld ? 1 : 0, 1);
        if (!keepOld)
            m_lengths.assign(kTableSize, 0);
        std::vector<std::uint8_t> bitLengths(20);
        for (std::size_t i = 0; i < 20; ++i) {
            bitLengths[i] = i < 12 ? 4 : 5;
            w.Put(bitLengths[i], 4);
        }
        const auto bitCodes = CanonicalCodes(bitLengths);
        auto put = [&](unsigned sym) { w.Put(bitCodes[sym], bitLengths[sym]); };
        std::size_t end = kTableSize;
        if (zeroRunAtEnd) {
            while (end > 0 && lengths[end - 1] == 0)
                --end;
        }
        for (std::size_t i = 0; i < end; ++i)
            put((lengths[i] - m_lengths[i]) & 0xF);
        std::size_t left = kTableSize - end;
        while (left > 0) {
            const std::size_t n = std::min<std::size_t>(left, 138);
            if (n >= 11) {
                put(19);
                w.Put(static_cast<std::uint32_t>(n - 11), 7);
            } else if (n >= 3) {
                put(18);
                w.Put(static_cast<std::uint32_t>(n - 3), 3);
            } else {
                put((0 - m_lengths[kTableSize - left]) & 0xF);
                left -= 1;
                continue;
            }
            left -= n;
        }
        m_lengths = lengths;
        for (int t = 0; t < 4; ++t) {
            std::vector<std::uint8_t> part(lengths.begin() + static_cast<std::ptrdiff_t>(kParts[t][0]),
                lengths.begin() + static_cast<std::ptrdiff_t>(kParts[t][0] + kParts[t][1]));
            m_lens[t] = part;
            m_codes[t] = CanonicalCodes(part);
        }
    }

    static std::vector<std::uint8_t> FlatLengths(std::uint8_t main = 9, std::uint8_t dist = 6, std::uint8_t low = 5,
        std::uint8_t rep = 5)
    {
        std::vector<std::uint8_t> l(kTableSize);
        for (std::size_t t = 0; t < 4; ++t)
            for (std::size_t i = 0; i < kParts[t][1]; ++i)
                l[kParts[t][0] + i] = t == 0 ? main : t == 1 ? dist : t == 2 ? low : rep;
        return l;
    }

    // Complete codes (every bit pattern used), as real archivers write them and as
    // some readers require: two neighbouring lengths per table.
    static std::vector<std::uint8_t> CompleteLengths()
    {
        std::vector<std::uint8_t> l(kTableSize);
        const unsigned shortCount[4] = {213, 4, 15, 4};  // of 8/5/4/4 bits; the rest one bit longer
        const std::uint8_t shortLength[4] = {8, 5, 4, 4};
        for (std::size_t t = 0; t < 4; ++t)
            for (std::size_t i = 0; i < kParts[t][1]; ++i)
                l[kParts[t][0] + i] = static_cast<std::uint8_t>(shortLength[t] + (i < shortCount[t] ? 0 : 1));
        return l;
    }

    void Literal(std::uint8_t b)
    {
        Sym(0, b);
        expected.push_back(b);
    }
    void Literals(const std::vector<std::uint8_t>& bytes)
    {
        for (auto b : bytes)
            Literal(b);
    }

    // A full match (symbols 271..298); lengths 2 + bonus .. 257 + bonus.
    void Match(std::uint32_t length, std::uint32_t distance)
    {
        std::uint32_t adjusted = length - 3;
        if (distance >= 0x2000)
            --adjusted;
        if (distance >= 0x40000)
            --adjusted;
        const int ls = LengthSlot(adjusted);
        Sym(0, static_cast<unsigned>(271 + ls));
        w.Put(adjusted - kLengthBase[ls], kLengthBits[ls]);
        const std::uint32_t d = distance - 1;
        unsigned slot = 0;
        std::uint32_t base = 0;
        for (unsigned s = 0; s < 60; ++s) {
            const std::uint32_t b = DistBase(s);
            if (d >= b && d < b + (1u << DistBits(s))) {
                slot = s;
                base = b;
                break;
            }
        }
        Sym(1, slot);
        const std::uint32_t extra = d - base;
        const unsigned bits = DistBits(slot);
        if (slot > 9) {
            if (bits > 4)
                w.Put(extra >> 4, bits - 4);
            Sym(2, extra & 15);
        } else {
            w.Put(extra, bits);
        }
        Copy(distance, length);
        PushOld(distance);
    }

    // Symbols 263..270: two bytes at a distance up to 256.
    void ShortMatch(std::uint32_t distance)
    {
        static const std::uint32_t base[8] = {0, 4, 8, 16, 32, 64, 128, 192};
        static const unsigned bits[8] = {2, 2, 3, 4, 5, 6, 6, 6};
        const std::uint32_t d = distance - 1;
        for (unsigned i = 0; i < 8; ++i) {
            if (d >= base[i] && d < base[i] + (1u << bits[i])) {
                Sym(0, 263 + i);
                w.Put(d - base[i], bits[i]);
                break;
            }
        }
        Copy(distance, 2);
        PushOld(distance);
    }

    // Symbols 259..262: an earlier distance again, with a new length (2..257).
    void RepeatOld(unsigned index, std::uint32_t length)
    {
        const std::uint32_t distance = m_old[index];
        for (unsigned i = index; i > 0; --i)
            m_old[i] = m_old[i - 1];
        m_old[0] = distance;
        Sym(0, 259 + index);
        const int ls = LengthSlot(length - 2);
        Sym(3, static_cast<unsigned>(ls));
        w.Put(length - 2 - kLengthBase[ls], kLengthBits[ls]);
        Copy(distance, length);
    }

    // Symbol 258: the last match again.
    void RepeatLast()
    {
        Sym(0, 258);
        Copy(m_lastDist, m_lastLength);
    }

    void Filter(const FilterDefinition& def)
    {
        const auto [flags, body] = def.Encode();
        Sym(0, 257);
        const std::size_t n = body.size();
        if (n <= 6) {
            w.PutByte(static_cast<std::uint8_t>(flags | (n - 1)));
        } else if (n - 7 < 256) {
            w.PutByte(static_cast<std::uint8_t>(flags | 6));
            w.PutByte(static_cast<std::uint8_t>(n - 7));
        } else {
            w.PutByte(static_cast<std::uint8_t>(flags | 7));
            w.Put(static_cast<std::uint32_t>(n), 16);
        }
        for (auto b : body)
            w.PutByte(b);
    }

    // Symbol 256: new tables within the entry (written next by Tables()).
    void NewTablesFollow()
    {
        Sym(0, 256);
        w.Put(1, 1);
    }
    // Symbol 256: end of the entry; newTables says the next entry starts with tables.
    void EndOfEntry(bool newTables)
    {
        Sym(0, 256);
        w.Put(0, 1);
        w.Put(newTables ? 1 : 0, 1);
    }

    // Bytes a PPMd match adds to the output (it leaves the LZ state alone).
    void ExpectCopy(std::uint32_t distance, std::uint32_t length) { AppendCopy(distance, length); }

    // The packed bytes so far; starts a new entry's stream (history is kept).
    std::vector<std::uint8_t> TakeStream()
    {
        auto bytes = w.Finish();
        w = BitWriter();
        return bytes;
    }

    BitWriter w;
    std::vector<std::uint8_t> expected;  // every byte of the stream, over all entries
    int ppmEscape = 2;  // the PPMd escape byte in force

private:
    static constexpr std::uint8_t kLengthBase[28] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48,
        56, 64, 80, 96, 112, 128, 160, 192, 224};
    static constexpr std::uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4,
        4, 4, 5, 5, 5, 5};
    static unsigned DistBits(unsigned s) { return s < 4 ? 0 : s < 36 ? s / 2 - 1 : s < 48 ? 16 : 18; }
    static std::uint32_t DistBase(unsigned s)
    {
        std::uint32_t b = 0;
        for (unsigned i = 0; i < s; ++i)
            b += 1u << DistBits(i);
        return b;
    }
    static int LengthSlot(std::uint32_t v)
    {
        for (int s = 27; s >= 0; --s)
            if (v >= kLengthBase[s])
                return s;
        return 0;
    }
    void Sym(int table, unsigned sym) { w.Put(m_codes[table][sym], m_lens[table][sym]); }
    void Copy(std::uint32_t distance, std::uint32_t length)
    {
        AppendCopy(distance, length);
        m_lastDist = distance;
        m_lastLength = length;
    }
    // Damaged streams may point before the start (or at distance 0): no defined bytes.
    void AppendCopy(std::uint32_t distance, std::uint32_t length)
    {
        for (std::uint32_t i = 0; i < length; ++i) {
            const bool valid = distance != 0 && distance <= expected.size();
            expected.push_back(valid ? expected[expected.size() - distance] : 0);
        }
    }
    void PushOld(std::uint32_t distance)
    {
        m_old[3] = m_old[2];
        m_old[2] = m_old[1];
        m_old[1] = m_old[0];
        m_old[0] = distance;
    }

    std::vector<std::uint8_t> m_lengths = std::vector<std::uint8_t>(kTableSize, 0);
    std::vector<std::uint8_t> m_lens[4];
    std::vector<std::uint32_t> m_codes[4];
    std::uint32_t m_old[4] = {};
    std::uint32_t m_lastDist = 0;
    std::uint32_t m_lastLength = 0;
};

struct Rar4Member {
    std::string name;
    std::vector<std::uint8_t> packed;  // the entry's RAR 3.x stream
    std::vector<std::uint8_t> unpacked;  // what it decodes to
    std::uint16_t extraFlags = 0;  // further file header flags (0x0800: an older version)
};

// A RAR 4 archive around packed RAR 3.x streams, for readers that take whole
// archives (the engine, or a control implementation). In a solid archive every
// entry after the first continues the previous one's state.
inline std::vector<std::uint8_t> WrapInRar4(const std::vector<Rar4Member>& members, bool solid = false)
{
    std::vector<std::uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    auto put16 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        v.push_back(static_cast<std::uint8_t>(x));
        v.push_back(static_cast<std::uint8_t>(x >> 8));
    };
    auto put32 = [&](std::vector<std::uint8_t>& v, std::uint32_t x) {
        put16(v, x & 0xFFFF);
        put16(v, x >> 16);
    };
    auto block = [&](std::vector<std::uint8_t> body) {  // body starts at the type byte
        const std::uint32_t crc = rarengine::Crc32(0, body.data(), body.size()) & 0xFFFF;
        put16(out, crc);
        out.insert(out.end(), body.begin(), body.end());
    };
    std::vector<std::uint8_t> mainHeader = {0x73};
    put16(mainHeader, solid ? 0x0008 : 0);
    put16(mainHeader, 13);
    for (int i = 0; i < 6; ++i)
        mainHeader.push_back(0);
    block(mainHeader);

    for (std::size_t i = 0; i < members.size(); ++i) {
        const Rar4Member& m = members[i];
        std::vector<std::uint8_t> file = {0x74};
        put16(file, 0x8000 | (6 << 5) | (solid && i > 0 ? 0x10 : 0) | m.extraFlags);  // 4 MiB dictionary
        put16(file, static_cast<std::uint32_t>(32 + m.name.size()));
        put32(file, static_cast<std::uint32_t>(m.packed.size()));
        put32(file, static_cast<std::uint32_t>(m.unpacked.size()));
        file.push_back(3);  // Unix
        put32(file, rarengine::Crc32(0, m.unpacked.data(), m.unpacked.size()));
        put32(file, 0x5A210000);  // a 2025 date
        file.push_back(29);
        file.push_back(0x33);
        put16(file, static_cast<std::uint32_t>(m.name.size()));
        put32(file, 0x81A4);
        file.insert(file.end(), m.name.begin(), m.name.end());
        block(file);
        out.insert(out.end(), m.packed.begin(), m.packed.end());
    }
    block({0x7B, 0x00, 0x40, 0x07, 0x00});
    return out;
}

inline std::vector<std::uint8_t> WrapInRar4(const std::string& name, const std::vector<std::uint8_t>& packed,
    const std::vector<std::uint8_t>& unpacked)
{
    return WrapInRar4(std::vector<Rar4Member>{{name, packed, unpacked}});
}

// One Decode call over packed data in memory: its result and what it wrote.
struct Outcome {
    rarengine::DecodeResult result;
    std::vector<std::uint8_t> bytes;
};

inline Outcome DecodeWith(rarengine::Decoder& decoder, const std::vector<std::uint8_t>& packed, std::uint64_t size,
    bool solid, std::size_t chunk = 1 << 20)
{
    MemoryInput in(packed, chunk);
    MemoryOutput out;
    const rarengine::DecodeResult r = decoder.Decode(in, out, size, solid);
    return {r, std::move(out.bytes)};
}

// An output that takes nothing, as a cancelled job's does.
class RefusingOutput : public rarengine::UnpackedOutput {
public:
    bool Write(const std::uint8_t*, std::size_t) override { return false; }
};

}  // namespace rar29test
