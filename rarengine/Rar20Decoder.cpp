// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rar20Decoder.h"

#include <algorithm>
#include <limits>
#include <new>

namespace rarengine {

namespace {

constexpr std::size_t kLzTableSize =
    Rar20Decoder::kMainCodeSize + Rar20Decoder::kDistCodeSize + Rar20Decoder::kRepLenCodeSize;
constexpr std::size_t kBitLengthCodeSize = 19;

// Main code symbols: literals, then the match kinds.
constexpr int kRepeatLast = 256;
constexpr int kFirstOldDist = 257;  // 257..260: one of the last four distances
constexpr int kFirstShort = 261;  // 261..268: two bytes from a short distance
constexpr int kNewTable = 269;
constexpr int kFirstLength = 270;  // 270..297: a new match's length slot
constexpr int kAudioNewTable = 256;  // in a channel's code

constexpr std::uint8_t kLengthBase[28] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80,
    96, 112, 128, 160, 192, 224};
constexpr std::uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
    5, 5};
constexpr std::uint8_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr std::uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

struct DistanceSlots {
    std::uint32_t base[Rar20Decoder::kDistCodeSize];
    std::uint8_t bits[Rar20Decoder::kDistCodeSize];
};

// Slot widths grow by one every two slots up to 16 bits; the last twelve slots
// are 16 bits wide, reaching exactly the 1 MiB window.
constexpr DistanceSlots MakeDistanceSlots()
{
    DistanceSlots t{};
    std::uint32_t base = 0;
    for (std::size_t i = 0; i < Rar20Decoder::kDistCodeSize; ++i) {
        const auto bits = static_cast<std::uint8_t>(i < 4 ? 0 : i < 36 ? i / 2 - 1 : 16);
        t.base[i] = base;
        t.bits[i] = bits;
        base += 1u << bits;
    }
    return t;
}

constexpr DistanceSlots kDist = MakeDistanceSlots();
static_assert(kDist.base[47] + (1u << kDist.bits[47]) == Rar20Decoder::kWindowSize, "distances cover the window");

}  // namespace

std::unique_ptr<Decoder> MakeRar20Decoder()
{
    return std::make_unique<Rar20Decoder>();
}

void Rar20Decoder::ResetStream()
{
    m_window.Reset();
    m_broken = false;
    m_tablesRead = false;
    m_audio = false;
    m_channels = 1;
    m_channel = 0;
    m_lengths.fill(0);
    m_audioPredictor.Reset();
    m_oldDist.fill(0);
    m_oldDistNext = 0;
    m_lastDist = 0;
    m_lastLength = 0;
}

DecodeResult Rar20Decoder::Decode(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid)
{
    if (!solid)
        ResetStream();
    else if (m_broken)
        return DecodeResult::DataError;

    Stop stop = Stop::NoMemory;
    bool inputFailed = false;
    try {
        BitInput bits(in);
        if (unpackedSize == 0) {
            // An empty entry is usually stored without data; then nothing changes.
            bits.PeekBits(8);
            if (bits.BytesRead() == 0)
                return bits.InputFailed() ? DecodeResult::ReadError : DecodeResult::Ok;
        }
        const std::uint64_t start = m_window.Pos();
        const std::uint64_t end = start + std::min(unpackedSize, std::numeric_limits<std::uint64_t>::max() - start);
        if (m_window.Reserve(end))
            stop = DecodeEntry(bits, out, end, !solid || !m_tablesRead);
        inputFailed = bits.InputFailed();
    } catch (const std::bad_alloc&) {
        stop = Stop::NoMemory;
    }

    return ResultOfStop(stop, inputFailed, m_broken);
}

Rar20Decoder::Stop Rar20Decoder::DecodeEntry(BitInput& in, UnpackedOutput& out, std::uint64_t end, bool needTables)
{
    if (needTables) {
        const Stop stop = ReadTables(in);
        if (stop != Stop::Ok)
            return stop;
    }
    while (m_window.Pos() < end) {
        if (m_window.NeedsFlush() && !m_window.Flush(out, end))
            return Stop::Output;
        const Stop stop = m_audio ? DecodeAudioSymbol(in) : DecodeLzSymbol(in);
        if (stop != Stop::Ok)
            return stop;
        if (in.Overrun())
            return Stop::DataError;
    }
    if (!m_window.Flush(out, end))
        return Stop::Output;
    ReadTrailingTables(in);
    return Stop::Ok;
}

Rar20Decoder::Stop Rar20Decoder::ReadTables(BitInput& in)
{
    PendingTables pending;
    Stop stop = ReadTableLengths(in, pending);
    if (stop == Stop::Ok)
        stop = CommitTables(pending);
    return stop;
}

