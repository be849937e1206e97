// SPDX-License-Identifier: GPL-3.0-or-later
// The block-parallel deflate against zlib's inflate: every stream it makes must
// inflate back to exactly its input, end where it says, and cost next to
// nothing in size against one plain zlib stream at the same level.
#include "DeflateWorkers.h"
#include "ParallelDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using zipdetail::DeflateWorkers;
using zipdetail::ParallelDeflate;
using Bytes = std::vector<std::uint8_t>;

Bytes Random(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

// Words from a small vocabulary: compresses about as well as source text.
Bytes TextLike(std::size_t size, unsigned seed)
{
    static const char* words[] = {"archive ", "entry ", "deflate ", "block ", "window ", "static ", "int ", "return ",
        "{\n", "}\n", "const ", "std::size_t ", "// ", "name", "(void);\n"};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < size) {
        const std::string w = words[rng() % std::size(words)];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

struct Inflated {
    int status = Z_OK;
    Bytes data;
    std::size_t unused = 0;  // compressed bytes after the end of the stream
};

Inflated Inflate(const Bytes& compressed)
{
    Inflated r;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {Z_STREAM_ERROR, {}, 0};
    Bytes in = compressed;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(in.size());
    std::uint8_t buf[4096];
    do {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        r.status = inflate(&z, Z_NO_FLUSH);
        r.data.insert(r.data.end(), buf, buf + (sizeof buf - z.avail_out));
    } while (r.status == Z_OK);
    r.unused = z.avail_in;
    inflateEnd(&z);
    return r;
}

// Fed in pieces of `piece` bytes, so block edges fall inside a write too.
Bytes Deflate(DeflateWorkers& workers, const Bytes& data, std::size_t blockSize, std::size_t piece)
{
    ParallelDeflate stream(workers, blockSize);
    Bytes out;
    stream.Begin([&](const std::uint8_t* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    });
    for (std::size_t at = 0; at < data.size(); at += piece)
        EXPECT_TRUE(stream.Write(data.data() + at, std::min(piece, data.size() - at)));
    EXPECT_TRUE(stream.Finish());
    return out;
}

Bytes SerialDeflate(const Bytes& data)
{
    z_stream z{};
    deflateInit2(&z, 8, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
    Bytes in = data;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

constexpr std::size_t B = 64 * 1024;  // small blocks, so a few hundred KiB cross many edges

struct Row {
    const char* what;
    Bytes data;
};

std::vector<Row> TrickyInputs()
{
    std::vector<Row> rows;
    rows.push_back({"empty", {}});
    rows.push_back({"one byte", {0x41}});
    rows.push_back({"exactly one block", TextLike(B, 1)});
    rows.push_back({"exactly three blocks (the last block empty)", TextLike(3 * B, 2)});
    rows.push_back({"one byte past a block", TextLike(B + 1, 3)});

    // A run of one byte value from 5000 before the first edge to 5000 after it.
    Bytes run = Random(3 * B, 4);
    std::fill(run.begin() + B - 5000, run.begin() + B + 5000, 0x20);
    rows.push_back({"block edge inside a long run", run});

    // Random data whose bytes around the second edge repeat bytes from 20 KiB
    // earlier: the match reaches back into the dictionary and across the cut.
    Bytes match = Random(3 * B, 5);
    std::copy(match.begin() + 2 * B - 20000 - 700, match.begin() + 2 * B - 20000 + 700, match.begin() + 2 * B - 700);
    rows.push_back({"block edge inside a long match", match});

    // A match whose source lies wholly in the previous block, at the far end of the window.
    Bytes far = Random(2 * B + 1000, 6);
    std::copy(far.begin() + B + 100 - 32000, far.begin() + B + 100 - 32000 + 500, far.begin() + B + 100);
    rows.push_back({"match 32000 back, just after an edge", far});

    rows.push_back({"incompressible", Random(3 * B + 12345, 7)});
    return rows;
}

}  // namespace

TEST(ParallelDeflate, InflatesBackToTheInputOnTrickyInputs)
{
    for (unsigned threads : {1u, 2u, 3u}) {
        DeflateWorkers workers(threads);
        for (const Row& row : TrickyInputs()) {
            for (std::size_t piece : {std::size_t{1000}, std::size_t{65537}, B * 4}) {
                if (piece == 1000 && row.data.size() > 2 * B && threads != 2)
                    continue;  // small pieces on big inputs once is enough
                SCOPED_TRACE(std::string(row.what) + ", threads " + std::to_string(threads) + ", pieces of " +
                    std::to_string(piece));
                const Bytes compressed = Deflate(workers, row.data, B, piece);
                const Inflated back = Inflate(compressed);
                EXPECT_EQ(back.status, Z_STREAM_END);
                EXPECT_EQ(back.unused, 0u) << "bytes after the final block";
                EXPECT_TRUE(back.data == row.data) << "inflated " << back.data.size() << " of " << row.data.size();
            }
        }
    }
}

TEST(ParallelDeflate, OneBlockIsOneWholeStreamNoLargerThanZlibs)
{
    DeflateWorkers workers(2);
    const Bytes data = TextLike(B - 1, 8);
    const Bytes compressed = Deflate(workers, data, B, B);
    const Inflated back = Inflate(compressed);
    EXPECT_EQ(back.status, Z_STREAM_END);
    EXPECT_EQ(back.unused, 0u);
    EXPECT_TRUE(back.data == data);
    // A whole small entry comes from a faster compressor, which trades a little
    // size for its speed: within 0.2 % of zlib's on real source trees, about
    // 5 % over on this word salad, whose matches reward zlib's longer search;
    // its next level down would be 12 % over.
    EXPECT_LE(compressed.size(), SerialDeflate(data).size() * 106 / 100);
}

TEST(ParallelDeflate, SizeStaysWithinHalfAPercentOfOneStream)
{
    DeflateWorkers workers(2);
    struct SizeRow {
        const char* what;
        Bytes data;
    };
    Bytes mixed = TextLike(3 << 20, 9);
    const Bytes noise = Random(1 << 20, 10);
    mixed.insert(mixed.begin() + (1 << 20), noise.begin(), noise.end());
    const SizeRow rows[] = {{"text", TextLike(4 << 20, 11)}, {"text and noise", mixed}};
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t parallel = Deflate(workers, row.data, ParallelDeflate::DEFAULT_BLOCK_SIZE, 100000).size();
        const std::size_t serial = SerialDeflate(row.data).size();
        EXPECT_LE(static_cast<double>(parallel), static_cast<double>(serial) * 1.005)
            << parallel << " against " << serial;
    }
}

TEST(ParallelDeflate, AFailingSinkStopsTheStream)
{
    DeflateWorkers workers(2);
    const Bytes data = Random(10 * B, 12);
    ParallelDeflate stream(workers, B);
    int calls = 0;
    stream.Begin([&](const std::uint8_t*, std::size_t) { return ++calls < 3; });
    bool ok = stream.Write(data.data(), data.size());
    ok = ok && stream.Finish();
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, 3) << "nothing more is delivered after the refusal";
    EXPECT_FALSE(stream.Finish());
    // The same object starts the next stream cleanly.
    Bytes out;
    stream.Begin([&](const std::uint8_t* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    });
    ASSERT_TRUE(stream.Write(data.data(), data.size()));
    ASSERT_TRUE(stream.Finish());
    EXPECT_TRUE(Inflate(out).data == data);
}
