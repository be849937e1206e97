// SPDX-License-Identifier: GPL-3.0-or-later
// rar-bench-inputs: makes the large RAR 5 and RAR 2.9 archives the decoder
// benchmark times, with the decoder tests' stream writers, from the benchmark
// corpus; and times the output filters on their own.
//
//   rar-bench-inputs make OUTDIR TREE BIG_BIN [MiB]
//   rar-bench-inputs filters MiB BIG_BIN
//
// Each archive NAME.rar comes with NAME.expect: the SHA-256 and size of the
// bytes it must unpack to, for the byte-exact check. The tokens are chosen by a
// plain hash-chain match finder and coded with Huffman tables built from each
// block's own symbol counts, so the decoders see codes of realistic lengths.
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "DigestHex.h"
#include "PpmdModel.h"
#include "Rar5Filters.h"
#include "Rar5TestWriter.h"
#include "RarVmFilters.h"
#include "rar29_ppmd_encoder.h"
#include "rar29_test_support.h"
#include "rar5_filter_encoders.h"
#include "rar5_test_stream.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Make takes each archive from a plain buffer to a file: Parser cuts the window into tokens,
// Rar5Stream or Rar3Stream gathers them into blocks, counts their symbols, builds code lengths and
// writes them, and a wrapper adds the headers. For a filtered archive the window holds the
// transformed bytes, while the checksum and digest come from the original. Both Huffman stream
// functions throw when the writer's own history differs from the window. Filters builds no archive
// and times the undo functions on memory buffers.
constexpr std::size_t kMiB = 1024 * 1024;
// Must stay a power of two, because the parser masks positions with this value minus one.
constexpr std::uint32_t kMatchWindow = 4 * 1024 * 1024;  // what both formats' dictionaries reach
// Goes with the constant below: 128 KiB shifted left by 8 is 32 MiB. The parser uses this one and
// the archive header carries the other, so they must change together.
constexpr std::uint64_t kRar5Dictionary = 32 * kMiB;
constexpr unsigned kRar5DictionaryLog = 8;  // 128 KiB << 8
constexpr std::size_t kRar3Dictionary = 4 * kMiB;  // what WrapInRar4 declares
constexpr std::size_t kTokensPerBlock = 1 << 16;
// A RAR 2.9 match stores its length less at least 3, so 255 gives at most 252, which still falls
// in the last length slot, starting at 224.
constexpr std::uint32_t kMaxMatch = 255;

// --- the corpus ------------------------------------------------------------

Bytes ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The tree's files in sorted path order, repeated until size bytes.
Bytes TreeText(const fs::path& tree, std::size_t size)
{
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(tree))
        if (e.is_regular_file())
            files.push_back(e.path());
    // Directory iteration has no defined order; sorting makes the same tree give the same bytes on
    // each run.
    std::sort(files.begin(), files.end());
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        for (const fs::path& p : files) {
            const Bytes b = ReadFile(p);
            // The last copy is cut to what is missing: with 10 bytes to go, a file of 25 gives its
            // first 10.
            out.insert(out.end(), b.begin(),
                b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), size - out.size())));
            if (out.size() == size)
                break;
        }
    }
    return out;
}

// The shared libraries at the start of big.bin (x86 code), repeated until size bytes.
Bytes MachineCode(const fs::path& big, std::size_t size)
{
    Bytes libs = ReadFile(big);
    // Only the first 192 MiB count as code, so a request for 256 MiB takes them all and then the
    // first 64 MiB again, given a file that large.
    libs.resize(std::min(libs.size(), 192 * kMiB));
    Bytes out;
    out.reserve(size);
    while (out.size() < size)
        out.insert(out.end(), libs.begin(),
            libs.begin() + static_cast<std::ptrdiff_t>(std::min(libs.size(), size - out.size())));
    return out;
}

// --- tokens ------------------------------------------------------------------

struct Token {
    enum Kind : std::uint8_t { Literal, Match, Repeat, Filter } kind;
    // For Filter this is the number of bytes the filter covers.
    std::uint32_t length;  // Match/Repeat; the byte for Literal
    std::uint32_t distance;  // Match; the recent-distance index for Repeat
};

