// SPDX-License-Identifier: GPL-3.0-or-later
#include "PathHelpers.h"

#include "FileSystem.h"

#include <algorithm>

// Splits paths and recognises archive volume names purely from their text; only FolderBeside asks
// the system for anything, the current folder. The volume tests feed RarBaseName and
// DestinationFolderName, which choose the unpacking folder's name, while DecompressedPath does the
// same for a single file. Results are first choices: nothing here checks whether a name is already
// taken. Letter case is folded for ASCII only, whatever the locale.
std::string AsciiLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string GetExtensionLower(const std::string& path)
{
    // The search covers the folders too: "/a.b/c" gives "b/c", which matches no real extension.
    auto dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    return AsciiLower(path.substr(dot + 1));
}

std::string FileNamePart(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NameWithoutExtension(const std::string& path)
{
    auto slash = path.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.rfind('.');
    // A dot before the file name belongs to a folder, so "/a.b/c" comes back unchanged.
    if (dot == std::string::npos || dot < nameStart)
        return path;
    return path.substr(0, dot);
}

std::string SeparatorFor(const std::string& path)
{
    return (!path.empty() && path.back() == '/') ? std::string() : std::string("/");
}

std::string FolderPart(const std::string& path, bool keepSeparator)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, keepSeparator ? slash + 1 : slash);
}

// The fixed length of 13 is that of the longest suffix, ".part0001.rar", and lets PartSuffixLength
// test fixed offsets without checking bounds. The padding cannot match the dot that starts a
// suffix.
std::string VolumeTail(const std::string& fileName)
{
    std::string tail = fileName.size() > 13 ? fileName.substr(fileName.size() - 13) : fileName;
    tail = AsciiLower(tail);
    if (tail.size() < 13)
        tail.insert(0, 13 - tail.size(), '_');
    return tail;
}

namespace {
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the ".partN.rar" suffix (10 to 13) matched by the tail, or 0.
std::size_t PartSuffixLength(const std::string& tail)
{
    // k is where the suffix would start: 0 for four digits, 3 for one. ".part03.rar" starts at k =
    // 2 and gives 11.
    for (std::size_t k = 0; k < 4; ++k) {
        std::size_t digits = 4 - k;
        if (tail.compare(k, 5, ".part") != 0)
            continue;
        bool allDigits = true;
        for (std::size_t i = 0; i < digits; ++i)
            allDigits = allDigits && IsDigit(tail[k + 5 + i]);
        if (allDigits && tail.compare(k + 5 + digits, 4, ".rar") == 0)
            return 13 - k;
    }
    return 0;
}
}  // namespace

bool IsOldRarVolumeName(const std::string& fileName)
{
    const std::size_t n = fileName.size();
    return n >= 4 && fileName[n - 4] == '.' && (fileName[n - 3] == 'r' || fileName[n - 3] == 'R') &&
        IsDigit(fileName[n - 2]) && IsDigit(fileName[n - 1]);
}

bool IsSpannedZipPartName(const std::string& fileName)
{
    const auto dot = fileName.rfind('.');
    // The length test runs first, so the characters after the dot exist when they are read: ".z1"
    // is refused and ".z01" passes.
    if (dot == std::string::npos || fileName.size() - dot < 4 || (fileName[dot + 1] != 'z' && fileName[dot + 1] != 'Z'))
        return false;
    return std::all_of(fileName.begin() + static_cast<std::ptrdiff_t>(dot + 2), fileName.end(), IsDigit);
}

bool IsZipPieceName(const std::string& fileName)
{
    const std::size_t n = fileName.size();
    return n >= 8 && AsciiLower(fileName.substr(n - 8, 5)) == ".zip." && IsDigit(fileName[n - 3]) &&
        IsDigit(fileName[n - 2]) && IsDigit(fileName[n - 1]);
}

// An exact match wins even when it comes after one that differs in case; among the latter, the
// first listed is kept. The pointer leads into names, so it lasts only while that vector is
// unchanged.
const std::string* FindListedName(const std::vector<std::string>& names, const std::string& wanted)
{
    const std::string* found = nullptr;
    const std::string lowered = AsciiLower(wanted);
    for (const auto& name : names) {
        if (name == wanted)
            return &name;
        if (!found && name.size() == wanted.size() && AsciiLower(name) == lowered)
            found = &name;
    }
    return found;
}

