// SPDX-License-Identifier: GPL-3.0-or-later
#include "WinZipAes.h"

#include "Handles.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zipdetail {

namespace {

// Turns a password and salt into an AES key and an HMAC key, then authenticates and decrypts
// ciphertext piece by piece. Start must return Ready first; until then Decrypt, Authenticate and
// CodeMatches return false. Decrypt passes the ciphertext to the HMAC before XORing it with
// keystream that RefillKeystream makes in batches, and the position kept between calls lets pieces
// have any size. CodeMatches ends the sequence by finalising the HMAC and clearing the ready flag.
constexpr int KEY_DERIVATION_ROUNDS = 1000;
constexpr std::size_t BLOCK_SIZE = 16;
constexpr std::size_t KEYSTREAM_BLOCKS = 1024;  // 16 KiB of keystream per library call

std::size_t KeySize(std::uint8_t strength)
{
    // Strength 1 gives 8 + 8 = 16 bytes, 2 gives 24 and 3 gives 32; 0 marks a strength that Start
    // rejects.
    return strength >= 1 && strength <= 3 ? 8u + 8u * strength : 0;
}

const EVP_CIPHER* CipherFor(std::uint8_t strength)
{
    switch (strength) {
    case 1:
        return EVP_aes_128_ecb();
    case 2:
        return EVP_aes_192_ecb();
    case 3:
        return EVP_aes_256_ecb();
    default:
        return nullptr;
    }
}

}  // namespace

// The first two members can be null when the library fails to create them, which Start checks; the
// MAC context exists only once a verifier has matched.
struct WinZipAes::Contexts {
    std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>> cipher{EVP_CIPHER_CTX_new()};
    std::unique_ptr<EVP_MAC, Deleter<EVP_MAC_free>> mac{EVP_MAC_fetch(nullptr, "HMAC", nullptr)};
    std::unique_ptr<EVP_MAC_CTX, Deleter<EVP_MAC_CTX_free>> macContext;
};

std::size_t WinZipAes::SaltSize(std::uint8_t strength)
{
    return KeySize(strength) / 2;
}

WinZipAes::WinZipAes(std::uint8_t strength)
    : m_contexts(std::make_unique<Contexts>()), m_strength(strength),
      m_keystream(std::make_unique_for_overwrite<std::uint8_t[]>(KEYSTREAM_BLOCKS * BLOCK_SIZE))
{
}

WinZipAes::~WinZipAes() = default;

WinZipAes::KeyResult WinZipAes::Start(std::string_view password, const std::uint8_t* salt, const std::uint8_t* verifier)
{
    const std::size_t keySize = KeySize(m_strength);
    const EVP_CIPHER* cipher = CipherFor(m_strength);
    if (keySize == 0 || !cipher || !m_contexts->cipher || !m_contexts->mac)
        return KeyResult::Failed;
    // The AES key, the HMAC key, then the two verifier bytes.
    std::array<std::uint8_t, 2 * 32 + VERIFIER_SIZE> material{};
    // For strength 1 this is 2 * 16 + 2 = 34 bytes: AES key at offset 0, HMAC key at 16, verifier
    // at 32.
    const std::size_t materialSize = 2 * keySize + VERIFIER_SIZE;
    const char* text = password.empty() ? "" : password.data();
    if (PKCS5_PBKDF2_HMAC_SHA1(text, static_cast<int>(password.size()), salt, static_cast<int>(SaltSize(m_strength)),
            KEY_DERIVATION_ROUNDS, static_cast<int>(materialSize), material.data()) != 1)
        return KeyResult::Failed;
    KeyResult result = KeyResult::Ready;
    // Two bytes agree by chance for about one wrong password in 65536, so Ready does not prove the
    // password; the final code settles it.
    if (std::memcmp(material.data() + 2 * keySize, verifier, VERIFIER_SIZE) != 0) {
        result = KeyResult::WrongPassword;
    } else {
        m_contexts->macContext.reset(EVP_MAC_CTX_new(m_contexts->mac.get()));
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end()};
        if (!m_contexts->macContext ||
            EVP_MAC_init(m_contexts->macContext.get(), material.data() + keySize, keySize, params) != 1 ||
            EVP_EncryptInit_ex(m_contexts->cipher.get(), cipher, nullptr, material.data(), nullptr) != 1 ||
            EVP_CIPHER_CTX_set_padding(m_contexts->cipher.get(), 0) != 1)
            result = KeyResult::Failed;
    }
    OPENSSL_cleanse(material.data(), material.size());
    m_ready = result == KeyResult::Ready;
    return result;
}

// The counter is a 16-byte little-endian number starting at 1, unlike the
// big-endian counter of the library's own CTR mode, so the blocks are built
// here and encrypted as ECB.
bool WinZipAes::RefillKeystream()
{
    std::uint8_t* blocks = m_keystream.get();
    std::memset(blocks, 0, KEYSTREAM_BLOCKS * BLOCK_SIZE);
    for (std::size_t b = 0; b < KEYSTREAM_BLOCKS; ++b) {
        // Incremented before use, so the first block starts 01 00 and block 256 starts 00 01; the
        // upper eight bytes stay zero from the memset.
        const std::uint64_t value = ++m_counter;
        for (std::size_t i = 0; i < 8; ++i)
            blocks[b * BLOCK_SIZE + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    int written = 0;
    const int size = static_cast<int>(KEYSTREAM_BLOCKS * BLOCK_SIZE);
    // Encrypts in place; with padding off and a whole number of blocks, the output exactly fills
    // the buffer.
    if (EVP_EncryptUpdate(m_contexts->cipher.get(), blocks, &written, blocks, size) != 1 || written != size)
        return false;
    m_keystreamPos = 0;
    m_keystreamEnd = static_cast<std::size_t>(written);
    return true;
}

bool WinZipAes::Decrypt(std::uint8_t* data, std::size_t size)
{
    if (!Authenticate(data, size))
        return false;
    while (size > 0) {
        // Keystream left by the previous call is used up first: after a 20-byte call, the next one
        // continues at offset 20, in the middle of the second block.
        if (m_keystreamPos == m_keystreamEnd && !RefillKeystream())
            return false;
        const std::size_t n = std::min(size, m_keystreamEnd - m_keystreamPos);
        const std::uint8_t* key = m_keystream.get() + m_keystreamPos;
        for (std::size_t i = 0; i < n; ++i)
            data[i] ^= key[i];
        data += n;
        size -= n;
        m_keystreamPos += n;
    }
    return true;
}

bool WinZipAes::Authenticate(const std::uint8_t* data, std::size_t size)
{
    return m_ready && EVP_MAC_update(m_contexts->macContext.get(), data, size) == 1;
}

bool WinZipAes::CodeMatches(const std::uint8_t* stored)
{
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> code{};
    std::size_t codeSize = 0;
    if (!m_ready || EVP_MAC_final(m_contexts->macContext.get(), code.data(), &codeSize, code.size()) != 1 ||
        codeSize < CODE_SIZE)
        return false;
    m_ready = false;  // the code is final; nothing more may be added
    // Only the first 10 of the 20 HMAC-SHA1 bytes are compared, in a time that does not depend on
    // where they differ.
    return CRYPTO_memcmp(code.data(), stored, CODE_SIZE) == 0;
}

}  // namespace zipdetail