// Greedy parse: a recent distance when it is about as long as the best new
// match, else the longest match the hash chains find. Tokens never cross a
// multiple of boundary, so a filter can start exactly there, nor a multiple of
// the dictionary: libarchive 3.6.2 loses the first bytes of its RAR 2.9 window
// when a match runs across the window's end before they went out, and the
// benchmark is there to compare speeds, not to trip over that.
class Parser {
public:
    // Keeps a reference to data, so the buffer must outlive the parser. The head table has 2^20
    // entries to fit the 20-bit hash, and m_prev has one slot per position of the match window.
    Parser(const Bytes& data, bool matches, std::size_t boundary, std::size_t dictionary)
        : m_data(data), m_matches(matches), m_boundary(boundary), m_dictionary(dictionary), m_head(1u << 20, kNone),
          m_prev(kMatchWindow, kNone)
    {
    }

    bool Done() const { return m_pos >= m_data.size(); }
    std::size_t Position() const { return m_pos; }

    // Must not be called once Done() is true, since it reads the byte at m_pos. It picks one
    // token, brings the recent distances up to date and moves m_pos past the bytes the token
    // covers.
    Token Next()
    {
        // The next multiple above m_pos caps the token: at position 100 with a boundary of 64 the
        // limit is 128. A boundary of SIZE_MAX gives SIZE_MAX itself, which means no cap.
        const std::size_t limit =
            std::min({m_data.size(), (m_pos / m_boundary + 1) * m_boundary, (m_pos / m_dictionary + 1) * m_dictionary});
        const auto maxLen = static_cast<std::uint32_t>(std::min<std::size_t>(kMaxMatch, limit - m_pos));
        // The literal stands unless a match is found below; its length field carries the byte's
        // value.
        Token t{Token::Literal, m_data[m_pos], 0};
        // With fewer than four bytes before the limit there is nothing to search for, as the hash
        // covers four, so such tails go out as literals.
        if (m_matches && maxLen >= 4) {
            std::uint32_t repLen = 0, repIndex = 0;
            for (std::uint32_t i = 0; i < 4; ++i) {
                const std::uint32_t d = m_recent[i];
                // Zero marks a slot not yet filled, and a distance beyond m_pos would point before
                // the start of the data.
                if (d == 0 || d > m_pos)
                    continue;
                const std::uint32_t n = Common(m_pos - d, maxLen);
                if (n > repLen) {
                    repLen = n;
                    repIndex = i;
                }
            }
            std::uint32_t bestLen = 0, bestDist = 0;
            std::uint32_t cand = m_head[Hash(m_pos)];
            // At most twelve candidates are tried, newest first, and none as far back as the whole
            // window, since m_prev has reused those slots.
            for (int depth = 0; depth < 12 && cand != kNone && m_pos - cand < kMatchWindow; ++depth) {
                const std::uint32_t n = Common(cand, maxLen);
                const auto d = static_cast<std::uint32_t>(m_pos - cand);
                // The strict comparison keeps the nearest of equally long matches. A match 10000
                // bytes back must be at least 5 long to count.
                if (n > bestLen && n >= MinLength(d)) {
                    bestLen = n;
                    bestDist = d;
                }
                const std::uint32_t next = m_prev[cand & (kMatchWindow - 1)];
                // Each step must lead to an earlier position; anything else ends the walk, so it
                // cannot loop.
                if (next == kNone || next >= cand)
                    break;
                cand = next;
            }
            // A repeat codes an index in place of a distance, so it may be up to two bytes
            // shorter: a repeat of 5 wins against a new match of 7 but not of 8.
            if (repLen >= 3 && repLen + 2 >= bestLen) {
                t = {Token::Repeat, repLen, repIndex};
                const std::uint32_t d = m_recent[repIndex];
                // Moves the used distance to the front: {a, b, c, d} with index 2 becomes {c, a,
                // b, d}. Later repeats are only indexes, so this order has to follow the one a
                // decoder keeps.
                for (std::uint32_t i = repIndex; i > 0; --i)
                    m_recent[i] = m_recent[i - 1];
                m_recent[0] = d;
            } else if (bestLen > 0) {
                t = {Token::Match, bestLen, bestDist};
                // The new distance goes first and the oldest of the four drops out.
                m_recent = {bestDist, m_recent[0], m_recent[1], m_recent[2]};
            }
        }
        const std::size_t end = m_pos + (t.kind == Token::Literal ? 1 : t.length);
        // Positions inside a match are inserted too, so a later match can start in the middle of
        // this one.
        for (; m_pos < end; ++m_pos)
            Insert(m_pos);
        return t;
    }

