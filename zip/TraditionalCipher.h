// SPDX-License-Identifier: GPL-3.0-or-later
// The traditional PKWARE stream cipher of the ZIP application note.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zipdetail {

class TraditionalCipher {
public:
    // Keys primed with the password; an empty password leaves the initial keys.
    explicit TraditionalCipher(std::string_view password);
    // Decrypts in place, byte by byte in order.
    void Decrypt(std::uint8_t* data, std::size_t size);

private:
    void UpdateKeys(std::uint8_t plain);
    std::uint32_t m_key0 = 0x12345678;
    std::uint32_t m_key1 = 0x23456789;
    std::uint32_t m_key2 = 0x34567890;
};

}  // namespace zipdetail
