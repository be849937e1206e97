// SPDX-License-Identifier: GPL-3.0-or-later
// Decrypts an entry's packed data on its way from the archive to a decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CryptoAes.h"
#include "CryptoStream.h"
#include "Decoder.h"

namespace rarengine {

class DecryptingInput final : public PackedInput {
public:
    // source yields the encrypted data: plainSize rounded up to whole 16-byte
    // blocks (RAR 3.x/4.x and RAR 5 store encrypted data padded that way). Read
    // delivers exactly the first plainSize bytes of plaintext and drops the
    // padding; nothing past the last block is ever requested from source. key is
    // 16 bytes (RAR 3.x/4.x) or 32 bytes (RAR 5); neither key nor iv is kept
    // beyond the cipher's own state.
    DecryptingInput(PackedInput& source, std::uint64_t plainSize, std::span<const std::uint8_t> key,
        std::span<const std::uint8_t, kAesBlockSize> iv);
    // The same over another cipher (null: not ready); the data is padded to its
    // block size.
    DecryptingInput(PackedInput& source, std::uint64_t plainSize, std::unique_ptr<StreamDecryptor> cipher);

    // False when the cipher could not be set up; Read then reports a read error.
    bool Ready() const { return m_ready; }

    // As PackedInput: 0 at the end of the plaintext, and also when source ends
    // early (the decoder sees truncated data); -1 when source reports an error.
    std::ptrdiff_t Read(std::uint8_t* buf, std::size_t n) override;

private:
    bool Refill();

    PackedInput& m_source;
    std::unique_ptr<StreamDecryptor> m_cipher;
    std::uint64_t m_cipherLeft;  // ciphertext still to fetch from source
    std::uint64_t m_plainLeft;  // plaintext still to deliver
    std::vector<std::uint8_t> m_cipherText;
    std::vector<std::uint8_t> m_plain;
    std::size_t m_plainPos = 0;
    std::size_t m_plainEnd = 0;
    bool m_ready = false;
    bool m_failed = false;
};

}  // namespace rarengine