    // Short matches at long distances cost more than their literals (and RAR 5
    // adds a length bonus there that the coded length must leave room for).
    static std::uint32_t MinLength(std::uint32_t d) { return d > 0x40000 ? 6 : d > 0x2000 ? 5 : 4; }

private:
    // Marks an empty head or the end of a chain, so it can never serve as a position.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    std::uint32_t Hash(std::size_t p) const
    {
        // The last three positions have no four bytes left to read and share bucket 0.
        if (p + 4 > m_data.size())
            return 0;
        std::uint32_t v;
        std::memcpy(&v, m_data.data() + p, 4);
        // The product wraps at 32 bits, and its top 20 bits index the 2^20 heads.
        return (v * 2654435761u) >> 12;
    }
    void Insert(std::size_t p)
    {
        if (!m_matches)
            return;
        const std::uint32_t h = Hash(p);
        // The old head becomes p's predecessor before p takes its place. The slot is shared with
        // the position one window earlier, whose link is lost here.
        m_prev[p & (kMatchWindow - 1)] = m_head[h];
        m_head[h] = static_cast<std::uint32_t>(p);
    }
    // from must lie before m_pos, and maxLen must not pass the end of the data. The compared
    // ranges may overlap, so a run of one byte matches itself at distance 1.
    std::uint32_t Common(std::size_t from, std::uint32_t maxLen) const
    {
        std::uint32_t n = 0;
        while (n < maxLen && m_data[from + n] == m_data[m_pos + n])
            ++n;
        return n;
    }

    const Bytes& m_data;
    bool m_matches;
    std::size_t m_boundary;
    std::size_t m_dictionary;
    std::size_t m_pos = 0;
    std::vector<std::uint32_t> m_head;
    std::vector<std::uint32_t> m_prev;
    std::array<std::uint32_t, 4> m_recent{};
};

// Code lengths of at most maxBits for the counts; every table gets a complete
// code of at least two symbols, as real archivers write them.
std::vector<std::uint8_t> CodeLengths(std::vector<std::uint64_t> counts, unsigned maxBits)
{
    // Symbols with a zero count are raised to 1 until two are in use, so an unused table still
    // gets a code: its first two symbols, each one bit long.
    auto used = std::count_if(counts.begin(), counts.end(), [](std::uint64_t c) { return c != 0; });
    for (std::size_t i = 0; i < counts.size() && used < 2; ++i)
        if (counts[i] == 0) {
            counts[i] = 1;
            ++used;
        }
    for (;;) {
        using Node = std::pair<std::uint64_t, int>;
        // A min-heap on (count, node number); ties go to the lower number, so equal counts give
        // the same tree each time.
        std::priority_queue<Node, std::vector<Node>, std::greater<>> heap;
        // Leaves take the first counts.size() numbers and joined nodes the ones after. Joining n
        // leaves makes n - 1 nodes, so twice the size is enough.
        std::vector<int> parent(counts.size() * 2, -1);
        int next = static_cast<int>(counts.size());
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] != 0)
                heap.push({counts[i], static_cast<int>(i)});
        while (heap.size() > 1) {
            const Node a = heap.top();
            heap.pop();
            const Node b = heap.top();
            heap.pop();
            parent[static_cast<std::size_t>(a.second)] = parent[static_cast<std::size_t>(b.second)] = next;
            heap.push({a.first + b.first, next++});
        }
        std::vector<std::uint8_t> lengths(counts.size(), 0);
        unsigned longest = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (counts[i] == 0)
                continue;
            // A symbol's length is its number of steps up to the root. Counts 1, 1, 2 join the
            // first two, then that node with the third, giving lengths 2, 2, 1.
            unsigned depth = 0;
            for (int n = static_cast<int>(i); parent[static_cast<std::size_t>(n)] != -1;
                 n = parent[static_cast<std::size_t>(n)])
                ++depth;
            lengths[i] = static_cast<std::uint8_t>(depth);
            longest = std::max(longest, depth);
        }
        if (longest <= maxBits)
            return lengths;
        // Too deep a tree is built again from flatter counts: 100 becomes 51, and 1 stays 1.
        // Setting the low bit keeps a used symbol from falling to zero and losing its code. At
        // worst all counts reach 1, and the tree is then about as shallow as it can be.
        for (auto& c : counts)
            c = c == 0 ? 0 : (c >> 1) | 1;
    }
}

