// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipSetParts.h"

#include "PathHelpers.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {
// Disk numbers are 16-bit: longer numbers are no part of a set.
constexpr std::size_t kMaxPartDigits = 5;

// The number after a prefix (matched ignoring ASCII case) when the rest is
// `digits` or more digits only (exactly `digits` when exact); -1 otherwise.
long PartNumber(const std::string& name, const std::string& lowerPrefix, std::size_t digits, bool exact)
{
    if (name.size() <= lowerPrefix.size() || AsciiLower(name.substr(0, lowerPrefix.size())) != lowerPrefix)
        return -1;
    const std::string rest = name.substr(lowerPrefix.size());
    if (rest.size() < digits || rest.size() > kMaxPartDigits || (exact && rest.size() != digits) ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stol(rest);
}

std::string Numbered(const std::string& prefix, long number, std::size_t width)
{
    std::string digits = std::to_string(number);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return prefix + digits;
}

ZipSetParts Missing(const std::string& path)
{
    ZipSetParts set;
    set.isSet = true;
    set.missing = path;
    return set;
}

ZipSetParts Spanned(const std::string& folder, const std::string& base, bool upper,
    const std::vector<std::string>& names)
{
    const std::string z = upper ? ".Z" : ".z";
    long last = 0;
    for (const auto& name : names)
        last = std::max(last, PartNumber(name, AsciiLower(base) + ".z", 2, false));
    ZipSetParts set;
    set.isSet = true;
    set.layout = ZipPartLayout::Spanned;
    for (long disk = 1; disk <= last; ++disk) {
        const std::string wanted = Numbered(base + z, disk, 2);
        const std::string* found = FindListedName(names, wanted);
        if (!found)
            return Missing(folder + wanted);
        set.parts.push_back(folder + *found);
    }
    // The last disk always has the archive's own name.
    const std::string wanted = base + (upper ? ".ZIP" : ".zip");
    const std::string* found = FindListedName(names, wanted);
    if (!found)
        return Missing(folder + wanted);
    set.parts.push_back(folder + *found);
    return set;
}

ZipSetParts Pieces(const std::string& folder, const std::string& base, const std::vector<std::string>& names)
{
    std::vector<bool> present;
    for (const auto& name : names) {
        const long number = PartNumber(name, AsciiLower(base) + ".", 3, true);
        if (number <= 0)
            continue;
        if (present.size() <= static_cast<std::size_t>(number))
            present.resize(static_cast<std::size_t>(number) + 1);
        present[static_cast<std::size_t>(number)] = true;
    }
    ZipSetParts set;
    set.isSet = true;
    long number = 1;
    for (; static_cast<std::size_t>(number) < present.size() && present[static_cast<std::size_t>(number)]; ++number) {
        const std::string wanted = Numbered(base + ".", number, 3);
        const std::string* found = FindListedName(names, wanted);
        set.parts.push_back(folder + (found ? *found : wanted));
    }
    // A gap with pieces after it is a lost piece; nothing after it is a lost
    // tail, which only the archive's missing end can tell.
    if (set.parts.empty() || static_cast<std::size_t>(number) < present.size())
        return Missing(folder + Numbered(base + ".", number, 3));
    return set;
}
}  // namespace

ZipSetParts FindZipSetParts(const std::string& path, const std::vector<std::string>& folderNames)
{
    const std::string name = FileNamePart(path);
    const std::string folder = FolderPart(path, true);
    // The chosen part counts as present even where its folder cannot be listed.
    std::vector<std::string> names = folderNames;
    names.push_back(name);
    if (IsZipPieceName(name))
        return Pieces(folder, name.substr(0, name.size() - 4), names);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string base = name.substr(0, dot);
        const bool upper = name[dot + 1] == 'Z';
        if (IsSpannedZipPartName(name))
            return Spanned(folder, base, upper, names);
        if (GetExtensionLower(name) == "zip" && std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return PartNumber(n, AsciiLower(base) + ".z", 2, false) > 0;
            }))
            return Spanned(folder, base, upper, names);
    }
    ZipSetParts plain;
    plain.parts.push_back(path);
    return plain;
}

std::string MissingLastDisk(const ZipSetParts& set)
{
    if (set.layout != ZipPartLayout::Spanned || set.parts.empty())
        return {};
    const std::optional<std::uint32_t> disk = ZipReader::EndRecordDisk(set.parts.back());
    // parts: NAME.z01 ... NAME.zK, then NAME.zip, which is disk K; a later disk number names NAME.z(K+1).
    const std::size_t numbered = set.parts.size() - 1;
    // 0xFFFF says the number is in a 64-bit record: no set a user meets has that many disks.
    if (!disk || *disk <= numbered || *disk == 0xFFFF)
        return {};
    const std::string& last = set.parts.back();
    const std::string stem = last.substr(0, last.size() - 4);
    const bool upper = last[last.size() - 3] == 'Z';
    return Numbered(stem + (upper ? ".Z" : ".z"), static_cast<long>(numbered + 1), 2);
}
