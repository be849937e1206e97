// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextCoding.h"

#include <vector>

#include "Utf8.h"

namespace rarengine {

// Turns archive names into UTF-8 and copies text into fixed-size buffers. LegacyNameDecoder keeps
// bytes that already are valid UTF-8 and sends the rest through an OEM decoder, built on first
// need and kept for later calls. DecodePackedUnicodeName rebuilds UTF-16 units with help from the
// 8-bit name, and the two copy functions cut to a capacity that includes the terminator.
std::string LegacyNameDecoder::Decode(std::string_view raw)
{
    if (textcodes::IsValidUtf8(raw))
        return std::string(raw);
    if (!m_oem)
        m_oem = std::make_unique<textcodes::OemDecoder>(textcodes::OemCodePageFromEnvironment());
    return m_oem->Decode(raw);
}

// After the high byte come flag bytes, each holding four 2-bit codes read from the top: 04 40 1F
// gives code 1 and the unit 0x041F. Input that ends inside an item yields an empty string, not a
// partial name.
std::string DecodePackedUnicodeName(const std::uint8_t* name8, std::size_t name8Size, const std::uint8_t* packed,
    std::size_t packedSize)
{
    // Names are at most a few thousand characters; the bound keeps a forged
    // length run from growing without end.
    constexpr std::size_t kMaxUnits = 4096;
    std::vector<char16_t> units;
    if (packedSize == 0)
        return {};
    const unsigned highByte = packed[0];
    std::size_t pos = 1;
    unsigned flags = 0;
    int flagBits = 0;
    auto name8At = [&](std::size_t i) -> unsigned { return i < name8Size ? name8[i] : 0; };
    while (pos < packedSize && units.size() < kMaxUnits) {
        if (flagBits == 0) {
            flags = packed[pos++];
            flagBits = 8;
        }
        flagBits -= 2;
        switch ((flags >> flagBits) & 3) {
        case 0:
            if (pos >= packedSize)
                return {};
            units.push_back(static_cast<char16_t>(packed[pos++]));
            break;
        case 1:
            if (pos >= packedSize)
                return {};
            units.push_back(static_cast<char16_t>(packed[pos++] | (highByte << 8)));
            break;
        case 2:
            if (pos + 1 >= packedSize)
                return {};
            units.push_back(static_cast<char16_t>(packed[pos] | (packed[pos + 1] << 8)));
            pos += 2;
            break;
        default: {
            if (pos >= packedSize)
                return {};
            unsigned length = packed[pos++];
            if (length & 0x80) {
                if (pos >= packedSize)
                    return {};
                const unsigned correction = packed[pos++];
                // The run copies from the 8-bit name at the index of the next output unit. A
                // length byte of 0x83 takes 5 characters, each shifted by the correction modulo
                // 256 and given the high byte.
                for (length = (length & 0x7F) + 2; length > 0 && units.size() < kMaxUnits; --length)
                    units.push_back(
                        static_cast<char16_t>(((name8At(units.size()) + correction) & 0xFF) | (highByte << 8)));
            } else {
                for (length += 2; length > 0 && units.size() < kMaxUnits; --length)
                    units.push_back(static_cast<char16_t>(name8At(units.size())));
            }
            break;
        }
        }
    }
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // A plain run past the end of the 8-bit name yields zeros, so it ends the name here too.
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // D83D DE00 becomes U+1F600; an unpaired surrogate goes on unchanged.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        textcodes::AppendUtf8(out, c);
    }
    return out;
}

void Utf8ToWide(const std::string& s, wchar_t* out, std::size_t cap)
{
    if (cap == 0)
        return;
    std::size_t n = 0;
    // The n + 1 bound keeps a slot for the terminator.
    for (std::size_t i = 0; i < s.size() && n + 1 < cap;)
        out[n++] = static_cast<wchar_t>(textcodes::NextCodePoint(s, i).value_or(U'\uFFFD'));
    out[n] = L'\0';
}

void CopyTextField(const std::string& s, char* out, std::size_t cap)
{
    if (cap == 0)
        return;
    std::size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
    // s[n] is the first byte left out: for "ab" plus a two-byte character and cap 4, n starts at
    // 3, backs up to 2 and only "ab" is copied.
    if (n < s.size()) {
        // Step back over continuation bytes so a cut never splits a character.
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
    }
    s.copy(out, n);
    out[n] = '\0';
}

}  // namespace rarengine
