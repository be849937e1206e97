// SPDX-License-Identifier: GPL-3.0-or-later
// The archive password in the two encodings the formats hash: UTF-16LE for
// RAR 3.x/4.x and UTF-8 for RAR 5. Both formats use at most 127 UTF-16 code
// units of a password and ignore the rest, so both encodings are cut there.
#pragma once

#include <cstddef>
#include <string_view>

#include "CryptoSecret.h"

namespace rarengine {

inline constexpr std::size_t kMaxPasswordUnits = 127;

class Password {
public:
    Password() = default;
    // utf8 is the text as given to the engine. A byte that does not start a valid
    // UTF-8 sequence is taken as the Latin-1 character of that value, so that a
    // password typed in a single-byte locale still reaches the archive's key.
    explicit Password(std::string_view utf8);

    bool Empty() const { return m_utf16le.empty(); }
    const SecretBuffer& Utf16Le() const { return m_utf16le; }
    const SecretBuffer& Utf8() const { return m_utf8; }
    bool SameAs(const Password& other) const { return m_utf16le.SameBytes(other.m_utf16le); }

private:
    SecretBuffer m_utf16le;
    SecretBuffer m_utf8;
};

}  // namespace rarengine
