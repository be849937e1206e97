// SPDX-License-Identifier: GPL-3.0-or-later
// A decryption that runs over an entry's data as it arrives in pieces of any
// size: AES for RAR 3.x and later, the archiver's own ciphers before that.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rarengine {

class StreamDecryptor {
public:
    virtual ~StreamDecryptor() = default;

    // 16 for the block ciphers (the data is padded to whole blocks), 1 for the
    // byte-wise ones (the data is exactly as long as the plaintext).
    virtual std::size_t BlockSize() const = 0;

    // Decrypts the next n bytes of ciphertext. Only whole blocks come out; the
    // bytes of an incomplete block wait for the next call. out needs room for
    // BlockSize() - 1 + n bytes and must not overlap in. Returns the number of
    // bytes written, or -1 when the cipher is not ready or failed.
    virtual std::ptrdiff_t Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out) = 0;
};

}  // namespace rarengine
