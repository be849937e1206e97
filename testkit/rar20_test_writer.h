// SPDX-License-Identifier: GPL-3.0-or-later
// Writes RAR 2.x streams by hand for the decoder tests: tables (LZ or audio)
// with complete codes, every LZ symbol kind, and audio symbols. For LZ it keeps
// the bytes a correct decoder must produce, copying them the plain way.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "rar29_test_support.h"

namespace rar20test {

using rar29test::BitWriter;
using rar29test::CanonicalCodes;

inline constexpr std::size_t kMain = 298, kDist = 48, kRepLen = 28, kAudio = 257;
inline constexpr std::size_t kLzTable = kMain + kDist + kRepLen;

inline constexpr std::uint32_t kLengthBase[28] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56,
    64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr unsigned kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5,
    5, 5, 5};
inline constexpr std::uint32_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr unsigned kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

inline unsigned DistBits(unsigned slot)
{
    return slot < 4 ? 0 : slot < 36 ? slot / 2 - 1 : 16;
}
inline std::uint32_t DistBase(unsigned slot)
{
    std::uint32_t base = 0;
    for (unsigned s = 0; s < slot; ++s)
        base += 1u << DistBits(s);
    return base;
}

// n symbols with a complete code of two neighbouring lengths: `shortCount` of
// `shortLength` bits, the rest one bit longer.
inline std::vector<std::uint8_t> TwoLengths(std::size_t n, std::size_t shortCount, std::uint8_t shortLength)
{
    std::vector<std::uint8_t> l(n, static_cast<std::uint8_t>(shortLength + 1));
    for (std::size_t i = 0; i < shortCount; ++i)
        l[i] = shortLength;
    return l;
}

// Complete LZ codes: main 214x8 + 84x9 bits, distances 16x5 + 32x6, lengths 4x4 + 24x5.
inline std::vector<std::uint8_t> CompleteLzLengths()
{
    std::vector<std::uint8_t> l = TwoLengths(kMain, 214, 8);
    const auto d = TwoLengths(kDist, 16, 5);
    const auto r = TwoLengths(kRepLen, 4, 4);
    l.insert(l.end(), d.begin(), d.end());
    l.insert(l.end(), r.begin(), r.end());
    return l;
}

// A complete code for each channel: 255x8 + 2x9 bits.
inline std::vector<std::uint8_t> CompleteAudioLengths(unsigned channels = 1)
{
    std::vector<std::uint8_t> l;
    for (unsigned c = 0; c < channels; ++c) {
        const auto one = TwoLengths(kAudio, 255, 8);
        l.insert(l.end(), one.begin(), one.end());
    }
    return l;
}

class Rar20Writer {
public:
    // A table header. lengths has kLzTable entries (LZ) or kAudio per channel.
    // With runs, repeats and zeros use the run symbols 16..18 where they can.
    void Table(const std::vector<std::uint8_t>& lengths, bool audio, unsigned channels = 1, bool keepOld = false,
        bool runs = false)
    {
        w.Put(audio ? 1 : 0, 1);
        w.Put(keepOld ? 1 : 0, 1);
        if (audio)
            w.Put(channels - 1, 2);
        if (!keepOld)
            m_old.assign(m_old.size(), 0);
        // The code for lengths: 13x4 + 6x5 bits, complete.
        const auto bitLengths = TwoLengths(19, 13, 4);
        for (auto b : bitLengths)
            w.Put(b, 4);
        const auto bitCodes = CanonicalCodes(bitLengths);
        auto put = [&](unsigned sym) { w.Put(bitCodes[sym], bitLengths[sym]); };
        for (std::size_t i = 0; i < lengths.size();) {
            std::size_t same = 1;
            while (i + same < lengths.size() && lengths[i + same] == lengths[i])
                ++same;
            if (runs && lengths[i] == 0 && same >= 11) {
                const std::size_t n = std::min<std::size_t>(same, 138);
                put(18);
                w.Put(static_cast<std::uint32_t>(n - 11), 7);
                i += n;
            } else if (runs && lengths[i] == 0 && same >= 3) {
                const std::size_t n = std::min<std::size_t>(same, 10);
                put(17);
                w.Put(static_cast<std::uint32_t>(n - 3), 3);
                i += n;
            } else if (runs && i > 0 && lengths[i] == lengths[i - 1] && same >= 3) {
                const std::size_t n = std::min<std::size_t>(same, 6);
                put(16);
                w.Put(static_cast<std::uint32_t>(n - 3), 2);
                i += n;
            } else {
                put((lengths[i] - m_old[i]) & 0xF);
                ++i;
            }
        }
        for (std::size_t i = 0; i < lengths.size(); ++i)
            m_old[i] = lengths[i];
        m_audio = audio;
        if (audio) {
            m_channels = channels;
            if (m_channel >= channels)
                m_channel = 0;
            for (unsigned c = 0; c < channels; ++c) {
                m_lens[c].assign(lengths.begin() + c * kAudio, lengths.begin() + (c + 1) * kAudio);
                m_codes[c] = CanonicalCodes(m_lens[c]);
            }
        } else {
            const std::size_t parts[3][2] = {{0, kMain}, {kMain, kDist}, {kMain + kDist, kRepLen}};
            for (int t = 0; t < 3; ++t) {
                m_lens[t].assign(lengths.begin() + static_cast<std::ptrdiff_t>(parts[t][0]),
                    lengths.begin() + static_cast<std::ptrdiff_t>(parts[t][0] + parts[t][1]));
                m_codes[t] = CanonicalCodes(m_lens[t]);
            }
        }
    }

