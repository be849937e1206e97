// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rar5Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace rarengine {

namespace {

constexpr unsigned kMainSymbols = 306;  // 256 literals, filter, 5 repeats, 44 length slots
constexpr unsigned kLowDistanceSymbols = 16;
constexpr unsigned kRepeatLengthSymbols = 44;
constexpr unsigned kLevelSymbols = 20;
constexpr unsigned kMaxDistanceSlots = 80;
constexpr unsigned kMaxTableLengths = kMainSymbols + kMaxDistanceSlots + kLowDistanceSymbols + kRepeatLengthSymbols;

// Length slot 43 with all extra bits set, plus the bonus for the longest distances.
constexpr std::uint32_t kMaxMatchLength = 0x1001 + 3;

// Windows start small and grow with the data; one that wraps is never below
// 8 MiB, so that a filter range of up to 4 MiB fits beside data waiting for output.
constexpr std::uint64_t kMinWindow = 256 * 1024;
constexpr std::uint64_t kMinWrappingWindow = 8 * 1024 * 1024;
// The largest dictionary compressors offer; a window beyond it is refused as
// too large instead of tried, whatever a header declares.
constexpr std::uint64_t kLargestWindow = std::uint64_t{64} << 30;

// Output goes out in pieces of at least this size (except the last of an entry),
// and decoding pauses for output after about kFlushChunk bytes.
constexpr std::size_t kOutputBlock = 256 * 1024;
constexpr std::uint64_t kFlushChunk = 4 * 1024 * 1024;

// More pending filters than this cannot come from a real compressor; after
// kFiltersPerFlush new ones decoding pauses so that finished ones go out.
constexpr std::size_t kMaxPendingFilters = 8192;
constexpr std::size_t kFiltersPerFlush = 1024;

std::uint64_t RoundUpToPowerOfTwo(std::uint64_t v)
{
    v = std::min(v, kLargestWindow + 1);
    std::uint64_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

DecodeResult Fail(const BitInput& bits)
{
    return bits.InputFailed() ? DecodeResult::ReadError : DecodeResult::DataError;
}

std::uint64_t ReadWide(BitInput& bits, unsigned n)
{
    if (n <= 16)
        return bits.ReadBits(n);
    const std::uint64_t high = bits.ReadBits(n - 16);
    return high << 16 | bits.ReadBits(16);
}

std::uint32_t SlotToLength(BitInput& bits, unsigned slot)
{
    if (slot < 8)
        return slot + 2;
    const unsigned extraBits = slot / 4 - 1;
    return 2 + ((4u | (slot & 3)) << extraBits) + bits.ReadBits(extraBits);
}

// Filter positions and sizes: a 2-bit byte count less one, then little-endian bytes.
std::uint32_t ReadFilterNumber(BitInput& bits)
{
    const unsigned bytes = bits.ReadBits(2) + 1;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v |= bits.ReadBits(8) << (8 * i);
    return v;
}

void SkipTo(BitInput& bits, std::uint64_t target)
{
    while (bits.BitPosition() < target)
        bits.SkipBits(static_cast<unsigned>(std::min<std::uint64_t>(target - bits.BitPosition(), 32)));
}

}  // namespace

Rar5Decoder::Rar5Decoder(std::uint64_t dictionarySize, int algorithmVersion, std::uint64_t memoryLimit)
    : m_dictionarySize(dictionarySize), m_distanceSlots(algorithmVersion >= 70 ? 80 : 64), m_memoryLimit(memoryLimit)
{
}

DecodeResult Rar5Decoder::Decode(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid)
{
    try {
        return DecodeEntry(in, out, unpackedSize, solid);
    } catch (const std::bad_alloc&) {
        m_broken = true;
        return DecodeResult::NoMemory;
    }
}

void Rar5Decoder::ResetStream()
{
    m_pos = 0;
    m_tablesValid = false;
    m_recentDistances = {};
    m_lastLength = 0;
    m_broken = false;
}

DecodeResult Rar5Decoder::DecodeEntry(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid)
{
    if (!solid || !m_haveStream)
        ResetStream();
    else if (m_broken)
        return DecodeResult::DataError;
    // An unrecorded size runs to the end of the data's last block.
    m_sizeUnknown = unpackedSize == kUnknownSize;
    if (m_sizeUnknown)
        unpackedSize = UINT64_MAX - m_pos;
    else if (unpackedSize > UINT64_MAX - m_pos)
        return DecodeResult::DataError;

    m_broken = true;  // until this entry completes
    m_haveStream = true;
    if (!GrowWindow(WindowSizeFor(m_pos + unpackedSize)))
        return DecodeResult::TooLarge;
    if (m_staging.empty())
        m_staging.resize(kOutputBlock);

    m_entryStart = m_pos;
    m_entryEnd = m_pos + unpackedSize;
    m_written = m_pos;
    m_filters.clear();
    m_filtersEnd = m_pos;
    m_inBlock = false;
    m_lastBlock = false;
    m_dataEnded = false;
    m_blockEndBit = 0;
    m_nextHeaderBit = 0;
    m_out = &out;
    m_stagingUsed = 0;

    BitInput bits(in);
    while (m_written < m_entryEnd) {
        if (m_pos < m_entryEnd && !m_dataEnded) {
            const std::uint64_t limit = ProduceLimit();
            // The window is full of data held back by a filter that is not complete yet.
            if (limit <= m_pos)
                return DecodeResult::DataError;
            m_filterPause = m_filters.size() + kFiltersPerFlush;
            const DecodeResult r = Produce(bits, limit);
            if (r != DecodeResult::Ok)
                return r;
        }
        if (!Flush())
            return DecodeResult::Stopped;
        if (m_dataEnded) {
            if (m_written < m_pos || !m_filters.empty())
                return DecodeResult::DataError;  // a filter reaching past the data
            m_entryEnd = m_pos;
            break;
        }
        if (m_pos == m_entryEnd && m_written < m_entryEnd)
            return DecodeResult::DataError;  // a filter reaching past the entry (refused on reading; kept as a guard)
    }
    if (!FlushStaging())
        return DecodeResult::Stopped;
    m_broken = false;
    return DecodeResult::Ok;
}

std::uint64_t Rar5Decoder::WindowSizeFor(std::uint64_t streamEnd) const
{
    const std::uint64_t full = RoundUpToPowerOfTwo(std::max(m_dictionarySize, kMinWrappingWindow));
    const std::uint64_t enough = RoundUpToPowerOfTwo(std::max(streamEnd, kMinWindow));
    return std::min(full, enough);
}

bool Rar5Decoder::GrowWindow(std::uint64_t size)
{
    if (size <= m_windowSize)
        return true;
    if (size > kLargestWindow || size > SIZE_MAX || size > m_memoryLimit)
        return false;
    auto fresh = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
    const std::uint64_t newMask = size - 1;
    // Carry over the history a solid successor can still reach.
    std::uint64_t p = m_pos - std::min(m_pos, m_windowSize);
    while (p < m_pos) {
        const std::uint64_t from = p & m_mask;
        const std::uint64_t to = p & newMask;
        const std::uint64_t n = std::min({m_pos - p, m_windowSize - from, size - to});
        std::memcpy(fresh.get() + to, m_window.get() + from, static_cast<std::size_t>(n));
        p += n;
    }
    m_window = std::move(fresh);
    m_windowSize = size;
    m_mask = newMask;
    return true;
}

std::uint64_t Rar5Decoder::ProduceLimit() const
{
    // Writing position p reuses the slot of p - window size, which must have gone
    // out already; a match started below the limit ends at most kMaxMatchLength later.
    std::uint64_t limit = m_entryEnd;
    if (m_entryEnd - m_written > m_windowSize)
        limit = m_written + m_windowSize - kMaxMatchLength;
    return std::min(limit, m_pos + kFlushChunk);
}

DecodeResult Rar5Decoder::Produce(BitInput& bits, std::uint64_t limit)
{
    while (m_pos < limit && m_filters.size() < m_filterPause) {
        if (!m_inBlock) {
            if (m_lastBlock && m_sizeUnknown) {
                m_dataEnded = true;
                return DecodeResult::Ok;
            }
            if (m_lastBlock)
                return Fail(bits);  // the data ended before the entry's size was reached
            const DecodeResult r = ReadBlockHeader(bits);
            if (r != DecodeResult::Ok)
                return r;
        }
        const DecodeResult r = DecodeBlock(bits, limit);
        if (r != DecodeResult::Ok)
            return r;
    }
    return DecodeResult::Ok;
}

DecodeResult Rar5Decoder::ReadBlockHeader(BitInput& bits)
{
    SkipTo(bits, m_nextHeaderBit);
    const std::uint32_t flags = bits.ReadBits(8);
    const std::uint32_t check = bits.ReadBits(8);
    const unsigned sizeBytes = ((flags >> 3) & 7) + 1;
    if (sizeBytes > 3)
        return DecodeResult::DataError;
    std::uint32_t size = 0;
    for (unsigned i = 0; i < sizeBytes; ++i)
        size |= bits.ReadBits(8) << (8 * i);
    if (bits.Overrun())
        return Fail(bits);
    const std::uint32_t sum = 0x5A ^ flags ^ size ^ (size >> 8) ^ (size >> 16);
    if ((sum & 0xFF) != check)
        return DecodeResult::DataError;

    // The last byte of a block holds (flags & 7) + 1 of its bits.
    const std::uint64_t start = bits.BitPosition();
    m_nextHeaderBit = start + std::uint64_t{size} * 8;
    m_blockEndBit = size == 0 ? start : start + (std::uint64_t{size} - 1) * 8 + (flags & 7) + 1;
    m_lastBlock = (flags & 0x40) != 0;
    if (flags & 0x80) {
        const DecodeResult r = ReadTables(bits);
        if (r != DecodeResult::Ok)
            return r;
    } else if (!m_tablesValid) {
        return DecodeResult::DataError;
    }
    if (bits.Overrun())
        return Fail(bits);
    if (bits.BitPosition() > m_blockEndBit)
        return DecodeResult::DataError;
    m_inBlock = true;
    return DecodeResult::Ok;
}

DecodeResult Rar5Decoder::ReadTables(BitInput& bits)
{
    m_tablesValid = false;

    // Code lengths of the level code: 4 bits each, 15 escaping a run of zeros.
    std::array<std::uint8_t, kLevelSymbols> levelLengths{};
    for (unsigned i = 0; i < kLevelSymbols;) {
        const auto length = static_cast<std::uint8_t>(bits.ReadBits(4));
        if (length != 15) {
            levelLengths[i++] = length;
            continue;
        }
        const unsigned zeros = bits.ReadBits(4);
        if (zeros == 0) {
            levelLengths[i++] = 15;
            continue;
        }
        for (unsigned k = 0; k < zeros + 2 && i < kLevelSymbols; ++k)
            levelLengths[i++] = 0;
    }
    if (!m_level.Build(levelLengths.data(), levelLengths.size()))
        return DecodeResult::DataError;

    // The four tables' lengths in one run, coded with the level code: 0..15 as
    // they are, 16/17 repeat the previous length, 18/19 write zeros.
    const unsigned total = kMainSymbols + m_distanceSlots + kLowDistanceSymbols + kRepeatLengthSymbols;
    std::array<std::uint8_t, kMaxTableLengths> lengths{};
    for (unsigned i = 0; i < total;) {
        if (bits.Overrun())
            return Fail(bits);
        const int symbol = m_level.Decode(bits);
        if (symbol < 0)
            return DecodeResult::DataError;
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        const bool shortRun = symbol == 16 || symbol == 18;
        const unsigned count = shortRun ? 3 + bits.ReadBits(3) : 11 + bits.ReadBits(7);
        std::uint8_t value = 0;
        if (symbol < 18) {
            if (i == 0)
                return DecodeResult::DataError;
            value = lengths[i - 1];
        }
        for (unsigned k = 0; k < count && i < total; ++k)
            lengths[i++] = value;
    }
    if (bits.Overrun())
        return Fail(bits);

    const std::uint8_t* p = lengths.data();
    if (!m_main.Build(p, kMainSymbols))
        return DecodeResult::DataError;
    p += kMainSymbols;
    if (!m_distance.Build(p, m_distanceSlots))
        return DecodeResult::DataError;
    p += m_distanceSlots;
    if (!m_lowDistance.Build(p, kLowDistanceSymbols))
        return DecodeResult::DataError;
    p += kLowDistanceSymbols;
    if (!m_repeatLength.Build(p, kRepeatLengthSymbols))
        return DecodeResult::DataError;
    m_tablesValid = true;
    return DecodeResult::Ok;
}

DecodeResult Rar5Decoder::DecodeBlock(BitInput& bits, std::uint64_t limit)
{
    std::uint8_t* const window = m_window.get();
    // Only a filter symbol changes the filter count, so the pause is checked after
    // one rather than per symbol; Produce calls here only below the pause.
    while (m_pos < limit) {
        if (bits.Overrun())
            return Fail(bits);
        const std::uint64_t at = bits.BitPosition();
        if (at >= m_blockEndBit) {
            if (at > m_blockEndBit)
                return DecodeResult::DataError;  // the last symbol ran past the block
            m_inBlock = false;
            return DecodeResult::Ok;
        }

        const int symbol = m_main.Decode(bits);
        if (symbol < 256) {
            if (symbol < 0)
                return DecodeResult::DataError;
            window[m_pos & m_mask] = static_cast<std::uint8_t>(symbol);
            ++m_pos;
            continue;
        }
        if (symbol >= 262) {
            std::uint32_t length = SlotToLength(bits, static_cast<unsigned>(symbol - 262));
            const int slot = m_distance.Decode(bits);
            if (slot < 0)
                return DecodeResult::DataError;
            const std::uint64_t distance = ReadDistance(bits, static_cast<unsigned>(slot));
            // Short matches are not worth coding at long distances, so lengths there start higher.
            length += (distance > 0x100 ? 1u : 0u) + (distance > 0x2000 ? 1u : 0u) + (distance > 0x40000 ? 1u : 0u);
            m_recentDistances = {distance, m_recentDistances[0], m_recentDistances[1], m_recentDistances[2]};
            m_lastLength = length;
            if (!CopyMatch(distance, length))
                return Fail(bits);
            continue;
        }
        if (symbol == 256) {
            const DecodeResult r = ReadFilter(bits);
            if (r != DecodeResult::Ok)
                return r;
            if (m_filters.size() >= m_filterPause)
                break;
            continue;
        }
        if (symbol == 257) {
            if (m_lastLength != 0 && !CopyMatch(m_recentDistances[0], m_lastLength))
                return Fail(bits);
            continue;
        }
        // 258..261: one of the four recent distances, moved to the front.
        const unsigned index = static_cast<unsigned>(symbol - 258);
        const std::uint64_t distance = m_recentDistances[index];
        for (unsigned i = index; i > 0; --i)
            m_recentDistances[i] = m_recentDistances[i - 1];
        m_recentDistances[0] = distance;
        const int slot = m_repeatLength.Decode(bits);
        if (slot < 0)
            return DecodeResult::DataError;
        m_lastLength = SlotToLength(bits, static_cast<unsigned>(slot));
        if (!CopyMatch(distance, m_lastLength))
            return Fail(bits);
    }
    // The symbol that reached the limit may have read past the input's end or its block.
    if (bits.Overrun())
        return Fail(bits);
    if (bits.BitPosition() > m_blockEndBit)
        return DecodeResult::DataError;
    return DecodeResult::Ok;
}

std::uint64_t Rar5Decoder::ReadDistance(BitInput& bits, unsigned slot)
{
    if (slot < 4)
        return slot + 1;
    const unsigned extraBits = slot / 2 - 1;
    std::uint64_t distance = 1 + (std::uint64_t{2u | (slot & 1)} << extraBits);
    if (extraBits < 4)
        return distance + bits.ReadBits(extraBits);
    // The low four bits of longer distances have their own code.
    if (extraBits > 4)
        distance += ReadWide(bits, extraBits - 4) << 4;
    const int low = m_lowDistance.Decode(bits);
    if (low < 0)
        return 0;  // never a valid distance
    return distance + static_cast<unsigned>(low);
}

bool Rar5Decoder::CopyMatch(std::uint64_t distance, std::uint32_t length)
{
    if (distance == 0 || distance > m_pos || distance > m_windowSize)
        return false;
    // A match running past the entry's end is cut there, as nothing beyond belongs to it.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_entryEnd - m_pos));
    std::uint8_t* const window = m_window.get();
    const auto dst = static_cast<std::size_t>(m_pos & m_mask);
    const auto src = static_cast<std::size_t>((m_pos - distance) & m_mask);
    if (dst + n <= m_windowSize && src + n <= m_windowSize) {
        if (src < dst && dst - src < n) {
            // Overlapping forward copy: the match repeats its own output.
            for (std::size_t i = 0; i < n; ++i)
                window[dst + i] = window[src + i];
        } else {
            std::memmove(window + dst, window + src, n);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i)
            window[(m_pos + i) & m_mask] = window[(m_pos - distance + i) & m_mask];
    }
    m_pos += n;
    return true;
}

DecodeResult Rar5Decoder::ReadFilter(BitInput& bits)
{
    const std::uint32_t offset = ReadFilterNumber(bits);
    const std::uint32_t length = ReadFilterNumber(bits);
    const unsigned type = bits.ReadBits(3);
    unsigned channels = 1;
    if (type == static_cast<unsigned>(rar5::FilterType::Delta))
        channels = bits.ReadBits(5) + 1;
    if (bits.Overrun())
        return Fail(bits);
    if (type > static_cast<unsigned>(rar5::FilterType::Arm) || length > rar5::kMaxFilterLength)
        return DecodeResult::DataError;
    // Ranges come in order, do not overlap, and stay inside the entry.
    const std::uint64_t start = m_pos + offset;
    if (start < m_filtersEnd || start + length > m_entryEnd)
        return DecodeResult::DataError;
    if (m_filters.size() >= kMaxPendingFilters)
        return DecodeResult::DataError;

    rar5::Filter filter;
    filter.start = start;
    filter.length = length;
    filter.type = static_cast<rar5::FilterType>(type);
    filter.channels = static_cast<std::uint8_t>(channels);
    m_filters.push_back(filter);
    m_filtersEnd = start + length;
    return DecodeResult::Ok;
}

bool Rar5Decoder::Flush()
{
    while (!m_filters.empty()) {
        const rar5::Filter filter = m_filters.front();
        if (m_written < filter.start) {
            if (!EmitWindow(std::min(m_pos, filter.start)))
                return false;
            if (m_written < filter.start)
                return true;
        }
        if (m_pos < filter.start + filter.length)
            return true;  // the range is not complete yet
        m_filters.pop_front();
        if (!EmitFiltered(filter))
            return false;
    }
    return EmitWindow(m_pos);
}

bool Rar5Decoder::EmitWindow(std::uint64_t end)
{
    while (m_written < end) {
        const auto from = static_cast<std::size_t>(m_written & m_mask);
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(end - m_written, m_windowSize - from));
        if (!Put(m_window.get() + from, n))
            return false;
        m_written += n;
    }
    return true;
}

