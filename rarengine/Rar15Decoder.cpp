// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rar15Decoder.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <utility>

namespace rarengine {

namespace {

// The fixed codes, as runs of {symbols, code length} in symbol order; the codes
// themselves are canonical, shorter codes first.
struct Run {
    std::uint16_t symbols;
    std::uint8_t length;
};

// The runs of each length code add up to 256 symbols, 0 to 255. Those of each place code add up to
// 257, so callers must deal with symbol 256, which fits no byte-sized place.
constexpr Run kLengthCode1[] = {{2, 2}, {1, 3}, {2, 4}, {2, 5}, {4, 6}, {5, 7}, {4, 8}, {4, 9}, {8, 10}, {224, 12}};
constexpr Run kLengthCode2[] = {{5, 3}, {2, 4}, {2, 5}, {4, 6}, {5, 7}, {4, 8}, {4, 9}, {8, 10}, {2, 11}, {220, 12}};
constexpr Run kPlaceCode0[] = {{8, 4}, {8, 5}, {8, 6}, {9, 7}, {224, 12}};
constexpr Run kPlaceCode1[] = {{4, 5}, {40, 6}, {16, 7}, {16, 8}, {4, 9}, {47, 11}, {130, 12}};
constexpr Run kPlaceCode2[] = {{2, 5}, {5, 6}, {46, 7}, {64, 8}, {116, 9}, {24, 10}};
constexpr Run kPlaceCode3[] = {{2, 6}, {14, 7}, {202, 8}, {33, 9}, {6, 10}};
constexpr Run kPlaceCode4[] = {{255, 8}, {2, 9}};

template <std::size_t N>
void BuildFixed(HuffmanDecoder& code, const Run (&runs)[N])
{
    // Sized for the largest code, 257 symbols. A table whose runs add up to more would write past
    // the end.
    std::array<std::uint8_t, 257> lengths{};
    std::size_t n = 0;
    for (const Run& r : runs)
        for (unsigned i = 0; i < r.symbols; ++i)
            lengths[n++] = r.length;
    code.Build(lengths.data(), n);
}

// The short match codes read from the next eight bits. Two layouts, each in a
// variant where one code grows by a bit to make room for symbol 14 (which the
// shorter code hides, being its prefix).
struct ShortCode {
    std::uint8_t symbol;
    std::uint8_t length;
};
using ShortTable = std::array<ShortCode, 256>;

struct Pattern {
    std::uint8_t bits;  // left-aligned in a byte
    std::uint8_t length;
};

// Expands the prefix codes into one entry for each possible next byte, so a single lookup yields
// symbol and length. The first matching symbol wins, which settles overlaps: with {0xA0, 3} the
// bytes 0xA0 to 0xBF all go to that symbol and 14 is never found, while with {0xA0, 4} it keeps
// 0xA0 to 0xAF and 14 gets 0xB0 to 0xBF.
constexpr ShortTable MakeShortTable(const Pattern (&codes)[15])
{
    ShortTable t{};
    for (unsigned v = 0; v < 256; ++v) {
        for (unsigned s = 0; s < 15; ++s) {
            // Keeps the top length bits of the byte: length 3 gives 0xFF00 >> 3 = 0x1FE0, cut to
            // 0xE0.
            const unsigned mask = (0xFF00u >> codes[s].length) & 0xFF;
            if ((v & mask) == codes[s].bits) {
                t[v] = {static_cast<std::uint8_t>(s), codes[s].length};
                break;
            }
        }
    }
    return t;
}

// Symbols 0..8: new short matches of 2..10 bytes; 9: the last match again;
// 10..13: one of the last four distances; 14: a far match.
constexpr Pattern kShortA[2][15] = {
    {{0x00, 1}, {0xA0, 3}, {0xD0, 4}, {0xE0, 4}, {0xF0, 5}, {0xF8, 6}, {0xFC, 7}, {0xFE, 8}, {0xFF, 8}, {0xC0, 4},
        {0x80, 4}, {0x90, 5}, {0x98, 6}, {0x9C, 6}, {0xB0, 4}},
    {{0x00, 1}, {0xA0, 4}, {0xD0, 4}, {0xE0, 4}, {0xF0, 5}, {0xF8, 6}, {0xFC, 7}, {0xFE, 8}, {0xFF, 8}, {0xC0, 4},
        {0x80, 4}, {0x90, 5}, {0x98, 6}, {0x9C, 6}, {0xB0, 4}},
};
constexpr Pattern kShortB[2][15] = {
    {{0x00, 2}, {0x40, 3}, {0x60, 3}, {0xA0, 3}, {0xD0, 4}, {0xE0, 4}, {0xF0, 5}, {0xF8, 6}, {0xFC, 6}, {0xC0, 4},
        {0x80, 4}, {0x90, 5}, {0x98, 6}, {0x9C, 6}, {0xB0, 4}},
    {{0x00, 2}, {0x40, 3}, {0x60, 3}, {0xA0, 4}, {0xD0, 4}, {0xE0, 4}, {0xF0, 5}, {0xF8, 6}, {0xFC, 6}, {0xC0, 4},
        {0x80, 4}, {0x90, 5}, {0x98, 6}, {0x9C, 6}, {0xB0, 4}},
};

// Indexed by layout, then by variant. The patterns cover all 256 byte values in each table, so a
// lookup always gives a length of at least one bit.
constexpr ShortTable kShortTables[2][2] = {
    {MakeShortTable(kShortA[0]), MakeShortTable(kShortA[1])},
    {MakeShortTable(kShortB[0]), MakeShortTable(kShortB[1])},
};

constexpr unsigned kRepeatLast = 9;
constexpr unsigned kFirstOldDist = 10;
constexpr unsigned kFarMatch = 14;

}  // namespace

std::unique_ptr<Decoder> MakeRar15Decoder()
{
    return std::make_unique<Rar15Decoder>();
}

// Each item holds a value in its high byte and a use count in its low byte. The step must be odd
// for each value to appear once: 1 gives 0, 1, 2 and so on, 255 gives 0, 255, 254 and so on.
void Rar15Decoder::RankedList::Reset(unsigned step)
{
    for (unsigned i = 0; i < 256; ++i)
        m_items[i] = static_cast<std::uint16_t>(((i * step) & 0xFF) << 8);
    m_firstWithCount.fill(0);
}

// Replaces the counts by coarse ones without moving a value: the first 32 places get 7, the next
// 32 get 6, down to 0 for the last 32. The start of each group must follow, so count 6 starts at
// place 32 and count 0 at 224; count 7 starts at 0, which the fill has already set.
void Rar15Decoder::RankedList::SpreadCounts()
{
    for (unsigned i = 0; i < 256; ++i)
        m_items[i] = static_cast<std::uint16_t>((m_items[i] & 0xFF00) | (7 - i / 32));
    m_firstWithCount.fill(0);
    for (unsigned count = 0; count < 7; ++count)
        m_firstWithCount[count] = static_cast<std::uint8_t>((7 - count) * 32);
}

// Returns the value at a place and moves it towards the front by swapping it with the first item
// of equal count, then raising its count. This keeps the list ordered by falling count without
// sorting. After Reset(1), Use(5) returns 5, puts 5 at place 0 with count 1 and leaves 0 at place
// 5.
std::uint8_t Rar15Decoder::RankedList::Use(unsigned place, unsigned countLimit)
{
    place &= 0xFF;
    // The limit keeps the count from carrying into the value's byte. Spreading leaves no count
    // above 7, so the loop ends for any limit of 8 or more.
    while ((m_items[place] & 0xFF) + 1u > countLimit)
        SpreadCounts();
    const std::uint16_t item = m_items[place];
    // Advancing the start shrinks this count's group by the item that is about to join the next
    // higher one.
    const unsigned to = m_firstWithCount[item & 0xFF]++;
    m_items[place] = m_items[to];
    m_items[to] = static_cast<std::uint16_t>(item + 1);
    return static_cast<std::uint8_t>(item >> 8);
}

Rar15Decoder::Rar15Decoder()
{
    BuildFixed(m_lengthCode1, kLengthCode1);
    BuildFixed(m_lengthCode2, kLengthCode2);
    BuildFixed(m_placeCode[0], kPlaceCode0);
    BuildFixed(m_placeCode[1], kPlaceCode1);
    BuildFixed(m_placeCode[2], kPlaceCode2);
    BuildFixed(m_placeCode[3], kPlaceCode3);
    BuildFixed(m_placeCode[4], kPlaceCode4);
}

void Rar15Decoder::ResetStream()
{
    m_window.Reset();
    m_broken = false;
    m_literals.Reset(1);
    m_distanceHigh.Reset(1);
    // Has to follow Reset, which clears the counts. The other two lists start with all counts at
    // zero.
    m_distanceHigh.SpreadCounts();
    m_flagBytes.Reset(255);
    for (unsigned i = 0; i < 256; ++i)
        m_shortDistances[i] = static_cast<std::uint8_t>(i);
    // Puts the first literals on place code 1, since 0x3500 lies between the limits 0x0DFF and
    // 0x35FF in Literal.
    m_literalPlaceAvg = 0x3500;
    m_distancePlaceAvg = 0;
    m_shortLengthAvg = 0;
    m_longLengthAvg = 0;
    m_nearMatchAvg = 0;
    m_literalScore = 0x80;
    m_matchScore = 0x80;
    m_farDistance = 0x2001;
    m_literalRun = 0;
    m_longShortCodes = false;
    m_oldDist.fill(0);
    m_oldDistNext = 0;
    m_lastDist = 0;
    m_lastLength = 0;
}

// A solid entry goes on with the window, lists and averages the previous one left, so it is
// refused once the stream is broken. An empty entry reads no input, but a non-solid one still
// resets the state.
DecodeResult Rar15Decoder::Decode(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid)
{
    if (!solid)
        ResetStream();
    else if (m_broken)
        return DecodeResult::DataError;
    if (unpackedSize == 0)
        return DecodeResult::Ok;

    // Stays in force when Reserve fails, so that case is reported as lack of memory.
    Stop stop = Stop::NoMemory;
    bool inputFailed = false;
    try {
        BitInput bits(in);
        const std::uint64_t start = m_window.Pos();
        // Limits the size so that the end position cannot wrap around 64 bits.
        const std::uint64_t end = start + std::min(unpackedSize, std::numeric_limits<std::uint64_t>::max() - start);
        if (m_window.Reserve(end))
            stop = DecodeEntry(bits, out, end);
        inputFailed = bits.InputFailed();
    } catch (const std::bad_alloc&) {
        stop = Stop::NoMemory;
    }

    return ResultOfStop(stop, inputFailed, m_broken);
}

Rar15Decoder::Stop Rar15Decoder::DecodeEntry(BitInput& in, UnpackedOutput& out, std::uint64_t end)
{
    // Every entry's data opens with a flag byte of its own.
    m_flags = 0;
    // Literal mode and the repeat count end with the entry; the literal run, scores, averages and
    // lists carry over into a solid successor.
    m_literalMode = false;
    m_repeats = 0;
    Stop stop = NextFlags(in);
    m_flagsLeft = 8;
    while (stop == Stop::Ok && m_window.Pos() < end) {
        if (m_window.NeedsFlush() && !m_window.Flush(out, end))
            return Stop::Output;
        stop = Step(in);
        // Checked after each step, so truncated input ends the loop instead of decoding on to the
        // full size.
        if (stop == Stop::Ok && in.Overrun())
            stop = Stop::DataError;
    }
    // On an error, what was decoded since the last flush is not written.
    if (stop != Stop::Ok)
        return stop;
    return m_window.Flush(out, end) ? Stop::Ok : Stop::Output;
}

Rar15Decoder::Stop Rar15Decoder::NextFlags(BitInput& in)
{
    const int place = m_placeCode[2].Decode(in);
    // The code's last symbol has no flag byte.
    if (place < 0 || place > 0xFF)
        return Stop::DataError;
    m_flags = m_flagBytes.Use(static_cast<unsigned>(place), 0xFF);
    return Stop::Ok;
}

Rar15Decoder::Stop Rar15Decoder::Step(BitInput& in)
{
    if (m_literalMode)
        return Literal(in);
    // A flag bit of 1 picks whichever of literal and long match scores higher;
    // 0 then 1 picks the other; 0 then 0 a short match.
    for (int bit = 0; bit < 2; ++bit) {
        // A refill can fall between the two bits of one choice. The new count is 7, not 8, because
        // one bit of the new byte is used right away.
        if (--m_flagsLeft < 0) {
            if (const Stop stop = NextFlags(in); stop != Stop::Ok)
                return stop;
            m_flagsLeft = 7;
        }
        const bool set = (m_flags & 0x80) != 0;
        m_flags <<= 1;
        if (set) {
            // On equal scores, as after a reset, the first choice is the literal.
            const bool longFirst = m_matchScore > m_literalScore;
            return (bit == 0) == longFirst ? LongMatch(in) : Literal(in);
        }
    }
    return ShortMatch(in);
}

Rar15Decoder::Stop Rar15Decoder::Literal(BitInput& in)
{
    // The average settles near 256 times the usual place, so 0x0DFF stands for a place of about 13
    // and 0x75FF for about 117. Higher averages select codes whose lengths are more even.
    const unsigned table = m_literalPlaceAvg > 0x75FF ? 4
        : m_literalPlaceAvg > 0x5DFF                  ? 3
        : m_literalPlaceAvg > 0x35FF                  ? 2
        : m_literalPlaceAvg > 0x0DFF                  ? 1
                                                      : 0;
    const int sym = m_placeCode[table].Decode(in);
    if (sym < 0)
        return Stop::DataError;
    unsigned place;
    if (m_literalMode) {
        if (sym == 0) {
            // Escape: leave the literal run, or a match of 3 or 4 bytes.
            if (in.ReadBit()) {
                m_literalRun = 0;
                m_literalMode = false;
                return Stop::Ok;
            }
            const std::uint32_t length = in.ReadBit() ? 4 : 3;
            const int high = m_placeCode[2].Decode(in);
            if (high < 0)
                return Stop::DataError;
            const std::uint32_t distance = (static_cast<std::uint32_t>(high) << 5) | in.ReadBits(5);
            // Bypasses NewMatch, so the remembered distances and the last match stay as they were.
            return Copy(distance, length);
        }
        // Symbol 0 is the escape here, so symbols 1 to 256 stand for places 0 to 255.
        place = static_cast<unsigned>(sym - 1);
    } else {
        place = static_cast<unsigned>(sym) & 0xFF;
        // The old value is tested, so the 17th literal of a run is the first that can switch
        // modes. Waiting until no flag bits are left matters because literal mode reads none;
        // after it ends, Step fetches a fresh flag byte.
        if (m_literalRun++ >= 16 && m_flagsLeft == 0)
            m_literalMode = true;
    }
    m_literalPlaceAvg += place;
    m_literalPlaceAvg -= m_literalPlaceAvg >> 8;
    // The winner's score is pulled back and the other halved, so recent choices weigh more. From
    // 0x80 each, eight literals leave the scores at 0x90 and 0x40.
    m_literalScore += 16;
    if (m_literalScore > 0xFF) {
        m_literalScore = 0x90;
        m_matchScore >>= 1;
    }
    m_window.Put(m_literals.Use(place, 0xA1));
    return Stop::Ok;
}

Rar15Decoder::Stop Rar15Decoder::LongMatch(BitInput& in)
{
    m_literalRun = 0;
    m_matchScore += 16;
    if (m_matchScore > 0xFF) {
        m_matchScore = 0x90;
        m_literalScore >>= 1;
    }

    // The choice of the next far limit below needs the average as it was before this match.
    const std::uint32_t lengthAvgBefore = m_longLengthAvg;
    std::uint32_t length;
    // This average settles near 32 times the usual length value, so unary serves while that is
    // below about 2.
    if (m_longLengthAvg >= 64) {
        const int sym = (m_longLengthAvg >= 122 ? m_lengthCode2 : m_lengthCode1).Decode(in);
        if (sym < 0)
            return Stop::DataError;
        length = static_cast<std::uint32_t>(sym);
    } else {
        // Short lengths in unary; eight zero bits escape to a whole byte.
        const std::uint32_t bits = in.PeekBits(16);
        // With the top eight bits zero, the 16 bits are the length itself: 0x0009 gives 9 and
        // takes 16 bits. 0x2000 has two leading zeros, giving 2 and taking three bits.
        if (bits < 0x100) {
            length = bits;
            in.SkipBits(16);
        } else {
            length = static_cast<std::uint32_t>(std::countl_zero(static_cast<std::uint16_t>(bits)));
            in.SkipBits(length + 1);
        }
    }
    m_longLengthAvg += length;
    m_longLengthAvg -= m_longLengthAvg >> 5;

    const unsigned table = m_distancePlaceAvg > 0x28FF ? 2 : m_distancePlaceAvg > 0x6FF ? 1 : 0;
    const int place = m_placeCode[table].Decode(in);
    if (place < 0)
        return Stop::DataError;
    // The average takes in the place as decoded, up to 256, while Use reduces it to eight bits.
    m_distancePlaceAvg += static_cast<std::uint32_t>(place);
    m_distancePlaceAvg -= m_distancePlaceAvg >> 8;
    const std::uint32_t high = m_distanceHigh.Use(static_cast<unsigned>(place), 0xFF);
    // The list gives the top byte of a 16-bit value whose lowest bit is dropped.
    const std::uint32_t distance = ((high << 8) | in.PeekBits(8)) >> 1;
    // Only seven of the eight peeked bits are consumed; the dropped one is the first bit of
    // whatever follows. With high 0x12 and 0x35 peeked, the distance is 0x1235 >> 1 = 0x091A.
    in.SkipBits(7);

    const std::uint32_t nearAvgBefore = m_nearMatchAvg;
    // Tests the length as coded, before the additions below. Values 1 and 4 leave the average
    // alone, and the check for zero keeps it from wrapping.
    if (length != 1 && length != 4) {
        if (length == 0 && distance <= m_farDistance) {
            ++m_nearMatchAvg;
            m_nearMatchAvg -= m_nearMatchAvg >> 8;
        } else if (m_nearMatchAvg > 0) {
            --m_nearMatchAvg;
        }
    }
    length += 3;
    // Uses the limit set by earlier matches. A coded length of 0 becomes 11 at distance 100, and 4
    // at distance 0x3000 when the limit is 0x2001.
    if (distance >= m_farDistance)
        ++length;
    if (distance <= 256)
        length += 8;
    // Takes effect from the next match on, also for the reused distances in ShortMatch.
    m_farDistance = nearAvgBefore > 0xB0 || (m_literalPlaceAvg >= 0x2A00 && lengthAvgBefore < 0x40) ? 0x7F00 : 0x2001;
    return NewMatch(distance, length);
}

Rar15Decoder::Stop Rar15Decoder::ShortMatch(BitInput& in)
{
    m_literalRun = 0;
    if (m_repeats == 2) {
        // After two repeats in a row one bit tells whether a third follows.
        if (in.ReadBit())
            return Copy(m_lastDist, m_lastLength);
        m_repeats = 0;
    }
    const ShortCode code = kShortTables[m_shortLengthAvg < 37 ? 0 : 1][m_longShortCodes ? 1 : 0][in.PeekBits(8)];
    in.SkipBits(code.length);
    const unsigned sym = code.symbol;

    if (sym == kRepeatLast) {
        // Literals and long matches in between do not clear this count; another short code does.
        ++m_repeats;
        return Copy(m_lastDist, m_lastLength);
    }
    m_repeats = 0;
    if (sym == kFarMatch) {
        const int sym2 = m_lengthCode2.Decode(in);
        if (sym2 < 0)
            return Stop::DataError;
        const std::uint32_t length = static_cast<std::uint32_t>(sym2) + 5;
        const std::uint32_t distance = 0x8000 | in.ReadBits(15);
        // Kept for repeats, but not entered among the four old distances, as NewMatch would do.
        m_lastLength = length;
        m_lastDist = distance;
        return Copy(distance, length);
    }
    if (sym >= kFirstOldDist) {
        // The newest distance sits just before the next slot, so symbol 10 gives the latest and 13
        // the oldest; the mask wraps the index. With the next slot at 1, symbol 13 reads slot (1 -
        // 4) & 3 = 1.
        const std::uint32_t distance = m_oldDist[(m_oldDistNext - (sym - kFirstOldDist + 1)) & 3];
        const int sym1 = m_lengthCode1.Decode(in);
        if (sym1 < 0)
            return Stop::DataError;
        std::uint32_t length = static_cast<std::uint32_t>(sym1) + 2;
        if (sym == kFirstOldDist && length == 0x101) {
            // Not a match: switches the short codes' layout.
            m_longShortCodes = !m_longShortCodes;
            return Stop::Ok;
        }
        // Both additions can apply: distance 0x3000 with limit 0x2001 turns a length of 2 into 4.
        if (distance > 256)
            ++length;
        if (distance >= m_farDistance)
            ++length;
        return NewMatch(distance, length);
    }

    m_shortLengthAvg += sym;
    m_shortLengthAvg -= m_shortLengthAvg >> 4;
    const int sym2 = m_placeCode[2].Decode(in);
    if (sym2 < 0)
        return Stop::DataError;
    const unsigned place = static_cast<unsigned>(sym2) & 0xFF;
    const std::uint32_t distance = m_shortDistances[place] + 1u;
    // Each use moves a distance one place forward, so frequent ones drift to the front.
    if (place > 0)
        std::swap(m_shortDistances[place], m_shortDistances[place - 1]);
    return NewMatch(distance, sym + 2);
}

Rar15Decoder::Stop Rar15Decoder::NewMatch(std::uint32_t distance, std::uint32_t length)
{
    // A ring of four: each new match overwrites the oldest distance. A reused distance passes
    // through here too and becomes the newest again.
    m_oldDist[m_oldDistNext++ & 3] = distance;
    m_lastDist = distance;
    m_lastLength = length;
    return Copy(distance, length);
}

Rar15Decoder::Stop Rar15Decoder::Copy(std::uint32_t distance, std::uint32_t length)
{
    return m_window.Copy(distance, length) ? Stop::Ok : Stop::DataError;
}

}  // namespace rarengine