    void LzTable(bool keepOld = false, bool runs = false) { Table(CompleteLzLengths(), false, 1, keepOld, runs); }

    void Literal(std::uint8_t b)
    {
        Sym(0, b);
        expected.push_back(b);
    }

    // Symbols 270..297: a new match.
    void Match(std::uint32_t length, std::uint32_t distance)
    {
        const std::uint32_t bonus = (distance >= 0x2000 ? 1u : 0u) + (distance >= 0x40000 ? 1u : 0u);
        if (length < 3 + bonus || length - 3 - bonus > 255 || distance == 0 || distance > (1u << 20))
            throw std::logic_error("match out of range");
        const std::uint32_t adjusted = length - 3 - bonus;
        const unsigned ls = LengthSlot(adjusted);
        Sym(0, 270 + ls);
        w.Put(adjusted - kLengthBase[ls], kLengthBits[ls]);
        const std::uint32_t d = distance - 1;
        unsigned slot = 0;
        while (!(d >= DistBase(slot) && d < DistBase(slot) + (1u << DistBits(slot))))
            ++slot;
        Sym(1, slot);
        w.Put(d - DistBase(slot), DistBits(slot));
        Copy(distance, length);
    }

    // Symbol 256: the last match again.
    void RepeatLast()
    {
        Sym(0, 256);
        Copy(m_lastDist, m_lastLength);
    }

    // Symbols 257..260: the distance `back` matches ago (1..4), with a new length.
    void OldDistance(unsigned back, std::uint32_t length)
    {
        const std::uint32_t distance = m_oldDist[(m_oldNext - back) & 3];
        const std::uint32_t bonus =
            (distance >= 0x101 ? 1u : 0u) + (distance >= 0x2000 ? 1u : 0u) + (distance >= 0x40000 ? 1u : 0u);
        if (length < 2 + bonus)
            throw std::logic_error("length too short for this distance");
        const std::uint32_t adjusted = length - 2 - bonus;
        Sym(0, 256 + back);
        if (adjusted > 255)
            throw std::logic_error("length out of range");
        const unsigned ls = LengthSlot(adjusted);
        Sym(2, ls);
        w.Put(adjusted - kLengthBase[ls], kLengthBits[ls]);
        Copy(distance, length);
    }

    // Symbols 261..268: two bytes from up to 256 back.
    void Short(std::uint32_t distance)
    {
        const std::uint32_t d = distance - 1;
        for (unsigned i = 0; i < 8; ++i)
            if (d >= kShortBase[i] && d < kShortBase[i] + (1u << kShortBits[i])) {
                Sym(0, 261 + i);
                w.Put(d - kShortBase[i], kShortBits[i]);
                break;
            }
        Copy(distance, 2);
    }

    // The symbol that announces a new table (269, or 256 in a channel's code).
    void NewTable()
    {
        if (m_audio)
            Sym(m_channel, 256);
        else
            Sym(0, 269);
    }

    // One audio symbol in the current channel's code.
    void Audio(std::uint8_t coded)
    {
        Sym(m_channel, coded);
        m_channel = (m_channel + 1) % m_channels;
    }

    std::vector<std::uint8_t> Finish() { return w.Finish(); }

    // Starts the next entry of a solid stream: new bit stream, same state.
    void NextEntry()
    {
        w = BitWriter();
        m_entryStart = expected.size();
    }
    std::vector<std::uint8_t> EntryBytes() const
    {
        return {expected.begin() + static_cast<std::ptrdiff_t>(m_entryStart), expected.end()};
    }

    std::vector<std::uint8_t> expected;
    BitWriter w;

private:
    static unsigned LengthSlot(std::uint32_t v)
    {
        for (unsigned s = 27;; --s)
            if (kLengthBase[s] <= v)
                return s;
    }

    void Sym(unsigned table, unsigned sym)
    {
        if (m_lens[table].size() <= sym || m_lens[table][sym] == 0)
            throw std::logic_error("symbol without a code");
        w.Put(m_codes[table][sym], m_lens[table][sym]);
    }

    void Copy(std::uint32_t distance, std::uint32_t length)
    {
        m_oldDist[m_oldNext++ & 3] = distance;
        m_lastDist = distance;
        m_lastLength = length;
        if (distance == 0 || distance > expected.size())
            return;  // a damaged stream on purpose: there is nothing to expect
        for (std::uint32_t i = 0; i < length; ++i)
            expected.push_back(expected.at(expected.size() - distance));
    }

    std::vector<std::uint8_t> m_old = std::vector<std::uint8_t>(kAudio * 4, 0);
    std::vector<std::uint8_t> m_lens[4];
    std::vector<std::uint32_t> m_codes[4];
    bool m_audio = false;
    unsigned m_channels = 1;
    unsigned m_channel = 0;
    std::uint32_t m_oldDist[4] = {};
    unsigned m_oldNext = 0;
    std::uint32_t m_lastDist = 0;
    std::uint32_t m_lastLength = 0;
    std::size_t m_entryStart = 0;
};

}  // namespace rar20test
