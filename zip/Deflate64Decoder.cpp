// SPDX-License-Identifier: GPL-3.0-or-later
// Deflate64: deflate with a 64 KiB window, length code 285 carrying 16 extra
// bits (base 3), and distance codes 30 and 31. No packaged library decodes it,
// so this is a small decoder of its own, apart from the deflate path.
//
// Input is copied into a buffer of its own. Each step (a block header, a whole
// dynamic code description, one literal or one length/distance pair) is taken
// only when all its bits are there; otherwise the bit position is put back and
// the decoder waits for more input. So it can stop between any two steps.
#include "EntryDecoder.h"

#include <algorithm>
#include <array>

namespace zipdetail {

namespace {

// Decodes Deflate64 incrementally, keeping its position between calls. Decode tops up the input
// buffer, then Run moves through block headers, stored bytes and Huffman-coded data until input
// runs short, output fills, the final block ends or the data proves bad. Headers choose the code
// tables that the coded state reads. Output bytes go to both the caller's buffer and a circular
// window, because later matches may reach back to bytes handed over in earlier calls.
constexpr std::size_t WINDOW_SIZE = 64 * 1024;
constexpr std::size_t WINDOW_MASK = WINDOW_SIZE - 1;
constexpr std::size_t INPUT_SIZE = 64 * 1024;  // far more than the largest step (a dynamic header, under 1 KiB)
constexpr unsigned MAX_CODE_BITS = 15;
constexpr unsigned FAST_BITS = 10;
constexpr std::size_t MAX_LITERAL_CODES = 288;
constexpr std::size_t MAX_DISTANCE_CODES = 32;
constexpr std::uint16_t END_OF_BLOCK = 256;

// Indexed by symbol minus 257: symbol 266 is index 9, base 13 with one extra bit, so a length of
// 13 or 14.
constexpr std::array<std::uint16_t, 29> LENGTH_BASE = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43,
    51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> LENGTH_EXTRA = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4,
    4, 4, 5, 5, 5, 5, 16};
// The farthest reach is code 31: 49153 plus a 14-bit maximum of 16383 is 65536, exactly
// WINDOW_SIZE.
constexpr std::array<std::uint32_t, 32> DISTANCE_BASE = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257,
    385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> DISTANCE_EXTRA = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9,
    9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The header sends code lengths in this order and may stop early; with four sent, only symbols 16,
// 17, 18 and 0 can have a code.
constexpr std::array<std::uint8_t, 19> CODE_LENGTH_ORDER = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14,
    1, 15};

// A canonical Huffman code: a table for codes up to FAST_BITS long, and the
// counts and sorted symbols for walking the longer ones.
struct HuffmanCode {
    std::array<std::uint16_t, MAX_CODE_BITS + 1> count{};
    std::array<std::uint16_t, MAX_LITERAL_CODES> symbol{};
    // Lengths here are at most 10 and symbols below 288, so both fit in 16 bits. A real entry has
    // a length of at least 1 and so is never 0.
    std::array<std::uint16_t, 1u << FAST_BITS> fast{};  // length << 12 | symbol; 0: longer or no code

