// SPDX-License-Identifier: GPL-3.0-or-later
// RAR 3.x/4.x key derivation, header and data decryption: the encrypted
// fixtures and published vectors, plus rarfile's derivation as a control for
// long passwords, which no fixture covers.
#include <gtest/gtest.h>

#include <optional>

#include "Crypto.h"
#include "TestSupport.h"
#include "crypto_test_support.h"

using cryptotest::Bytes;
using namespace rarengine;

namespace {

// Reads RAR 3.x/4.x archives block by block and compares what decryption yields with manifests,
// known blocks and a second implementation. One walker takes archives with encrypted headers,
// where each header after the main one has its own salt and has to pass its CRC before the next
// can be found. The other takes plain headers and sends each file's data through DecryptingInput
// into a decoder. Both draw their keys from a KeyRing that must be given the password before the
// first block. The remaining tests call DeriveRar3Keys directly.
constexpr std::uint8_t kBlockMain = 0x73, kBlockFile = 0x74, kBlockEnd = 0x7B;
// The second flag says that a 4-byte size of the data after the header stands at offset 7. The
// third says that a file header has 8 more bytes ahead of its name.
constexpr std::uint16_t kMainEncryptedHeaders = 0x0080, kLongBlock = 0x8000, kLargeFile = 0x0100;
constexpr std::uint16_t kFileEncrypted = 0x0004, kFileSalt = 0x0400;

// Reads n bytes at the given offset, lowest byte first: 34 12 gives 0x1234. The result holds 32
// bits, so n is at most 4, and the caller has to make sure that the bytes exist.
std::uint32_t Le(const Bytes& b, std::size_t at, std::size_t n)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= std::uint32_t{b[at + i]} << (8 * i);
    return v;
}

struct Block {
    std::uint8_t type = 0;
    std::string name;  // file blocks
};

struct Walked {
    std::vector<Block> blocks;
    // Stays false when a header fails or when the data ends without an end block.
    bool ok = false;  // reached the end block with every CRC matching
};

// Decrypts one block: the 8-byte salt at pos, then the header padded to 16.
// Returns the plain header, or nothing when its CRC fails; pos moves past it.
std::optional<Bytes> DecryptBlock(const Bytes& archive, std::size_t& pos, KeyRing& ring)
{
    // The salt and one cipher block are the least a header can take up.
    if (pos + 8 + 16 > archive.size())
        return std::nullopt;
    // The salt differs from header to header, so the key and IV are derived anew for each one.
    const auto keys = ring.Rar3(std::span<const std::uint8_t>(archive.data() + pos, 8));
    if (!keys)
        return std::nullopt;
    // One decryptor serves both Update calls below, because CBC chains the second piece to the
    // last cipher block of the first.
    AesCbcDecryptor aes;
    if (!aes.Start(keys->key.bytes, keys->iv.bytes))
        return std::nullopt;
    // The header's size is itself encrypted, so the first 16 bytes are decrypted alone to learn
    // how many more belong to it.
    Bytes plain(16);
    if (aes.Update(archive.data() + pos + 8, 16, plain.data()) != 16)
        return std::nullopt;
    const std::size_t size = Le(plain, 5, 2);
    // Rounds up to whole cipher blocks: a header of 7 bytes takes 16, one of 45 takes 48.
    const std::size_t padded = (size + 15) / 16 * 16;
    // A wrong password makes this size random. Below 7 it could not hold the fixed fields, and
    // past the archive's end the next Update would read outside the buffer.
    if (size < 7 || pos + 8 + padded > archive.size())
        return std::nullopt;
    plain.resize(padded);
    // The rest starts at 24, after 8 bytes of salt and 16 already decrypted. A header of 16 bytes
    // or less leaves nothing to do, and the expected result is then 0.
    if (aes.Update(archive.data() + pos + 24, padded - 16, plain.data() + 16) !=
        static_cast<std::ptrdiff_t>(padded - 16))
        return std::nullopt;
    // The padding has to go before the CRC, which runs from the type byte at offset 2 to the
    // header's true end.
    plain.resize(size);
    const std::uint32_t crc = testsupport::Crc32Of(std::string(plain.begin() + 2, plain.end()));
    // The header stores just the low 16 bits of the CRC-32, in its first two bytes.
    if ((crc & 0xFFFF) != Le(plain, 0, 2))
        return std::nullopt;
    // Reached on success alone, so after a failure pos still points at the salt of the block that
    // failed.
    pos += 8 + padded;
    return plain;
}

