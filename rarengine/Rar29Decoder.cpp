// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rar29Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace rarengine {

namespace {

constexpr std::size_t kMainCodeSize = 299;
constexpr std::size_t kDistCodeSize = 60;
constexpr std::size_t kLowDistCodeSize = 17;
constexpr std::size_t kRepLenCodeSize = 28;
constexpr std::size_t kTableSize = kMainCodeSize + kDistCodeSize + kLowDistCodeSize + kRepLenCodeSize;
constexpr std::size_t kBitLengthCodeSize = 20;

constexpr std::uint8_t kLengthBase[28] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80,
    96, 112, 128, 160, 192, 224};
constexpr std::uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
    5, 5};
constexpr std::uint8_t kShortDistBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr std::uint8_t kShortDistBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

struct DistanceTable {
    std::uint32_t base[kDistCodeSize];
    std::uint8_t bits[kDistCodeSize];
};

// Slot widths grow by one every two slots up to 16 bits, stay at 16 for twelve
// more slots, and the last twelve slots take 18 bits: 4 MiB in all.
constexpr DistanceTable MakeDistanceTable()
{
    DistanceTable t{};
    std::uint32_t base = 0;
    for (std::size_t i = 0; i < kDistCodeSize; ++i) {
        std::uint8_t bits;
        if (i < 4)
            bits = 0;
        else if (i < 36)
            bits = static_cast<std::uint8_t>(i / 2 - 1);
        else if (i < 48)
            bits = 16;
        else
            bits = 18;
        t.base[i] = base;
        t.bits[i] = bits;
        base += 1u << bits;
    }
    return t;
}

constexpr DistanceTable kDist = MakeDistanceTable();
static_assert(kDist.base[59] + (1u << kDist.bits[59]) == 4u << 20, "distance slots cover 4 MiB");

// Filter programs ever defined at once, and filters waiting for their block.
constexpr std::size_t kMaxPrograms = 1024;
constexpr std::size_t kMaxPendingFilters = 8192;
constexpr std::uint32_t kMaxUserGlobalData = 0x2000 - 0x40;
// A symbol writes at most this much (a PPMd match of 255 + 32 bytes).
constexpr std::uint32_t kMaxSymbolOutput = 288;

// Most-significant-bit-first reader over a filter definition held in memory.
class CodeBits {
public:
    CodeBits(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint32_t Read(unsigned n)
    {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            const std::size_t byte = m_bit >> 3;
            const unsigned bit = byte < m_size ? (m_data[byte] >> (7 - (m_bit & 7))) & 1u : 0u;
            v = (v << 1) | bit;
            ++m_bit;
        }
        return v;
    }

    // The variable-length numbers filter definitions use: 4, 8, 16 or 32 bits,
    // with a short form for small negative values.
    std::uint32_t ReadNumber()
    {
        switch (Read(2)) {
        case 0:
            return Read(4);
        case 1: {
            const std::uint32_t v = Read(8);
            if (v >= 16)
                return v;
            return 0xFFFFFF00u | (v << 4) | Read(4);
        }
        case 2:
            return Read(16);
        default:
            return Read(32);
        }
    }

    bool Overrun() const { return m_bit > m_size * 8; }
    std::size_t BytesLeft() const { return m_bit >= m_size * 8 ? 0 : (m_size * 8 - m_bit) / 8; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_bit = 0;
};

std::uint32_t WindowSizeFor(std::uint64_t dictionarySize)
{
    std::uint32_t size = Rar29Decoder::kMinWindow;
    while (size < dictionarySize && size < Rar29Decoder::kMaxWindow)
        size <<= 1;
    return size;
}

}  // namespace

std::unique_ptr<Decoder> MakeRar29Decoder(std::uint64_t dictionarySize, std::uint64_t memoryLimit)
{
    return std::make_unique<Rar29Decoder>(dictionarySize, memoryLimit);
}

Rar29Decoder::Rar29Decoder(std::uint64_t dictionarySize, std::uint64_t memoryLimit)
    : m_maxWindow(WindowSizeFor(dictionarySize)), m_memoryLimit(memoryLimit)
{
}

