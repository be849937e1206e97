// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule against double nesting, for every format: when all of an
// archive's entries lie in one top-level folder named as the new folder,
// that folder's contents go straight into the new folder ("photos.zip"
// holding only "photos/..." gives "photos/a.jpg", not "photos/photos/a.jpg").
// Header-only, like EntryNames.h, so the jobs and the RAR binding share it.
#pragma once

#include "EntryNames.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace entrynames {

// ASCII letters match in either case; every other byte, UTF-8 included, only itself.
inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

class TopFolder {
public:
    // folderName: the new folder's name before any number is added to it.
    explicit TopFolder(std::string folderName) : m_folderName(std::move(folderName)) {}

    // One entry by its sanitised name, read as the jobs place it ("/" and "\"
    // alike, empty and "." components dropped). Only a folder entry may be the
    // top folder itself: a file or a link of its name keeps the nesting.
    void Add(std::string_view name, bool isFolder)
    {
        if (ClimbsOut(name)) {
            m_lifts = false;  // refused, not placed: the archive unpacks as it always did
            return;
        }
        std::size_t rest = 0;
        const std::string_view top = FirstComponent(name, rest);
        if (top.empty()) {
            // A folder entry naming the destination itself adds nothing; a file there is refused.
            if (!isFolder)
                m_lifts = false;
            return;
        }
        // "Photos" and "photos" are two folders on the disk: both cannot be the one.
        if (!EqualIgnoringAsciiCase(top, m_folderName) || (!m_top.empty() && top != m_top)) {
            m_lifts = false;
            return;
        }
        m_top = std::string(top);
        if (!isFolder && SkipEmpty(name, rest) == name.size())
            m_lifts = false;
    }

    // Every entry added lies in the one top folder, or is it.
    bool Lifts() const { return m_lifts && !m_top.empty(); }
    // The top folder's name as the archive spells it.
    const std::string& Name() const { return m_top; }

    // The name below the top folder: "photos/a/b.jpg" gives "a/b.jpg", and the
    // folder's own "photos/" gives "". None for a name outside it.
    std::optional<std::string> Below(std::string_view name) const
    {
        std::size_t rest = 0;
        if (m_top.empty() || FirstComponent(name, rest) != m_top)
            return std::nullopt;
        return std::string(name.substr(SkipEmpty(name, rest)));
    }

private:
    // Where the first component from pos on that is neither empty nor "." starts (the size: none).
    static std::size_t SkipEmpty(std::string_view name, std::size_t pos)
    {
        while (pos < name.size()) {
            if (detail::IsSeparator(name[pos])) {
                ++pos;
            } else if (name[pos] == '.' && (pos + 1 == name.size() || detail::IsSeparator(name[pos + 1]))) {
                pos += 1;
            } else {
                break;
            }
        }
        return pos;
    }

    // The first component that is neither empty nor "."; rest is where the text after it starts.
    static std::string_view FirstComponent(std::string_view name, std::size_t& rest)
    {
        const std::size_t start = SkipEmpty(name, 0);
        std::size_t end = start;
        while (end < name.size() && !detail::IsSeparator(name[end]))
            ++end;
        rest = end;
        return name.substr(start, end - start);
    }

    std::string m_folderName;
    std::string m_top;
    bool m_lifts = true;
};

}  // namespace entrynames
