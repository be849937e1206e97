// SPDX-License-Identifier: GPL-3.0-or-later
// A PPMd variant H encoder for the tests: it drives the decoder's own model (so
// both sides evolve identically) and RAR's carry-less range coder, to build the
// PPMd blocks of RAR 3.x streams that no fixture holds.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "PpmdModel.h"
#include "rar29_test_support.h"

namespace rarengine {

// Turns literals, matches, runs and filter definitions into PPMd-coded bytes of a RAR 3.x stream.
// PpmBlock writes its header straight to the Rar3Writer, then passes every further byte through
// the model, whose frequencies become intervals for the range coder. The coded bytes gather inside
// the block until a closing call flushes and copies them. The model belongs to the caller, so a
// block without reset continues from the statistics already there, and blocks must be coded in
// stream order.
class PpmdRarRangeEncoder {
public:
    explicit PpmdRarRangeEncoder(std::vector<std::uint8_t>& out) : m_out(out) {}

    // The loop leaves m_range at 2^15 or more, so a total up to 2^15 cannot make the division give
    // zero. size must not be 0: with an empty range the loop would never end.
    void Encode(std::uint32_t start, std::uint32_t size, std::uint32_t total)
    {
        m_range /= total;
        m_low += start * m_range;
        m_range *= size;
        for (;;) {
            if ((m_low ^ (m_low + m_range)) >= kTop) {
                if (m_range >= kBottom)
                    break;
                // The interval is small but straddles a 2^24 boundary, so its top byte is
                // unsettled. Cutting the range at the next multiple of 2^15 means no carry can
                // reach bytes already written: low 0x12FFFFF0 with range 0x20 is cut to 0x10 and
                // ends exactly at 0x13000000.
                m_range = (0u - m_low) & (kBottom - 1);
            }
            m_out.push_back(static_cast<std::uint8_t>(m_low >> 24));
            m_low <<= 8;
            m_range <<= 8;
        }
    }
    void Flush()
    {
        // All four bytes of m_low go out, which names a point inside the final interval. The coder
        // is not reset, so this comes after the last Encode.
        for (int i = 0; i < 4; ++i) {
            m_out.push_back(static_cast<std::uint8_t>(m_low >> 24));
            m_low <<= 8;
        }
    }

private:
    static constexpr std::uint32_t kTop = 1u << 24;
    static constexpr std::uint32_t kBottom = 1u << 15;
    std::vector<std::uint8_t>& m_out;
    std::uint32_t m_low = 0;
    std::uint32_t m_range = 0xFFFFFFFFu;
};

class PpmdTestEncoder {
public:
    // How far the model's text area has grown; it falls back when the model restarts.
    static std::uint32_t TextUsed(const PpmdModel& p) { return p.Offset(p.m_text); }

