// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptoSecret.h"

#include <cstring>
#include <utility>

#include <openssl/crypto.h>

namespace rarengine {

// Wipes secret memory and manages the heap buffer for secrets of run-time size. Destruction and
// move assignment both go through Release, which wipes the bytes before freeing them, and a buffer
// that was moved from is left empty.
void WipeSecret(void* data, std::size_t size)
{
    if (data != nullptr && size != 0)
        OPENSSL_cleanse(data, size);
}

// The bytes start as zeros; size 0 allocates nothing, so data() is then null.
SecretBuffer::SecretBuffer(std::size_t size)
    : m_data(size != 0 ? std::make_unique<std::uint8_t[]>(size) : nullptr), m_size(size)
{
}

SecretBuffer::SecretBuffer(const std::uint8_t* data, std::size_t size) : SecretBuffer(size)
{
    if (size != 0)
        std::memcpy(m_data.get(), data, size);
}

SecretBuffer::~SecretBuffer()
{
    Release();
}

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0))
{
}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept
{
    // Without this test, moving a buffer onto itself would wipe its content.
    if (this != &other) {
        Release();
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

bool SecretBuffer::SameBytes(const SecretBuffer& other) const
{
    return m_size == other.m_size && (m_size == 0 || CRYPTO_memcmp(m_data.get(), other.m_data.get(), m_size) == 0);
}

void SecretBuffer::Release()
{
    WipeSecret(m_data.get(), m_size);
    m_data.reset();
    m_size = 0;
}

}  // namespace rarengine
