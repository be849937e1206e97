// SPDX-License-Identifier: GPL-3.0-or-later
#include "VolumeNames.h"

#include <cctype>

namespace rarengine {
namespace {

bool EqualsNoCase(const std::string& a, std::size_t at, const char* b)
{
    for (std::size_t i = 0; b[i]; ++i) {
        if (at + i >= a.size() || std::tolower(static_cast<unsigned char>(a[at + i])) != b[i])
            return false;
    }
    return true;
}

// Adds one to the decimal digits in [first, last); true when they overflowed.
bool IncrementDigits(std::string& s, std::size_t first, std::size_t last)
{
    for (std::size_t i = last; i > first; --i) {
        if (s[i - 1] != '9') {
            ++s[i - 1];
            return false;
        }
        s[i - 1] = '0';
    }
    return true;
}

bool NextPartName(std::string& path, std::size_t nameStart)
{
    // NAME.partN.rar: the digits sit between the last ".part" and ".rar".
    if (path.size() < nameStart + 10 || !EqualsNoCase(path, path.size() - 4, ".rar"))
        return false;
    const std::size_t digitsEnd = path.size() - 4;
    std::size_t digitsStart = digitsEnd;
    while (digitsStart > nameStart && std::isdigit(static_cast<unsigned char>(path[digitsStart - 1])))
        --digitsStart;
    if (digitsStart == digitsEnd || digitsStart < nameStart + 5 || !EqualsNoCase(path, digitsStart - 5, ".part"))
        return false;
    if (IncrementDigits(path, digitsStart, digitsEnd))
        path.insert(path.begin() + static_cast<std::ptrdiff_t>(digitsStart), '1');
    return true;
}

}  // namespace

std::string NextVolumeName(const std::string& path, bool newNumbering)
{
    std::string next = path;
    const std::size_t slash = next.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (newNumbering && NextPartName(next, nameStart))
        return next;

    const std::size_t dot = next.rfind('.');
    if (dot == std::string::npos || dot < nameStart) {
        next += ".r00";
        return next;
    }
    const std::size_t ext = dot + 1;
    const bool numbered = next.size() == ext + 3 && std::isalpha(static_cast<unsigned char>(next[ext])) &&
        std::isdigit(static_cast<unsigned char>(next[ext + 1])) &&
        std::isdigit(static_cast<unsigned char>(next[ext + 2]));
    if (!numbered) {
        // .rar (or a self-extractor's own extension) is followed by .r00; keep the case of the name.
        const bool upper = next.size() > ext && std::isupper(static_cast<unsigned char>(next[ext]));
        next.resize(ext);
        next += upper ? "R00" : "r00";
        return next;
    }
    if (IncrementDigits(next, ext + 1, ext + 3)) {
        // .r99 goes on to .s00; the letter steps on like a further digit.
        char& letter = next[ext];
        if (letter == 'z' || letter == 'Z')
            return next;  // no name beyond .z99; the open of it fails and ends the set
        ++letter;
    }
    return next;
}

}  // namespace rarengine
