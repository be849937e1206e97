// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptoRar5.h"

#include "Handles.h"

#include <cstring>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace rarengine {

namespace {

// Derives the three RAR 5 values from a password in one PBKDF2 run, then uses them to test the
// password and to convert checksums. All of it rests on HmacSha256, where SetKey must succeed
// before Compute is called. DeriveRar5Keys keys it with the password, while the two converters key
// it with the hash key from the derived set. Library failures come back as null or an empty
// optional, so a caller can tell them from a result.
constexpr std::size_t kDigestSize = 32;

using MacPtr = std::unique_ptr<EVP_MAC, Deleter<EVP_MAC_free>>;
using MacCtxPtr = std::unique_ptr<EVP_MAC_CTX, Deleter<EVP_MAC_CTX_free>>;

// HMAC-SHA256 keyed once, then computed as often as needed.
class HmacSha256 {
public:
    bool SetKey(const std::uint8_t* key, std::size_t keySize)
    {
        m_mac.reset(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
        if (!m_mac)
            return false;
        m_ctx.reset(EVP_MAC_CTX_new(m_mac.get()));
        if (!m_ctx)
            return false;
        // A writable array, because the parameter constructor takes a non-const pointer; the size
        // 0 passed with it makes the library measure the string.
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end(),
        };
        // An empty key is a valid HMAC key; the library wants a non-null address for it.
        static const std::uint8_t kNoKey = 0;
        return EVP_MAC_init(m_ctx.get(), keySize != 0 ? key : &kNoKey, keySize, params) == 1;
    }

    // out receives kDigestSize bytes.
    bool Compute(const std::uint8_t* data, std::size_t size, std::uint8_t* out)
    {
        std::size_t outSize = 0;
        // Re-initialising without a key reuses the key set above.
        return EVP_MAC_init(m_ctx.get(), nullptr, 0, nullptr) == 1 && EVP_MAC_update(m_ctx.get(), data, size) == 1 &&
            EVP_MAC_final(m_ctx.get(), out, &outSize, kDigestSize) == 1 && outSize == kDigestSize;
    }

private:
    // Members are destroyed in reverse order, so the context is freed before the algorithm it was
    // made from.
    MacPtr m_mac;
    MacCtxPtr m_ctx;
};

void XorInto(std::uint8_t* acc, const std::uint8_t* value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        acc[i] ^= value[i];
}

}  // namespace

std::shared_ptr<const Rar5Keys> DeriveRar5Keys(const Password& password,
    std::span<const std::uint8_t, kRar5SaltSize> salt, unsigned lg2Count)
{
    if (lg2Count > kRar5MaxLg2Count)
        return nullptr;
    HmacSha256 hmac;
    const SecretBuffer& pw = password.Utf8();
    if (!hmac.SetKey(pw.data(), pw.size()))
        return nullptr;

    // PBKDF2 is run by hand because the formats need the running value at
    // three iteration counts; one pass costs what the key alone would.
    std::uint8_t first[kRar5SaltSize + 4];
    std::memcpy(first, salt.data(), kRar5SaltSize);
    // PBKDF2 appends the block number to the salt as four big-endian bytes, and numbers blocks
    // from 1.
    const std::uint8_t blockIndex[4] = {0, 0, 0, 1};
    std::memcpy(first + kRar5SaltSize, blockIndex, 4);

    // u is the latest HMAC output in the chain, and sum is the XOR of all outputs so far, which is
    // the PBKDF2 value at that count.
    SecretBlock<kDigestSize> u;
    SecretBlock<kDigestSize> sum;
    if (!hmac.Compute(first, sizeof first, u.data()))
        return nullptr;
    sum.bytes = u.bytes;

    auto keys = std::make_shared<Rar5Keys>();
    const std::uint64_t count = std::uint64_t{1} << lg2Count;
    // For lg2Count 15 the stops are 32768, 32784 and 32800.
    const std::uint64_t stops[3] = {count, count + 16, count + 32};
    SecretBlock<kDigestSize> checkValue;
    std::uint8_t* outputs[3] = {keys->key.data(), keys->hashKey.data(), checkValue.data()};
    SecretBlock<kDigestSize> next;
    // The HMAC over the salt was the first iteration. With lg2Count 0 the first stage therefore
    // runs no loop and copies that value as the key.
    std::uint64_t done = 1;
    for (int stage = 0; stage < 3; ++stage) {
        for (; done < stops[stage]; ++done) {
            if (!hmac.Compute(u.data(), kDigestSize, next.data()))
                return nullptr;
            u.bytes = next.bytes;
            XorInto(sum.data(), u.data(), kDigestSize);
        }
        std::memcpy(outputs[stage], sum.data(), kDigestSize);
    }
    // Bytes 0, 8, 16 and 24 fold into check byte 0, and so on; the check starts out as zeros.
    for (std::size_t i = 0; i < kDigestSize; ++i)
        keys->check.bytes[i % kRar5CheckSize] ^= checkValue.bytes[i];
    return keys;
}

// Tests the record's own checksum before the password, so that a damaged record gives Unknown and
// not Wrong. The check values are compared in constant time, as one of them comes from the
// password.
PasswordCheck CheckRar5Password(const Rar5Keys& keys, std::span<const std::uint8_t, kRar5CheckRecordSize> record)
{
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (EVP_Digest(record.data(), kRar5CheckSize, digest, &digestSize, EVP_sha256(), nullptr) != 1 || digestSize < 4 ||
        std::memcmp(digest, record.data() + kRar5CheckSize, 4) != 0)
        return PasswordCheck::Unknown;
    return CRYPTO_memcmp(keys.check.data(), record.data(), kRar5CheckSize) == 0 ? PasswordCheck::Correct
                                                                                : PasswordCheck::Wrong;
}

// Takes the HMAC of the CRC's four little-endian bytes and XORs its eight 32-bit words into one.
// MAC bytes 0, 4, 8 and so on up to 28 make up the low byte of the result.
std::optional<std::uint32_t> ConvertRar5Crc32(const Rar5Keys& keys, std::uint32_t crc)
{
    const std::uint8_t raw[4] = {
        static_cast<std::uint8_t>(crc),
        static_cast<std::uint8_t>(crc >> 8),
        static_cast<std::uint8_t>(crc >> 16),
        static_cast<std::uint8_t>(crc >> 24),
    };
    HmacSha256 hmac;
    std::uint8_t mac[kDigestSize];
    if (!hmac.SetKey(keys.hashKey.data(), keys.hashKey.size()) || !hmac.Compute(raw, sizeof raw, mac))
        return std::nullopt;
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < kDigestSize; ++i)
        result ^= static_cast<std::uint32_t>(mac[i]) << (8 * (i % 4));
    return result;
}

// The MAC is as long as the digest, so it is used whole, with no folding.
std::optional<std::array<std::uint8_t, 32>> ConvertRar5Blake2sp(const Rar5Keys& keys,
    std::span<const std::uint8_t, 32> digest)
{
    std::array<std::uint8_t, 32> result{};
    HmacSha256 hmac;
    if (!hmac.SetKey(keys.hashKey.data(), keys.hashKey.size()) ||
        !hmac.Compute(digest.data(), digest.size(), result.data()))
        return std::nullopt;
    return result;
}

}  // namespace rarengine