void Rar29Decoder::ResetStream()
{
    m_pos = 0;
    m_written = 0;
    m_tablesRead = false;
    m_ppmBlock = false;
    std::memset(m_lengths, 0, sizeof(m_lengths));
    m_history = LzHistory{};
    m_ppmdReady = false;
    m_escChar = 2;
    m_programs.clear();
    m_pending.clear();
    m_lastProgram = 0;
    m_broken = false;
}

Rar29Decoder::Stop Rar29Decoder::ReserveWindow(std::uint64_t upTo)
{
    std::uint64_t want = 0x10000;
    while (want < upTo && want < m_maxWindow)
        want <<= 1;
    if (m_window.size() >= want)
        return Stop::Ok;
    if (want > m_memoryLimit)
        return Stop::TooLarge;

    std::vector<std::uint8_t> grown;
    try {
        grown.resize(want);
    } catch (const std::bad_alloc&) {
        return Stop::NoMemory;
    }
    // Keep the history the new window can hold, at its new place.
    const std::uint64_t oldSize = m_window.size();
    const std::uint64_t newMask = want - 1;
    std::uint64_t from = m_pos > oldSize ? m_pos - oldSize : 0;
    while (from < m_pos) {
        const std::uint64_t oldOff = from & (oldSize - 1);
        const std::uint64_t newOff = from & newMask;
        std::uint64_t n = m_pos - from;
        n = std::min(n, oldSize - oldOff);
        n = std::min(n, want - newOff);
        std::memcpy(grown.data() + newOff, m_window.data() + oldOff, n);
        from += n;
    }
    m_window.swap(grown);
    m_mask = static_cast<std::uint32_t>(newMask);
    return Stop::Ok;
}

DecodeResult Rar29Decoder::Decode(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid)
{
    if (!solid)
        ResetStream();
    else if (m_broken)
        return DecodeResult::DataError;

    try {
        BitInput bits(in);
        m_in = &bits;
        m_out = &out;
        if (!m_coder)
            m_coder = std::make_unique<PpmdRarRangeDecoder>(bits);
        else
            m_coder->Rebind(bits);

        m_written = m_pos;
        m_entryStart = m_pos;
        m_entryEnd = m_pos + unpackedSize;
        m_entryEndCode = false;
        m_waitFor = 0;

        Stop stop = Stop::Ok;
        if (unpackedSize == 0) {
            // An empty entry may still carry a block header or end code.
            bits.PeekBits(8);
            if (bits.BytesRead() == 0) {
                m_in = nullptr;
                m_out = nullptr;
                return bits.InputFailed() ? DecodeResult::ReadError : DecodeResult::Ok;
            }
        }
        stop = ReserveWindow(m_entryEnd + 2 * kMaxSymbolOutput);
        if (stop == Stop::Ok && (!solid || !m_tablesRead))
            stop = ReadBlockHeader();

        while (stop == Stop::Ok && m_pos < m_entryEnd && !m_entryEndCode) {
            const std::uint64_t flushAt = NextFlushPoint();
            if (m_pos >= flushAt) {
                stop = Flush();
                continue;
            }
            const std::uint64_t limit = std::min(m_entryEnd, flushAt);
            stop = m_ppmBlock ? DecodePpm(limit) : DecodeLz(limit);
            if (stop == Stop::Ok && InputOverrun())
                stop = Stop::DataError;
        }

        if (stop == Stop::Ok && m_pos < m_entryEnd)
            stop = Stop::DataError;  // the stream ended the entry before its size
        if (stop == Stop::Ok && !m_entryEndCode)
            ConsumeEndOfEntry();
        if (stop == Stop::Ok) {
            stop = Flush();
            if (stop == Stop::Ok && m_written < m_entryEnd)
                stop = Stop::DataError;  // a filter block runs past the entry's end
        }
        // Bytes decoded past the entry's size belong to no entry.
        m_written = m_pos;
        m_in = nullptr;
        m_out = nullptr;

        // A stop where the input failed is the input's fault, not damaged data.
        return ResultOfStop(stop, stop != Stop::Ok && bits.InputFailed(), m_broken);
    } catch (const std::bad_alloc&) {
        // fall through
    }
    m_in = nullptr;
    m_out = nullptr;
    m_broken = true;
    return DecodeResult::NoMemory;
}