// Reads the main header in the clear and passes what follows to DecryptBlock until the end block.
// At the first failure it returns the blocks found so far with ok still false.
Walked WalkEncryptedHeaders(const std::string& fixture, const std::string& password)
{
    const std::string s = testsupport::ReadFileBytes(testsupport::FixturesDir() / "rar" / fixture);
    const Bytes archive(s.begin(), s.end());
    Walked w;
    const std::size_t mainAt = 7;
    EXPECT_EQ(archive[mainAt + 2], kBlockMain);
    EXPECT_TRUE(Le(archive, mainAt + 3, 2) & kMainEncryptedHeaders) << fixture << " does not encrypt its headers";
    KeyRing ring;
    ring.SetPassword(password);
    // The main header's own size leads to the salt of the first encrypted header.
    std::size_t pos = mainAt + Le(archive, mainAt + 5, 2);
    while (pos < archive.size()) {
        const auto plain = DecryptBlock(archive, pos, ring);
        if (!plain)
            return w;
        const Bytes& h = *plain;
        const std::uint16_t flags = static_cast<std::uint16_t>(Le(h, 3, 2));
        Block b;
        b.type = h[2];
        // The name starts after 32 fixed bytes, or after 40 in a large file's header. A name that
        // would run past the header is left empty.
        if (b.type == kBlockFile && h.size() >= 32) {
            const std::size_t nameAt = 32 + ((flags & kLargeFile) ? 8 : 0);
            const std::size_t nameSize = Le(h, 26, 2);
            if (nameAt + nameSize <= h.size())
                b.name.assign(h.begin() + static_cast<std::ptrdiff_t>(nameAt),
                    h.begin() + static_cast<std::ptrdiff_t>(nameAt + nameSize));
        }
        w.blocks.push_back(b);
        if (b.type == kBlockEnd) {
            w.ok = true;
            return w;
        }
        // DecryptBlock has already moved pos past the padded header, so what remains to skip is
        // the data area. Its size takes bytes 7 to 10, hence the minimum of 11.
        if ((flags & kLongBlock) && h.size() >= 11)
            pos += Le(h, 7, 4);
    }
    return w;
}

TEST(CryptoRar3, EncryptedHeadersDecryptWithTheRightPassword)
{
    SKIP_WITHOUT_FIXTURES();
    const Walked w = WalkEncryptedHeaders("rar4-encrypted-headers.rar", "password");
    ASSERT_TRUE(w.ok);
    std::vector<std::string> names;
    for (const Block& b : w.blocks)
        if (b.type == kBlockFile)
            names.push_back(b.name);
    std::vector<std::string> expected;
    for (const auto& m : testsupport::ManifestFor("rar/rar4-encrypted-headers.rar"))
        expected.push_back(m.path);
    EXPECT_EQ(names, expected);
}

// The passwords differ in case, in every character, or by a missing last one. No block may be
// listed, since the first encrypted header must already fail.
TEST(CryptoRar3, EncryptedHeadersFailTheirCrcWithAWrongPassword)
{
    SKIP_WITHOUT_FIXTURES();
    for (const char* wrong : {"Password", "12345678", "passwor"}) {
        const Walked w = WalkEncryptedHeaders("rar4-encrypted-headers.rar", wrong);
        EXPECT_FALSE(w.ok) << wrong;
        EXPECT_TRUE(w.blocks.empty()) << wrong << ": a header decrypted";
    }
}

// Keeps the decoded bytes in memory and accepts every write, so the sink itself never ends a
// decode early.
class CollectOutput : public UnpackedOutput {
public:
    bool Write(const std::uint8_t* data, std::size_t n) override
    {
        bytes.insert(bytes.end(), data, data + n);
        return true;
    }
    Bytes bytes;
};

struct DecodedEntry {
    std::string name;
    DecodeResult result = DecodeResult::DataError;
    Bytes data;
};

