// SPDX-License-Identifier: GPL-3.0-or-later
// Entry names: from the bytes stored in an archive to a safe UTF-8 path.
#pragma once

#include <string>
#include <string_view>

namespace zipdetail {

bool IsValidUtf8(std::string_view text);

// Valid UTF-8 is kept (with or without flag bit 11, since many tools omit it);
// anything else is read as code page 437, the format's original encoding.
// The name ends at its first NUL byte, as a C string would.
std::string DecodeEntryName(std::string_view stored);

// Drops drive prefixes, leading separators and every parent step up to the
// last one, treating "/" and "\" alike; the separators that remain are kept.
std::string SanitiseEntryName(std::string_view name);

// True when the name needs flag bit 11 to be read as UTF-8.
bool NeedsUtf8Flag(std::string_view name);

}  // namespace zipdetail
