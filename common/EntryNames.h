// SPDX-License-Identifier: GPL-3.0-or-later
// The one policy for where an archive entry's name may lead, for ZIP and RAR
// alike: first the sanitising, then the refusal of any ".." that remains.
// "/" and "\" count alike throughout. Header-only, like Handles.h, so the ZIP
// library and the RAR engine share it without depending on each other.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace entrynames {

namespace detail {
// Bytes of the UTF-8 character a lead byte starts (1 for anything else).
inline std::size_t CharacterLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    return lead >= 0xC2 ? 2 : 1;
}

inline bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}
}  // namespace detail

// Drops what would anchor the name elsewhere: drive prefixes (one character,
// of however many bytes, and a colon), leading separators, and every parent
// step up to the last one ("a/../../x" gives "x"). The separators that remain
// are kept as stored.
inline std::string Sanitise(std::string_view name)
{
    static constexpr std::string_view kParentSteps[] = {"\\..\\", "\\../", "/../", "/..\\"};
    std::size_t pos = 0;
    while (pos < name.size()) {
        const std::string_view rest = name.substr(pos);
        const std::size_t first = detail::CharacterLength(static_cast<unsigned char>(rest[0]));
        if (rest.size() > first && rest[first] == ':') {
            pos += first + 1;
            continue;
        }
        if (detail::IsSeparator(rest[0])) {
            ++pos;
            continue;
        }
        std::size_t step = std::string_view::npos;
        for (std::string_view parent : kParentSteps) {
            if (const std::size_t at = rest.find(parent); at != std::string_view::npos) {
                step = at + parent.size();
                break;
            }
        }
        if (step == std::string_view::npos && (rest.starts_with("../") || rest.starts_with("..\\")))
            step = 3;
        if (step == std::string_view::npos)
            break;
        pos += step;
    }
    return std::string(name.substr(pos));
}

// True when a component of the name is "..": a sanitised name that still has
// one (as "a/.." or "..") is refused, never shortened.
inline bool ClimbsOut(std::string_view name)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || detail::IsSeparator(name[i])) {
            if (name.substr(start, i - start) == "..")
                return true;
            start = i + 1;
        }
    }
    return false;
}

}  // namespace entrynames