// Decrypts and decodes every file of an archive with plain headers.
std::vector<DecodedEntry> DecodeEntries(const std::string& fixture, const std::string& password)
{
    const std::string s = testsupport::ReadFileBytes(testsupport::FixturesDir() / "rar" / fixture);
    const Bytes archive(s.begin(), s.end());
    std::vector<DecodedEntry> entries;
    KeyRing ring;
    ring.SetPassword(password);
    // The walk begins at the main header, right after the 7-byte signature. It is no file block,
    // so it is skipped by its size like other blocks.
    std::size_t pos = 7;
    while (pos + 7 <= archive.size()) {
        const std::uint8_t type = archive[pos + 2];
        const std::uint16_t flags = static_cast<std::uint16_t>(Le(archive, pos + 3, 2));
        const std::size_t headSize = Le(archive, pos + 5, 2);
        const std::size_t addSize = (flags & kLongBlock) ? Le(archive, pos + 7, 4) : 0;
        // A header size below 7 ends the walk too. With a size of 0 and no data, pos would not
        // advance and the loop would not end.
        if (type == kBlockEnd || headSize < 7 || pos + headSize + addSize > archive.size())
            break;
        if (type == kBlockFile) {
            EXPECT_TRUE(flags & kFileEncrypted);
            EXPECT_TRUE(flags & kFileSalt);
            const std::size_t unpacked = Le(archive, pos + 11, 4);
            const int version = archive[pos + 24];
            const std::size_t nameAt = pos + 32 + ((flags & kLargeFile) ? 8 : 0);
            const std::size_t nameSize = Le(archive, pos + 26, 2);
            DecodedEntry e;
            e.name.assign(archive.begin() + static_cast<std::ptrdiff_t>(nameAt),
                archive.begin() + static_cast<std::ptrdiff_t>(nameAt + nameSize));
            // The 8-byte salt follows the name directly, still inside the plain header.
            const auto keys = ring.Rar3(std::span<const std::uint8_t>(archive.data() + nameAt + nameSize, 8));
            EXPECT_TRUE(keys);
            if (!keys)
                break;
            cryptotest::MemoryInput raw(archive.data() + pos + headSize, addSize, 5);
            // The length given is that of the encrypted data, not of the unpacked file, because
            // the decoder reads compressed bytes. It learns from the unpacked size how much to
            // produce.
            DecryptingInput input(raw, addSize, keys->key.bytes, keys->iv.bytes);
            // Bits 5 to 7 of the flags double a 64 KiB window: 0 gives 64 KiB, 6 gives 4 MiB.
            auto decoder = MakeDecoder(version, std::uint64_t{64 * 1024} << ((flags >> 5) & 7));
            EXPECT_TRUE(decoder) << version;
            if (!decoder)
                break;
            CollectOutput out;
            e.result = decoder->Decode(input, out, unpacked, false);
            e.data = out.bytes;
            entries.push_back(e);
        }
        pos += headSize + addSize;
    }
    return entries;
}

// The counts are compared first, so an entry lost when the walk ends early fails the test instead
// of going unnoticed.
TEST(CryptoRar3, EncryptedDataDecryptsAndDecodesToItsManifestData)
{
    SKIP_WITHOUT_FIXTURES();
    const auto entries = DecodeEntries("rar4-encrypted.rar", "12345678");
    const auto manifest = testsupport::ManifestFor("rar/rar4-encrypted.rar");
    ASSERT_EQ(entries.size(), manifest.size());
    for (const auto& m : manifest) {
        const auto e = std::find_if(entries.begin(), entries.end(), [&](const auto& x) { return x.name == m.path; });
        ASSERT_NE(e, entries.end()) << m.path;
        EXPECT_EQ(e->result, DecodeResult::Ok) << m.path;
        EXPECT_EQ(e->data.size(), m.size) << m.path;
        EXPECT_EQ(testsupport::Crc32Of(std::string(e->data.begin(), e->data.end())), m.crc32) << m.path;
    }
}

// Wrong keys may make the decoder fail or let it produce garbage, and both are accepted. What must
// not happen is an Ok result together with the right CRC. The names are in plain headers, so they
// are found in the manifest regardless.
TEST(CryptoRar3, EncryptedDataWithAWrongPasswordDoesNotDecodeToTheEntry)
{
    SKIP_WITHOUT_FIXTURES();
    const auto manifest = testsupport::ManifestFor("rar/rar4-encrypted.rar");
    for (const auto& e : DecodeEntries("rar4-encrypted.rar", "1234567")) {
        const auto m = std::find_if(manifest.begin(), manifest.end(), [&](const auto& x) { return x.path == e.name; });
        ASSERT_NE(m, manifest.end()) << e.name;
        const bool intact =
            e.result == DecodeResult::Ok && testsupport::Crc32Of(std::string(e.data.begin(), e.data.end())) == m->crc32;
        EXPECT_FALSE(intact) << e.name;
    }
}

// Published password-cracker test vectors: a salt and the first encrypted
// block of an archive with encrypted headers whose first block after the main
// header is the end-of-archive block (CRC 0x3DC4, type 0x7B, flags 0x4000, size 7).
struct Vector {
    // Hex digits: 16 for the 8-byte salt, 32 for the one cipher block.
    const char* salt;
    const char* firstBlock;
    const char* password;
};

class Rar3PublishedVectors : public ::testing::TestWithParam<Vector> {};

