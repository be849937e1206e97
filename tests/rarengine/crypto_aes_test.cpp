// SPDX-License-Identifier: GPL-3.0-or-later
// AES-CBC decryption in pieces and the decrypting input, against OpenSSL's own
// one-shot encryption as the control.
#include <gtest/gtest.h>

#include <memory>
#include <openssl/evp.h>

#include "CryptoAes.h"
#include "CryptoInput.h"
#include "crypto_test_support.h"

using cryptotest::Bytes;
using cryptotest::InputCase;
using cryptotest::MemoryInput;
using cryptotest::Pseudo;
using rarengine::AesCbcDecryptor;
using rarengine::DecryptingInput;
using rarengine::kAesBlockSize;

namespace {

// The control: OpenSSL encrypting whole blocks in one call.
Bytes EncryptCbc(const Bytes& key, const Bytes& iv, const Bytes& plain)
{
    // The deleter frees the context on every way out of the function.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // Any size other than 16 selects AES-256, which reads 32 key bytes, so callers must pass a key
    // of exactly 16 or 32 bytes.
    const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
    EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data()), 1);
    // With padding off, whole blocks in give the same number of bytes out and no final call is
    // needed. `plain` must therefore be a multiple of 16 bytes long; a partial block would stay in
    // the context and fail the length check below.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    Bytes out(plain.size());
    int n = 0;
    EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, plain.data(), static_cast<int>(plain.size())), 1);
    EXPECT_EQ(static_cast<std::size_t>(n), plain.size());
    return out;
}

// A view, not a copy: `iv` must outlive the span. The fixed extent is not checked at run time, so
// `iv` must really hold 16 bytes.
std::span<const std::uint8_t, kAesBlockSize> IvSpan(const Bytes& iv)
{
    return std::span<const std::uint8_t, kAesBlockSize>(iv.data(), kAesBlockSize);
}

// Gives the next multiple of the block size and leaves exact multiples alone: 17 becomes (17 + 15)
// / 16 * 16 = 32, 16 stays 16 and 0 stays 0.
std::size_t RoundUp(std::size_t n)
{
    return (n + kAesBlockSize - 1) / kAesBlockSize * kAesBlockSize;
}

struct ChunkCase {
    std::size_t keySize;
    // Must not be empty, since the loop takes the index modulo its size, and needs a size above
    // zero or the loop would not advance.
    std::vector<std::size_t> pieces;  // repeated until the input is used up
};

class AesChunks : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(AesChunks, PiecesOfAnySizeDecryptLikeOneCall)
{
    const ChunkCase& c = GetParam();
    const Bytes key = Pseudo(c.keySize, 1);
    const Bytes iv = Pseudo(16, 2);
    // 37 whole blocks, 592 bytes, as `EncryptCbc` takes no partial block.
    const Bytes plain = Pseudo(16 * 37, 3);
    const Bytes cipher = EncryptCbc(key, iv, plain);