    // False for an over-subscribed code, or an incomplete one other than a single
    // code of one bit or none at all (a block of literals needs no distances).
    bool Build(const std::uint8_t* lengths, std::size_t n)
    {
        count.fill(0);
        fast.fill(0);
        for (std::size_t s = 0; s < n; ++s)
            ++count[lengths[s]];
        // Symbols of length zero have no code and must not shift the first codes computed below.
        count[0] = 0;
        int left = 1;
        for (unsigned len = 1; len <= MAX_CODE_BITS; ++len) {
            // left is the number of codes still free at this length. Lengths 1, 2, 2 give 2 - 1 =
            // 1, then 2 - 2 = 0, a complete code; a negative value means more codes than bits can
            // tell apart.
            left = (left << 1) - count[len];
            if (left < 0)
                return false;
        }
        const std::size_t used = n - static_cast<std::size_t>(std::count(lengths, lengths + n, std::uint8_t{0}));
        // used equals count[1] only when no code is longer than one bit, which with left above 0
        // means one code or none.
        if (left > 0 && used != count[1])
            return false;
        // Where each length's symbols begin in the sorted table. The extra slot takes the write to
        // offset[16] in the last round.
        std::array<std::uint16_t, MAX_CODE_BITS + 2> offset{};
        for (unsigned len = 1; len <= MAX_CODE_BITS; ++len)
            offset[len + 1] = static_cast<std::uint16_t>(offset[len] + count[len]);
        std::array<std::uint32_t, MAX_CODE_BITS + 1> next{};
        std::uint32_t code = 0;
        for (unsigned len = 1; len <= MAX_CODE_BITS; ++len) {
            // First code of each length. For lengths {2, 1, 3, 3} these are 0, 2 and 6 for one,
            // two and three bits.
            code = (code + count[len - 1]) << 1;
            next[len] = code;
        }
        for (std::size_t s = 0; s < n; ++s) {
            const unsigned len = lengths[s];
            if (len == 0)
                continue;
            // Symbols are visited in rising order, so within a length their place in the table
            // follows their code value, which the long-code walk in Symbol relies on.
            symbol[offset[len]++] = static_cast<std::uint16_t>(s);
            const std::uint32_t c = next[len]++;
            if (len > FAST_BITS)
                continue;
            // Codes are sent from their high bit; the bit reader delivers low bits first.
            std::uint32_t reversed = 0;
            for (unsigned b = 0; b < len; ++b)
                reversed |= ((c >> b) & 1u) << (len - 1 - b);
            // Fills every slot whose low len bits are this code, whatever bits follow. Code 10 in
            // binary reverses to 01 and fills slots 1, 5, 9 and so on, 256 of them.
            for (std::uint32_t k = reversed; k < fast.size(); k += 1u << len)
                fast[k] = static_cast<std::uint16_t>(len << 12 | s);
        }
        return true;
    }
};

enum class StepResult { Done, NeedInput, Bad };

class Deflate64Decoder final : public EntryDecoder {
public:
    // Both buffers start uninitialised. Pair refuses a distance greater than m_total, so no window
    // byte is read before it is written.
    Deflate64Decoder()
        : m_input(std::make_unique_for_overwrite<std::uint8_t[]>(INPUT_SIZE)),
          m_window(std::make_unique_for_overwrite<std::uint8_t[]>(WINDOW_SIZE))
    {
    }

    Status Decode(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed, std::uint8_t* out,
        std::size_t outSize, std::size_t* produced) override
    {
        *consumed = RefillInput(m_input.get(), INPUT_SIZE, &m_pos, &m_end, in, inSize);
        m_out = out;
        m_outLeft = outSize;
        m_produced = 0;
        const StepResult r = Run();
        *produced = m_produced;
        if (r == StepResult::Bad)
            return Status::Error;
        // Running out of input and filling the output both report Progress. Output written before
        // an error is still counted in *produced.
        return m_state == State::Finished ? Status::End : Status::Progress;
    }

private:
    enum class State { BlockHeader, Stored, Codes, Finished, Failed };

    // Everything that reading bits changes. Putting it back is enough to undo a step, because the
    // input buffer is refilled only at the start of Decode, never within a step.
    struct Mark {
        std::size_t pos;
        std::uint64_t bits;
        unsigned count;
    };

    // True when at least n bits (n <= 57) are in the bit buffer.
    bool Need(unsigned n)
    {
        // Loading stops above 56 bits, since another whole byte would no longer fit in 64.
        while (m_bitCount <= 56 && m_pos < m_end) {
            m_bits |= static_cast<std::uint64_t>(m_input[m_pos++]) << m_bitCount;
            m_bitCount += 8;
        }
        return m_bitCount >= n;
    }
    // The caller must have checked with Need that n bits are present. Zero bits yield 0, so codes
    // without extra bits need no special case.
    std::uint32_t Take(unsigned n)
    {
        const auto v = static_cast<std::uint32_t>(m_bits & ((std::uint64_t{1} << n) - 1));
        m_bits >>= n;
        m_bitCount -= n;
        return v;
    }
    Mark Save() const { return {m_pos, m_bits, m_bitCount}; }
    void Restore(const Mark& m)
    {
        m_pos = m.pos;
        m_bits = m.bits;
        m_bitCount = m.count;
    }

