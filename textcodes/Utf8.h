// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 as names in archives use it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textcodes {

// The code point that starts at text[pos]; pos moves past it. A byte that does
// not start a well-formed sequence (overlong, a surrogate, past U+10FFFF, cut
// off) gives nothing, and pos moves past that one byte.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& pos);

// Well-formed UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

// Length of the sequence a lead byte starts; 1 for ASCII and for anything unexpected.
std::size_t Utf8SequenceLength(unsigned char lead);

// Writes one code point as UTF-8 into out (room for 4 bytes) and returns the
// bytes written; surrogates and values past U+10FFFF become U+FFFD.
std::size_t EncodeUtf8(char32_t c, char* out);

// Appends one code point as EncodeUtf8 writes it.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace textcodes
