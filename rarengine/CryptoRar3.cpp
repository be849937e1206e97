// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptoRar3.h"

#include "Handles.h"

#include <cstring>

#include <openssl/evp.h>

namespace rarengine {

namespace {

constexpr std::uint32_t kRounds = 1u << 18;
constexpr std::uint32_t kRoundsPerIvByte = 1u << 14;
constexpr std::size_t kShaBlock = 64;

using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;

std::uint32_t RotateLeft1(std::uint32_t v)
{
    return (v << 1) | (v >> 31);
}

// The SHA-1 code that made these archives expanded its message schedule in
// place in the caller's buffer for every 64-byte block it hashed directly from
// there: the seed of later rounds is what that left behind. It only happens to
// passwords long enough for the seed to hold such a block (29 characters and
// more with a salt), but those archives cannot be opened without it.
void ScrambleLikeSchedule(std::uint8_t* block)
{
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* p = block + 4 * i;
        w[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
    for (int t = 16; t < 80; ++t)
        w[t & 15] = RotateLeft1(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[(t - 16) & 15]);
    for (int i = 0; i < 16; ++i) {
        std::uint8_t* p = block + 4 * i;
        p[0] = static_cast<std::uint8_t>(w[i]);
        p[1] = static_cast<std::uint8_t>(w[i] >> 8);
        p[2] = static_cast<std::uint8_t>(w[i] >> 16);
        p[3] = static_cast<std::uint8_t>(w[i] >> 24);
    }
    WipeSecret(w, sizeof w);
}

// The blocks of seed that a SHA-1 update of it hashes straight from the buffer,
// given how many bytes the hash had taken before: the first block always goes
// through the hash's own buffer.
void ScrambleDirectBlocks(SecretBuffer& seed, std::uint64_t hashedBefore)
{
    const std::size_t buffered = static_cast<std::size_t>(hashedBefore % kShaBlock);
    for (std::size_t pos = kShaBlock - buffered; pos + kShaBlock <= seed.size(); pos += kShaBlock)
        ScrambleLikeSchedule(seed.data() + pos);
}

}  // namespace

std::shared_ptr<const Rar3Keys> DeriveRar3Keys(const Password& password, std::span<const std::uint8_t> salt)
{
    if (!salt.empty() && salt.size() != kRar3SaltSize)
        return nullptr;
    const SecretBuffer& pw = password.Utf16Le();
    SecretBuffer seed(pw.size() + salt.size());
    if (!pw.empty())
        std::memcpy(seed.data(), pw.data(), pw.size());
    if (!salt.empty())
        std::memcpy(seed.data() + pw.size(), salt.data(), salt.size());

    MdCtxPtr sha(EVP_MD_CTX_new());
    MdCtxPtr snapshot(EVP_MD_CTX_new());
    if (!sha || !snapshot || EVP_DigestInit_ex(sha.get(), EVP_sha1(), nullptr) != 1)
        return nullptr;

    auto keys = std::make_shared<Rar3Keys>();
    SecretBlock<EVP_MAX_MD_SIZE> digest;
    unsigned int digestSize = 0;
    std::uint64_t hashed = 0;
    for (std::uint32_t round = 0; round < kRounds; ++round) {
        const std::uint8_t counter[3] = {
            static_cast<std::uint8_t>(round),
            static_cast<std::uint8_t>(round >> 8),
            static_cast<std::uint8_t>(round >> 16),
        };
        if ((seed.size() != 0 && EVP_DigestUpdate(sha.get(), seed.data(), seed.size()) != 1) ||
            EVP_DigestUpdate(sha.get(), counter, sizeof counter) != 1)
            return nullptr;
        ScrambleDirectBlocks(seed, hashed);
        hashed += seed.size() + sizeof counter;
        if (round % kRoundsPerIvByte == 0) {
            if (EVP_MD_CTX_copy_ex(snapshot.get(), sha.get()) != 1 ||
                EVP_DigestFinal_ex(snapshot.get(), digest.data(), &digestSize) != 1 || digestSize != 20)
                return nullptr;
            keys->iv.bytes[round / kRoundsPerIvByte] = digest.bytes[19];
        }
    }
    if (EVP_DigestFinal_ex(sha.get(), digest.data(), &digestSize) != 1 || digestSize != 20)
        return nullptr;
    for (std::size_t word = 0; word < 4; ++word)
        for (std::size_t b = 0; b < 4; ++b)
            keys->key.bytes[4 * word + b] = digest.bytes[4 * word + 3 - b];
    return keys;
}

}  // namespace rarengine