bool Rar29Decoder::InputOverrun() const
{
    // The range coder reads a few bytes ahead of what the last symbol needs.
    const std::uint64_t slack = m_ppmBlock ? 32 : 0;
    return m_in->BitPosition() > m_in->BytesRead() * 8 + slack;
}

std::uint64_t Rar29Decoder::NextFlushPoint() const
{
    if (m_waitFor != 0)
        return m_waitFor;
    // A window that can wrap is flushed a quarter at a time, so the unwritten
    // part plus a waiting filter block always fits; a window that holds the whole
    // entry is flushed when the entry is done.
    const std::uint64_t step = m_window.size() >= m_maxWindow ? m_window.size() / 4 : m_window.size();
    return m_written + step;
}

Rar29Decoder::Stop Rar29Decoder::ReadBlockHeader()
{
    m_in->AlignToByte();
    if (m_in->PeekBits(1) != 0)
        return StartPpmBlock();
    return ReadLzTables();
}

Rar29Decoder::Stop Rar29Decoder::ReadLzTables()
{
    BitInput& in = *m_in;
    in.SkipBits(1);
    const bool keepOld = in.ReadBit();
    m_ppmBlock = false;
    m_tablesRead = false;
    m_history.prevLowDist = 0;
    m_history.lowDistRepeats = 0;
    if (!keepOld)
        std::memset(m_lengths, 0, sizeof(m_lengths));

    // The code for the code lengths: 4 bits each, 15 followed by a count of zeros.
    std::uint8_t bitLengths[kBitLengthCodeSize] = {};
    for (std::size_t i = 0; i < kBitLengthCodeSize;) {
        const auto length = static_cast<std::uint8_t>(in.ReadBits(4));
        if (length == 15) {
            const std::uint32_t zeros = in.ReadBits(4);
            if (zeros != 0) {
                for (std::uint32_t z = 0; z < zeros + 2 && i < kBitLengthCodeSize; ++z)
                    bitLengths[i++] = 0;
                continue;
            }
        }
        bitLengths[i++] = length;
    }
    HuffmanDecoder lengthCode;
    if (!lengthCode.Build(bitLengths, kBitLengthCodeSize))
        return Stop::DataError;

    // New lengths are deltas to the previous table; 16/17 repeat the last length,
    // 18/19 write zeros.
    for (std::size_t i = 0; i < kTableSize;) {
        if (InputOverrun())
            return Stop::DataError;
        const int sym = lengthCode.Decode(in);
        if (sym < 0)
            return Stop::DataError;
        if (sym < 16) {
            m_lengths[i] = static_cast<std::uint8_t>((m_lengths[i] + sym) & 0xF);
            ++i;
        } else if (sym < 18) {
            if (i == 0)
                return Stop::DataError;
            std::uint32_t count = sym == 16 ? in.ReadBits(3) + 3 : in.ReadBits(7) + 11;
            for (; count > 0 && i < kTableSize; --count, ++i)
                m_lengths[i] = m_lengths[i - 1];
        } else {
            std::uint32_t count = sym == 18 ? in.ReadBits(3) + 3 : in.ReadBits(7) + 11;
            for (; count > 0 && i < kTableSize; --count)
                m_lengths[i++] = 0;
        }
    }
    if (InputOverrun())
        return Stop::DataError;

    const std::uint8_t* lengths = m_lengths;
    const bool built = m_mainCode.Build(lengths, kMainCodeSize) &&
        m_distCode.Build(lengths + kMainCodeSize, kDistCodeSize) &&
        m_lowDistCode.Build(lengths + kMainCodeSize + kDistCodeSize, kLowDistCodeSize) &&
        m_repLenCode.Build(lengths + kMainCodeSize + kDistCodeSize + kLowDistCodeSize, kRepLenCodeSize);
    // Always from the main code as it now stands, an emptied one included.
    m_literalPairs.Build(m_mainCode);
    if (!built)
        return Stop::DataError;
    m_tablesRead = true;
    return Stop::Ok;
}

