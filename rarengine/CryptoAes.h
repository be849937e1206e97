// SPDX-License-Identifier: GPL-3.0-or-later
// AES in CBC mode, decrypting a stream that arrives in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include <openssl/evp.h>

#include "CryptoStream.h"
#include "Handles.h"

namespace rarengine {

inline constexpr std::size_t kAesBlockSize = 16;

class AesCbcDecryptor final : public StreamDecryptor {
public:
    AesCbcDecryptor();
    ~AesCbcDecryptor() override;
    AesCbcDecryptor(const AesCbcDecryptor&) = delete;
    AesCbcDecryptor& operator=(const AesCbcDecryptor&) = delete;

    // Starts a new chain. A 16-byte key selects AES-128 (RAR 3.x/4.x), a 32-byte
    // key AES-256 (RAR 5). False for another key size or a library failure.
    bool Start(std::span<const std::uint8_t> key, std::span<const std::uint8_t, kAesBlockSize> iv);

    // Decrypts the next n bytes of ciphertext. Whole blocks come out; the bytes
    // of an incomplete block wait for the next call. out needs room for
    // PendingBytes() + n bytes and must not overlap in. Returns the number of
    // bytes written, or -1 when no chain was started or the library failed.
    std::ptrdiff_t Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out) override;
    std::size_t BlockSize() const override { return kAesBlockSize; }

    // Ciphertext bytes held back until their block is complete.
    std::size_t PendingBytes() const { return m_pending; }

private:
    std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>> m_ctx;
    std::size_t m_pending = 0;
    bool m_started = false;
};

}  // namespace rarengine