    // Codes one byte with the model's current statistics and updates them as the
    // decoder will. False if the model cannot code the byte (it always can).
    static bool EncodeSymbol(PpmdModel& p, PpmdRarRangeEncoder& rc, std::uint8_t symbol)
    {
        using State = PpmdModel::State;
        // 0xFF lets a symbol's frequency through the & below, 0 drops it. It is filled only once
        // the first context has failed to code the byte.
        std::uint8_t charMask[256];
        if (p.m_minContext->numStats != 1) {
            State* s = p.Stats(p.m_minContext);
            if (s->symbol == symbol) {
                rc.Encode(0, s->freq, p.m_minContext->summFreq);
                // The update works on m_foundState, so that is set first; the interval is sent
                // before the update changes the frequencies it was taken from.
                p.m_foundState = s;
                p.Update1_0();
                return true;
            }
            p.m_prevSuccess = 0;
            std::uint32_t sum = s->freq;
            unsigned i = p.m_minContext->numStats - 1u;
            do {
                if ((++s)->symbol == symbol) {
                    rc.Encode(sum, s->freq, p.m_minContext->summFreq);
                    p.m_foundState = s;
                    p.Update1();
                    return true;
                }
                sum += s->freq;
            } while (--i != 0);
            // Nothing on this path has set m_foundState yet, so the flag comes from the symbol
            // coded before this one.
            p.m_hiBitsFlag = p.m_hb2Flag[p.m_foundState->symbol];
            std::memset(charMask, 0xFF, sizeof(charMask));
            charMask[s->symbol] = 0;
            i = p.m_minContext->numStats - 1u;
            do {
                charMask[(--s)->symbol] = 0;
            } while (--i != 0);
            rc.Encode(sum, p.m_minContext->summFreq - sum, p.m_minContext->summFreq);
        } else {
            std::uint16_t* prob = p.BinSumm();
            State* s = PpmdModel::OneState(p.m_minContext);
            // Probabilities are in units of 1/2^14 and move by about 1/128 of the remaining gap.
            // From 8192 the mean is 64: a hit raises it to 8256, a miss lowers it to 8128.
            const unsigned mean = (*prob + (1u << 5)) >> 7;
            if (s->symbol == symbol) {
                rc.Encode(0, *prob, 1u << 14);
                *prob = static_cast<std::uint16_t>(*prob + (1u << 7) - mean);
                p.m_foundState = s;
                p.UpdateBin();
                return true;
            }
            rc.Encode(*prob, (1u << 14) - *prob, 1u << 14);
            *prob = static_cast<std::uint16_t>(*prob - mean);
            static constexpr std::uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
            // The index uses the probability after the miss has lowered it: 8128 >> 10 is 7, which
            // picks 4.
            p.m_initEsc = kExpEscape[*prob >> 10];
            std::memset(charMask, 0xFF, sizeof(charMask));
            charMask[s->symbol] = 0;
            p.m_prevSuccess = 0;
        }
        for (;;) {
            // A suffix context holds at least the symbols of the longer one, so an equal count
            // means that all of them are masked and there is nothing new to code. Such contexts
            // are skipped without sending an escape.
            const unsigned numMasked = p.m_minContext->numStats;
            do {
                ++p.m_orderFall;
                if (p.m_minContext->suffix == 0)
                    return false;
                p.m_minContext = p.Suffix(p.m_minContext);
            } while (p.m_minContext->numStats == numMasked);
            std::uint32_t escFreq;
            PpmdModel::See* see = p.MakeEscFreq(numMasked, &escFreq);
            State* s = p.Stats(p.m_minContext);
            std::uint32_t sum = 0;
            unsigned i = p.m_minContext->numStats;
            do {
                const std::uint8_t cur = s->symbol;
                if (cur == symbol) {
                    // The interval starts at the sum so far, but its total needs the whole
                    // context, so the scan runs on from the found symbol to the end before
                    // anything is encoded.
                    const std::uint32_t low = sum;
                    State* found = s;
                    do {
                        sum += s->freq & charMask[s->symbol];
                        ++s;
                    } while (--i != 0);
                    rc.Encode(low, found->freq, sum + escFreq);
                    // At shift 7 the count is no longer touched. Below that, each time it runs out
                    // the sum doubles and the next wait is longer: shift 3 gives a count of 24 and
                    // becomes 4.
                    if (see->shift < 7 && --see->count == 0) {
                        see->summ = static_cast<std::uint16_t>(see->summ << 1);
                        see->count = static_cast<std::uint8_t>(3 << see->shift++);
                    }
                    p.m_foundState = found;
                    p.Update2();
                    return true;
                }
                sum += s->freq & charMask[cur];
                charMask[cur] = 0;
                ++s;
            } while (--i != 0);
            rc.Encode(sum, escFreq, sum + escFreq);
            // A failed context adds its whole total to the escape estimate.
            see->summ = static_cast<std::uint16_t>(see->summ + sum + escFreq);
        }
    }
};

}  // namespace rarengine

namespace rar29test {

// Writes one PPMd block into a Rar3Writer's stream.
class PpmBlock {
public:
    // order 2..16 (or 16 + 3k up to 64); memoryMb 1..256; escape -1 keeps the previous one.
    PpmBlock(Rar3Writer& w, rarengine::PpmdModel& model, bool reset, unsigned order, unsigned memoryMb, int escape)
        : m_w(w), m_model(model), m_coder(m_bytes)
    {
        std::uint8_t flags = 0x80;
        if (reset) {
            // Five bits hold the order: 16 becomes 15, 19 becomes 16 and 64 becomes 31. An order
            // between these steps would be rounded down here while Init still gets the full value,
            // so the two sides would differ.
            const unsigned code = order <= 16 ? order - 1 : (order - 16) / 3 + 15;
            flags = static_cast<std::uint8_t>(flags | 0x20 | code);
        }
        if (escape >= 0)
            flags |= 0x40;
        // An LZ block before this one may have ended in the middle of a byte.
        w.w.AlignToByte();
        w.w.PutByte(flags);
        if (reset)
            w.w.PutByte(static_cast<std::uint8_t>(memoryMb - 1));
        if (escape >= 0) {
            w.w.PutByte(static_cast<std::uint8_t>(escape));
            w.ppmEscape = escape;
        }
        if (reset) {
            if (!model.Allocate(memoryMb << 20))
                failed = true;
            model.Init(order);
        }
    }

