// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextCoding.h"

#include <vector>

namespace rarengine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;


// Decodes one code point at s[i]; advances i. Returns kReplacement for a bad sequence.
char32_t NextCodePoint(const std::string& s, std::size_t& i, bool* valid)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t c;
    char32_t minimum;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1; c = b0 & 0x1F; minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2; c = b0 & 0x0F; minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3; c = b0 & 0x07; minimum = 0x10000;
    } else {
        ++i;
        *valid = false;
        return kReplacement;
    }
    std::size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
            i = j;
            *valid = false;
            return kReplacement;
        }
        c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
    }
    i = j;
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        *valid = false;
        return kReplacement;
    }
    return c;
}

const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        AppendUtf8(out, kReplacement);
    }
}

bool IsValidUtf8(const std::string& s)
{
    bool valid = true;
    for (std::size_t i = 0; i < s.size() && valid;)
        NextCodePoint(s, i, &valid);
    return valid;
}

std::string Cp437ToUtf8(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(kCp437High[b - 0x80]));
    }
    return out;
}

std::string DecodePackedUnicodeName(const std::uint8_t* name8, std::size_t name8Size,
                                    const std::uint8_t* packed, std::size_t packedSize)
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
            if (pos >= packedSize) return {};
            units.push_back(static_cast<char16_t>(packed[pos++]));
            break;
        case 1:
            if (pos >= packedSize) return {};
            units.push_back(static_cast<char16_t>(packed[pos++] | (highByte << 8)));
            break;
        case 2:
            if (pos + 1 >= packedSize) return {};
            units.push_back(static_cast<char16_t>(packed[pos] | (packed[pos + 1] << 8)));
            pos += 2;
            break;
        default: {
            if (pos >= packedSize) return {};
            unsigned length = packed[pos++];
            if (length & 0x80) {
                if (pos >= packedSize) return {};
                const unsigned correction = packed[pos++];
                for (length = (length & 0x7F) + 2; length > 0 && units.size() < kMaxUnits; --length)
                    units.push_back(static_cast<char16_t>(((name8At(units.size()) + correction) & 0xFF) | (highByte << 8)));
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
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);
    }
    return out;
}

void Utf8ToWide(const std::string& s, wchar_t* out, std::size_t cap)
{
    if (cap == 0)
        return;
    std::size_t n = 0;
    bool valid = true;
    for (std::size_t i = 0; i < s.size() && n + 1 < cap;)
        out[n++] = static_cast<wchar_t>(NextCodePoint(s, i, &valid));
    out[n] = L'\0';
}

void CopyTextField(const std::string& s, char* out, std::size_t cap)
{
    if (cap == 0)
        return;
    std::size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
    if (n < s.size()) {
        // Step back over continuation bytes so a cut never splits a character.
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
    }
    s.copy(out, n);
    out[n] = '\0';
}

}  // namespace rarengine
