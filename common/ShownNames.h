// SPDX-License-Identifier: GPL-3.0-or-later
// A name from an archive (or a path beside it) as it stands inside a line the
// user reads. An archive chooses its names freely: a line break in one would
// start a line of its own ("Completed successfully" in the middle of an error
// box), and a direction override would make a line read backwards. Those
// characters are written as escapes; everything else is kept as it is.
// Header-only, shared by the jobs and the RAR binding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace entrynames {

namespace detail {
// Characters that break or reorder a line: C0 controls, DEL, the C1 controls,
// the line and paragraph separators, and the direction marks (the Arabic
// letter mark too), embeddings, overrides and isolates.
inline bool BreaksLine(std::uint32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 ||
        c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The code point of a well-formed two- or three-byte UTF-8 sequence at the
// start of s, with its length; 0 for anything else (those bytes stay as they are).
inline std::size_t DecodeShort(std::string_view s, std::uint32_t& c)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto continuation = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    if (b(0) >= 0xC2 && b(0) <= 0xDF && continuation(1)) {
        c = (std::uint32_t{b(0)} & 0x1F) << 6 | (b(1) & 0x3F);
        return 2;
    }
    if (b(0) >= 0xE0 && b(0) <= 0xEF && continuation(1) && continuation(2)) {
        c = (std::uint32_t{b(0)} & 0x0F) << 12 | (std::uint32_t{b(1)} & 0x3F) << 6 | (b(2) & 0x3F);
        return c >= 0x800 ? 3 : 0;
    }
    return 0;
}
}  // namespace detail

// The name with every line-breaking or reordering character written as
// \u{XXXX} (hexadecimal, at least four digits), a line feed as \n and a tab as \t.
inline std::string ShownName(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        std::uint32_t c = static_cast<unsigned char>(name[i]);
        std::size_t length = 1;
        if (c >= 0x80) {
            length = detail::DecodeShort(name.substr(i), c);
            if (length == 0) {
                // Four-byte characters and stray bytes break no line.
                shown += name[i++];
                continue;
            }
        }
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (detail::BreaksLine(c)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(c));
            shown += escape;
        } else {
            shown.append(name.substr(i, length));
        }
        i += length;
    }
    return shown;
}

}  // namespace entrynames