Rar29Decoder::Stop Rar29Decoder::StartPpmBlock()
{
    BitInput& in = *m_in;
    const std::uint32_t flags = in.ReadBits(8);
    const bool reset = (flags & 0x20) != 0;
    std::uint32_t memoryMb = 0;
    if (reset)
        memoryMb = in.ReadBits(8) + 1;
    if (flags & 0x40)
        m_escChar = static_cast<int>(in.ReadBits(8));
    m_coder->Init();
    m_ppmBlock = true;
    // A PPMd block never leaves tables behind: a solid entry after it starts with a header.
    m_tablesRead = false;

    if (reset) {
        unsigned order = (flags & 0x1F) + 1;
        if (order > 16)
            order = 16 + (order - 16) * 3;
        m_ppmdReady = false;
        if (order < PpmdModel::kMinOrder)
            return Stop::DataError;
        if ((std::uint64_t{memoryMb} << 20) > m_memoryLimit)
            return Stop::TooLarge;
        if (!m_ppmd.Allocate(memoryMb << 20))
            return Stop::NoMemory;
        m_ppmd.Init(order);
        m_ppmdReady = true;
    } else if (!m_ppmdReady) {
        return Stop::DataError;
    }
    return InputOverrun() ? Stop::DataError : Stop::Ok;
}

namespace {

// Copies length (>= C) bytes in chunks of C, each chunk's source complete before
// it is read as long as C <= the distance; the last chunk ends at the match's end
// and may repeat bytes already copied, with the same values.
template <std::uint32_t C>
inline void CopyInChunks(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t length)
{
    std::memcpy(dst, src, C);
    for (std::uint32_t i = C; i + C < length; i += C)
        std::memcpy(dst + i, src + i, C);
    std::memcpy(dst + length - C, src + length - C, C);
}

// Repeats length bytes from distance back at pos. False when the distance reaches
// before the stream's start or beyond the window. Kept free of the decoder's
// members so that the LZ loop can call it with its position in a register.
inline bool CopyInWindow(std::uint8_t* w, std::size_t size, std::uint64_t mask, std::uint64_t pos,
    std::uint32_t distance, std::uint32_t length)
{
    // One test for a distance of 0, before the stream's start or beyond the window.
    if (distance - 1u >= std::min<std::uint64_t>(pos, size))
        return false;
    const std::size_t dst = static_cast<std::size_t>(pos & mask);
    const std::size_t src = static_cast<std::size_t>((pos - distance) & mask);
    if (std::max(dst, src) + length <= size) {
        // The widest chunk that neither the length nor the gap between source and
        // destination rules out. The gap is the distance when the source is
        // behind; a distance that reaches around the window's end puts the source
        // ahead, by what the distance leaves of the window, and the last chunk
        // must not reread bytes the others already replaced.
        const std::size_t gap = src < dst ? dst - src : src - dst;
        const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(gap, length));
        if (chunk >= 8)
            CopyInChunks<8>(w + dst, w + src, length);
        else if (chunk >= 4)
            CopyInChunks<4>(w + dst, w + src, length);
        else if (chunk >= 2)
            CopyInChunks<2>(w + dst, w + src, length);
        else if (src + 1 == dst)
            std::memset(w + dst, w[src], length);  // a distance of 1 repeats one byte
        else
            for (std::uint32_t i = 0; i < length; ++i)
                w[dst + i] = w[src + i];
    } else {
        for (std::uint32_t i = 0; i < length; ++i)
            w[(dst + i) & mask] = w[(src + i) & mask];
    }
    return true;
}

}  // namespace

Rar29Decoder::Stop Rar29Decoder::CopyMatch(std::uint32_t distance, std::uint32_t length)
{
    if (!CopyInWindow(m_window.data(), m_window.size(), m_mask, m_pos, distance, length))
        return Stop::DataError;
    m_pos += length;
    return Stop::Ok;
}

