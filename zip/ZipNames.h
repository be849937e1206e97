// SPDX-License-Identifier: GPL-3.0-or-later
// Entry names: from the bytes stored in an archive to a safe UTF-8 path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "OemNames.h"

namespace zipdetail {

// The entry's name in UTF-8: from a Unicode Path block (0x7075) that matches the
// name field, else the name field itself when it is UTF-8 (with or without flag
// bit 11, since many tools omit it), else the name field in the OEM code page.
// The name field ends at its first NUL byte, as a C string would.
std::string DecodeEntryName(std::string_view stored, const std::uint8_t* extra, std::size_t extraSize,
    textcodes::OemDecoder& oem);

// The decoded name is sanitised by the policy both formats share (EntryNames.h).

// True when the name needs flag bit 11 to be read as UTF-8: it has bytes
// outside ASCII and is valid UTF-8. Other names are stored as their raw bytes.
bool NeedsUtf8Flag(std::string_view name);

// The name a writer stores for a Linux path: "\" is an ordinary character
// there, but a separator to readers elsewhere, so it becomes "_". A folder's
// name ends with one "/". Empty when the result would have an empty, "." or
// ".." part.
std::string StoredEntryName(std::string_view path, bool folder);

}  // namespace zipdetail
