// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptoAes.h"

namespace rarengine {

AesCbcDecryptor::AesCbcDecryptor() : m_ctx(EVP_CIPHER_CTX_new())
{
}

// The context's reset wipes the expanded key.
AesCbcDecryptor::~AesCbcDecryptor() = default;

bool AesCbcDecryptor::Start(std::span<const std::uint8_t> key, std::span<const std::uint8_t, kAesBlockSize> iv)
{
    m_started = false;
    m_pending = 0;
    if (!m_ctx)
        return false;
    const EVP_CIPHER* cipher = nullptr;
    if (key.size() == 16)
        cipher = EVP_aes_128_cbc();
    else if (key.size() == 32)
        cipher = EVP_aes_256_cbc();
    else
        return false;
    EVP_CIPHER_CTX_reset(m_ctx.get());
    if (EVP_DecryptInit_ex(m_ctx.get(), cipher, nullptr, key.data(), iv.data()) != 1)
        return false;
    // The formats pad to whole blocks with bytes of no meaning, not PKCS#7.
    EVP_CIPHER_CTX_set_padding(m_ctx.get(), 0);
    m_started = true;
    return true;
}

std::ptrdiff_t AesCbcDecryptor::Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    if (!m_started)
        return -1;
    std::size_t written = 0;
    // The library takes int lengths; large requests go in slices.
    constexpr std::size_t kSlice = std::size_t{1} << 30;
    while (n > 0) {
        const std::size_t take = n < kSlice ? n : kSlice;
        int produced = 0;
        if (EVP_DecryptUpdate(m_ctx.get(), out + written, &produced, in, static_cast<int>(take)) != 1 || produced < 0) {
            m_started = false;
            return -1;
        }
        written += static_cast<std::size_t>(produced);
        m_pending = (m_pending + take) % kAesBlockSize;
        in += take;
        n -= take;
    }
    return static_cast<std::ptrdiff_t>(written);
}

}  // namespace rarengine