Rar29Decoder::Stop Rar29Decoder::DecodeLz(std::uint64_t limit)
{
    BitInput& in = *m_in;
    while (m_pos < limit) {
        int control = 0;
        Stop stop;
        if (in.RunRoom()) {
            // The common case: a run of symbols with the reader's state in registers.
            stop = DecodeLzSymbols<BitInput::Run>(in.BeginRun(), limit, control);
        } else {
            // Near the end of the reader's buffer: one symbol at a time, as the
            // reader refills and may run out.
            if (in.Overrun())
                return Stop::DataError;
            stop = DecodeLzSymbols<BitInput&>(in, limit, control);
        }
        if (stop != Stop::Ok)
            return stop;
        if (control == 256) {
            if (in.ReadBit()) {
                // New tables (or a PPMd block) within the same entry.
                stop = ReadBlockHeader();
                if (stop != Stop::Ok || m_ppmBlock)
                    return stop;
                continue;
            }
            m_tablesRead = !in.ReadBit();
            m_entryEndCode = true;
            return Stop::Ok;
        }
        if (control == 257) {
            stop = ReadFilterFromLz();
            if (stop != Stop::Ok)
                return stop;
        }
    }
    return Stop::Ok;
}

// Decodes symbols until limit, until the reader's run has no room (one symbol when
// Bits is the reader itself), or until a symbol the caller must handle (256: a
// block or entry end, 257: a filter), which is left in control with its code read.
// A run comes by value, so that it lives in registers, and is handed back at the end.
template <typename Bits>
Rar29Decoder::Stop Rar29Decoder::DecodeLzSymbols(Bits in, std::uint64_t limit, int& control)
{
    std::uint8_t* const window = m_window.data();
    const std::size_t size = m_window.size();
    const std::uint64_t mask = m_mask;
    std::uint64_t pos = m_pos;
    LzHistory h = m_history;
    Stop stop = Stop::Ok;
    do {
        in.TopUp();
        const LiteralPairs::Entry& pair = m_literalPairs[in.PeekBits(LiteralPairs::kBits)];
        // One or two literals, where a second cannot pass an entry's end. A
        // single literal's second byte lands where the first then overwrites it:
        // a branch on how many would follow the data.
        if (pair.count != 0 && pos + 1 < limit) {
            window[(pos + pair.count - 1) & mask] = pair.second;
            window[pos & mask] = pair.first;
            pos += pair.count;
            in.SkipBits(pair.bits);
            continue;
        }
        int sym;
        if (pair.count == 0 && pair.bits != 0) {
            sym = pair.first | pair.second << 8;
            in.SkipBits(pair.bits);
        } else {
            sym = m_mainCode.Decode(in);
        }
        if (sym < 256) {
            if (sym < 0) {
                stop = Stop::DataError;
                break;
            }
            window[pos & mask] = static_cast<std::uint8_t>(sym);
            ++pos;
            continue;
        }

        std::uint32_t distance;
        std::uint32_t length;
        if (sym >= 271) {
            sym -= 271;
            // One top-up holds the main code, the length bits, the distance code
            // and its bits below the low part (15 + 5 + 15 + 14 bits).
            length = kLengthBase[sym] + 3u + in.ReadBits(kLengthBits[sym]);
            const int slot = m_distCode.Decode(in);
            if (slot < 0) {
                stop = Stop::DataError;
                break;
            }
            distance = kDist.base[slot] + 1;
            const unsigned bits = kDist.bits[slot];
            if (slot > 9) {
                // The low four bits of long distances have a code of their own,
                // with a symbol that repeats the previous low bits 16 times.
                if (bits > 4)
                    distance += in.ReadBits(bits - 4) << 4;
                if (h.lowDistRepeats > 0) {
                    --h.lowDistRepeats;
                    distance += h.prevLowDist;
                } else {
                    in.TopUp();
                    const int low = m_lowDistCode.Decode(in);
                    if (low < 0) {
                        stop = Stop::DataError;
                        break;
                    }
                    if (low == 16) {
                        h.lowDistRepeats = 15;
                        distance += h.prevLowDist;
                    } else {
                        distance += static_cast<std::uint32_t>(low);
                        h.prevLowDist = static_cast<std::uint32_t>(low);
                    }
                }
            } else {
                distance += in.ReadBits(bits);
            }
            if (distance >= 0x2000) {
                ++length;
                if (distance >= 0x40000)
                    ++length;
            }
            h.oldDist[3] = h.oldDist[2];
            h.oldDist[2] = h.oldDist[1];
            h.oldDist[1] = h.oldDist[0];
            h.oldDist[0] = distance;
        } else if (sym == 256 || sym == 257) {
            control = sym;
            break;
        } else if (sym == 258) {
            if (h.lastLength == 0)
                continue;
            distance = h.lastDist;
            length = h.lastLength;
        } else if (sym < 263) {
            const int index = sym - 259;
            distance = h.oldDist[index];
            for (int i = index; i > 0; --i)
                h.oldDist[i] = h.oldDist[i - 1];
            h.oldDist[0] = distance;
            const int lengthSym = m_repLenCode.Decode(in);
            if (lengthSym < 0) {
                stop = Stop::DataError;
                break;
            }
            length = kLengthBase[lengthSym] + 2u + in.ReadBits(kLengthBits[lengthSym]);
        } else {
            const int index = sym - 263;
            distance = kShortDistBase[index] + 1u + in.ReadBits(kShortDistBits[index]);
            length = 2;
            h.oldDist[3] = h.oldDist[2];
            h.oldDist[2] = h.oldDist[1];
            h.oldDist[1] = h.oldDist[0];
            h.oldDist[0] = distance;
        }
        h.lastDist = distance;
        h.lastLength = length;
        if (!CopyInWindow(window, size, mask, pos, distance, length)) {
            stop = Stop::DataError;
            break;
        }
        pos += length;
    } while (pos < limit && in.HasRoom());
    m_pos = pos;
    m_history = h;
    if constexpr (std::is_same_v<Bits, BitInput::Run>)
        m_in->EndRun(in);
    return stop;
}

