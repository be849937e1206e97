// SPDX-License-Identifier: GPL-3.0-or-later
// The ciphers of archives made before RAR 2.9: RAR 2.0's 16-byte block cipher
// and the byte-wise ciphers of RAR 1.5 and RAR 1.3. None has a library
// implementation, and none has a salt or a password check: a wrong password
// shows only as data that fails its CRC.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ArchiveEntry.h"
#include "CryptoPassword.h"
#include "CryptoStream.h"

namespace rarengine {

// RAR 2.0: a 32-round Feistel cipher over 16-byte blocks whose key words are
// folded with each ciphertext block after it is decrypted.
class Rar20Decryptor final : public StreamDecryptor {
public:
    explicit Rar20Decryptor(const SecretBuffer& password);
    ~Rar20Decryptor() override;
    Rar20Decryptor(const Rar20Decryptor&) = delete;
    Rar20Decryptor& operator=(const Rar20Decryptor&) = delete;

    std::size_t BlockSize() const override { return kBlock; }
    std::ptrdiff_t Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out) override;

    // One block in place; exposed for the tests, which encrypt with it.
    void DecryptBlock(std::uint8_t* block);
    void EncryptBlock(std::uint8_t* block);

private:
    static constexpr std::size_t kBlock = 16;
    void Crypt(std::uint8_t* block, bool encrypt);
    std::uint32_t Substitute(std::uint32_t word) const;

    std::array<std::uint32_t, 4> m_key{};
    std::array<std::uint8_t, 256> m_subst{};
    std::array<std::uint8_t, kBlock> m_pending{};
    std::size_t m_pendingSize = 0;
};

// RAR 1.5: four 16-bit key words stepped once per byte.
class Rar15Decryptor final : public StreamDecryptor {
public:
    explicit Rar15Decryptor(const SecretBuffer& password);
    ~Rar15Decryptor() override;
    std::size_t BlockSize() const override { return 1; }
    std::ptrdiff_t Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out) override;
    // The cipher is its own inverse.
    void Apply(std::uint8_t* data, std::size_t n);

private:
    std::array<std::uint16_t, 4> m_key{};
};

// RAR 1.3: three byte-sized key sums, subtracted from the data.
class Rar13Decryptor final : public StreamDecryptor {
public:
    explicit Rar13Decryptor(const SecretBuffer& password);
    ~Rar13Decryptor() override;
    std::size_t BlockSize() const override { return 1; }
    std::ptrdiff_t Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out) override;

private:
    std::array<std::uint8_t, 3> m_key{};
};

// The decryptor for an entry of one of these schemes, keyed with the password
// as single-byte text (those versions knew no other); null for other schemes.
std::unique_ptr<StreamDecryptor> MakeLegacyDecryptor(EncryptionScheme scheme, const Password& password);

}  // namespace rarengine
