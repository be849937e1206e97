// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 as names in archives use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace textcodes {

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Length of the sequence a lead byte starts; 1 for ASCII and for anything unexpected.
std::size_t Utf8SequenceLength(unsigned char lead);

// Appends one code point as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace textcodes