    AesCbcDecryptor aes;
    ASSERT_TRUE(aes.Start(key, IvSpan(iv)));
    Bytes out;
    std::size_t pos = 0;
    // Walks the piece list in a circle until the cipher text is used up. The last piece is cut to
    // what is left, so the case {100000} becomes a single call with all 592 bytes.
    for (std::size_t i = 0; pos < cipher.size(); ++i) {
        const std::size_t take = std::min(c.pieces[i % c.pieces.size()], cipher.size() - pos);
        // Output can't exceed the bytes held back plus the new ones. With pieces 7 and 33, the
        // second call has 7 pending and a buffer of 40; it returns 32 and holds back 8.
        Bytes buf(aes.PendingBytes() + take);
        const std::ptrdiff_t got = aes.Update(cipher.data() + pos, take, buf.data());
        // An assertion, because `got` is used below as an iterator offset and a value of -1 would
        // point before the buffer.
        ASSERT_GE(got, 0);
        ASSERT_EQ(got % 16, 0);
        pos += take;
        // Only the incomplete tail of the input so far may be held back. A decryptor that kept a
        // full block until the next call would fail here.
        ASSERT_EQ(aes.PendingBytes(), pos % 16);
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    EXPECT_EQ(out, plain);
}

// Pieces of 15 and 17 drift across the block boundary by one byte per call, 16 stays aligned with
// it, and the mixed lists change the amount pending from call to call.
INSTANTIATE_TEST_SUITE_P(Crypto, AesChunks,
    ::testing::Values(ChunkCase{16, {1}}, ChunkCase{32, {1}}, ChunkCase{16, {15}}, ChunkCase{32, {16}},
        ChunkCase{32, {17}}, ChunkCase{16, {7, 33, 1, 100}}, ChunkCase{32, {5, 11, 16, 3}}, ChunkCase{32, {100000}}),
    [](const ::testing::TestParamInfo<ChunkCase>& param) {
        // GoogleTest wants unique names of letters, digits and underscores, so key size and pieces
        // are spelled out, as in key16_pieces_7_33_1_100.
        std::string name = "key" + std::to_string(param.param.keySize) + "_pieces";
        for (const std::size_t piece : param.param.pieces)
            name += "_" + std::to_string(piece);
        return name;
    });

TEST(CryptoAes, RestartingBeginsANewChain)
{
    const Bytes key = Pseudo(32, 4), iv = Pseudo(16, 5), plain = Pseudo(64, 6);
    const Bytes cipher = EncryptCbc(key, iv, plain);
    AesCbcDecryptor aes;
    Bytes out(80);
    ASSERT_TRUE(aes.Start(key, IvSpan(iv)));
    ASSERT_EQ(aes.Update(cipher.data(), 20, out.data()), 16);  // leaves 4 bytes pending
    // Must drop the 4 pending bytes and the chaining block. If either survived, the full message
    // below would decrypt out of step or with a wrong first block.
    ASSERT_TRUE(aes.Start(key, IvSpan(iv)));
    EXPECT_EQ(aes.PendingBytes(), 0u);
    ASSERT_EQ(aes.Update(cipher.data(), cipher.size(), out.data()), 64);
    // Only the first 64 bytes of the 80-byte buffer are compared; the rest is spare room.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
}

TEST(CryptoAes, RefusesOtherKeySizesAndUseBeforeStart)
{
    const Bytes iv(16, 0);
    std::uint8_t in[16] = {}, out[32] = {};
    AesCbcDecryptor aes;
    EXPECT_EQ(aes.Update(in, sizeof in, out), -1);
    // 24 bytes is a valid AES key length in general, but it is refused here like the odd sizes.
    for (std::size_t size : {0u, 8u, 15u, 24u, 33u}) {
        const Bytes key(size, 1);
        EXPECT_FALSE(aes.Start(key, IvSpan(iv))) << size;
        // A refused `Start` must leave the decryptor as unusable as one never started.
        EXPECT_EQ(aes.Update(in, sizeof in, out), -1) << size;
    }
}

class DecryptingInputSizes : public ::testing::TestWithParam<InputCase> {};

TEST_P(DecryptingInputSizes, DeliversExactlyThePlainSizeAndNoMore)
{
    const InputCase& c = GetParam();
    const Bytes key = Pseudo(32, 7), iv = Pseudo(16, 8);
    // The cipher text covers whole blocks while the entry may end inside one: a plain size of 17
    // gives 32 encrypted bytes, of which 17 may be delivered.
    const Bytes plain = Pseudo(RoundUp(c.plainSize), 9);
    Bytes stream = EncryptCbc(key, iv, plain);
    // Taken before the trailer is added, so it marks where the entry's own blocks end.
    const std::size_t encryptedSize = stream.size();
    // Whatever follows the entry's blocks in the archive must stay unread.
    const Bytes trailer = Pseudo(48, 10);
    stream.insert(stream.end(), trailer.begin(), trailer.end());

    MemoryInput source(stream.data(), stream.size(), c.sourceChunk);
    // The input is told the plain size only and has to work out for itself how many encrypted
    // bytes belong to it.
    DecryptingInput input(source, c.plainSize, key, IvSpan(iv));
    cryptotest::ExpectDecryptsExactly(input, source, c, plain, encryptedSize);
}

// The sizes 0, 1, 15, 16 and 17 sit around one block; the large ones need many reads to finish.
INSTANTIATE_TEST_SUITE_P(Crypto, DecryptingInputSizes,
    ::testing::Values(InputCase{0, SIZE_MAX, 64}, InputCase{1, SIZE_MAX, 64}, InputCase{15, 1, 1}, InputCase{16, 5, 3},
        InputCase{17, 16, 17}, InputCase{1000, 7, 13}, InputCase{2048, SIZE_MAX, 2048}, InputCase{70001, 4096, 65536},
        InputCase{200000, SIZE_MAX, 100}),
    cryptotest::InputCaseName);

TEST(CryptoDecryptingInput, TruncatedSourceEndsAfterItsWholeBlocks)
{
    const Bytes key = Pseudo(16, 11), iv = Pseudo(16, 12), plain = Pseudo(64, 13);
    const Bytes cipher = EncryptCbc(key, iv, plain);
    MemoryInput source(cipher.data(), 40, 16);  // two whole blocks and half of the third
    // 60 bytes are promised but the source ends after 40. The two whole blocks give 32 bytes, the
    // 8 left over can't be decrypted, and the early end is not reported as a failure.
    DecryptingInput input(source, 60, key, IvSpan(iv));
    bool failed = false;
    const Bytes out = cryptotest::ReadAll(input, 64, &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(out, Bytes(plain.begin(), plain.begin() + 32));
}

TEST(CryptoDecryptingInput, SourceErrorIsAReadError)
{
    const Bytes key = Pseudo(16, 14), iv = Pseudo(16, 15), plain = Pseudo(64, 16);
    const Bytes cipher = EncryptCbc(key, iv, plain);
    MemoryInput source(cipher.data(), cipher.size(), 16);
    // The first two blocks can still be read, so their 32 bytes must arrive before the error does.
    source.FailFrom(32);
    DecryptingInput input(source, 64, key, IvSpan(iv));
    bool failed = false;
    const Bytes out = cryptotest::ReadAll(input, 64, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(out, Bytes(plain.begin(), plain.begin() + 32));
}

TEST(CryptoDecryptingInput, UnusableKeyIsAReadError)
{
    // 20 bytes is neither of the two accepted key sizes.
    const Bytes key(20, 1), iv(16, 0), cipher(32, 0);
    MemoryInput source(cipher.data(), cipher.size());
    DecryptingInput input(source, 32, key, IvSpan(iv));
    EXPECT_FALSE(input.Ready());
    std::uint8_t buf[32];
    EXPECT_EQ(input.Read(buf, sizeof buf), -1);
    // The key has to be rejected before anything is read from the source.
    EXPECT_EQ(source.Consumed(), 0u);
}

}  // namespace
