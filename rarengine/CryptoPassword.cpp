// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptoPassword.h"

#include <cstdint>

#include "Utf8.h"

namespace rarengine {

namespace {

// Turns the password text into UTF-16LE units up to the limit, then builds the UTF-8 form from
// those units and not from the input, so that both are cut at the same character. The work buffers
// are SecretBuffers and wipe themselves. PutUnit does not check for room: its callers do that
// first.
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
    // The loop has no step of its own, so it relies on NextCodePoint to move pos on, for an
    // invalid byte too.
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[pos]);
        const std::uint32_t cp = textcodes::NextCodePoint(utf8, pos).value_or(lead);
        if (cp < 0x10000) {
            if (used + 2 > units.size())
                break;
            PutUnit(units, used, static_cast<std::uint16_t>(cp));
        } else {
            // A pair that would not fit whole is dropped rather than split.
            if (used + 4 > units.size())
                break;
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            const std::uint32_t v = cp - 0x10000;
            PutUnit(units, used, static_cast<std::uint16_t>(0xD800 | (v >> 10)));
            PutUnit(units, used, static_cast<std::uint16_t>(0xDC00 | (v & 0x3FF)));
        }
    }
    m_utf16le = SecretBuffer(units.data(), used);

    // Three bytes a unit are enough: a single unit needs at most three, and a pair needs four for
    // its two.
    SecretBuffer bytes(3 * kMaxPasswordUnits);
    std::size_t length = 0;
    const std::size_t count = used / 2;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t cp = UnitAt(m_utf16le, i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (UnitAt(m_utf16le, i + 1) - 0xDC00);
            ++i;
        }
        length += textcodes::EncodeUtf8(cp, reinterpret_cast<char*>(bytes.data() + length));
    }
    m_utf8 = SecretBuffer(bytes.data(), length);
}

}  // namespace rarengine
