// SPDX-License-Identifier: GPL-3.0-or-later
// BLAKE2sp over data in blocks of any size, against rarfile's independent
// BLAKE2sp (built on Python's BLAKE2s) where the interpreter has it.
#include <gtest/gtest.h>

#include <blake2.h>

#include "CryptoBlake2.h"
#include "TestSupport.h"
#include "crypto_test_support.h"

using cryptotest::Bytes;
using rarengine::Blake2spHasher;

namespace {

// High nibble first and in lower case, the form Python's `hexdigest` prints, so the two can be
// compared as text.
std::string Hex(const std::array<std::uint8_t, 32>& d)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Takes the hasher by reference and never resets it, so callers that reuse one depend on `Final`
// leaving it ready for a new message. Empty data makes no `Update` call at all and still has a
// digest. `piece` must not be zero, or the loop would not advance.
std::array<std::uint8_t, 32> HashInPieces(Blake2spHasher& h, const std::string& data, std::size_t piece)
{
    for (std::size_t pos = 0; pos < data.size(); pos += piece)
        h.Update(reinterpret_cast<const std::uint8_t*>(data.data()) + pos, std::min(piece, data.size() - pos));
    return h.Final();
}

// Sizes around the 64-byte block, the 8 x 64-byte stripe the leaves share and
// the hasher's 64 KiB gathering.
const std::size_t kSizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4103, 65535, 65536, 65537, 200003};

TEST(CryptoBlake2sp, PiecesOfAnySizeGiveTheLibrarysOneCallDigest)
{
    // One hasher serves every size and piece, so state left over from an earlier digest would show
    // up as a mismatch.
    Blake2spHasher h;
    for (std::size_t size : kSizes) {
        const std::string data = testsupport::MakeData(size, static_cast<std::uint32_t>(size), false);
        std::array<std::uint8_t, 32> whole{};
        // The null key with key length 0 asks for the plain, unkeyed digest.
        ASSERT_EQ(blake2sp(whole.data(), data.data(), nullptr, whole.size(), data.size(), 0), 0);
        // 300000 is above the largest size, 200003, so that round hands over all the data in one
        // call, while 1 feeds it byte by byte.
        for (std::size_t piece : {1u, 7u, 64u, 65u, 1000u, 65536u, 70000u, 300000u})
            EXPECT_EQ(Hex(HashInPieces(h, data, piece)), Hex(whole)) << size << " bytes in pieces of " << piece;
    }
}

TEST(CryptoBlake2sp, DigestsDifferWithTheData)
{
    Blake2spHasher h;
    const std::string a = testsupport::MakeData(1000, 1, false);
    std::string b = a;
    // Flips a single bit in the last byte, so a hasher that lost the tail of its input would give
    // equal digests.
    b[999] ^= 1;
    EXPECT_NE(Hex(HashInPieces(h, a, 100)), Hex(HashInPieces(h, b, 100)));
    EXPECT_NE(Hex(HashInPieces(h, a, 100)), Hex(HashInPieces(h, a.substr(0, 999), 100)));
}

TEST(CryptoBlake2sp, AgreesWithRarfile)
{
    // Stays empty until a candidate manages to import the module and find the class; the first
    // that does is used, and with none the test is skipped.
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (python.empty() &&
            testsupport::Run(std::string(candidate) + " -c 'import rarfile; rarfile.Blake2SP' >/dev/null 2>&1") == 0)
            python = candidate;
    if (python.empty())
        GTEST_SKIP() << "no Python interpreter with rarfile's BLAKE2sp";
    testsupport::TempDir dir;
    Blake2spHasher h;
    // The control is slow: a few sizes suffice.
    for (std::size_t size : {0u, 1u, 64u, 513u, 4103u, 65537u}) {
        const std::string data = testsupport::MakeData(size, static_cast<std::uint32_t>(size) + 7, true);
        const auto file = dir / ("data" + std::to_string(size));
        testsupport::WriteFileBytes(file, data);
        std::string output;
        // The data goes through a file opened in binary mode, since arbitrary bytes such as zeros
        // can't be passed as a command-line argument.
        const std::string script = "import rarfile, sys\n"
                                   "h = rarfile.Blake2SP()\n"
                                   "h.update(open(sys.argv[1], 'rb').read())\n"
                                   "print(h.hexdigest())\n";
        ASSERT_EQ(testsupport::Run(python + " -c " + testsupport::ShellQuote(script) + " " +
                          testsupport::ShellQuote(file.string()),
                      &output),
            0)
            << output;
        // `print` ends its output with a newline, which would break the comparison below.
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
            output.pop_back();
        // 333 is not a multiple of 64, so the pieces keep crossing block boundaries.
        EXPECT_EQ(Hex(HashInPieces(h, data, 333)), output) << size << " bytes";
    }
}

}  // namespace