bool IsPartVolumeName(const std::string& fileName)
{
    return PartSuffixLength(VolumeTail(fileName)) != 0;
}

std::string FirstPartVolumeName(const std::string& fileName)
{
    const std::size_t suffix = PartSuffixLength(VolumeTail(fileName));
    if (suffix == 0)
        return {};
    // ".part", the digits, ".rar": the digits are what is left between them.
    const std::size_t digits = suffix - 9;
    // "Movie.part03.rar" has a suffix of 11, so 2 digits, and starts at 5: "Movie.part", "0", "1"
    // and ".rar" are joined. The pieces come from fileName, not the lower-cased tail, so their
    // case is kept.
    const std::size_t start = fileName.size() - suffix;
    return fileName.substr(0, start + 5) + std::string(digits - 1, '0') + "1" + fileName.substr(fileName.size() - 4);
}

std::string RarBaseName(const std::string& fileName)
{
    // The volume suffix is tried first, since cutting at the last dot alone would leave
    // "Movie.part03".
    if (std::size_t suffix = PartSuffixLength(VolumeTail(fileName)))
        return fileName.substr(0, fileName.size() - suffix);
    auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string FolderBeside(const std::string& path)
{
    std::string folder = FolderPart(path, true);
    if (folder.empty() || folder.front() != '/') {
        // Where the current folder cannot be named, the relative name still means it.
        std::string current = platform::CurrentDirectory();
        // With "/home/u" as the current folder, "sub/a.zip" gives "/home/u/sub/". SeparatorFor
        // avoids a double "/" when the current folder is the root.
        if (!current.empty())
            folder = current + SeparatorFor(current) + folder;
    }
    return folder;
}

namespace {
// "gz" of "src.tar.gz": a compression around a tar stream, whose ".tar" goes too.
bool IsTarCompression(const std::string& extension)
{
    return extension == "gz" || extension == "bz2" || extension == "xz" || extension == "zst" || extension == "lz";
}

// "", "." and ".." would name the archive's own folder or its parent.
bool IsOnlyDots(const std::string& name)
{
    return name.find_first_not_of('.') == std::string::npos;
}
}  // namespace

std::string DestinationFolderName(const std::string& archivePath)
{
    std::string name = FileNamePart(archivePath);
    std::string base;
    // Tested before the plain extension, which is only "001" for "a.zip.001"; dropping 8
    // characters leaves "a".
    if (IsZipPieceName(name)) {
        base = name.substr(0, name.size() - 8);
    } else if (GetExtensionLower(archivePath) == "zip" || IsSpannedZipPartName(name)) {
        auto dot = name.rfind('.');
        base = dot == std::string::npos ? name : name.substr(0, dot);
    } else {
        base = RarBaseName(name);
        // "src.tar.gz" has become "src.tar" by now and loses ".tar" too, while "notes.txt.gz"
        // keeps "notes.txt".
        if (IsTarCompression(GetExtensionLower(name)) && GetExtensionLower(base) == "tar")
            base = NameWithoutExtension(base);
    }
    if (IsOnlyDots(base))
        base = "Unpacked archive";
    return FolderBeside(archivePath) + base;
}

NumberedPath DecompressedPath(const std::string& compressedPath)
{
    // The folder is cut off first, so the name tests below see only the file's own dots.
    std::string name = NameWithoutExtension(FileNamePart(compressedPath));
    if (IsOnlyDots(name))
        name = "Unpacked file";
    // A number goes before the last extension; a leading dot starts no extension.
    const auto dot = name.rfind('.');
    // ".bashrc" has its only dot at 0 and stays whole, so a number follows the full name; "..a"
    // stays whole too, as only a dot stands before its last one.
    const bool hasExtension = dot != std::string::npos && dot > 0 && !IsOnlyDots(name.substr(0, dot));
    NumberedPath path;
    path.stem = FolderBeside(compressedPath) + (hasExtension ? name.substr(0, dot) : name);
    path.extension = hasExtension ? name.substr(dot) : std::string();
    return path;
}