bool Rar5Decoder::EmitFiltered(const rar5::Filter& filter)
{
    const std::size_t length = filter.length;
    const auto start = static_cast<std::size_t>(filter.start & m_mask);
    const std::uint64_t fileOffset = filter.start - m_entryStart;
    // Delta only reads its input, so it reads a range that does not wrap straight
    // from the window: a copy and a block's worth of memory saved. The others
    // change their input in place, and the window must keep the unfiltered bytes.
    const std::uint8_t* input = m_window.get() + start;
    if (filter.type != rar5::FilterType::Delta || start + length > m_windowSize) {
        if (m_filterIn.size() < length)
            m_filterIn.resize(length);
        for (std::size_t done = 0; done < length;) {
            const auto from = static_cast<std::size_t>((filter.start + done) & m_mask);
            const std::size_t n = std::min<std::size_t>(length - done, static_cast<std::size_t>(m_windowSize - from));
            std::memcpy(m_filterIn.data() + done, m_window.get() + from, n);
            done += n;
        }
        input = m_filterIn.data();
    }

    const std::uint8_t* result = m_filterIn.data();
    switch (filter.type) {
    case rar5::FilterType::Delta:
        if (m_filterOut.size() < length)
            m_filterOut.resize(length);
        rar5::UndoDelta(input, m_filterOut.data(), length, filter.channels);
        result = m_filterOut.data();
        break;
    case rar5::FilterType::E8:
    case rar5::FilterType::E8E9:
        rar5::UndoE8E9(m_filterIn.data(), length, fileOffset, filter.type == rar5::FilterType::E8E9);
        break;
    case rar5::FilterType::Arm:
        rar5::UndoArm(m_filterIn.data(), length, fileOffset);
        break;
    }
    if (!Put(result, length))
        return false;
    m_written += length;
    return true;
}

bool Rar5Decoder::Put(const std::uint8_t* data, std::size_t n)
{
    while (n > 0) {
        if (m_stagingUsed == 0 && n >= kOutputBlock)
            return m_out->Write(data, n);
        const std::size_t k = std::min(n, m_staging.size() - m_stagingUsed);
        std::memcpy(m_staging.data() + m_stagingUsed, data, k);
        m_stagingUsed += k;
        data += k;
        n -= k;
        if (m_stagingUsed == m_staging.size() && !FlushStaging())
            return false;
    }
    return true;
}

bool Rar5Decoder::FlushStaging()
{
    if (m_stagingUsed == 0)
        return true;
    const std::size_t n = m_stagingUsed;
    m_stagingUsed = 0;
    return m_out->Write(m_staging.data(), n);
}

std::unique_ptr<Decoder> MakeRar5Decoder(std::uint64_t dictionarySize, int algorithmVersion, std::uint64_t memoryLimit)
{
    return std::make_unique<Rar5Decoder>(dictionarySize, algorithmVersion, memoryLimit);
}

std::unique_ptr<Decoder> MakeRar5Decoder(std::uint64_t dictionarySize)
{
    return MakeRar5Decoder(dictionarySize, 50);
}

}  // namespace rarengine