Rar20Decoder::Stop Rar20Decoder::ReadTableLengths(BitInput& in, PendingTables& t)
{
    t.audio = in.ReadBit();
    const bool keepOld = in.ReadBit();
    t.channels = m_channels;
    if (t.audio)
        t.channels = in.ReadBits(2) + 1;
    const std::size_t count = t.audio ? kAudioCodeSize * t.channels : kLzTableSize;

    std::uint8_t bitLengths[kBitLengthCodeSize];
    for (std::uint8_t& b : bitLengths)
        b = static_cast<std::uint8_t>(in.ReadBits(4));
    HuffmanDecoder lengthCode;
    if (!lengthCode.Build(bitLengths, kBitLengthCodeSize))
        return Stop::DataError;

    // Lengths are coded as changes to the last table's (or to zeros); 16 repeats
    // the previous length, 17 and 18 write runs of zeros.
    if (keepOld)
        t.lengths = m_lengths;
    else
        t.lengths.fill(0);
    for (std::size_t i = 0; i < count;) {
        if (in.Overrun())
            return Stop::DataError;
        const int sym = lengthCode.Decode(in);
        if (sym < 0)
            return Stop::DataError;
        if (sym < 16) {
            t.lengths[i] = static_cast<std::uint8_t>((t.lengths[i] + sym) & 0xF);
            ++i;
        } else if (sym == 16) {
            if (i == 0)
                return Stop::DataError;
            for (std::uint32_t n = in.ReadBits(2) + 3; n > 0 && i < count; --n, ++i)
                t.lengths[i] = t.lengths[i - 1];
        } else {
            for (std::uint32_t n = sym == 17 ? in.ReadBits(3) + 3 : in.ReadBits(7) + 11; n > 0 && i < count; --n)
                t.lengths[i++] = 0;
        }
    }
    return in.Overrun() ? Stop::DataError : Stop::Ok;
}

Rar20Decoder::Stop Rar20Decoder::CommitTables(const PendingTables& t)
{
    m_audio = t.audio;
    if (t.audio) {
        m_channels = t.channels;
        if (m_channel >= m_channels)
            m_channel = 0;
    }
    m_lengths = t.lengths;
    m_tablesRead = false;
    const std::uint8_t* l = m_lengths.data();
    if (t.audio) {
        for (unsigned c = 0; c < m_channels; ++c)
            if (!m_audioCodes[c].Build(l + c * kAudioCodeSize, kAudioCodeSize))
                return Stop::DataError;
    } else if (!m_mainCode.Build(l, kMainCodeSize) || !m_distCode.Build(l + kMainCodeSize, kDistCodeSize) ||
        !m_repLenCode.Build(l + kMainCodeSize + kDistCodeSize, kRepLenCodeSize)) {
        return Stop::DataError;
    }
    m_tablesRead = true;
    return Stop::Ok;
}

void Rar20Decoder::ReadTrailingTables(BitInput& in)
{
    // The archiver may end an entry's data with a table change meant for the
    // next entry of a solid stream. Padding that merely looks like the change
    // symbol cannot hold a whole table, so an incomplete one is ignored.
    if (!m_tablesRead)
        return;
    const int sym = m_audio ? m_audioCodes[m_channel].Decode(in) : m_mainCode.Decode(in);
    if (in.Overrun() || sym != (m_audio ? kAudioNewTable : kNewTable))
        return;
    PendingTables pending;
    if (ReadTableLengths(in, pending) != Stop::Ok)
        return;
    if (CommitTables(pending) != Stop::Ok)
        m_broken = true;
}

Rar20Decoder::Stop Rar20Decoder::DecodeAudioSymbol(BitInput& in)
{
    const int sym = m_audioCodes[m_channel].Decode(in);
    if (sym < 0)
        return Stop::DataError;
    if (sym == kAudioNewTable)
        return ReadTables(in);
    m_window.Put(m_audioPredictor.Decode(m_channel, static_cast<std::uint8_t>(sym)));
    if (++m_channel == m_channels)
        m_channel = 0;
    return Stop::Ok;
}

Rar20Decoder::Stop Rar20Decoder::DecodeLzSymbol(BitInput& in)
{
    const int sym = m_mainCode.Decode(in);
    if (sym < 0)
        return Stop::DataError;
    if (sym < 256) {
        m_window.Put(static_cast<std::uint8_t>(sym));
        return Stop::Ok;
    }
    if (sym >= kFirstLength) {
        const unsigned slot = static_cast<unsigned>(sym - kFirstLength);
        std::uint32_t length = kLengthBase[slot] + 3u + in.ReadBits(kLengthBits[slot]);
        const int distSlot = m_distCode.Decode(in);
        if (distSlot < 0)
            return Stop::DataError;
        const std::uint32_t distance = kDist.base[distSlot] + 1 + in.ReadBits(kDist.bits[distSlot]);
        // Far matches are worth coding only from a longer length on.
        if (distance >= 0x2000)
            ++length;
        if (distance >= 0x40000)
            ++length;
        return Match(length, distance);
    }
    if (sym == kNewTable)
        return ReadTables(in);
    if (sym == kRepeatLast)
        return Match(m_lastLength, m_lastDist);
    if (sym < kFirstShort) {
        const std::uint32_t distance = m_oldDist[(m_oldDistNext - 1 - static_cast<unsigned>(sym - kFirstOldDist)) & 3];
        const int lengthSlot = m_repLenCode.Decode(in);
        if (lengthSlot < 0)
            return Stop::DataError;
        std::uint32_t length = kLengthBase[lengthSlot] + 2u + in.ReadBits(kLengthBits[lengthSlot]);
        if (distance >= 0x101)
            ++length;
        if (distance >= 0x2000)
            ++length;
        if (distance >= 0x40000)
            ++length;
        return Match(length, distance);
    }
    const unsigned slot = static_cast<unsigned>(sym - kFirstShort);
    return Match(2, kShortBase[slot] + 1u + in.ReadBits(kShortBits[slot]));
}

Rar20Decoder::Stop Rar20Decoder::Match(std::uint32_t length, std::uint32_t distance)
{
    m_oldDist[m_oldDistNext++ & 3] = distance;
    m_lastDist = distance;
    m_lastLength = length;
    return m_window.Copy(distance, length) ? Stop::Ok : Stop::DataError;
}

}  // namespace rarengine
