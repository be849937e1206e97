// SPDX-License-Identifier: GPL-3.0-or-later
// The ciphers of archives before RAR 2.9 on their way through the decrypting
// input: whole 16-byte blocks for RAR 2.0, exact lengths for the byte ciphers.
// Their correctness against real archives is shown by the RAR 2.0 fixture.
#include <gtest/gtest.h>

#include <memory>

#include "CryptoInput.h"
#include "CryptoLegacy.h"
#include "crypto_test_support.h"

using cryptotest::Bytes;
using cryptotest::InputCase;
using cryptotest::MemoryInput;
using cryptotest::Pseudo;
using rarengine::DecryptingInput;
using rarengine::EncryptionScheme;
using rarengine::MakeLegacyDecryptor;
using rarengine::Password;
using rarengine::Rar15Decryptor;
using rarengine::Rar20Decryptor;

namespace {

// What the archiver writes: the blocks encrypted in order with a fresh key.
Bytes EncryptRar20(const Password& password, Bytes plain)
{
    Rar20Decryptor cipher(password.Utf8());
    for (std::size_t i = 0; i + 16 <= plain.size(); i += 16)
        cipher.EncryptBlock(plain.data() + i);
    return plain;
}

class Rar20Input : public ::testing::TestWithParam<InputCase> {};

TEST_P(Rar20Input, DecryptsBlocksSplitAnywhereAndReadsNoFurther)
{
    const InputCase& c = GetParam();
    const Password password("secret pw");
    const Bytes plain = Pseudo((c.plainSize + 15) / 16 * 16, 3);
    Bytes stream = EncryptRar20(password, plain);
    if (!plain.empty()) {
        ASSERT_NE(stream, plain);
    }
    const std::size_t encryptedSize = stream.size();
    const Bytes trailer = Pseudo(40, 4);
    stream.insert(stream.end(), trailer.begin(), trailer.end());

    MemoryInput source(stream.data(), stream.size(), c.sourceChunk);
    DecryptingInput input(source, c.plainSize, MakeLegacyDecryptor(EncryptionScheme::Rar20, password));
    cryptotest::ExpectDecryptsExactly(input, source, c, plain, encryptedSize);
}

// Key words carry from block to block, so pieces that split blocks test the hand-over.
INSTANTIATE_TEST_SUITE_P(Crypto, Rar20Input,
    ::testing::Values(InputCase{0, SIZE_MAX, 64}, InputCase{1, 1, 1}, InputCase{16, 5, 3}, InputCase{33, 7, 13},
        InputCase{1000, 15, 17}, InputCase{70001, 4096, 65536}),
    cryptotest::InputCaseName);

TEST(CryptoLegacy, Rar20KeyDependsOnEveryPasswordByte)
{
    const Bytes plain = Pseudo(64, 5);
    const Bytes reference = EncryptRar20(Password("password"), plain);
    // Odd lengths and a byte past the first 16 reach the key schedule's edges.
    for (const char* other : {"passwore", "password1", "Password", "password_________x", "password_________y"}) {
        SCOPED_TRACE(other);
        EXPECT_NE(EncryptRar20(Password(other), plain), reference);
    }
    EXPECT_NE(EncryptRar20(Password("password_________x"), plain), EncryptRar20(Password("password_________y"), plain));
}

TEST(CryptoLegacy, ByteCiphersReadExactlyThePlainSize)
{
    const Password password("old secret");
    for (const EncryptionScheme scheme : {EncryptionScheme::Rar15, EncryptionScheme::Rar13}) {
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{100000}}) {
            SCOPED_TRACE(size);
            Bytes stream = Pseudo(size + 40, 6);  // the entry's bytes, then whatever follows them
            MemoryInput source(stream.data(), stream.size(), 999);
            DecryptingInput input(source, size, MakeLegacyDecryptor(scheme, password));
            ASSERT_TRUE(input.Ready());
            bool failed = false;
            const Bytes out = cryptotest::ReadAll(input, 4096, &failed);
            EXPECT_FALSE(failed);
            EXPECT_EQ(out.size(), size);
            EXPECT_EQ(source.Consumed(), size);
            if (size > 16) {
                EXPECT_NE(out, Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size)));
            }
        }
    }
}

TEST(CryptoLegacy, Rar15StreamContinuesAcrossPieces)
{
    const Password password("old secret");
    const Bytes plain = Pseudo(5000, 7);
    Bytes whole = plain;
    Rar15Decryptor(password.Utf8()).Apply(whole.data(), whole.size());
    Bytes pieces = plain;
    Rar15Decryptor cipher(password.Utf8());
    for (std::size_t at = 0; at < pieces.size(); at += 333)
        cipher.Apply(pieces.data() + at, std::min<std::size_t>(333, pieces.size() - at));
    EXPECT_EQ(pieces, whole);
    EXPECT_NE(whole, plain);
}

TEST(CryptoLegacy, OnlyTheOldSchemesHaveALegacyDecryptor)
{
    const Password password("x");
    EXPECT_EQ(MakeLegacyDecryptor(EncryptionScheme::Rar3Aes, password), nullptr);
    EXPECT_EQ(MakeLegacyDecryptor(EncryptionScheme::Rar5Aes, password), nullptr);
    EXPECT_EQ(MakeLegacyDecryptor(EncryptionScheme::None, password), nullptr);
    MemoryInput source(nullptr, 0);
    DecryptingInput input(source, 16, nullptr);
    EXPECT_FALSE(input.Ready());
}

}  // namespace
