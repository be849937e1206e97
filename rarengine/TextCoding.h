// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions of entry names: the RAR 1.5-4.x 8-bit and packed Unicode
// names into UTF-8, and UTF-8 into the wide text of the entry header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "OemNames.h"

namespace rarengine {

// Names stored without Unicode data: UTF-8 when they are valid UTF-8 (as Unix
// hosts write them), else the OEM code page of the user's language, as the ZIP
// reader reads such names. The converter is opened at the first name that
// needs it, so archives of plain names never open one.
class LegacyNameDecoder {
public:
    std::string Decode(std::string_view raw);

private:
    std::unique_ptr<textcodes::OemDecoder> m_oem;
};

// The RAR 3 Unicode name: an 8-bit name followed by a compact UTF-16 encoding
// that refers back to it. Returns UTF-8; invalid code units become U+FFFD.
std::string DecodePackedUnicodeName(const std::uint8_t* name8, std::size_t name8Size, const std::uint8_t* packed,
    std::size_t packedSize);

// Fills out (capacity cap, always NUL-terminated when cap > 0) with the code
// points of a UTF-8 text; invalid sequences become U+FFFD.
void Utf8ToWide(const std::string& s, wchar_t* out, std::size_t cap);

// Copies s into out, NUL-terminated and cut to cap - 1 bytes without
// splitting a UTF-8 sequence.
void CopyTextField(const std::string& s, char* out, std::size_t cap);

}  // namespace rarengine
