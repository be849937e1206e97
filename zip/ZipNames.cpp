// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipNames.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zipdetail {

namespace {

// Code points of bytes 0x80..0xFF in code page 437.
constexpr std::array<std::uint16_t, 128> CP437_HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the UTF-8 sequence that starts with this byte (1 for anything unexpected).
std::size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

}  // namespace

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = SequenceLength(b0);
        if (len == 1 || i + len > text.size())
            return false;
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
        else if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
        if (b1 < lo || b1 > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if (b < 0x80 || b > 0xBF)
                return false;
        }
        i += len;
    }
    return true;
}

std::string DecodeEntryName(std::string_view stored)
{
    const std::size_t nul = stored.find('\0');
    if (nul != std::string_view::npos)
        stored = stored.substr(0, nul);
    if (IsValidUtf8(stored))
        return std::string(stored);
    std::string out;
    out.reserve(stored.size() * 2);
    for (char c : stored) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b < 0x80 ? b : CP437_HIGH[b - 0x80]);
    }
    return out;
}

std::string SanitiseEntryName(std::string_view name)
{
    static constexpr std::string_view PARENT_STEPS[] = {"\\..\\", "\\../", "/../", "/..\\"};
    std::size_t pos = 0;
    while (pos < name.size()) {
        const std::string_view rest = name.substr(pos);
        // A drive prefix: one character (of however many bytes) and a colon.
        const std::size_t first = std::min(SequenceLength(static_cast<unsigned char>(rest[0])), rest.size());
        if (rest.size() > first && rest[first] == ':') {
            pos += first + 1;
            continue;
        }
        if (rest[0] == '\\' || rest[0] == '/') {
            ++pos;
            continue;
        }
        bool stepped = false;
        for (std::string_view step : PARENT_STEPS) {
            const std::size_t at = rest.find(step);
            if (at != std::string_view::npos) {
                pos += at + step.size();
                stepped = true;
                break;
            }
        }
        if (stepped)
            continue;
        if (rest.starts_with("../") || rest.starts_with("..\\")) {
            pos += 3;
            continue;
        }
        break;
    }
    return std::string(name.substr(pos));
}

bool NeedsUtf8Flag(std::string_view name)
{
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && IsValidUtf8(name);
}

std::string StoredEntryName(std::string_view path, bool folder)
{
    std::string name(path);
    std::replace(name.begin(), name.end(), '\\', '_');
    if (folder && name.ends_with('/'))
        name.pop_back();
    // Checked after the rewrite, on exactly the parts that will be stored.
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part = std::string_view(name).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return {};
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (folder)
        name += '/';
    return name;
}

}  // namespace zipdetail
