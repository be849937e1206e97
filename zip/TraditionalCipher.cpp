// SPDX-License-Identifier: GPL-3.0-or-later
#include "TraditionalCipher.h"

#include <zlib.h>

namespace zipdetail {

namespace {

// Keeps three 32-bit keys that every plaintext byte advances: the constructor feeds them the
// password, then Decrypt derives a keystream byte from the third key, recovers the plaintext byte
// and feeds it back.
const z_crc_t* CrcTable()
{
    static const z_crc_t* table = get_crc_table();
    return table;
}

std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t byte)
{
    return CrcTable()[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

TraditionalCipher::TraditionalCipher(std::string_view password)
{
    for (char c : password)
        UpdateKeys(static_cast<std::uint8_t>(c));
}

void TraditionalCipher::UpdateKeys(std::uint8_t plain)
{
    m_key0 = CrcStep(m_key0, plain);
    m_key1 = (m_key1 + (m_key0 & 0xFF)) * 134775813u + 1;
    m_key2 = CrcStep(m_key2, static_cast<std::uint8_t>(m_key1 >> 24));
}

void TraditionalCipher::Decrypt(std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t temp = (m_key2 | 2) & 0xFFFF;
        const auto plain = static_cast<std::uint8_t>(data[i] ^ ((temp * (temp ^ 1)) >> 8));
        data[i] = plain;
        // The keys advance on the plaintext, so data must arrive in stream order with no byte
        // skipped.
        UpdateKeys(plain);
    }
}

}  // namespace zipdetail
