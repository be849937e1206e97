// SPDX-License-Identifier: GPL-3.0-or-later
// Path rules shared by the jobs and the windows. "/" is the folder separator.
#pragma once

#include <string>
#include <vector>

// Text after the last '.' of the whole path, ASCII letters lower-cased; "" without a '.'.
std::string GetExtensionLower(const std::string& path);
// The path without the extension of its file name (unchanged when the file name has no '.').
std::string NameWithoutExtension(const std::string& path);
// Text after the last separator; the whole text when there is none.
std::string FileNamePart(const std::string& path);
// "" when the path ends with a separator, else "/" (also for the empty path).
std::string SeparatorFor(const std::string& path);
// Text before the last separator (with it when keepSeparator); "" without a separator.
std::string FolderPart(const std::string& path, bool keepSeparator);
// A RAR file name without its ".partN.rar" volume suffix (1 to 4 digits) or its extension.
std::string RarBaseName(const std::string& fileName);
// True when the name ends in ".part", 1 to 4 digits and ".rar", regardless of case.
bool IsPartVolumeName(const std::string& fileName);
// The first volume's name of the set a ".partN.rar" volume belongs to, with
// as many digits ("Movie.part03.rar" gives "Movie.part01.rar"); "" for other names.
std::string FirstPartVolumeName(const std::string& fileName);
// ".rNN" (two digits, any case): a later volume of an old-style RAR set,
// whose first volume is STEM.rar.
bool IsOldRarVolumeName(const std::string& fileName);
// ".zNN" (two or more digits, any case): a disk of a spanned ZIP set.
bool IsSpannedZipPartName(const std::string& fileName);
// ".zip.NNN" (three digits, any case): a piece of one ZIP archive cut apart.
bool IsZipPieceName(const std::string& fileName);
// The name in a folder's listing that is `wanted`, exactly or else ignoring
// ASCII case; null when there is none.
const std::string* FindListedName(const std::vector<std::string>& names, const std::string& wanted);
// The last 13 characters lower-cased, padded in front with '_' to 13.
std::string VolumeTail(const std::string& fileName);
// The folder holding a path's file, absolute, with its trailing "/": the
// current folder for a name without one.
std::string FolderBeside(const std::string& path);
// The first name tried for the folder an archive is unpacked into: beside the
// archive (in the current folder for a relative path), named after it without
// its extension or volume suffix (".zNN" and ".zip.NNN" included, and the
// ".tar" before a compression's extension), or "Unpacked archive" when that
// leaves only dots. Absolute, without a trailing "/".
std::string DestinationFolderName(const std::string& archivePath);
// Where a single compressed file is unpacked to: beside it, named without the
// compression's extension ("Unpacked file" when that leaves only dots), split
// where a number goes ("/x/notes.txt.gz": "/x/notes" and ".txt").
struct NumberedPath {
    std::string stem;
    std::string extension;  // with its dot; "" for none
};
NumberedPath DecompressedPath(const std::string& compressedPath);
// ASCII lower-casing; other bytes (UTF-8 included) are kept.
std::string AsciiLower(std::string s);