    void Literal(std::uint8_t b)
    {
        Code(b);
        // The escape byte as plain data is sent as itself followed by code 1.
        if (b == m_w.ppmEscape)
            Code(1);
        m_w.expected.push_back(b);
    }
    void Literals(const std::string& s)
    {
        for (char c : s)
            Literal(static_cast<std::uint8_t>(c));
    }
    void Match(std::uint32_t distance, std::uint32_t length)  // 2.. 2^24+1, 32..287
    {
        Escape(4);
        // Sent as 24 bits, high byte first: distance 300 gives 298, so 0, 1, 0x2A. Distance 1
        // would wrap below zero; Run covers that case.
        const std::uint32_t d = distance - 2;
        Code(static_cast<std::uint8_t>(d >> 16));
        Code(static_cast<std::uint8_t>(d >> 8));
        Code(static_cast<std::uint8_t>(d));
        Code(static_cast<std::uint8_t>(length - 32));
        m_w.ExpectCopy(distance, length);
    }
    void Run(std::uint32_t length)  // 4..259 copies of the last byte
    {
        Escape(5);
        Code(static_cast<std::uint8_t>(length - 4));
        m_w.ExpectCopy(1, length);
    }
    void Filter(const FilterDefinition& def)
    {
        const auto [flags, body] = def.Encode();
        Escape(3);
        const std::size_t n = body.size();
        // The low three flag bits carry the size: 0..5 for 1 to 6 bytes, 6 with one extra byte for
        // 7 to 262, 7 with two extra bytes from 263. The body is never empty, because Encode
        // always writes blockStart.
        if (n <= 6) {
            Code(static_cast<std::uint8_t>(flags | (n - 1)));
        } else if (n - 7 < 256) {
            Code(static_cast<std::uint8_t>(flags | 6));
            Code(static_cast<std::uint8_t>(n - 7));
        } else {
            Code(static_cast<std::uint8_t>(flags | 7));
            Code(static_cast<std::uint8_t>(n >> 8));
            Code(static_cast<std::uint8_t>(n));
        }
        for (auto b : body)
            Code(b);
    }
    void EndOfEntry() { Close(2); }
    void NewBlockFollows() { Close(0); }

private:
    void Escape(std::uint8_t code)
    {
        Code(static_cast<std::uint8_t>(m_w.ppmEscape));
        Code(code);
    }
    void Close(std::uint8_t code)
    {
        Escape(code);
        // The flush must follow the closing escape, which is itself coded. Close a block only
        // once: m_bytes is not cleared, so a second call would append everything again.
        m_coder.Flush();
        for (auto b : m_bytes)
            m_w.w.PutByte(b);
    }
    void Code(std::uint8_t b)
    {
        // The text area otherwise grows, so a smaller offset after coding a byte reveals a
        // restart.
        const std::uint32_t text = rarengine::PpmdTestEncoder::TextUsed(m_model);
        if (!rarengine::PpmdTestEncoder::EncodeSymbol(m_model, m_coder, b))
            failed = true;
        if (rarengine::PpmdTestEncoder::TextUsed(m_model) < text)
            ++restarts;
    }

public:
    int restarts = 0;  // times the model ran out of memory and started over
    bool failed = false;  // a byte the model could not code (never expected)

private:
    Rar3Writer& m_w;
    rarengine::PpmdModel& m_model;
    // m_coder keeps a reference to this vector, so a copied block's coder would still write into
    // the original's bytes.
    std::vector<std::uint8_t> m_bytes;
    rarengine::PpmdRarRangeEncoder m_coder;
};

}  // namespace rar29test
