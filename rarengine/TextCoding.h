// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions of entry names: the RAR 1.5-4.x 8-bit and packed Unicode
// names into UTF-8, and UTF-8 into the wide text of the entry header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rarengine {

bool IsValidUtf8(const std::string& s);
// Appends one code point as UTF-8 (surrogates and values past U+10FFFF as U+FFFD).
void AppendUtf8(std::string& out, char32_t c);

// Old names are in the DOS code page 437; bytes below 0x80 are ASCII.
std::string Cp437ToUtf8(const std::string& s);

// The RAR 3 Unicode name: an 8-bit name followed by a compact UTF-16 encoding
// that refers back to it. Returns UTF-8; invalid code units become U+FFFD.
std::string DecodePackedUnicodeName(const std::uint8_t* name8, std::size_t name8Size,
                                    const std::uint8_t* packed, std::size_t packedSize);

// Fills out (capacity cap, always NUL-terminated when cap > 0) with the code
// points of a UTF-8 text; invalid sequences become U+FFFD.
void Utf8ToWide(const std::string& s, wchar_t* out, std::size_t cap);

// Copies s into out, NUL-terminated and cut to cap - 1 bytes without
// splitting a UTF-8 sequence.
void CopyTextField(const std::string& s, char* out, std::size_t cap);

}  // namespace rarengine