    // One symbol; NeedInput when the bits at hand do not finish a code.
    StepResult Symbol(const HuffmanCode& h, std::uint16_t* symbol)
    {
        // The result is ignored on purpose: the last codes of the data may be shorter than 15 bits
        // with nothing after them.
        Need(MAX_CODE_BITS);
        const std::uint16_t entry = h.fast[m_bits & ((1u << FAST_BITS) - 1)];
        if (entry != 0) {
            const unsigned len = entry >> 12;
            // Absent bits read as zeros, so an entry may match on bits that have not arrived; its
            // length gives that away.
            if (len > m_bitCount)
                return StepResult::NeedInput;
            Take(len);
            *symbol = entry & 0x0FFF;
            return StepResult::Done;
        }
        // A longer code, walked bit by bit over the canonical counts.
        std::uint32_t code = 0, first = 0, index = 0;
        for (unsigned len = 1; len <= MAX_CODE_BITS; ++len) {
            if (len > m_bitCount)
                return StepResult::NeedInput;
            code |= static_cast<std::uint32_t>((m_bits >> (len - 1)) & 1u);
            const std::uint32_t count = h.count[len];
            // first is the lowest code of this length and index the number of shorter codes. With
            // lengths {2, 1, 3, 3}, bits 1, 1, 0 reach code 6 at length 3, where first is 6 and
            // index 2, giving symbol[2], which is symbol 2.
            if (code - first < count) {
                Take(len);
                *symbol = h.symbol[index + (code - first)];
                return StepResult::Done;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        // Fifteen bits matched nothing, which takes an incomplete code, such as an empty distance
        // code that a match tries to use.
        return StepResult::Bad;
    }

    // Repeats steps until one cannot finish or the output is full. Failure is stored in m_state,
    // so later calls keep returning an error.
    StepResult Run()
    {
        for (;;) {
            StepResult r = StepResult::Done;
            switch (m_state) {
            case State::BlockHeader:
                r = BlockHeader();
                break;
            case State::Stored:
                r = Stored();
                break;
            case State::Codes:
                r = Codes();
                break;
            case State::Finished:
                return StepResult::Done;
            case State::Failed:
                return StepResult::Bad;
            }
            if (r == StepResult::Bad)
                m_state = State::Failed;
            if (r != StepResult::Done)
                return r;
            if (m_outLeft == 0 && m_state != State::Finished)
                return StepResult::Done;
        }
    }

    void EndBlock() { m_state = m_finalBlock ? State::Finished : State::BlockHeader; }

    StepResult BlockHeader()
    {
        const Mark mark = Save();
        // Need only moves bytes into the bit buffer and loses none, so there is nothing to restore
        // here.
        if (!Need(3))
            return StepResult::NeedInput;
        m_finalBlock = Take(1) != 0;
        switch (Take(2)) {
        case 0: {
            // Bytes are loaded whole, so the count modulo 8 is what remains of the current byte:
            // 64 loaded bits less the 3 header bits leave 61, and 5 are dropped.
            Take(m_bitCount % 8);  // to the byte boundary
            if (!Need(32)) {
                Restore(mark);
                return StepResult::NeedInput;
            }
            const std::uint32_t len = Take(16);
            // The length is followed by its one's complement; a mismatch means damaged data.
            if (Take(16) != (~len & 0xFFFF))
                return StepResult::Bad;
            m_storedLeft = len;
            m_state = State::Stored;
            return StepResult::Done;
        }
        case 1:
            UseFixedCodes();
            m_state = State::Codes;
            return StepResult::Done;
        case 2: {
            const StepResult r = DynamicCodes();
            // The mark precedes the three header bits, so the next call reads the block type again
            // and rebuilds the tables from the start.
            if (r == StepResult::NeedInput)
                Restore(mark);
            if (r == StepResult::Done)
                m_state = State::Codes;
            return r;
        }
        default:
            return StepResult::Bad;
        }
    }

    void UseFixedCodes()
    {
        if (!m_fixedBuilt) {
            std::array<std::uint8_t, MAX_LITERAL_CODES> lengths{};
            std::fill(lengths.begin(), lengths.begin() + 144, 8);
            std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
            // Symbols 286 and 287 are given codes, which the code needs to be complete, but Pair
            // rejects them as lengths.
            std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
            std::fill(lengths.begin() + 280, lengths.end(), 8);
            m_fixedLiterals.Build(lengths.data(), lengths.size());
            std::array<std::uint8_t, MAX_DISTANCE_CODES> distances;
            distances.fill(5);
            m_fixedDistances.Build(distances.data(), distances.size());
            m_fixedBuilt = true;
        }
        m_literals = &m_fixedLiterals;
        m_distances = &m_fixedDistances;
    }

    StepResult DynamicCodes()
    {
        if (!Need(14))
            return StepResult::NeedInput;
        const std::size_t nlen = Take(5) + 257;
        const std::size_t ndist = Take(5) + 1;
        const std::size_t ncode = Take(4) + 4;
        // Five bits could give up to 288, but no length symbol exists past 285. ndist needs no
        // such check, as its 32 codes are all valid here.
        if (nlen > 286)
            return StepResult::Bad;
        std::array<std::uint8_t, 19> codeLengths{};
        for (std::size_t i = 0; i < ncode; ++i) {
            if (!Need(3))
                return StepResult::NeedInput;
            codeLengths[CODE_LENGTH_ORDER[i]] = static_cast<std::uint8_t>(Take(3));
        }
        HuffmanCode& lengthCode = m_dynamicLiterals;  // borrowed until the literal code is built
        if (!lengthCode.Build(codeLengths.data(), codeLengths.size()))
            return StepResult::Bad;
        // Literal and distance lengths form one run, so a repeat may start in the first set and
        // end in the second.
        std::array<std::uint8_t, MAX_LITERAL_CODES + MAX_DISTANCE_CODES> lengths{};
        std::size_t i = 0;
        while (i < nlen + ndist) {
            std::uint16_t sym = 0;
            const StepResult r = Symbol(lengthCode, &sym);
            if (r != StepResult::Done)
                return r;
            if (sym < 16) {
                lengths[i++] = static_cast<std::uint8_t>(sym);
                continue;
            }
            std::uint8_t value = 0;
            std::size_t repeat = 0;
            if (!Need(7))
                return StepResult::NeedInput;
            // 16 repeats the previous length 3 to 6 times; 17 writes 3 to 10 zeros and 18 writes
            // 11 to 138.
            if (sym == 16) {
                if (i == 0)
                    return StepResult::Bad;
                value = lengths[i - 1];
                repeat = 3 + Take(2);
            } else if (sym == 17) {
                repeat = 3 + Take(3);
            } else {
                repeat = 11 + Take(7);
            }
            if (i + repeat > nlen + ndist)
                return StepResult::Bad;
            std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(i), repeat, value);
            i += repeat;
        }
        // Without a code for this symbol the block could never end.
        if (lengths[END_OF_BLOCK] == 0)
            return StepResult::Bad;
        // The first Build overwrites the borrowed length code, which is finished with by now.
        if (!m_dynamicLiterals.Build(lengths.data(), nlen) || !m_dynamicDistances.Build(lengths.data() + nlen, ndist))
            return StepResult::Bad;
        m_literals = &m_dynamicLiterals;
        m_distances = &m_dynamicDistances;
        return StepResult::Done;
    }

    // The caller must have checked that m_outLeft is above zero. The mask wraps the window: byte
    // 65536 goes to slot 0.
    void Emit(std::uint8_t byte)
    {
        m_window[m_total & WINDOW_MASK] = byte;
        ++m_total;
        m_out[m_produced++] = byte;
        --m_outLeft;
    }

    StepResult Stored()
    {
        // Whole bytes may still sit in the bit buffer from the header read.
        while (m_storedLeft > 0 && m_outLeft > 0 && m_bitCount >= 8) {
            Emit(static_cast<std::uint8_t>(Take(8)));
            --m_storedLeft;
        }
        // Reading straight from the input must wait until the bit buffer is empty, or bytes would
        // come out of order.
        while (m_storedLeft > 0 && m_outLeft > 0 && m_bitCount == 0 && m_pos < m_end) {
            const std::size_t n = std::min({m_storedLeft, m_outLeft, m_end - m_pos});
            for (std::size_t k = 0; k < n; ++k)
                Emit(m_input[m_pos + k]);
            m_pos += n;
            m_storedLeft -= n;
        }
        if (m_storedLeft == 0) {
            EndBlock();
            return StepResult::Done;
        }
        return m_outLeft == 0 ? StepResult::Done : StepResult::NeedInput;
    }

    StepResult Codes()
    {
        // When the output fills, the next symbol stays unread, even an end of block, so reaching
        // End can take one more call with room for output.
        while (m_outLeft > 0) {
            // A match longer than the remaining output is carried over to the next call.
            if (m_copyLeft > 0) {
                const std::size_t n = std::min(m_copyLeft, m_outLeft);
                // Goes byte by byte because a match may overlap its own output: distance 1 and
                // length 5 repeat the last byte five times. At distance 65536 the slot is read
                // just before it is overwritten.
                for (std::size_t k = 0; k < n; ++k)
                    Emit(m_window[(m_total - m_copyDistance) & WINDOW_MASK]);
                m_copyLeft -= n;
                continue;
            }
            const Mark mark = Save();
            const StepResult r = Pair();
            // The length may already have been taken when the distance bits turn out to be
            // missing, so the whole pair is read again.
            if (r == StepResult::NeedInput)
                Restore(mark);
            if (r != StepResult::Done)
                return r;
            if (m_state != State::Codes)
                return StepResult::Done;
        }
        return StepResult::Done;
    }

    // One literal, one end of block, or one length/distance pair (queued in m_copyLeft).
    StepResult Pair()
    {
        std::uint16_t sym = 0;
        StepResult r = Symbol(*m_literals, &sym);
        if (r != StepResult::Done)
            return r;
        if (sym < 256) {
            Emit(static_cast<std::uint8_t>(sym));
            return StepResult::Done;
        }
        if (sym == END_OF_BLOCK) {
            EndBlock();
            return StepResult::Done;
        }
        const std::size_t lengthIndex = sym - 257u;
        if (lengthIndex >= LENGTH_BASE.size())
            return StepResult::Bad;
        if (!Need(LENGTH_EXTRA[lengthIndex]))
            return StepResult::NeedInput;
        const std::size_t length = LENGTH_BASE[lengthIndex] + Take(LENGTH_EXTRA[lengthIndex]);
        r = Symbol(*m_distances, &sym);
        if (r != StepResult::Done)
            return r;
        // A distance code has at most 32 symbols, so sym stays within both distance tables.
        if (!Need(DISTANCE_EXTRA[sym]))
            return StepResult::NeedInput;
        const std::uint64_t distance = DISTANCE_BASE[sym] + Take(DISTANCE_EXTRA[sym]);
        if (distance > m_total)
            return StepResult::Bad;  // reaches before the start of the data
        // Set only once the pair is complete and checked, so a step that is put back leaves no
        // half-queued copy.
        m_copyLeft = length;
        m_copyDistance = distance;
        return StepResult::Done;
    }

    std::unique_ptr<std::uint8_t[]> m_input;
    std::size_t m_pos = 0;  // next byte for the bit buffer
    std::size_t m_end = 0;  // end of the buffered input
    // The next bit to read is the lowest one; bits above m_bitCount are zero.
    std::uint64_t m_bits = 0;
    unsigned m_bitCount = 0;

    std::unique_ptr<std::uint8_t[]> m_window;
    std::uint64_t m_total = 0;  // bytes produced since the start, the window's write position

    std::uint8_t* m_out = nullptr;
    std::size_t m_outLeft = 0;
    std::size_t m_produced = 0;

    State m_state = State::BlockHeader;
    bool m_finalBlock = false;
    std::size_t m_storedLeft = 0;
    std::size_t m_copyLeft = 0;
    std::uint64_t m_copyDistance = 0;

    // Both point at this object's own tables and are set by each fixed or dynamic header before
    // Codes uses them.
    const HuffmanCode* m_literals = nullptr;
    const HuffmanCode* m_distances = nullptr;
    bool m_fixedBuilt = false;
    // The fixed tables are kept apart from the dynamic ones, so they stay valid once built.
    HuffmanCode m_fixedLiterals, m_fixedDistances, m_dynamicLiterals, m_dynamicDistances;
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeDeflate64Decoder()
{
    return std::make_unique<Deflate64Decoder>();
}

}  // namespace zipdetail
