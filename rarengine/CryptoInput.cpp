// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptoInput.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace rarengine {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::uint64_t RoundUpToBlocks(std::uint64_t size, std::size_t block)
{
    const std::uint64_t rest = size % block;
    if (rest == 0)
        return size;
    const std::uint64_t pad = block - rest;
    // A size this close to the limit cannot be backed by an archive anyway.
    return size > std::numeric_limits<std::uint64_t>::max() - pad ? size - rest : size + pad;
}

std::unique_ptr<StreamDecryptor> StartedAes(std::span<const std::uint8_t> key,
    std::span<const std::uint8_t, kAesBlockSize> iv)
{
    auto aes = std::make_unique<AesCbcDecryptor>();
    if (!aes->Start(key, iv))
        return nullptr;
    return aes;
}

}  // namespace

DecryptingInput::DecryptingInput(PackedInput& source, std::uint64_t plainSize, std::span<const std::uint8_t> key,
    std::span<const std::uint8_t, kAesBlockSize> iv)
    : DecryptingInput(source, plainSize, StartedAes(key, iv))
{
}

DecryptingInput::DecryptingInput(PackedInput& source, std::uint64_t plainSize, std::unique_ptr<StreamDecryptor> cipher)
    : m_source(source), m_cipher(std::move(cipher)),
      m_cipherLeft(RoundUpToBlocks(plainSize, m_cipher ? m_cipher->BlockSize() : 1)), m_plainLeft(plainSize),
      m_cipherText(kChunk), m_plain(kChunk + kAesBlockSize)
{
    m_ready = m_cipher != nullptr;
}

std::ptrdiff_t DecryptingInput::Read(std::uint8_t* buf, std::size_t n)
{
    if (!m_ready || m_failed)
        return -1;
    if (n == 0 || m_plainLeft == 0)
        return 0;
    if (m_plainPos == m_plainEnd && !Refill())
        return m_failed ? -1 : 0;
    std::size_t take = std::min(n, m_plainEnd - m_plainPos);
    if (take > m_plainLeft)
        take = static_cast<std::size_t>(m_plainLeft);
    std::memcpy(buf, m_plain.data() + m_plainPos, take);
    m_plainPos += take;
    m_plainLeft -= take;
    return static_cast<std::ptrdiff_t>(take);
}

// Fetches and decrypts until at least one block of plaintext is ready. False at
// the end of the data (source exhausted or ended early) or on an error.
bool DecryptingInput::Refill()
{
    m_plainPos = m_plainEnd = 0;
    while (m_plainEnd == 0) {
        if (m_cipherLeft == 0)
            return false;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(m_cipherLeft, m_cipherText.size()));
        const std::ptrdiff_t got = m_source.Read(m_cipherText.data(), want);
        if (got < 0) {
            m_failed = true;
            return false;
        }
        if (got == 0) {
            // Truncated: an incomplete last block is lost with the rest.
            m_cipherLeft = 0;
            return false;
        }
        const auto count = std::min(static_cast<std::size_t>(got), want);
        m_cipherLeft -= count;
        const std::ptrdiff_t produced = m_cipher->Update(m_cipherText.data(), count, m_plain.data());
        if (produced < 0) {
            m_failed = true;
            return false;
        }
        m_plainEnd = static_cast<std::size_t>(produced);
    }
    return true;
}

}  // namespace rarengine
