// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptoPassword.h"

#include <cstdint>

namespace rarengine {

namespace {

// One code point from text at pos; pos moves past it.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<std::uint8_t>(text[pos]);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    }
    bool valid = length != 0 && pos + length <= text.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[pos + i]);
        valid = (next & 0xC0) == 0x80;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text either.
    if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return lead;
    }
    pos += length;
    return cp;
}

void PutUnit(SecretBuffer& out, std::size_t& used, std::uint16_t unit)
{
    out.data()[used++] = static_cast<std::uint8_t>(unit & 0xFF);
    out.data()[used++] = static_cast<std::uint8_t>(unit >> 8);
}

std::uint16_t UnitAt(const SecretBuffer& utf16le, std::size_t index)
{
    return static_cast<std::uint16_t>(utf16le.data()[2 * index] | (utf16le.data()[2 * index + 1] << 8));
}

}  // namespace

Password::Password(std::string_view utf8)
{
    SecretBuffer units(2 * kMaxPasswordUnits);
    std::size_t used = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::uint32_t cp = NextCodePoint(utf8, pos);
        if (cp < 0x10000) {
            if (used + 2 > units.size())
                break;
            PutUnit(units, used, static_cast<std::uint16_t>(cp));
        } else {
            // A pair that would not fit whole is dropped rather than split.
            if (used + 4 > units.size())
                break;
            const std::uint32_t v = cp - 0x10000;
            PutUnit(units, used, static_cast<std::uint16_t>(0xD800 | (v >> 10)));
            PutUnit(units, used, static_cast<std::uint16_t>(0xDC00 | (v & 0x3FF)));
        }
    }
    m_utf16le = SecretBuffer(units.data(), used);

    SecretBuffer bytes(3 * kMaxPasswordUnits);
    std::size_t length = 0;
    const std::size_t count = used / 2;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t cp = UnitAt(m_utf16le, i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (UnitAt(m_utf16le, i + 1) - 0xDC00);
            ++i;
        }
        std::uint8_t* out = bytes.data() + length;
        if (cp < 0x80) {
            out[0] = static_cast<std::uint8_t>(cp);
            length += 1;
        } else if (cp < 0x800) {
            out[0] = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
            out[1] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            length += 2;
        } else if (cp < 0x10000) {
            out[0] = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
            out[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            out[2] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            length += 3;
        } else {
            out[0] = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
            out[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
            out[2] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            out[3] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            length += 4;
        }
    }
    m_utf8 = SecretBuffer(bytes.data(), length);
}

}  // namespace rarengine