// Slot numbers as both formats define them (the writers code the extra bits).
unsigned Rar5LengthSlot(std::uint32_t length)
{
    // Keeps the last slot whose base is not above the length. Slot 8 starts at 10 and slot 9 at
    // 12, so a length of 11 gives slot 8.
    unsigned slot = 0;
    for (unsigned s = 0; s < 44; ++s)
        if ((s < 8 ? s + 2 : 2 + ((4u | (s & 3)) << (s / 4 - 1))) <= length)
            slot = s;
    return slot;
}
// Finds the slot with the largest base not above distance. Distance 100 falls in slot 13, which
// starts at 97, so low is 3. From slot 10 on there are at least four extra bits, and the lowest
// four are coded through a table of their own, which lowCode reports.
unsigned Rar5DistanceSlot(std::uint32_t distance, bool& lowCode, unsigned& low)
{
    unsigned slot = 0;
    std::uint32_t base = 1;
    for (unsigned s = 0; s < 64; ++s) {
        const std::uint64_t b = s < 4 ? s + 1 : 1 + (std::uint64_t{2u | (s & 1)} << (s / 2 - 1));
        if (b <= distance) {
            slot = s;
            base = static_cast<std::uint32_t>(b);
        }
    }
    lowCode = slot >= 10;
    low = (distance - base) & 15;
    return slot;
}
constexpr std::uint8_t kRar3LengthBase[28] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64,
    80, 96, 112, 128, 160, 192, 224};
// Takes the length with its minimum already subtracted, and searches down from the last slot. A
// value of 13 gives slot 10, whose base is 12; the zero base of slot 0 ends the loop at the
// latest.
unsigned Rar3LengthSlot(std::uint32_t v)
{
    unsigned s = 27;
    while (kRar3LengthBase[s] > v)
        --s;
    return s;
}
// Walks the slots by adding up their widths, counting distances from 0. Distance 100 becomes 99,
// which lies in slot 13, covering 96 to 127, so low is 3.
unsigned Rar3DistanceSlot(std::uint32_t distance, bool& lowCode, unsigned& low)
{
    const std::uint32_t d = distance - 1;
    std::uint32_t base = 0;
    for (unsigned s = 0; s < 60; ++s) {
        const unsigned bits = s < 4 ? 0 : s < 36 ? s / 2 - 1 : s < 48 ? 16 : 18;
        if (d < base + (1u << bits)) {
            lowCode = s > 9;
            low = (d - base) & 15;
            return s;
        }
        base += 1u << bits;
    }
    return 59;
}

// --- RAR 5 ---------------------------------------------------------------------

struct FilterPlan {
    // Read by Rar5Stream alone; Rar3Stream goes by its withFilter argument and rar3Program.
    int rar5Type = -1;  // -1: none
    rar29test::Program rar3Program = rar29test::Program::E8;
    unsigned channels = 1;
    std::size_t chunk = SIZE_MAX;  // filter range; tokens never cross its multiples
};

// Codes window as one RAR 5 stream. The window must already hold the filter's forward-transformed
// bytes, as this function only adds the records that have them undone.
Bytes Rar5Stream(const Bytes& window, bool matches, const FilterPlan& filter)
{
    rar5test::StreamWriter w;
    Parser parser(window, matches, filter.chunk, kRar5Dictionary);
    std::vector<Token> block;
    auto flush = [&](bool last) {
        // Each block is walked twice: first to count symbols, then to write them with the codes
        // made from those counts. Both walks must map tokens to symbols alike, or a symbol could
        // be written that has no code. The main table has 262 symbols before the 44 match length
        // slots, hence 306.
        std::vector<std::uint64_t> main(306), dist(64), low(16), rep(44);
        for (const Token& t : block) {
            bool lowCode = false;
            unsigned l = 0;
            switch (t.kind) {
            case Token::Literal:
                ++main[t.length];
                break;
            case Token::Filter:
                ++main[256];
                break;
            case Token::Repeat:
                ++main[258 + t.distance];
                ++rep[Rar5LengthSlot(t.length)];
                break;
            case Token::Match:
                // A decoder adds the distance's bonus to the coded length, so it is taken off
                // before the slot is looked up.
                ++main[262 + Rar5LengthSlot(t.length - rar5test::StreamWriter::Bonus(t.distance))];
                ++dist[Rar5DistanceSlot(t.distance, lowCode, l)];
                if (lowCode)
                    ++low[l];
                break;
            }
        }
        w.BeginBlock();
        w.Tables({CodeLengths(main, 15), CodeLengths(dist, 15), CodeLengths(low, 15), CodeLengths(rep, 15)});
        for (const Token& t : block) {
            switch (t.kind) {
            case Token::Literal:
                w.Literal(static_cast<std::uint8_t>(t.length));
                break;
            case Token::Filter:
                w.FilterRecord(0, t.length, static_cast<unsigned>(filter.rar5Type), filter.channels);
                break;
            case Token::Repeat:
                w.RepeatMatch(t.distance, t.length);
                break;
            case Token::Match:
                w.Match(t.length, t.distance);
                break;
            }
        }
        w.EndBlock(last);
        block.clear();
    };
    while (!parser.Done()) {
        const std::size_t at = parser.Position();
        // Tokens stop at multiples of the chunk, so each chunk start is met exactly, and its
        // filter goes in before the chunk's first token. The last filter covers only the bytes
        // that remain.
        if (filter.rar5Type >= 0 && at % filter.chunk == 0)
            block.push_back({Token::Filter, static_cast<std::uint32_t>(std::min(filter.chunk, window.size() - at)), 0});
        block.push_back(parser.Next());
        // When the data ends just as a block fills, this flush has to mark the last block, because
        // nothing is left for the one below.
        if (block.size() >= kTokensPerBlock)
            flush(parser.Done());
    }
    if (!block.empty())
        flush(true);
    // Compares the bytes the written tokens stand for with the input, so a parser or writer error
    // stops here and not in a benchmark run.
    if (w.History().size() != window.size() || std::memcmp(w.History().data(), window.data(), window.size()) != 0)
        throw std::runtime_error("the RAR 5 writer's history differs from the input");
    return w.Stream();
}