Rar29Decoder::Stop Rar29Decoder::DecodePpm(std::uint64_t limit)
{
    std::uint8_t* window = m_window.data();
    auto next = [this]() {
        const int c = m_ppmd.DecodeSymbol(*m_coder);
        return m_coder->Failed() ? -2 : c;
    };
    while (m_pos < limit) {
        if (InputOverrun())
            return Stop::DataError;
        const int ch = next();
        if (ch < 0)
            return Stop::DataError;
        if (ch != m_escChar) {
            window[m_pos & m_mask] = static_cast<std::uint8_t>(ch);
            ++m_pos;
            continue;
        }
        const int code = next();
        switch (code) {
        case 0:  // a new block header follows
            return ReadBlockHeader();
        case 2:  // end of the entry
            m_entryEndCode = true;
            return Stop::Ok;
        case 3: {
            const Stop stop = ReadFilterFromPpm();
            if (stop != Stop::Ok)
                return stop;
            break;
        }
        case 4: {
            std::uint32_t distance = 0;
            for (int i = 0; i < 3; ++i) {
                const int b = next();
                if (b < 0)
                    return Stop::DataError;
                distance = (distance << 8) | static_cast<std::uint32_t>(b);
            }
            const int length = next();
            if (length < 0)
                return Stop::DataError;
            const Stop stop = CopyMatch(distance + 2, static_cast<std::uint32_t>(length) + 32);
            if (stop != Stop::Ok)
                return stop;
            break;
        }
        case 5: {
            const int length = next();
            if (length < 0)
                return Stop::DataError;
            const Stop stop = CopyMatch(1, static_cast<std::uint32_t>(length) + 4);
            if (stop != Stop::Ok)
                return stop;
            break;
        }
        default:
            if (code < 0)
                return Stop::DataError;
            // Any other follower stands for the escape byte itself.
            window[m_pos & m_mask] = static_cast<std::uint8_t>(ch);
            ++m_pos;
            break;
        }
    }
    return Stop::Ok;
}

Rar29Decoder::Stop Rar29Decoder::ReadFilterFromLz()
{
    BitInput& in = *m_in;
    const auto flags = static_cast<std::uint8_t>(in.ReadBits(8));
    std::uint32_t length = (flags & 7) + 1u;
    if (length == 7)
        length = in.ReadBits(8) + 7;
    else if (length == 8)
        length = in.ReadBits(16);
    m_filterCode.resize(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        m_filterCode[i] = static_cast<std::uint8_t>(in.ReadBits(8));
        if (in.Overrun())
            return Stop::DataError;
    }
    if (in.Overrun())
        return Stop::DataError;
    return AddFilter(m_filterCode.data(), m_filterCode.size(), flags);
}

