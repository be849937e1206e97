// SPDX-License-Identifier: GPL-3.0-or-later
// The one policy for where an archive entry's name may lead, for ZIP and RAR
// alike: first the sanitising, then the refusal of any ".." that remains; and
// where a symbolic link's target may lead.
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

// True when a symbolic link whose own folder lies folderDepth folders below
// the destination resolves, with this target, to a place inside it. ".."
// steps count only at the target's start: after a name they could climb out
// of a folder reached through another link. An empty or absolute target, a
// drive prefix or a NUL never stays inside.
inline bool LinkTargetStaysInside(std::size_t folderDepth, std::string_view target)
{
    if (target.empty() || detail::IsSeparator(target[0]) || (target.size() >= 2 && target[1] == ':') ||
        target.find('\0') != std::string_view::npos)
        return false;
    std::size_t ups = 0;
    bool sawName = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= target.size(); ++i) {
        if (i < target.size() && !detail::IsSeparator(target[i]))
            continue;
        const std::string_view part = target.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".")
            continue;
        if (part != "..") {
            sawName = true;
        } else if (sawName) {
            return false;
        } else {
            ++ups;
        }
    }
    return ups <= folderDepth;
}

}  // namespace entrynames