std::string ToString(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Wraps the stream as a single stored entry description plus data. The size and checksum describe
// unpacked, which for a filtered stream is not what the window held.
Bytes Rar5Archive(const std::string& name, const Bytes& packed, const Bytes& unpacked)
{
    using W = testsupport::Rar5TestWriter;
    uLong c = crc32(0L, Z_NULL, 0);
    for (std::size_t done = 0; done < unpacked.size();) {
        // zlib takes the length as a 32-bit uInt, so the data is fed in pieces of at most 1 GiB.
        const std::size_t n = std::min<std::size_t>(unpacked.size() - done, 1u << 30);
        c = crc32(c, unpacked.data() + done, static_cast<uInt>(n));
        done += n;
    }
    const std::uint64_t compression = 3u << 7 | kRar5DictionaryLog << 10;  // version 0, method 3
    // The order of these fields is fixed by the format. Flag bits 0x2 and 0x4 announce the time
    // and the checksum, so dropping either field means clearing its bit.
    const std::string fields = W::Vint(0x2 | 0x4) + W::Vint(unpacked.size()) + W::Vint(0100644) + W::U32(1700000000) +
        W::U32(static_cast<std::uint32_t>(c)) + W::Vint(compression) + W::Vint(W::kUnix) + W::Vint(name.size()) + name;
    const std::string out = W::Signature() + W::MainHeader(false, 0) + W::Header(2, 0x2, fields, packed.size()) +
        ToString(packed) + W::End(false);
    return Bytes(out.begin(), out.end());
}

// --- RAR 2.9 -------------------------------------------------------------------

// x86 CALL targets made absolute as RAR 2.9's E8 filter expects them undone:
// against the byte's position in the entry, not wrapped at the image size.
Bytes ForwardE8Rar3(const Bytes& chunk, std::uint32_t fileOffset)
{
    Bytes out = chunk;
    // Tested before i moves past the opcode, so a full four-byte operand must follow: a chunk of 5
    // bytes can hold one call at 0, a chunk of 4 none.
    for (std::size_t i = 0; i + 4 < chunk.size();) {
        if (chunk[i++] != 0xE8)
            continue;
        // By now i is past the opcode, so this is the position of the operand within the whole
        // entry, not within the chunk.
        const std::int64_t at = fileOffset + static_cast<std::int64_t>(i);
        std::int32_t relative;
        std::memcpy(&relative, chunk.data() + i, 4);
        const std::uint32_t v = rar5test::AbsoluteX86Address(relative, at);
        std::memcpy(out.data() + i, &v, 4);
        // Skips the operand, so that an E8 byte inside it is not taken for another opcode.
        i += 4;
    }
    return out;
}

// The RAR 2.9 counterpart of Rar5Stream, with the same two walks over each block. It differs in
// how blocks are joined, in its symbol numbers, and in sending a filter as a program.
Bytes Rar3Stream(const Bytes& window, bool matches, const FilterPlan& filter, bool withFilter)
{
    rar29test::Rar3Writer w;
    Parser parser(window, matches, filter.chunk, kRar3Dictionary);
    std::vector<Token> block;
    bool programSent = false;
    bool first = true;
    auto flush = [&] {
        std::vector<std::uint64_t> main(299), dist(60), low(17), rep(28);
        for (const Token& t : block) {
            bool lowCode = false;
            unsigned l = 0;
            switch (t.kind) {
            case Token::Literal:
                ++main[t.length];
                break;
            case Token::Filter:
                ++main[257];
                break;
            case Token::Repeat:
                ++main[259 + t.distance];
                ++rep[Rar3LengthSlot(t.length - 2)];
                break;
            case Token::Match: {
                // The format adds 3 to the stored length and one more at each of the two distance
                // limits. Length 10 at distance 0x3000 is stored as 6. MinLength asks for 6 beyond
                // 0x40000, so the result stays at 1 or above there.
                const std::uint32_t adjusted = t.length - 3 - (t.distance >= 0x2000) - (t.distance >= 0x40000);
                ++main[271 + Rar3LengthSlot(adjusted)];
                ++dist[Rar3DistanceSlot(t.distance, lowCode, l)];
                if (lowCode)
                    ++low[l];
                break;
            }
            }
        }
        // Each block ends with this symbol, but no token stands for it, so it is counted by hand
        // to be sure of a code.
        ++main[256];  // the end of the entry or the next tables
        std::vector<std::uint8_t> lengths;
        // The tables go out as one run of 299 + 60 + 17 + 28 = 404 lengths, in just this order.
        for (const auto* counts : {&main, &dist, &low, &rep}) {
            const auto part = CodeLengths(*counts, 15);
            lengths.insert(lengths.end(), part.begin(), part.end());
        }
        // The announcement is coded with the previous block's tables, so it has to come before the
        // new ones.
        if (!first)
            w.NewTablesFollow();
        first = false;
        w.Tables(lengths);
        for (const Token& t : block) {
            switch (t.kind) {
            case Token::Literal:
                w.Literal(static_cast<std::uint8_t>(t.length));
                break;
            case Token::Repeat:
                w.RepeatOld(t.distance, t.length);
                break;
            case Token::Match:
                w.Match(t.length, t.distance);
                break;
            case Token::Filter: {
                rar29test::FilterDefinition f;
                f.number = 1;
                f.blockStart = 0;
                f.blockLength = t.length;
                // The delta program takes its channel count from register 0.
                if (filter.rar3Program == rar29test::Program::Delta)
                    f.registers = {{0, filter.channels}};
                // Only the first filter carries the program's code; later ones refer to it by its
                // number.
                if (!programSent)
                    f.program = rar29test::StandardProgram(filter.rar3Program);
                programSent = true;
                w.Filter(f);
                break;
            }
            }
        }
        block.clear();
    };
    while (!parser.Done()) {
        const std::size_t at = parser.Position();
        if (withFilter && at % filter.chunk == 0)
            block.push_back({Token::Filter, static_cast<std::uint32_t>(std::min(filter.chunk, window.size() - at)), 0});
        block.push_back(parser.Next());
        if (block.size() >= kTokensPerBlock)
            flush();
    }
    if (!block.empty())
        flush();
    // Written with the last block's tables, so it must follow the final flush.
    w.EndOfEntry(false);
    if (w.expected != window)
        throw std::runtime_error("the RAR 2.9 writer's history differs from the input");
    return w.TakeStream();
}

// Codes each byte as a PPMd literal, with no matches. The failure flag is looked at once, after
// the end mark, so a byte that could not be coded throws before a stream is returned.
Bytes Rar3PpmdStream(const Bytes& text)
{
    rar29test::Rar3Writer w;
    rarengine::PpmdModel model;
    rar29test::PpmBlock block(w, model, true, 6, 32, 2);
    for (std::uint8_t b : text)
        block.Literal(b);
    block.EndOfEntry();
    if (block.failed)
        throw std::runtime_error("the PPMd model could not code a byte");
    return w.TakeStream();
}

// --- output ----------------------------------------------------------------------

std::string Sha256Hex(const Bytes& data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    return DigestHex(md, len);
}

// Both streams are temporaries that close at the end of their statements, so the files are written
// out before the line is printed. The digest is that of unpacked, the bytes a decoder has to
// produce.
void WriteOut(const fs::path& dir, const std::string& name, const Bytes& archive, const Bytes& unpacked)
{
    std::ofstream(dir / (name + ".rar"), std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    std::ofstream(dir / (name + ".expect")) << Sha256Hex(unpacked) << ' ' << unpacked.size() << '\n';
    std::printf("%s.rar: %zu bytes packed, %zu unpacked\n", name.c_str(), archive.size(), unpacked.size());
    std::fflush(stdout);
}

int Make(const fs::path& out, const fs::path& tree, const fs::path& big, std::size_t size)
{
    fs::create_directories(out);
    const Bytes text = TreeText(tree, size);
    const Bytes code = MachineCode(big, size);

    // Filtered inputs: the window holds the forward-transformed chunks, the
    // output is the original.
    auto transformed = [](const Bytes& original, std::size_t chunk, auto forward) {
        Bytes window;
        window.reserve(original.size());
        // Each chunk is transformed by itself and told its offset. The chunk size must be the one
        // given to the stream's FilterPlan, or the filters would undo other ranges than those
        // transformed here.
        for (std::size_t at = 0; at < original.size(); at += chunk) {
            const Bytes part(original.begin() + static_cast<std::ptrdiff_t>(at),
                original.begin() + static_cast<std::ptrdiff_t>(std::min(original.size(), at + chunk)));
            const Bytes f = forward(part, at);
            window.insert(window.end(), f.begin(), f.end());
        }
        return window;
    };

    {
        const FilterPlan none;
        WriteOut(out, "rar5-literals", Rar5Archive("data.bin", Rar5Stream(text, false, none), text), text);
        // The whole job on this archive is checked against these bytes.
        std::ofstream(out / "rar5-literals.unpacked", std::ios::binary)
            .write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size()));
        WriteOut(out, "rar5-matches", Rar5Archive("data.bin", Rar5Stream(text, true, none), text), text);
        FilterPlan e8;
        e8.rar5Type = static_cast<int>(rarengine::rar5::FilterType::E8E9);
        e8.chunk = rarengine::rar5::kMaxFilterLength;
        const Bytes e8Window = transformed(code, e8.chunk,
            [](const Bytes& p, std::size_t at) { return rar5test::ForwardE8E9(p, at, true); });
        // The stream is made from the transformed window, but the checksum and expected digest
        // from the untouched code, so a decoder that skips the filter fails the check.
        WriteOut(out, "rar5-e8e9", Rar5Archive("data.bin", Rar5Stream(e8Window, true, e8), code), code);
        FilterPlan delta;
        delta.rar5Type = static_cast<int>(rarengine::rar5::FilterType::Delta);
        delta.channels = 4;
        delta.chunk = rarengine::rar5::kMaxFilterLength;
        const Bytes deltaWindow =
            transformed(text, delta.chunk, [](const Bytes& p, std::size_t) { return rar5test::ForwardDelta(p, 4); });
        WriteOut(out, "rar5-delta", Rar5Archive("data.bin", Rar5Stream(deltaWindow, true, delta), text), text);
    }
    {
        // The same split holds here: packed is the coded window and unpacked the original that the
        // member describes.
        auto wrap = [](const Bytes& packed, const Bytes& unpacked) {
            return rar29test::WrapInRar4(std::vector<rar29test::Rar4Member>{{"data.bin", packed, unpacked, 0}});
        };
        const FilterPlan none;
        WriteOut(out, "rar29-literals", wrap(Rar3Stream(text, false, none, false), text), text);
        WriteOut(out, "rar29-matches", wrap(Rar3Stream(text, true, none, false), text), text);
        FilterPlan e8;
        e8.rar3Program = rar29test::Program::E8;
        e8.chunk = rarengine::RarVmFilterMaxBlock(rarengine::RarVmFilterType::E8);
        const Bytes e8Window = transformed(code, e8.chunk,
            [](const Bytes& p, std::size_t at) { return ForwardE8Rar3(p, static_cast<std::uint32_t>(at)); });
        // RAR 2.9 needs the explicit true to emit filters; the plan alone sets only their kind and
        // chunk size.
        WriteOut(out, "rar29-e8", wrap(Rar3Stream(e8Window, true, e8, true), code), code);
        FilterPlan delta;
        delta.rar3Program = rar29test::Program::Delta;
        delta.channels = 4;
        delta.chunk = rarengine::RarVmFilterMaxBlock(rarengine::RarVmFilterType::Delta);
        const Bytes deltaWindow =
            transformed(text, delta.chunk, [](const Bytes& p, std::size_t) { return rar5test::ForwardDelta(p, 4); });
        WriteOut(out, "rar29-delta", wrap(Rar3Stream(deltaWindow, true, delta, true), text), text);
        WriteOut(out, "rar29-ppmd", wrap(Rar3PpmdStream(text), text), text);
    }
    return 0;
}