Rar29Decoder::Stop Rar29Decoder::ReadFilterFromPpm()
{
    auto next = [this]() {
        const int c = m_ppmd.DecodeSymbol(*m_coder);
        return m_coder->Failed() ? -2 : c;
    };
    const int flags = next();
    if (flags < 0)
        return Stop::DataError;
    std::uint32_t length = (static_cast<std::uint32_t>(flags) & 7) + 1;
    if (length == 7) {
        const int b = next();
        if (b < 0)
            return Stop::DataError;
        length = static_cast<std::uint32_t>(b) + 7;
    } else if (length == 8) {
        const int hi = next();
        const int lo = next();
        if (hi < 0 || lo < 0)
            return Stop::DataError;
        length = (static_cast<std::uint32_t>(hi) << 8) | static_cast<std::uint32_t>(lo);
    }
    m_filterCode.resize(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        const int b = next();
        if (b < 0 || InputOverrun())
            return Stop::DataError;
        m_filterCode[i] = static_cast<std::uint8_t>(b);
    }
    return AddFilter(m_filterCode.data(), m_filterCode.size(), static_cast<std::uint8_t>(flags));
}

Rar29Decoder::Stop Rar29Decoder::AddFilter(const std::uint8_t* code, std::size_t size, std::uint8_t flags)
{
    CodeBits r(code, size);

    std::size_t number = m_lastProgram;
    if (flags & 0x80) {
        const std::uint32_t n = r.ReadNumber();
        if (n == 0) {
            // Number 0 starts the filter list afresh.
            m_programs.clear();
            m_pending.clear();
            number = 0;
        } else {
            number = n - 1;
        }
    }
    if (number > m_programs.size())
        return Stop::DataError;
    m_lastProgram = number;
    const bool isNew = number == m_programs.size();
    if (isNew && m_programs.size() >= kMaxPrograms)
        return Stop::DataError;

    std::uint64_t blockStart = r.ReadNumber();
    if (flags & 0x40)
        blockStart += 258;
    std::uint32_t blockLength = 0;
    if (flags & 0x20)
        blockLength = r.ReadNumber();
    else if (!isNew)
        blockLength = m_programs[number].lastBlockLength;

    PendingFilter filter{};
    filter.start = m_pos + blockStart;
    filter.length = blockLength;
    if (flags & 0x10) {
        const std::uint32_t mask = r.Read(7);
        for (unsigned i = 0; i < 7; ++i)
            if (mask & (1u << i))
                filter.registers[i] = r.ReadNumber();
    }

    if (isNew) {
        const std::uint32_t codeSize = r.ReadNumber();
        if (codeSize == 0 || codeSize >= 0x10000 || codeSize > r.BytesLeft())
            return Stop::DataError;
        std::vector<std::uint8_t> program(codeSize);
        for (auto& b : program)
            b = static_cast<std::uint8_t>(r.Read(8));
        const RarVmFilterType type = IdentifyRarVmProgram(program.data(), program.size());
        if (type == RarVmFilterType::Unknown)
            return Stop::DataError;  // never interpreted
        m_programs.push_back({type, 0});
    }
    FilterProgram& program = m_programs[number];
    program.lastBlockLength = blockLength;
    filter.type = program.type;

    if (flags & 0x08) {
        // Data for the program's global area: no standard filter reads it.
        const std::uint32_t dataSize = r.ReadNumber();
        if (dataSize > kMaxUserGlobalData || dataSize > r.BytesLeft())
            return Stop::DataError;
        for (std::uint32_t i = 0; i < dataSize; ++i)
            r.Read(8);
    }
    if (r.Overrun())
        return Stop::DataError;
    if (blockLength > RarVmFilterMaxBlock(filter.type) || m_pending.size() >= kMaxPendingFilters)
        return Stop::DataError;
    m_pending.push_back(filter);
    return Stop::Ok;
}

Rar29Decoder::Stop Rar29Decoder::WriteBytes(std::uint64_t streamPos, const std::uint8_t* data, std::size_t n)
{
    // Only the entry's own range reaches the output.
    std::uint64_t begin = std::max(streamPos, m_entryStart);
    const std::uint64_t end = std::min<std::uint64_t>(streamPos + n, m_entryEnd);
    if (begin >= end)
        return Stop::Ok;
    if (!m_out->Write(data + (begin - streamPos), static_cast<std::size_t>(end - begin)))
        return Stop::Output;
    return Stop::Ok;
}

