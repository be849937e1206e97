// SPDX-License-Identifier: GPL-3.0-or-later
// WinZip AES decryption of an entry: keys from the password by PBKDF2-HMAC-SHA1,
// AES in that format's counter mode, and the HMAC-SHA1 code over the ciphertext.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zipdetail {

class WinZipAes {
public:
    static constexpr std::size_t VERIFIER_SIZE = 2;
    static constexpr std::size_t CODE_SIZE = 10;
    // Strength 1, 2 or 3 (AES-128, -192, -256); 0 for any other value.
    static std::size_t SaltSize(std::uint8_t strength);

    enum class KeyResult { Ready, WrongPassword, Failed };

    explicit WinZipAes(std::uint8_t strength);
    ~WinZipAes();
    WinZipAes(const WinZipAes&) = delete;
    WinZipAes& operator=(const WinZipAes&) = delete;

    // Derives the keys from the password and the salt (SaltSize bytes) and
    // compares the stored verifier with the derived one.
    KeyResult Start(std::string_view password, const std::uint8_t* salt, const std::uint8_t* verifier);
    bool Ready() const { return m_ready; }
    // Adds ciphertext to the authentication code, then decrypts it in place.
    bool Decrypt(std::uint8_t* data, std::size_t size);
    // Adds ciphertext that is not decrypted (what follows the end of the data).
    bool Authenticate(const std::uint8_t* data, std::size_t size);
    // Compares the code over everything seen with the stored CODE_SIZE bytes.
    bool CodeMatches(const std::uint8_t* stored);

private:
    bool RefillKeystream();

    struct Contexts;
    std::unique_ptr<Contexts> m_contexts;
    std::uint8_t m_strength;
    bool m_ready = false;
    std::uint64_t m_counter = 0;  // the last counter value used, low 64 bits of the 128-bit counter
    std::unique_ptr<std::uint8_t[]> m_keystream;
    std::size_t m_keystreamPos = 0;
    std::size_t m_keystreamEnd = 0;
};

}  // namespace zipdetail