// --- the filters alone -------------------------------------------------------------

template <typename F>
double BestMBps(std::size_t bytes, F run)
{
    // The fastest of three rounds counts, which drops delays from other work on the machine. A
    // megabyte is 10^6 bytes here: 256 MiB in half a second gives about 537.
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> s = std::chrono::steady_clock::now() - t0;
        best = std::max(best, static_cast<double>(bytes) / 1e6 / s.count());
    }
    return best;
}

// The filters over size bytes. The x86 filters run on real machine code (the
// shared libraries the E8 inputs are made of), where an opcode byte comes about
// once in sixty; they also run, reported without a target, on dense bytes with an
// E8 or E9 every five bytes, their worst case.
int Filters(std::size_t size, const fs::path& big)
{
    const Bytes code = MachineCode(big, size);
    Bytes dense(size);
    // A fixed start value gives the same dense bytes on each run.
    std::uint32_t x = 12345;
    for (auto& b : dense) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the upper half is used.
        // Two remainders out of ten become opcodes, which is one byte in five.
        const std::uint32_t r = x >> 16;
        b = r % 10 == 0 ? 0xE8 : r % 10 == 1 ? 0xE9 : static_cast<std::uint8_t>(r >> 3);
    }
    Bytes data;
    Bytes out(size);
    using namespace rarengine;
    // Works directly on data, with no copy, and passes each chunk's offset because the addresses
    // depend on it.
    auto rar5E8E9 = [&] {
        return BestMBps(size, [&] {
            for (std::size_t at = 0; at < size; at += rar5::kMaxFilterLength)
                rar5::UndoE8E9(data.data() + at, std::min<std::size_t>(rar5::kMaxFilterLength, size - at), at, true);
        });
    };
    // Copies every block into work first, so the measured time includes that copy and data keeps
    // its contents. work lives outside the timed rounds, so its growth weighs on the first round
    // and not on the later ones.
    auto vm = [&](RarVmFilterType type, std::uint32_t reg0) {
        const std::uint32_t block = RarVmFilterMaxBlock(type);
        std::vector<std::uint8_t> work;
        return BestMBps(size, [&] {
            for (std::size_t at = 0; at < size; at += block) {
                const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, size - at));
                if (work.size() < n)
                    work.resize(n);
                std::memcpy(work.data(), data.data() + at, n);
                RarVmFilterRun run;
                run.type = type;
                run.registers[0] = reg0;
                run.fileOffset = static_cast<std::uint32_t>(at);
                std::uint32_t offset = 0;
                RunRarVmFilter(run, work, n, &offset);
            }
        });
    };
    data = code;
    std::printf("rar5 e8e9 %.0f\n", rar5E8E9());
    // Loaded afresh, because the run before was given data itself to work on.
    data = code;
    std::printf("rar29 e8 %.0f\n", vm(RarVmFilterType::E8, 0));
    // Reads from data and writes to out, so all three rounds get the same input; 4 is the channel
    // count, as in the archives.
    std::printf("rar5 delta %.0f\n", BestMBps(size, [&] {
        for (std::size_t at = 0; at < size; at += rar5::kMaxFilterLength)
            rar5::UndoDelta(data.data() + at, out.data() + at, std::min<std::size_t>(rar5::kMaxFilterLength, size - at),
                4);
    }));
    std::printf("rar29 delta %.0f\n", vm(RarVmFilterType::Delta, 4));
    data = dense;
    std::printf("rar5 e8e9 dense %.0f\n", rar5E8E9());
    data = dense;
    std::printf("rar29 e8 dense %.0f\n", vm(RarVmFilterType::E8, 0));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string what = argc > 1 ? argv[1] : "";
    // A number that std::stoul cannot read throws and ends with status 1, as file errors do; a
    // wrong command or argument count falls through to the usage text and 64.
    try {
        // The size is given in MiB and defaults to 256.
        if (what == "make" && (argc == 5 || argc == 6))
            return Make(argv[2], argv[3], argv[4], (argc == 6 ? std::stoul(argv[5]) : 256) * kMiB);
        if (what == "filters" && argc == 4)
            return Filters(std::stoul(argv[2]) * kMiB, argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rar-bench-inputs: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
        "usage: rar-bench-inputs make OUTDIR TREE BIG_BIN [MiB]\n"
        "       rar-bench-inputs filters MiB BIG_BIN\n");
    return 64;
}