Rar29Decoder::Stop Rar29Decoder::WriteWindow(std::uint64_t from, std::uint64_t to)
{
    const std::size_t size = m_window.size();
    while (from < to) {
        const std::size_t offset = static_cast<std::size_t>(from & m_mask);
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, size - offset));
        const Stop stop = WriteBytes(from, m_window.data() + offset, n);
        if (stop != Stop::Ok)
            return stop;
        from += n;
    }
    m_written = to;
    return Stop::Ok;
}

Rar29Decoder::Stop Rar29Decoder::Flush()
{
    m_waitFor = 0;
    while (m_written < m_pos) {
        // The first waiting filter, in the order defined, whose block starts in the
        // decoded but unwritten range.
        std::size_t k = 0;
        for (; k < m_pending.size(); ++k) {
            const std::uint64_t start = m_pending[k].start;
            if (start < m_written)
                return Stop::DataError;  // overlaps data already written
            if (start < m_pos)
                break;
        }
        if (k == m_pending.size())
            return WriteWindow(m_written, m_pos);

        const PendingFilter first = m_pending[k];
        Stop stop = WriteWindow(m_written, first.start);
        if (stop != Stop::Ok)
            return stop;
        const std::uint64_t end = first.start + first.length;
        if (end > m_pos) {
            m_waitFor = end;
            return Stop::Ok;
        }

        if (m_filterWork.size() < first.length)
            m_filterWork.resize(first.length);
        for (std::uint64_t p = first.start; p < end;) {
            const std::size_t offset = static_cast<std::size_t>(p & m_mask);
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(end - p, m_window.size() - offset));
            std::memcpy(m_filterWork.data() + (p - first.start), m_window.data() + offset, n);
            p += n;
        }

        // Filters defined back to back for the same block run one after the other.
        std::uint32_t resultOffset = 0;
        bool firstRun = true;
        while (k < m_pending.size() &&
            (firstRun || (m_pending[k].start == first.start && m_pending[k].length == first.length))) {
            if (!firstRun && resultOffset != 0)
                std::memmove(m_filterWork.data(), m_filterWork.data() + resultOffset, first.length);
            RarVmFilterRun run;
            run.type = m_pending[k].type;
            std::copy(std::begin(m_pending[k].registers), std::end(m_pending[k].registers), run.registers);
            run.fileOffset = static_cast<std::uint32_t>(first.start - m_entryStart);
            if (!RunRarVmFilter(run, m_filterWork, first.length, &resultOffset))
                return Stop::DataError;
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(k));
            firstRun = false;
        }

        stop = WriteBytes(first.start, m_filterWork.data() + resultOffset, first.length);
        if (stop != Stop::Ok)
            return stop;
        m_written = end;
    }
    return Stop::Ok;
}

void Rar29Decoder::ConsumeEndOfEntry()
{
    // The entry's data is complete. What follows, if anything, is the end code
    // (it tells whether the next solid entry starts with new tables) or a block
    // switch before it; read a few codes, and nothing more.
    for (int step = 0; step < 4; ++step) {
        if (InputOverrun())
            return;
        if (!m_ppmBlock) {
            const int sym = m_mainCode.Decode(*m_in);
            if (sym != 256 || InputOverrun())
                return;
            if (m_in->ReadBit()) {
                if (ReadBlockHeader() != Stop::Ok) {
                    m_tablesRead = false;
                    return;
                }
                continue;
            }
            const bool newTables = m_in->ReadBit();
            if (!InputOverrun())
                m_tablesRead = !newTables;
            return;
        }
        if (m_ppmd.DecodeSymbol(*m_coder) != m_escChar || m_coder->Failed())
            return;
        const int code = m_ppmd.DecodeSymbol(*m_coder);
        if (code != 0 || m_coder->Failed())
            return;
        if (ReadBlockHeader() != Stop::Ok) {
            m_tablesRead = false;
            return;
        }
    }
}

}  // namespace rarengine