// Runs each vector twice, with its password and with an "x" appended. The second run shows that
// the match depends on the password.
TEST_P(Rar3PublishedVectors, KeyAndIvDecryptTheEndBlock)
{
    const Vector& v = GetParam();
    const Bytes salt = cryptotest::FromHex(v.salt), cipher = cryptotest::FromHex(v.firstBlock);
    const Bytes endBlock = cryptotest::FromHex("c43d7b00400700");
    for (const std::string& password : {std::string(v.password), std::string(v.password) + "x"}) {
        const auto keys = DeriveRar3Keys(Password(password), salt);
        ASSERT_TRUE(keys);
        AesCbcDecryptor aes;
        ASSERT_TRUE(aes.Start(keys->key.bytes, keys->iv.bytes));
        Bytes plain(16);
        ASSERT_EQ(aes.Update(cipher.data(), 16, plain.data()), 16);
        // Compares the 7 header bytes and ignores the 9 bytes of padding after them.
        const bool matches = std::equal(endBlock.begin(), endBlock.end(), plain.begin());
        EXPECT_EQ(matches, password == v.password) << password;
    }
}

INSTANTIATE_TEST_SUITE_P(Crypto, Rar3PublishedVectors,
    ::testing::Values(Vector{"b109105f5fe0b899", "d4f96690b1a8fe1f120b0290a85a2121", "test"},
        Vector{"42ff7e92f24fb2f8", "9d8516c8c847f1b941a0feef064aaf0d", "1234"},
        Vector{"56ce6de6ddee17fb", "4c957e533e00b0e18dfad6accc490ad9", "john"}),
    [](const ::testing::TestParamInfo<Vector>& param) { return testsupport::TestNameOf(param.param.password); });

// A salt has 8 bytes or is absent. The sizes next to 8 and a full 16 are refused, while an empty
// span still yields keys.
TEST(CryptoRar3, RefusesSaltsOfOtherSizes)
{
    for (std::size_t size : {1u, 7u, 9u, 16u}) {
        const Bytes salt(size, 3);
        EXPECT_FALSE(DeriveRar3Keys(Password("pw"), salt)) << size;
    }
    EXPECT_TRUE(DeriveRar3Keys(Password("pw"), std::span<const std::uint8_t>()));
}

// rarfile (Python) derives RAR 3 keys independently, including the quirk that
// changes the key of passwords of 29 characters and more. It is used when the
// interpreter has it.
std::string FindPythonWithRarfile()
{
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        if (testsupport::Run(std::string(python) + " -c 'import rarfile' >/dev/null 2>&1") == 0)
            return python;
    }
    // An empty result makes the caller skip its test.
    return {};
}

// Writes lower-case digits, as Python's hexlify does, so that the two can be compared as text.
std::string Hex(const std::uint8_t* p, std::size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

TEST(CryptoRar3, DerivationAgreesWithRarfileForShortAndLongPasswords)
{
    const std::string python = FindPythonWithRarfile();
    if (python.empty())
        GTEST_SKIP() << "no Python interpreter with the rarfile module";
    const Bytes salt = cryptotest::FromHex("98d53ab99bc0847a");
    // Prints the key and then the IV as one run of 64 digits. The password and the salt's hex
    // digits arrive as arguments.
    const std::string script = "import binascii, rarfile, sys\n"
                               "k, iv = rarfile.rar3_s2k(sys.argv[1], binascii.unhexlify(sys.argv[2]))\n"
                               "print(binascii.hexlify(k + iv).decode())\n";
    // The seed is the password in UTF-16 plus the 8-byte salt: 28 characters make 28 * 2 + 8 = 64
    // bytes, 29 make 66. The last password has 67 characters, 142 bytes of seed, and its umlauts
    // and euro signs also test the conversion from UTF-8.
    const std::string passwords[] = {
        "password", std::string(28, 'a'),  // a seed of 64 bytes: hashed as it is
        std::string(29, 'b'),  // the first length the quirk changes
        "\xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC\xE2\x82\xAC " + std::string(60, 'z'),  // two blocks per round
    };
    for (const std::string& password : passwords) {
        std::string output;
        const int status = testsupport::Run(python + " -c " + testsupport::ShellQuote(script) + " " +
                testsupport::ShellQuote(password) + " " + Hex(salt.data(), salt.size()),
            &output);
        ASSERT_EQ(status, 0) << output;
        // Python's print ends the line, which would spoil the comparison.
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
            output.pop_back();
        const auto keys = DeriveRar3Keys(Password(password), salt);
        ASSERT_TRUE(keys);
        EXPECT_EQ(Hex(keys->key.data(), 16) + Hex(keys->iv.data(), 16), output) << password.size() << " bytes";
    }
}

}  // namespace
