// SPDX-License-Identifier: GPL-3.0-or-later
// RAR 5 key derivation, password check, keyed checksums and header and data
// decryption, with the encrypted fixture archives as the vectors.
#include <gtest/gtest.h>

#include <optional>
#include <openssl/evp.h>

#include "Crypto.h"
#include "TestSupport.h"
#include "crypto_test_support.h"

using cryptotest::Bytes;
using namespace rarengine;

namespace {

// Reads RAR 5 archives header by header and checks the derived keys, the password check, the keyed
// CRCs and the decrypted entries. Walk collects the parsed headers and, once it meets an
// encryption header, derives keys from it and decrypts each header that follows. The entries' data
// has keys of its own: KeysFor derives them from the record in the entry's file header. Tests
// therefore call Walk first and then work on the records and data positions it returns. The last
// tests need no fixture and compare the derivation with OpenSSL.
constexpr std::uint64_t kHeadMain = 1, kHeadFile = 2, kHeadEnd = 5, kHeadCrypt = 4;

// Describes how keys are derived, both for an archive's headers and for one entry's data.
// ParseEncryption fills it in either case, and the salt has 16 bytes whenever parsing succeeds.
struct EncryptionRecord {
    std::uint64_t version = 0;
    std::uint64_t flags = 0;
    // The iteration count as a power of two: 11 means 2048.
    unsigned lg2Count = 0;
    Bytes salt;
    Bytes iv;  // file records only
    Bytes check;  // 12 bytes when flags & 1
};

// The type and data size are read for all headers. The name and the fields up to the compression
// keep their defaults unless the header is a file's, and the encryption record is also set for an
// encryption header.
struct Header {
    std::uint64_t type = 0;
    std::uint64_t dataSize = 0;
    // File headers
    std::string name;
    std::uint64_t unpackedSize = 0;
    // Empty when the file header's flags announce no CRC, which a stored CRC of 0 could not
    // express.
    std::optional<std::uint32_t> crc;
    unsigned method = 0;
    std::uint64_t compression = 0;
    std::optional<EncryptionRecord> encryption;
    // Position of the data area in the archive
    std::size_t dataStart = 0;
};

// Reads the format's variable-length integers from a header's bytes.
class Cursor {
public:
    // Keeps pointers into the caller's bytes, which must outlive the cursor.
    Cursor(const std::uint8_t* p, std::size_t n) : m_p(p), m_end(p + n) {}
    // Each byte carries 7 bits, lowest group first, and a set top bit means that another follows:
    // 81 01 gives 1 + (1 << 7) = 129. Fails when the bytes run out or when ten of them bring no
    // end, and the position has moved by then.
    bool Vint(std::uint64_t& v)
    {
        v = 0;
        for (unsigned shift = 0; m_p < m_end && shift < 64; shift += 7) {
            const std::uint8_t b = *m_p++;
            v |= std::uint64_t{b & 0x7Fu} << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    // Compares n with what is left instead of adding it to the pointer, so a huge size from a
    // damaged header is refused without overflow. A refused call moves nothing.
    bool Take(std::size_t n, Bytes& out)
    {
        if (static_cast<std::size_t>(m_end - m_p) < n)
            return false;
        out.assign(m_p, m_p + n);
        m_p += n;
        return true;
    }
    // Reads a little-endian number of at most 8 bytes. When too few are left it returns 0 and
    // stays where it is, so a caller cannot tell that from a stored 0.
    std::uint64_t Get(std::size_t n)
    {
        Bytes b;
        if (!Take(n, b))
            return 0;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::uint64_t{b[i]} << (8 * i);
        return v;
    }
    const std::uint8_t* Pos() const { return m_p; }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
};

// The two kinds of record differ in the IV: a file's record holds one, while encrypted headers
// each have theirs in front of them.
std::optional<EncryptionRecord> ParseEncryption(Cursor& c, bool withIv)
{
    EncryptionRecord r;
    std::uint64_t lg2 = 0;
    if (!c.Vint(r.version) || !c.Vint(r.flags))
        return std::nullopt;
    lg2 = c.Get(1);
    r.lg2Count = static_cast<unsigned>(lg2);
    // The operands run from left to right, which is the order of the fields: salt, then IV, then
    // check value.
    if (!c.Take(16, r.salt) || (withIv && !c.Take(16, r.iv)) || ((r.flags & 1) && !c.Take(12, r.check)))
        return std::nullopt;
    return r;
}

// Parses one header's bytes from its type field to its end.
std::optional<Header> ParseHeader(const std::uint8_t* p, std::size_t n)
{
    Cursor c(p, n);
    Header h;
    std::uint64_t flags = 0, extraSize = 0;
    if (!c.Vint(h.type) || !c.Vint(flags))
        return std::nullopt;
    // The size is read to get past it. The extra records are found below by reading on to the
    // header's end.
    if ((flags & 1) && !c.Vint(extraSize))
        return std::nullopt;
    if ((flags & 2) && !c.Vint(h.dataSize))
        return std::nullopt;
    if (h.type == kHeadCrypt) {
        h.encryption = ParseEncryption(c, false);
        return h.encryption ? std::optional<Header>(h) : std::nullopt;
    }
    // For other types the walk needs no more than the type and the data size.
    if (h.type != kHeadFile)
        return h;
    std::uint64_t fileFlags = 0, attributes = 0, compression = 0, host = 0, nameSize = 0;
    if (!c.Vint(fileFlags) || !c.Vint(h.unpackedSize) || !c.Vint(attributes))
        return std::nullopt;
    // These four bytes are not used, but leaving them unread would shift every later field.
    if (fileFlags & 2)
        c.Get(4);
    if (fileFlags & 4)
        h.crc = static_cast<std::uint32_t>(c.Get(4));
    Bytes name;
    if (!c.Vint(compression) || !c.Vint(host) || !c.Vint(nameSize) || !c.Take(nameSize, name))
        return std::nullopt;
    h.name.assign(name.begin(), name.end());
    // Bits 7 to 9 hold the method, and 0 means stored: a value of 0x180 gives method 3.
    h.method = static_cast<unsigned>((compression >> 7) & 7);
    h.compression = compression;
    const std::uint8_t* extraEnd = p + n;
    // What is left after the name is a row of extra records, each with its size, its type and its
    // content.
    while (c.Pos() < extraEnd) {
        std::uint64_t recordSize = 0, recordType = 0;
        if (!c.Vint(recordSize))
            return std::nullopt;
        // The size counts from the type field on, so the end has to be worked out before the type
        // is read.
        const std::uint8_t* next = c.Pos() + recordSize;
        if (!c.Vint(recordType))
            return std::nullopt;
        if (recordType == 1)
            h.encryption = ParseEncryption(c, true);
        // Skips whatever of the record was not read. Had the encryption record been read past its
        // stated end, the negative distance would turn into a huge size and Take would refuse it.
        Bytes skip;
        if (!c.Take(static_cast<std::size_t>(next - c.Pos()), skip))
            return std::nullopt;
    }
    return h;
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n)
{
    return testsupport::Crc32Of(std::string(reinterpret_cast<const char*>(p), n));
}

// The bytes stay with the headers because each dataStart is an offset into them.
struct Archive {
    Bytes bytes;
    std::vector<Header> headers;
    // Cleared when a header fails its CRC, cannot be parsed, or is encrypted and states a size
    // that does not fit.
    bool headersOk = true;
};

Bytes LoadFixture(const std::string& name)
{
    const std::string s = testsupport::ReadFileBytes(testsupport::FixturesDir() / "rar" / name);
    return Bytes(s.begin(), s.end());
}

// Walks an archive whose headers are plain up to an encryption header, after
// which they are decrypted with the keys of that header. Stops at the first
// header whose CRC does not match.
Archive Walk(const std::string& fixture, const std::string& password)
{
    Archive a;
    a.bytes = LoadFixture(fixture);
    const Bytes& b = a.bytes;
    // Null as long as headers are plain. Once set, it sends each later header through the
    // decrypting branch.
    std::shared_ptr<const Rar5Keys> keys;
    // The signature takes the first 8 bytes.
    std::size_t pos = 8;
    while (pos < b.size()) {
        Bytes plain;
        std::size_t consumed = 0;
        if (!keys) {
            if (pos + 4 > b.size())
                break;
            Cursor c(b.data() + pos + 4, b.size() - pos - 4);
            std::uint64_t size = 0;
            if (!c.Vint(size))
                break;
            // The stored size counts from after the size field. A header at 8 with a one-byte size
            // of 10 has that byte at 12, ends at 23 and takes up 15 bytes.
            const std::size_t headEnd = static_cast<std::size_t>(c.Pos() - b.data()) + size;
            if (headEnd > b.size())
                break;
            plain.assign(b.data() + pos, b.data() + headEnd);
            consumed = headEnd - pos;
        } else {
            // An encrypted header needs its 16-byte IV and at least one cipher block.
            if (pos + 32 > b.size())
                break;
            // Each header starts a new CBC chain with the IV in front of it, while the key stays
            // the same.
            AesCbcDecryptor aes;
            EXPECT_TRUE(aes.Start(keys->key.bytes, std::span<const std::uint8_t, 16>(b.data() + pos, 16)));
            plain.resize(16);
            EXPECT_EQ(aes.Update(b.data() + pos + 16, 16, plain.data()), 16);
            Cursor c(plain.data() + 4, 12);
            std::uint64_t size = 0;
            // A wrong password usually shows here or at the CRC. The bound on the random size also
            // keeps the sums below from overflowing.
            if (!c.Vint(size) || size > b.size()) {
                a.headersOk = false;
                break;
            }
            // CRC, size field and content together, then rounded up to whole blocks. A one-byte
            // size of 30 gives 4 + 1 + 30 = 35, padded to 48, and 64 with the IV.
            const std::size_t total = static_cast<std::size_t>(c.Pos() - plain.data()) + size;
            const std::size_t padded = (total + 15) / 16 * 16;
            if (pos + 16 + padded > b.size()) {
                a.headersOk = false;
                break;
            }
            plain.resize(padded);
            // Continues the chain begun with the first block, so it has to use the same decryptor.
            EXPECT_EQ(aes.Update(b.data() + pos + 32, padded - 16, plain.data() + 16),
                static_cast<std::ptrdiff_t>(padded - 16));
            // Drops the padding, which the CRC does not cover.
            plain.resize(total);
            consumed = 16 + padded;
        }
        // Both branches leave the same layout in plain: CRC, size, content. The size is read again
        // just to bring the cursor to the type field.
        Cursor c(plain.data() + 4, plain.size() - 4);
        std::uint64_t size = 0;
        c.Vint(size);
        const std::uint32_t stored =
            static_cast<std::uint32_t>(plain[0] | plain[1] << 8 | plain[2] << 16 | plain[3] << 24);
        if (Crc32(plain.data() + 4, plain.size() - 4) != stored) {
            a.headersOk = false;
            break;
        }
        auto h = ParseHeader(c.Pos(), static_cast<std::size_t>(plain.data() + plain.size() - c.Pos()));
        if (!h) {
            a.headersOk = false;
            break;
        }
        // For an encrypted header the bytes consumed include the IV and the padding, so the data
        // area starts after both.
        h->dataStart = pos + consumed;
        a.headers.push_back(*h);
        // ParseHeader returns a header of this type only with its record, so the record can be
        // used without a test.
        if (h->type == kHeadCrypt) {
            const EncryptionRecord& r = *h->encryption;
            keys = DeriveRar5Keys(Password(password), std::span<const std::uint8_t, 16>(r.salt.data(), 16), r.lg2Count);
            if (!keys)
                break;
        }
        if (h->type == kHeadEnd)
            break;
        pos += consumed + h->dataSize;
    }
    return a;
}

// Each record may have its own salt and count, so keys are derived per record and not once per
// archive.
std::shared_ptr<const Rar5Keys> KeysFor(const EncryptionRecord& r, const std::string& password)
{
    return DeriveRar5Keys(Password(password), std::span<const std::uint8_t, 16>(r.salt.data(), 16), r.lg2Count);
}

// Call this just for records with flags & 1. Without that flag the check bytes are empty and the
// span would point at nothing.
std::span<const std::uint8_t, kRar5CheckRecordSize> CheckOf(const EncryptionRecord& r)
{
    return std::span<const std::uint8_t, kRar5CheckRecordSize>(r.check.data(), kRar5CheckRecordSize);
}

// Every encryption record of an archive: the archive's own and those of its entries.
std::vector<EncryptionRecord> RecordsOf(const Archive& a)
{
    std::vector<EncryptionRecord> out;
    for (const Header& h : a.headers)
        if (h.encryption)
            out.push_back(*h.encryption);
    return out;
}

struct CheckCase {
    const char* archive;
    const char* password;
    PasswordCheck expected;
};

class Rar5PasswordCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Rar5PasswordCheck, StoredCheckValueTellsRightFromWrong)
{
    SKIP_WITHOUT_FIXTURES();
    const CheckCase& c = GetParam();
    // The archive's headers are read with the right password; only the check is asked about c.password.
    const Archive a = Walk(c.archive, "password");
    const auto records = RecordsOf(a);
    ASSERT_FALSE(records.empty());
    for (const EncryptionRecord& r : records) {
        ASSERT_EQ(r.version, 0u);
        ASSERT_TRUE(r.flags & 1) << "no check value stored";
        // These keys come from the password under test, so a wrong one changes the computed check
        // value while the stored one stays.
        const auto keys = KeysFor(r, c.password);
        ASSERT_TRUE(keys);
        EXPECT_EQ(CheckRar5Password(*keys, CheckOf(r)), c.expected) << c.archive << " / '" << c.password << "'";
    }
}

// The names join the archive without its extension and the password, because the same password is
// used with both archives.
INSTANTIATE_TEST_SUITE_P(Crypto, Rar5PasswordCheck,
    ::testing::Values(CheckCase{"rar5-encrypted.rar", "password", PasswordCheck::Correct},
        CheckCase{"rar5-encrypted.rar", "Password", PasswordCheck::Wrong},
        CheckCase{"rar5-encrypted.rar", "passwor", PasswordCheck::Wrong},
        CheckCase{"rar5-encrypted.rar", "", PasswordCheck::Wrong},
        CheckCase{"rar5-encrypted-headers.rar", "password", PasswordCheck::Correct},
        CheckCase{"rar5-encrypted-headers.rar", "password ", PasswordCheck::Wrong},
        CheckCase{"rar5-encrypted-headers.rar", "12345678", PasswordCheck::Wrong}),
    [](const ::testing::TestParamInfo<CheckCase>& param) {
        const std::string archive = param.param.archive;
        return testsupport::TestNameOf(archive.substr(0, archive.rfind('.'))) + "_with_" +
            testsupport::TestNameOf(param.param.password);
    });

// Flips one bit in the first and last byte of the 8-byte check value and of the 4 bytes after it.
// Even with the right password the answer must be Unknown, so that a damaged record is not
// reported as a wrong password.
TEST(CryptoRar5, DamagedCheckRecordCannotTell)
{
    SKIP_WITHOUT_FIXTURES();
    const Archive a = Walk("rar5-encrypted.rar", "password");
    auto records = RecordsOf(a);
    ASSERT_FALSE(records.empty());
    EncryptionRecord r = records.front();
    const auto keys = KeysFor(r, "password");
    ASSERT_TRUE(keys);
    for (std::size_t i : {0u, 7u, 8u, 11u}) {
        EncryptionRecord damaged = r;
        damaged.check[i] ^= 0x01;
        EXPECT_EQ(CheckRar5Password(*keys, CheckOf(damaged)), PasswordCheck::Unknown) << "byte " << i;
    }
}

// The manifest's CRC is that of the plain data. Converted with the right hash key it must equal
// the stored one, and neither the unconverted value nor one converted with a wrong password's key
// may do so.
TEST(CryptoRar5, StoredCrcIsTheComputedCrcConvertedWithTheHashKey)
{
    SKIP_WITHOUT_FIXTURES();
    const Archive a = Walk("rar5-encrypted.rar", "password");
    int checked = 0;
    for (const Header& h : a.headers) {
        if (h.type != kHeadFile)
            continue;
        ASSERT_TRUE(h.encryption && h.crc);
        ASSERT_TRUE(h.encryption->flags & 2) << h.name << ": checksums not keyed";
        const auto manifest = testsupport::ManifestFor("rar/rar5-encrypted.rar");
        const auto it = std::find_if(manifest.begin(), manifest.end(), [&](const auto& m) { return m.path == h.name; });
        ASSERT_NE(it, manifest.end()) << h.name;
        const auto right = KeysFor(*h.encryption, "password");
        const auto wrong = KeysFor(*h.encryption, "wrong");
        ASSERT_TRUE(right && wrong);
        EXPECT_EQ(ConvertRar5Crc32(*right, it->crc32), *h.crc) << h.name;
        EXPECT_NE(it->crc32, *h.crc) << h.name << ": stored plain";
        EXPECT_NE(ConvertRar5Crc32(*wrong, it->crc32), *h.crc) << h.name;
        ++checked;
    }
    // Makes sure that the loop met both files of the fixture and did not pass on an empty list.
    EXPECT_EQ(checked, 2);
}

class CollectOutput : public UnpackedOutput {
public:
    bool Write(const std::uint8_t* data, std::size_t n) override
    {
        bytes.insert(bytes.end(), data, data + n);
        return true;
    }
    Bytes bytes;
};

// Decrypts every entry of an archive (and decodes the compressed ones) and
// checks the results against the manifest.
void ExpectEntriesDecrypt(const std::string& fixture)
{
    const Archive a = Walk(fixture, "password");
    ASSERT_TRUE(a.headersOk);
    const auto manifest = testsupport::ManifestFor("rar/" + fixture);
    int stored = 0, compressed = 0;
    for (const Header& h : a.headers) {
        if (h.type != kHeadFile)
            continue;
        ASSERT_TRUE(h.encryption) << h.name;
        // Data is encrypted in whole blocks, so its size includes the padding.
        ASSERT_EQ(h.dataSize % 16, 0u) << h.name;
        const auto keys = KeysFor(*h.encryption, "password");
        ASSERT_TRUE(keys);
        const auto it = std::find_if(manifest.begin(), manifest.end(), [&](const auto& m) { return m.path == h.name; });
        ASSERT_NE(it, manifest.end()) << h.name;
        cryptotest::MemoryInput raw(a.bytes.data() + h.dataStart, h.dataSize, 100);
        const std::span<const std::uint8_t, 16> iv(h.encryption->iv.data(), 16);
        Bytes plain;
        // Stored data is the file itself, so the input is limited to the unpacked size and the
        // padding is not returned: of 20 bytes stored in 32, 20 come out.
        if (h.method == 0) {
            DecryptingInput input(raw, h.unpackedSize, keys->key.bytes, iv);
            plain = cryptotest::ReadAll(input, 7);
            ++stored;
        } else {
            // The decoder gets all of the decrypted data, padding included, since the header does
            // not say where the compressed bytes end. The unpacked size bounds its output instead.
            DecryptingInput input(raw, h.dataSize, keys->key.bytes, iv);
            const int version = (h.compression & 0x3F) == 0 ? 50 : 70;
            // Bits 10 to 13 double a 128 KiB dictionary: 0 gives 128 KiB, 5 gives 4 MiB.
            const std::uint64_t dictionary = std::uint64_t{128 * 1024} << ((h.compression >> 10) & 0xF);
            auto decoder = MakeDecoder(version, dictionary);
            ASSERT_TRUE(decoder);
            CollectOutput out;
            EXPECT_EQ(decoder->Decode(input, out, h.unpackedSize, false), DecodeResult::Ok) << h.name;
            plain = out.bytes;
            ++compressed;
        }
        EXPECT_EQ(plain.size(), it->size) << h.name;
        EXPECT_EQ(Crc32(plain.data(), plain.size()), it->crc32) << h.name;
    }
    // Without both kinds of entry one of the two branches above would go untested.
    EXPECT_GT(stored, 0) << fixture << " has no stored entry";
    EXPECT_GT(compressed, 0) << fixture << " has no compressed entry";
}

TEST(CryptoRar5, EncryptedEntriesDecryptToTheirManifestData)
{
    SKIP_WITHOUT_FIXTURES();
    ExpectEntriesDecrypt("rar5-encrypted.rar");
}

TEST(CryptoRar5, EncryptedHeadersDecryptWithTheRightPassword)
{
    SKIP_WITHOUT_FIXTURES();
    const Archive a = Walk("rar5-encrypted-headers.rar", "password");
    ASSERT_TRUE(a.headersOk);
    // The least is an encryption, a main and an end header. The assertion also guards the fixed
    // indexes below.
    ASSERT_GE(a.headers.size(), 3u);
    EXPECT_EQ(a.headers[0].type, kHeadCrypt);
    EXPECT_EQ(a.headers[1].type, kHeadMain);
    EXPECT_EQ(a.headers.back().type, kHeadEnd);
    std::vector<std::string> names;
    for (const Header& h : a.headers)
        if (h.type == kHeadFile)
            names.push_back(h.name);
    std::vector<std::string> expected;
    for (const auto& m : testsupport::ManifestFor("rar/rar5-encrypted-headers.rar"))
        expected.push_back(m.path);
    EXPECT_EQ(names, expected);
    // The headers' keys do not open the entries, so the data is checked separately with the keys
    // from each file's record.
    ExpectEntriesDecrypt("rar5-encrypted-headers.rar");
}

// The encryption header itself is plain and is read with any password, which is why exactly one
// header is expected.
TEST(CryptoRar5, EncryptedHeadersFailTheirCrcWithAWrongPassword)
{
    SKIP_WITHOUT_FIXTURES();
    for (const char* wrong : {"Password", "passwordx", "x"}) {
        const Archive a = Walk("rar5-encrypted-headers.rar", wrong);
        EXPECT_FALSE(a.headersOk) << wrong;
        EXPECT_EQ(a.headers.size(), 1u) << wrong << ": got past the encryption header";
    }
}

// The single-pass derivation against OpenSSL's PBKDF2 run to each of the three counts.
TEST(CryptoRar5, DerivationMatchesLibraryPbkdf2AtAllThreeCounts)
{
    const Bytes salt = cryptotest::FromHex("a798cbfb5c85ea540a42d4d4c2872790");
    // An empty password, and one with characters of two, three and four UTF-8 bytes, show that the
    // bytes enter the derivation unchanged.
    for (const std::string password : {"password", "", "p\xC3\xA4ss \xE2\x82\xAC \xF0\x9F\x98\x80"}) {
        for (unsigned lg2 : {0u, 1u, 5u, 11u}) {
            const auto keys =
                DeriveRar5Keys(Password(password), std::span<const std::uint8_t, 16>(salt.data(), 16), lg2);
            ASSERT_TRUE(keys);
            // The counts are 1, 2, 32 and 2048. The key is the result at this count, the hash key
            // comes 16 iterations later and the check value 32 later.
            const int count = 1 << lg2;
            std::uint8_t expected[32];
            ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), 16, count,
                          EVP_sha256(), 32, expected),
                1);
            EXPECT_TRUE(std::equal(expected, expected + 32, keys->key.bytes.begin())) << lg2;
            ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), 16, count + 16,
                          EVP_sha256(), 32, expected),
                1);
            EXPECT_TRUE(std::equal(expected, expected + 32, keys->hashKey.bytes.begin())) << lg2;
            ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), 16, count + 32,
                          EVP_sha256(), 32, expected),
                1);
            std::uint8_t folded[8] = {};
            // Folds 32 bytes into 8: check byte 0 is the XOR of bytes 0, 8, 16 and 24.
            for (int i = 0; i < 32; ++i)
                folded[i % 8] ^= expected[i];
            EXPECT_TRUE(std::equal(folded, folded + 8, keys->check.bytes.begin())) << lg2;
        }
    }
}

// The archive stores the exponent in one byte, so 255 is the largest that can arrive. Values such
// as 31 and 64 would also overflow a shift of a 32-bit or 64-bit count.
TEST(CryptoRar5, RefusesIterationCountsPastTheLimit)
{
    const Bytes salt(16, 7);
    for (unsigned lg2 : {kRar5MaxLg2Count + 1, 31u, 64u, 255u})
        EXPECT_FALSE(DeriveRar5Keys(Password("pw"), std::span<const std::uint8_t, 16>(salt.data(), 16), lg2)) << lg2;
}

}  // namespace
