// SPDX-License-Identifier: GPL-3.0-or-later
// The password's encodings and the per-archive key cache.
#include <gtest/gtest.h>

#include "Crypto.h"
#include "crypto_test_support.h"

using cryptotest::Bytes;
using namespace rarengine;

namespace {

Bytes BytesOf(const SecretBuffer& b)
{
    return Bytes(b.data(), b.data() + b.size());
}

// One password as typed and the two forms expected from it. `what` labels failures and is also
// turned into the test's name, so it has to differ between cases.
struct EncodingCase {
    const char* what;
    std::string input;
    Bytes utf16le;
    std::string utf8;
};

class PasswordEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(PasswordEncodings, HashedFormsAreAsTheFormatsWantThem)
{
    const EncodingCase& c = GetParam();
    const Password p(c.input);
    EXPECT_EQ(BytesOf(p.Utf16Le()), c.utf16le) << c.what;
    EXPECT_EQ(BytesOf(p.Utf8()), Bytes(c.utf8.begin(), c.utf8.end())) << c.what;
}

// Writes each unit low byte first, whatever the machine's own order: 0x20AC becomes AC 20.
Bytes Units(std::initializer_list<std::uint16_t> units)
{
    Bytes out;
    for (std::uint16_t u : units) {
        out.push_back(static_cast<std::uint8_t>(u));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return out;
}

Bytes Repeat(std::uint16_t unit, std::size_t count)
{
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A password that is not valid UTF-8 is taken byte by byte as Latin-1, as a whole. The limit
// counts UTF-16 units and binds both forms: 126 letters plus a surrogate pair make 128, so the
// pair goes, while 125 plus a pair make exactly 127 and stay. The pair for F0 9F 98 80 comes from
// U+1F600: less 0x10000 it is 0xF600, whose upper ten bits give D83D and lower ten DE00.
INSTANTIATE_TEST_SUITE_P(Crypto, PasswordEncodings,
    ::testing::Values(EncodingCase{"ascii", "pw1", Units({'p', 'w', '1'}), "pw1"}, EncodingCase{"empty", "", {}, ""},
        EncodingCase{"two- and three-byte forms", "\xC3\xA4\xE2\x82\xAC", Units({0xE4, 0x20AC}),
            "\xC3\xA4\xE2\x82\xAC"},
        EncodingCase{"beyond the BMP is a surrogate pair", "a\xF0\x9F\x98\x80", Units({'a', 0xD83D, 0xDE00}),
            "a\xF0\x9F\x98\x80"},
        EncodingCase{"invalid bytes are Latin-1", "\xE9t\xE9", Units({0xE9, 't', 0xE9}), "\xC3\xA9t\xC3\xA9"},
        EncodingCase{"overlong form is not text", "\xC0\xAF", Units({0xC0, 0xAF}), "\xC3\x80\xC2\xAF"},
        EncodingCase{"encoded surrogate is not text", "\xED\xA0\x80", Units({0xED, 0xA0, 0x80}),
            "\xC3\xAD\xC2\xA0\xC2\x80"},
        EncodingCase{"cut at 127 units", std::string(200, 'x'), Repeat('x', 127), std::string(127, 'x')},
        EncodingCase{"a pair that would straddle the cut is dropped", std::string(126, 'y') + "\xF0\x9F\x98\x80",
            Repeat('y', 126), std::string(126, 'y')},
        EncodingCase{"a pair that fits is kept", std::string(125, 'z') + "\xF0\x9F\x98\x80",
            Concat(Repeat('z', 125), Units({0xD83D, 0xDE00})), std::string(125, 'z') + "\xF0\x9F\x98\x80"}),
    [](const ::testing::TestParamInfo<EncodingCase>& param) { return testsupport::TestNameOf(param.param.what); });

TEST(CryptoKeyRing, DerivesEachSaltAndCountOnce)
{
    KeyRing ring;
    ring.SetPassword("password");
    const Bytes saltA(16, 1), saltB(16, 2);
    // Views into the two vectors, which must stay alive while the spans are used.
    const std::span<const std::uint8_t, 16> a(saltA.data(), 16), b(saltB.data(), 16);
    const auto first = ring.Rar5(a, 4);
    ASSERT_TRUE(first);
    // Compares shared pointers, not key bytes: only the cached object itself passes, whereas a
    // second derivation would give equal bytes at another address.
    EXPECT_EQ(ring.Rar5(a, 4), first);
    const auto otherSalt = ring.Rar5(b, 4);
    const auto otherCount = ring.Rar5(a, 5);
    ASSERT_TRUE(otherSalt && otherCount);
    // Here the bytes are compared, since two separate objects would differ as pointers even if
    // they held the same key.
    EXPECT_NE(otherSalt->key.bytes, first->key.bytes);
    EXPECT_NE(otherCount->key.bytes, first->key.bytes);
    // The entries added for another salt and another count must not have pushed out the first one.
    EXPECT_EQ(ring.Rar5(a, 4), first);

    const Bytes salt3(8, 9);
    const auto rar3 = ring.Rar3(salt3);
    ASSERT_TRUE(rar3);
    EXPECT_EQ(ring.Rar3(salt3), rar3);
    EXPECT_NE(ring.Rar3(std::span<const std::uint8_t>()), rar3);
}

TEST(CryptoKeyRing, ANewPasswordGivesNewKeys)
{
    KeyRing ring;
    const Bytes salt(16, 5);
    const std::span<const std::uint8_t, 16> s(salt.data(), 16);
    ring.SetPassword("one");
    const auto one = ring.Rar5(s, 3);
    // Setting an equal password must not empty the cache; the pointer comparison below would
    // notice a fresh derivation.
    ring.SetPassword("one");
    EXPECT_EQ(ring.Rar5(s, 3), one) << "the same password again keeps the cache";
    ring.SetPassword("two");
    const auto two = ring.Rar5(s, 3);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one->key.bytes, two->key.bytes);
    // Keys handed out stay valid after the ring forgets them.
    ring.Clear();
    EXPECT_FALSE(ring.HasPassword());
    // The expected key is derived without the ring, and `two` still owns its own after `Clear`.
    EXPECT_EQ(two->key.bytes, DeriveRar5Keys(Password("two"), s, 3)->key.bytes);
}

TEST(CryptoKeyRing, NothingWithoutAPasswordOrWithABadCount)
{
    KeyRing ring;
    const Bytes salt(16, 5);
    const std::span<const std::uint8_t, 16> s(salt.data(), 16);
    EXPECT_FALSE(ring.HasPassword());
    // Without a password the ring returns a null pointer, so callers must test the result before
    // using it.
    EXPECT_FALSE(ring.Rar5(s, 3));
    EXPECT_FALSE(ring.Rar3(Bytes(8, 1)));
    // An empty password counts as having none.
    ring.SetPassword("");
    EXPECT_FALSE(ring.HasPassword());
    ring.SetPassword("pw");
    // One above the limit is refused, and the valid request that follows shows the ring still
    // works after a refusal.
    EXPECT_FALSE(ring.Rar5(s, kRar5MaxLg2Count + 1));
    EXPECT_TRUE(ring.Rar5(s, 3));
}

TEST(CryptoKeyRing, ManySaltsKeepTheCacheBoundedAndCorrect)
{
    KeyRing ring;
    ring.SetPassword("pw");
    // Holds a reference to every key set, so the first results stay available for comparison even
    // if the ring drops them.
    std::vector<std::shared_ptr<const Rar5Keys>> kept;
    for (std::uint8_t i = 0; i < 40; ++i) {
        // Filling all 16 bytes with `i` gives 40 different salts.
        const Bytes salt(16, i);
        kept.push_back(ring.Rar5(std::span<const std::uint8_t, 16>(salt.data(), 16), 1));
        ASSERT_TRUE(kept.back());
    }
    for (std::uint8_t i = 0; i < 40; ++i) {
        const Bytes salt(16, i);
        const auto again = ring.Rar5(std::span<const std::uint8_t, 16>(salt.data(), 16), 1);
        ASSERT_TRUE(again);
        // Bytes are compared, not pointers, because an entry that was dropped is derived again as
        // a new object. The cast makes the message print a number where a `uint8_t` would print as
        // a character.
        EXPECT_EQ(again->key.bytes, kept[i]->key.bytes) << int(i);
    }
}

}  // namespace
